/*
 * Drives the library with a random but repeatable mix of calls and journals how each went.
 * Worker::Run opens the journal and logs the administrator in, then loops: Next chooses a user and
 * an operation, Execute or one of the check methods makes the call, and Record writes the line and
 * feeds changes to the model. The model in turn steers Next and supplies the answers the checks
 * expect. A refused change holds back new calls until it is acknowledged or the time is up.
 */
#include "cluster/load_run.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

#include "cluster/journal.h"
#include "cluster/model.h"

namespace office {

namespace {

constexpr uint16_t kOrdinaryKind = 1;
constexpr uint16_t kReadRight = VLM_RIGHT_R;
// Size handed over with a record on both reading and writing, so that the whole structure is meant
// and not a leading part of it.
constexpr uint16_t kFullRecord = sizeof(VLM_USERINFO);
constexpr unsigned kRightsPaths = 3;
constexpr unsigned kProfileKeys = 4;
constexpr auto kRetryPause = std::chrono::milliseconds(100);

// Grant masks a rights change asks for: "0x0" is an entry that grants nothing, "-" removes
// the entry.
const char* const kMasks[] = {"0x1", "0x3", "0x22", "0x50", "0xFF", "0x0", "-"};

struct Weighted {
    Op op;
    unsigned weight;
};
// What is done to a user who exists.
const Weighted kMix[] = {
    {Op::Change, 20},
    {Op::Rights, 20},
    {Op::Profile, 20},
    {Op::Password, 10},
    {Op::Delete, 5},
    {Op::Login, 15},
    {Op::Check, 10},
};

bool ReadFirstLine(const std::string& path, std::string& line)
{
    std::ifstream file(path);
    return static_cast<bool>(std::getline(file, line));
}

// Cuts text that is too long for the field and always ends it with a zero byte, given a size above
// 0.
void Copy(char* field, size_t size, const std::string& text)
{
    std::snprintf(field, size, "%s", text.c_str());
}

// Holds the state of one load: the random source, the model, the journal and the administrator's
// session. It keeps only references to the api and the options, so both must outlive it.
class Worker {
public:
    // The seed depends on phase number, workstation and process alone, so the same options give
    // the same random sequence, while different processes normally get different ones. Phase
    // number 0, workstation 1, process 1 seeds with 1010.
    Worker(const Api& api, const RunOptions& options)
        : api_(api), options_(options), random_(options.phaseNumber * 1000003u + options.workstation * 1009u + options.process)
    {
    }

    int Run();

private:
    bool LogInAdministrator();
    Entry Next();
    unsigned Execute(Entry& request);
    unsigned Add(Entry& request);
    unsigned ChangeRecord(const Entry& request);
    unsigned SetRights(const Entry& request);
    void LogInAndCheck(Entry& request);
    unsigned CheckById(Entry& request);
    void Record(Entry entry, unsigned code, uint64_t start);

    std::string Text(const char* stem, size_t most);
    std::string RightsPath(const std::string& user, unsigned number) const;
    uint32_t Uid(unsigned number) const;
    std::string Expected(const std::string& user, const std::string& path) const;

