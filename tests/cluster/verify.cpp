/*
 * Replays every journal into one model of allowed values, then logs in as SYSADMIN and reads each
 * of the model's users back through the library. Each value read goes to Expect as text, which
 * counts it and compares it with the allowed set; the fault count decides the exit status. Access
 * rights arrive through a callback that stores them by way of a file-level pointer, so two
 * listings must not run at once.
 */
#include "cluster/verify.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "cluster/journal.h"
#include "cluster/model.h"

namespace office {

namespace {

constexpr uint16_t kOrdinaryKind = 1;
// Faults past this number are still counted, but no longer printed.
constexpr size_t kMostReported = 30;
constexpr uint16_t kProfileValueRoom = 512;

// Set only around EnumAccessRights and pointing at a local map of User, so it must be cleared
// before that map goes.
std::map<std::string, std::string>* gEntries = nullptr;   // where CollectEntry collects

uint16_t CollectEntry(uint16_t, uint16_t grantMask, const char* path, uint32_t)
{
    // An exception must not unwind through the library that made the call; a failed insertion
    // becomes a return of 0.
    try {
        char mask[16];
        // Masks are compared as text, so this format must match the model's: 31 becomes "0x1F".
        // The longest, "0xFFFF", fits easily.
        std::snprintf(mask, sizeof mask, "0x%X", grantMask);
        (*gEntries)[path] = mask;
        return 1;
    } catch (...) {
        return 0;
    }
}

// Keeps references to the Api and the model, which must outlive it, and borrows the session: the
// caller logs in and out.
class Verifier {
public:
    Verifier(const Api& api, const Model& model, VLM_SESSION admin) : api_(api), model_(model), admin_(admin) {}

    void User(const std::string& user);
    unsigned faults() const { return faults_; }
    unsigned fields() const { return fields_; }

private:
    void Expect(const std::string& user, const std::string& field, const std::string& actual);
    void Password(const std::string& user);

    const Api& api_;
    const Model& model_;
    VLM_SESSION admin_;
    unsigned faults_ = 0;
    unsigned fields_ = 0;
};

void Verifier::Expect(const std::string& user, const std::string& field, const std::string& actual)
{
    const std::set<std::string>& possible = model_.Possible(user, field);
    ++fields_;
    // An empty set means the model has no opinion: the field is counted but cannot be a fault.
    if (possible.empty() || possible.count(actual) != 0)
        return;
    if (++faults_ > kMostReported)
        return;
    std::string allowed;
    for (const std::string& value : possible)
        allowed += (allowed.empty() ? "\"" : ", \"") + value + "\"";
    std::printf("FAULT %s %s: the store has \"%s\", the journal allows %s\n", user.c_str(), field.c_str(),
                actual.c_str(), allowed.c_str());
}

// The stored form is not compared: VerifyPassword must take one of the passwords allowed.
void Verifier::Password(const std::string& user)
{
    const std::set<std::string>& possible = model_.Possible(user, "password");
    // Stands for a failed search. Since it is not expected among the allowed passwords, Expect
    // reports it together with those that were tried.
    std::string actual = "(none of them)";
    for (const std::string& password : possible) {
        uint32_t uid = 0;
        uint32_t gid = 0;
        if (api_.VerifyPassword(user.c_str(), password.c_str(), &uid, &gid) == VLM_OK)
            actual = password;
    }
    Expect(user, "password", actual);
}

void Verifier::User(const std::string& user)
{
    VLM_USERINFO record{};
    const bool exists = api_.GetUserInfo(user.c_str(), &record, sizeof record) == VLM_OK;
    Expect(user, "exists", exists ? "yes" : "no");
    // Without a record there is nothing more to read, so an absent user adds just one field to the
    // count.
    if (!exists)
        return;
    // The length is bounded by the array, in case the comment fills it without a terminator.
    Expect(user, "comment", std::string(record.Comment, strnlen(record.Comment, sizeof record.Comment)));
    const uint32_t uid = record.Uid;
    const uint32_t gid = record.Gid;
    Expect(user, "uid", std::to_string(uid));
    Expect(user, "gid", std::to_string(gid));
    Password(user);
    std::map<std::string, std::string> entries;
    gEntries = &entries;
    const uint16_t listed = api_.EnumAccessRights(admin_, user.c_str(), CollectEntry, 0);
    gEntries = nullptr;
    // Reported under "exists" because a failed listing has no field of its own; this text does not
    // match an allowed "yes".
    if (listed != VLM_OK)
        Expect(user, "exists", "rights cannot be listed (code " + std::to_string(listed) + ")");
    for (const std::string& field : model_.Fields(user)) {
        if (field.rfind("R:", 0) == 0) {
            const auto found = entries.find(field.substr(2));
            Expect(user, field, found == entries.end() ? kAbsent : found->second);
            // Erasing each entry once it is matched leaves in the map only those that no R: field
            // named.
            if (found != entries.end())
                entries.erase(found);
        } else if (field.rfind("P:", 0) == 0) {
            char value[kProfileValueRoom] = {};
            // kAbsent is the default, so a missing key reads as the same text the model uses for
            // absence. The + 2 skips the "P:".
            api_.GetUserProfileString(user.c_str(), "Load", field.c_str() + 2, value, sizeof value,
                                      kAbsent.c_str());
            Expect(user, field, value);
        }
    }
    for (const auto& [path, mask] : entries)
        Expect(user, "R:" + path, "an entry nobody asked for: " + mask);
}

}

int VerifyJournals(const Api& api, const std::vector<std::string>& journals,
                   const std::string& adminPasswordFile)
{
    Model model;
    size_t lines = 0;
    for (const std::string& path : journals) {
        std::vector<Entry> entries;
        std::string problem;
        if (!ReadJournal(path, entries, problem)) {
            std::fprintf(stderr, "office_load: %s\n", problem.c_str());
            return 2;
        }
        // Entries are applied in journal order, and all journals before the first check, so the
        // allowed sets are complete by then.
        for (const Entry& entry : entries)
            model.Apply(entry);
        lines += entries.size();
    }
    std::string password;
    std::ifstream file(adminPasswordFile);
    std::getline(file, password);
    char name[34] = {};
    VLM_SESSION admin = 0;
    if (api.Login(0, kOrdinaryKind, "SYSADMIN", password.c_str(), name, sizeof name, &admin) != VLM_OK) {
        std::fprintf(stderr, "office_load: SYSADMIN cannot log in to verify\n");
        return 2;
    }
    Verifier verifier(api, model, admin);
    const std::vector<std::string> users = model.Users();
    for (const std::string& user : users)
        verifier.User(user);
    // Must follow the last User call, which lists rights with this session.
    api.Logout(admin);
    std::printf("verified %zu users, %u fields, from %zu journal lines: %u faults\n", users.size(),
                verifier.fields(), lines, verifier.faults());
    return verifier.faults() == 0 ? 0 : 1;
}

}