    const Api& api_;
    const RunOptions& options_;
    std::mt19937 random_;
    Model model_;
    JournalWriter journal_;
    VLM_SESSION admin_ = 0;
    unsigned serial_ = 0;   // makes every value asked for distinct
    unsigned acknowledged_ = 0;
    unsigned refused_ = 0;
};

// The serial, workstation and process make the value unique and the letters only add length. With
// serial 5, workstation 1, process 2 and a length of 3, the stem "c" gives "c5w1p2fgh". The limit
// applies to the letters, not to the whole text.
std::string Worker::Text(const char* stem, size_t most)
{
    std::string text = std::string(stem) + std::to_string(++serial_) + "w" +
                       std::to_string(options_.workstation) + "p" + std::to_string(options_.process);
    // Values of varying length, so that a torn or mixed value cannot pass for a whole one.
    const size_t length = std::uniform_int_distribution<size_t>(0, most)(random_);
    for (size_t at = 0; at < length; ++at)
        text += static_cast<char>('a' + (at + serial_) % 26);
    return text;
}

std::string Worker::RightsPath(const std::string& user, unsigned number) const
{
    return options_.drive + "\\DATA\\" + user + "\\D" + std::to_string(number);
}

// Each part has its own decimal places: phase number 1, workstation 3, process 2, user 1 give
// 203021. The results stay distinct while the user number is at most 9 and process and workstation
// are at most 99.
uint32_t Worker::Uid(unsigned number) const
{
    return 100000u * (options_.phaseNumber + 1) + options_.workstation * 1000u +
           options_.process * 10u + number;
}

// What CheckAccess must answer for R on the path, when the journal says for certain.
std::string Worker::Expected(const std::string& user, const std::string& path) const
{
    std::string mask;
    // A path is also open when no rights change has touched it yet, since the model then has no
    // field for it.
    if (!model_.Known(user, "R:" + path, mask))
        return "?";
    if (mask == kAbsent)
        return "6";
    // Masks are kept as hexadecimal text. An entry of "0x0" exists but grants nothing, so it gives
    // "6" just as an absent one does.
    return (std::stoul(mask, nullptr, 16) & kReadRight) != 0 ? "0" : "6";
}

bool Worker::LogInAdministrator()
{
    std::string password;
    if (!ReadFirstLine(options_.adminPasswordFile, password))
        return false;
    char name[34] = {};
    // The session lands in admin_, which adding, changing, deleting and setting rights all pass
    // on, so this must succeed before the first of them.
    const uint16_t code = api_.Login(0, kOrdinaryKind, "SYSADMIN", password.c_str(), name, sizeof name, &admin_);
    if (code != VLM_OK)
        std::fprintf(stderr, "office_load: SYSADMIN cannot log in (code %u)\n", code);
    return code == VLM_OK;
}

// The next call: a new user for one who does not exist, else one of the mix.
Entry Worker::Next()
{
    const unsigned number = std::uniform_int_distribution<unsigned>(1, options_.users)(random_);
    Entry entry;
    entry.user = UserName(options_, number);
    entry.field = "-";
    std::string exists;
    // A user the model has never seen fails Known, so the first pick of each number is an add. An
    // acknowledged delete leads back here too.
    if (!model_.Known(entry.user, "exists", exists) || exists != "yes") {
        entry.op = Op::Add;
        // The serial is taken twice, left to right: a first user gets a comment starting "c1" and
        // the password "pw2". The mailbox stays empty so that the library chooses one.
        AddedUser added{Text("c", 60), Uid(number), 100u + options_.workstation, "pw" + std::to_string(++serial_)};
        entry.value = JoinAdded(added);
        return entry;
    }
    unsigned total = 0;
    for (const Weighted& weighted : kMix)
        total += weighted.weight;
    // Walks the weights, which add up to 100, taking each off until the pick falls inside one. A
    // pick of 65 loses 20 three times, leaves 5 and lands in Password's 10.
    unsigned pick = std::uniform_int_distribution<unsigned>(0, total - 1)(random_);
    for (const Weighted& weighted : kMix) {
        if (pick < weighted.weight) {
            entry.op = weighted.op;
            break;
        }
        pick -= weighted.weight;
    }
    const unsigned path = std::uniform_int_distribution<unsigned>(0, kRightsPaths - 1)(random_);
    switch (entry.op) {
    case Op::Change:
        entry.field = "comment";
        entry.value = Text("c", 100);
        break;
    case Op::Password:
        entry.value = "pw" + std::to_string(++serial_);
        break;
    case Op::Rights:
        entry.field = RightsPath(entry.user, path);
        entry.value = kMasks[std::uniform_int_distribution<size_t>(0, std::size(kMasks) - 1)(random_)];
        break;
    case Op::Profile:
        entry.field = "K" + std::to_string(std::uniform_int_distribution<unsigned>(0, kProfileKeys - 1)(random_));
        entry.value = Text("v", 120);
        break;
    case Op::Login:
    case Op::Check:
        // Drawn from the same few paths that rights changes use, so that checks meet entries set
        // earlier.
        entry.field = RightsPath(entry.user, path);
        break;
    case Op::Add:
    case Op::Delete:
        break;
    }
    return entry;
}

// A refused add may have made the mailbox directory already; the library names it in the
// record, and the next try asks for that directory, as an application that tries again
// with the record it has does, rather than leaving it behind for a new one.
unsigned Worker::Add(Entry& request)
{
    AddedUser added;
    SplitAdded(request.value, added);
    VLM_USERINFO record{};
    Copy(record.Comment, sizeof record.Comment, added.comment);
    Copy(record.MailBox, sizeof record.MailBox, added.mailbox);
    record.Uid = added.uid;
    record.Gid = added.gid;
    if (api_.ScramblePassword(added.password.c_str(), record.Password, sizeof record.Password) != VLM_OK)
        return VLM_ERR_BUFFER;
    const uint16_t code = api_.SetUserInfo(admin_, request.user.c_str(), &record, kFullRecord);
    // The request is changed in place, so the journal line and the next try both carry the
    // directory. The other values stay as first asked for.
    if (code != VLM_OK && record.MailBox[0] != '\0') {
        added.mailbox = record.MailBox;
        request.value = JoinAdded(added);
    }
    return code;
}

// A change of comment or password: the record as the library has it, with one field new.
unsigned Worker::ChangeRecord(const Entry& request)
{
    VLM_USERINFO record{};
    // Reading first lets the unchanged fields be written back as they are. A failed read is
    // returned like a refused write, so the change is journaled as refused and tried again.
    if (const uint16_t code = api_.GetUserInfo(request.user.c_str(), &record, kFullRecord); code != VLM_OK)
        return code;
    if (request.op == Op::Change) {
        Copy(record.Comment, sizeof record.Comment, request.value);
    } else if (api_.ScramblePassword(request.value.c_str(), record.Password, sizeof record.Password) != VLM_OK) {
        return VLM_ERR_BUFFER;
    }
    return api_.SetUserInfo(admin_, request.user.c_str(), &record, kFullRecord);
}

unsigned Worker::SetRights(const Entry& request)
{
    uint16_t deny = 0;
    uint16_t grant = 0;
    // "0x22" grants 0x22 and denies nothing, "0x0" grants nothing and denies 0xFFFF, and "-"
    // leaves both at 0.
    if (request.value != kRemoveEntry) {
        grant = static_cast<uint16_t>(std::stoul(request.value, nullptr, 16));
        deny = grant == 0 ? 0xFFFF : 0;   // both 0 would remove the entry
    }
    return api_.SetAccessRights(admin_, request.user.c_str(), deny, grant, request.field.c_str());
}

// The user logs in with the password the journal says is his, and checks a path. The
// expected answers go into the journal with the actual ones (value "expect=N", or "?"
// while a refused change leaves the answer open). Both calls are recorded here.
void Worker::LogInAndCheck(Entry& request)
{
    std::string password;
    const bool known = model_.Known(request.user, "password", password);
    request.value = known ? "expect=0" : "?";
    char name[34] = {};
    VLM_SESSION session = 0;
    const uint64_t start = NowUs();
    const uint16_t code = api_.Login(0, kOrdinaryKind, request.user.c_str(), known ? password.c_str() : "",
                                     name, sizeof name, &session);
    // Written before the early return, so a failed login is journaled too; without a session there
    // is no check to make.
    Record(request, code, start);
    if (code != VLM_OK)
        return;
    Entry check{Op::Check, request.user, request.field, 0, 0, 0, "expect=" + Expected(request.user, request.field)};
    // A start of its own keeps the login and the lookup of the expected answer out of the check's
    // latency.
    const uint64_t checkStart = NowUs();
    const uint16_t access = api_.CheckAccess(session, kReadRight, request.field.c_str());
    Record(check, access, checkStart);
    api_.Logout(session);
}

unsigned Worker::CheckById(Entry& request)
{
    std::string uid;
    std::string gid;
    if (!model_.Known(request.user, "uid", uid) || !model_.Known(request.user, "gid", gid)) {
        request.value = "?";
        return VLM_OK;   // nothing asked: the identifiers are open while a change is refused
    }
    request.value = "expect=" + Expected(request.user, request.field);
    // Asks by the identifiers the model holds, without a session, so this path to the answer is
    // exercised apart from the login.
    return api_.CheckAccessById(static_cast<uint32_t>(std::stoul(uid)), static_cast<uint32_t>(std::stoul(gid)),
                                kReadRight, request.field.c_str());
}

unsigned Worker::Execute(Entry& request)
{
    switch (request.op) {
    case Op::Add:
        return Add(request);
    case Op::Change:
    case Op::Password:
        return ChangeRecord(request);
    case Op::Delete:
        // A null record of size 0 is the request to delete the user.
        return api_.SetUserInfo(admin_, request.user.c_str(), nullptr, 0);
    case Op::Rights:
        return SetRights(request);
    case Op::Profile:
        return api_.SetUserProfileString(request.user.c_str(), "Load", request.field.c_str(),
                                         request.value.c_str());
    // Run sends these two elsewhere; the cases only complete the switch.
    case Op::Login:
    case Op::Check:
        break;
    }
    return VLM_OK;
}

// Works on a copy, so the caller's entry keeps no code or times and a retry becomes a fresh line.
// The latency is taken before the write, which keeps journal output out of it. Every refused
// attempt counts, so one change can add several to refused_.
void Worker::Record(Entry entry, unsigned code, uint64_t start)
{
    entry.code = code;
    entry.startUs = start;
    entry.latencyUs = NowUs() - start;
    journal_.Write(entry);
    if (IsChange(entry.op)) {
        model_.Apply(entry);
        (code == 0 ? acknowledged_ : refused_) += 1;
    }
}

int Worker::Run()
{
    if (!journal_.Open(options_.journal)) {
        std::fprintf(stderr, "office_load: cannot write %s\n", options_.journal.c_str());
        return 1;
    }
    if (!LogInAdministrator())
        return 1;
    using Clock = std::chrono::steady_clock;
    // The limits use the steady clock, which a change of system time does not move; journal times
    // use NowUs so that processes can be compared.
    const auto end = Clock::now() + std::chrono::duration<double>(options_.seconds);
    const auto giveUp = end + std::chrono::duration<double>(options_.grace);
    std::optional<Entry> refused;   // a change to try again
    for (;;) {
        const auto now = Clock::now();
        // With 5 seconds and a grace of 60, new calls stop at 5, and a change still refused is
        // retried until 65. The test runs between calls, so a slow call can end later.
        if (now >= giveUp || (!refused && now >= end))
            break;
        // The refused change goes before anything new, so at most one change is open at a time and
        // Next finds the model settled.
        Entry entry = refused ? *refused : Next();
        // The pause comes before the start time is taken, so it is not counted as latency.
        if (refused)
            std::this_thread::sleep_for(kRetryPause);
        refused.reset();
        if (entry.op == Op::Login) {
            // Makes up to two calls and records them itself, so the common Record below must be
            // skipped.
            LogInAndCheck(entry);
            continue;
        }
        const uint64_t start = NowUs();
        const unsigned code = entry.op == Op::Check ? CheckById(entry) : Execute(entry);
        Record(entry, code, start);
        if (IsChange(entry.op) && code != 0)
            refused = entry;
    }
    api_.Logout(admin_);
    std::printf("workstation %u process %u: %u changes acknowledged, %u refused%s\n", options_.workstation,
                options_.process, acknowledged_, refused_, refused ? ", one still refused at the end" : "");
    return 0;
}

}

std::string UserName(const RunOptions& options, unsigned number)
{
    char name[16];
    // Holds 15 characters: a long phase would push the user number off the end and give several
    // users one name.
    std::snprintf(name, sizeof name, "%s%02uP%uU%u", options.phase.c_str(), options.workstation,
                  options.process, number);
    return name;
}

int RunLoad(const Api& api, const RunOptions& options)
{
    Worker worker(api, options);
    return worker.Run();
}

}
