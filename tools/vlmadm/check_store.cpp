// The store checker: finding the store, reading it once, and the checks of its lines and of
// what makes it damaged.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/prefix.h"
#include "platform/profile/ini_result.h"
#include "platform/profile/ini_text.h"
#include "tools/vlmadm/check.h"
#include "tools/vlmadm/store_rules.h"

namespace vlmadm {

namespace {

constexpr size_t kRootCapacity = VLM_PATH_SIZE;   // 260 characters and the terminator
constexpr size_t kQuotedLine = 60;                // of a bad line, this much is shown

// A line of the store as a message shows it: cut, and with control bytes as dots.
std::string Quoted(std::string_view line)
{
    // Cutting comes before masking, so at most 60 bytes of the line are looked at; a line of 61
    // bytes shows its first 60 and then "...", while one of exactly 60 is shown whole.
    std::string shown;
    // The cast matters where char is signed: without it, bytes from 0x80 up, which are letters in
    // the store's code page, would be negative, fall below 0x20 and be shown as dots.
    for (char c : line.substr(0, kQuotedLine))
        shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '.' : c;
    if (line.size() > kQuotedLine)
        shown += "...";
    return "\"" + shown + "\"";
}

// Both forms may carry their verb, so that a message agrees in number: 1 gives "1 line holds" and
// 3 gives "3 lines hold". Zero takes the plural.
std::string Plural(size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Why the store's name cannot be read as the store, from the open's error.
std::string OpenProblem(int error, const CheckedStore& store)
{
    const std::string where = store.storePath + " (" + store.hostPath + ")";
    switch (error) {
    // ReadStore opens with O_NOFOLLOW, which makes a symbolic link as the last part of the path
    // fail with ELOOP instead of opening its target.
    case ELOOP:
        return "the security store " + where + " is a symbolic link: the library does not read it";
    // ENOTDIR means that something on the way to the name is no directory, so the store cannot be
    // there either.
    case ENOENT:
    case ENOTDIR:
        return "there is no security store " + where;
    default:
        return "cannot open the security store " + where + ": " + std::strerror(error);
    }
}

// The bytes that no settings file holds: one finding for NULs, one for the other control
// bytes, each at the first line that holds one, with how many lines do.
void CheckBytes(CheckedStore& store, Findings& findings)
{
    const std::string_view text = TextOf(store);
    size_t nulLines = 0;
    size_t controlLines = 0;
    // Lines count from 1, so 0 stands for "none seen yet" in both of these.
    unsigned firstNul = 0;
    unsigned firstControl = 0;
    unsigned char controlByte = 0;
    // Relies on lineStarts being complete, so CheckLines calls this only after its scan.
    for (size_t line = 0; line < store.lineStarts.size(); ++line) {
        const size_t begin = store.lineStarts[line];
        // A line runs up to the start of the next one, terminator included, and the last runs to
        // the end of the text. With starts 0, 10 and 25 in 30 bytes the ranges are 0-9, 10-24 and
        // 25-29, so no byte between them is passed over.
        const size_t end = line + 1 < store.lineStarts.size() ? store.lineStarts[line + 1] : text.size();
        bool nul = false;
        bool control = false;
        for (size_t at = begin; at < end; ++at) {
            if (text[at] == '\0') {
                // A NUL counts as a NUL only, but a line that holds both a NUL and another control
                // byte is counted in both findings.
                nul = true;
            } else if (plat::ini::IsForeignByte(text[at]) && !control) {
                control = true;
                // firstControl is set only after the whole line has been read, so it is still 0
                // here for the first affected line; together with the test of `control` this keeps
                // the very first such byte.
                if (firstControl == 0)
                    controlByte = static_cast<unsigned char>(text[at]);
            }
        }
        // The count goes up only when the line holds a NUL, because && stops before the increment
        // otherwise; the old count being 0 marks the first such line.
        if (nul && nulLines++ == 0)
            firstNul = static_cast<unsigned>(line + 1);
        if (control && controlLines++ == 0)
            firstControl = static_cast<unsigned>(line + 1);
    }
    const std::string refused = "the library reads nobody from the store and writes nothing to it until they are gone";
    if (nulLines > 0) {
        findings.push_back({FindingCode::NulBytes, firstNul, {}, {}, Plural(nulLines, "line holds", "lines hold") + " NUL bytes, which no write of the library puts there (blocks that a crash left zeroed, or a file that is no store): " + refused});
        store.damagedBytes = true;
    }
    if (controlLines > 0) {
        // The byte is an unsigned char, so the text is four characters, such as "0x1B", and fits
        // with its terminator.
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", controlByte);
        findings.push_back({FindingCode::ControlBytes, firstControl, {}, {}, Plural(controlLines, "line holds", "lines hold") + " control bytes (the first " + byte + ") that no settings file holds: " + refused});
        store.damagedBytes = true;
    }
}

// SYSADMIN's section without its Password key, holding more (or less) than the store-wide
// SingleUserName, and every Password value that is no stored form, as the library judges
// them: the first section of a name, its first key of a name, quotes removed.
void CheckPasswords(const CheckedStore& store, Findings& findings)
{
    const plat::ini::ProfileIndex& index = *store.index;
    if (const plat::ini::IndexedSection* admin = index.FindSection(kSysAdmin)) {
        // Starts false for a section without keys, so an empty SYSADMIN section is reported. One
        // whose only keys are SingleUserName is not, since that setting can stand there without a
        // password ever having been lost. Without any SYSADMIN section nothing is reported.
        bool onlySingle = admin->keyCount > 0;
        for (uint32_t at = 0; at < admin->keyCount; ++at)
            onlySingle = onlySingle && plat::ini::EqualFolded(index.Text(index.Key(admin->firstKey + at).name), kSingleUserKey);
        // Only the absence of the key counts here; a Password that is present is judged by the
        // loop below, along with those of the other sections.
        if (index.FindKey(*admin, kPasswordKey) == nullptr && !onlySingle) {
            findings.push_back({FindingCode::AdminPasswordMissing, LineAt(store, admin->name.offset), std::string(index.Text(admin->name)), {}, "SYSADMIN's section has no Password: the store was cut short or edited; "
                                                                                                                                                "no password logs SYSADMIN in, and nobody may administer the store without him, "
                                                                                                                                                "until a Password line is put back"});
        }
    }
    for (size_t place = 0; place < index.Sections().size(); ++place) {
        const plat::ini::IndexedSection& section = index.Sections()[place];
        // firstOfName holds, for each section, the place of the first one with its name. Sections
        // BOB, ANN, BOB give 0, 1, 0, so place 2 is skipped. The size test keeps the lookup within
        // the vector.
        if (place >= store.firstOfName.size() || store.firstOfName[place] != place)
            continue;   // a later section of a name: no read reaches it
        const plat::ini::IndexedKey* password = index.FindKey(section, kPasswordKey);
        if (password == nullptr)
            continue;
        const std::string_view value = plat::ini::Unquote(index.Text(password->value));
        // An empty value is accepted, as is a stored form; anything else is reported at the line
        // of the key, not of the section header.
        if (value.empty() || IsStoredForm(value))
            continue;
        const std::string name(index.Text(section.name));
        findings.push_back({FindingCode::BadStoredPassword, LineAt(store, password->name.offset), name, {}, "section [" + name + "]: the Password value is no stored form (neither empty nor 64 letters A to P): no password logs " + name + " in, and nobody may administer the store without SYSADMIN"});
    }
}

}

const char* CodeName(FindingCode code)
{
    // There is no default case, so that a compiler which warns of unhandled enumerators points out
    // a new FindingCode that has no text yet.
    switch (code) {
    case FindingCode::NulBytes:
        return "nul-bytes";
    case FindingCode::ControlBytes:
        return "control-bytes";
    case FindingCode::AdminPasswordMissing:
        return "admin-password-missing";
    case FindingCode::BadStoredPassword:
        return "bad-stored-password";
    case FindingCode::NotASetting:
        return "not-a-setting";
    case FindingCode::DuplicateSection:
        return "duplicate-section";
    case FindingCode::InvalidUserName:
        return "invalid-user-name";
    case FindingCode::MailboxUnusable:
        return "mailbox-unusable";
    case FindingCode::MailboxMissing:
        return "mailbox-missing";
    case FindingCode::MailboxLink:
        return "mailbox-link";
    case FindingCode::MailboxOrphan:
        return "mailbox-orphan";
    case FindingCode::MailboxShared:
        return "mailbox-shared";
    case FindingCode::ProfileMissing:
        return "profile-missing";
    case FindingCode::DataFileMissing:
        return "data-file-missing";
    case FindingCode::RightsPathNotPlain:
        return "rights-path-not-plain";
    case FindingCode::StoreAttributes:
        return "store-attributes";
    }
    return "unknown";
}

bool HostIdentity::operator==(const HostIdentity& other) const
{
    // Something that exists never equals something that does not, even under the same host path.
    if (exists != other.exists)
        return false;
    // Inode numbers are unique only within a device, so both are compared. Missing files have
    // zeros in both fields and would all look alike, so their host paths decide.
    return exists ? device == other.device && inode == other.inode : hostPath == other.hostPath;
}

HostIdentity IdentityOf(const std::string& dosPath)
{
    HostIdentity identity;
    if (plat::DosToHost(dosPath.c_str(), identity.hostPath) != 0)
        return identity;
    // Missing directories are compared by the text of their path, so "/mail/bob/" and "/mail/bob"
    // must become one. The slash would also make stat fail on a regular file, which would then
    // count as missing. A lone "/" is kept.
    while (identity.hostPath.size() > 1 && identity.hostPath.back() == '/')
        identity.hostPath.pop_back();
    struct stat status {};
    // stat follows links, so a link and its target get one identity. Any failure, not just a
    // missing file, leaves `exists` false, and the path then serves as the identity.
    if (stat(identity.hostPath.c_str(), &status) == 0) {
        identity.exists = true;
        identity.directory = S_ISDIR(status.st_mode);
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
    }
    return identity;
}

size_t IdentityMap::Emplace(const HostIdentity& identity, size_t value, bool& added)
{
    if (identity.exists) {
        // emplace leaves an entry that is already there alone. Adding one identity with 3 and then
        // with 7 returns 3 the second time, with `added` false, which tells the caller who came
        // first.
        const auto [entry, fresh] = files_.emplace(FileKey{identity.device, identity.inode}, value);
        added = fresh;
        return entry->second;
    }
    const auto [entry, fresh] = missing_.emplace(identity.hostPath, value);
    added = fresh;
    return entry->second;
}

bool IdentityMap::Find(const HostIdentity& identity, size_t& value) const
{
    // Must choose between the two maps just as Emplace does, or an identity that was added would
    // not be found. `value` is left as it was when the result is false.
    if (identity.exists) {
        const auto found = files_.find(FileKey{identity.device, identity.inode});
        if (found == files_.end())
            return false;
        value = found->second;
        return true;
    }
    const auto found = missing_.find(identity.hostPath);
    if (found == missing_.end())
        return false;
    value = found->second;
    return true;
}

std::string StoreValue(const CheckedStore& store, const plat::ini::IndexedSection* section, const char* key)
{
    // A null section is allowed and reads as one without the key. The caller gets an empty string
    // for a missing key, too, and cannot tell it from an empty value.
    const plat::ini::IndexedKey* entry = section == nullptr ? nullptr : store.index->FindKey(*section, key);
    if (entry == nullptr)
        return {};
    return std::string(plat::ini::UpToNul(plat::ini::Unquote(store.index->Text(entry->value))));
}

std::string StoreValue(const CheckedStore& store, const std::string& section, const char* key)
{
    // Section names are kept as their headers spell them, blanks included, so the name is trimmed
    // before the lookup.
    return StoreValue(store, store.index->FindSection(plat::ini::Trim(section)), key);
}

unsigned LineAt(const CheckedStore& store, uint32_t offset)
{
    // Finds the first line that starts after the offset; the number of lines before it is the
    // 1-based line number. With starts 0, 10 and 25, offset 9 gives 1 and offset 10 gives 2.
    // Before CheckLines has filled lineStarts the result is 0, which in a finding means no line.
    const auto after = std::upper_bound(store.lineStarts.begin(), store.lineStarts.end(), offset);
    return static_cast<unsigned>(after - store.lineStarts.begin());
}

// The store is opened without following a link and without waiting for a writer (a FIFO
// under its name would otherwise hold the check for ever), and read only when it is a
// regular file, as the library reads it.
bool ReadStore(const Api& api, CheckedStore& store, std::string& problem)
{
    char root[kRootCapacity] = {};
    if (api.GetMailboxRoot(0, root, sizeof root, nullptr, 0, nullptr) != VLM_OK) {
        problem = "no mailbox root is configured (see 'vlmadm root set')";
        return false;
    }
    store.root = root;
    // No separator is added, so the root has to end with its backslash for this to name a file
    // inside it.
    store.storePath = store.root + VLM_STORE_FILE_NAME;
    if (const int error = plat::DosToHost(store.storePath.c_str(), store.hostPath); error != 0) {
        // Taken at once, before building the message can change errno.
        const std::string why = std::strerror(errno);
        problem = error == static_cast<int>(DOSERR_INVALID_DRIVE) ? "the mailbox root " + store.root + " lies on no mapped drive"
                                                                  : "the security store " + store.storePath + " cannot be found on the host (DOS error " + std::to_string(error) + ": " + why + ")";
        return false;
    }
    plat::profile::FileCloser file(open(store.hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (file.Get() < 0) {
        problem = OpenProblem(errno, store);
        return false;
    }
    struct stat status {};
    if (fstat(file.Get(), &status) != 0) {
        problem = OpenProblem(errno, store);
        return false;
    }
    // Thanks to O_NONBLOCK a FIFO opens without a writer and gets as far as this test, which looks
    // at the open file itself, so the name cannot be exchanged between test and read.
    if (!S_ISREG(status.st_mode)) {
        problem = "the security store " + store.storePath + " (" + store.hostPath + ") is no regular file (a FIFO, a directory or a device): the library does not read it";
        return false;
    }
    std::string text;
    if (!plat::profile::ReadWholeFile(file.Get(), status, text)) {
        problem = "cannot read the security store " + store.storePath + " (" + store.hostPath + "): " + std::strerror(errno);
        return false;
    }
    // The status dates from before the read, so StoreUnchanged compares with the state in which
    // the reading began.
    store.version = plat::profile::FileIdentity::Of(status);
    // The index takes over the text. The views from TextOf and the section pointers in CheckedUser
    // point into it, so they last only as long as it does.
    store.index = plat::ini::ProfileIndex::Build(std::move(text));
    return true;
}

std::string WhyStoreCannotBeRead(const Api& api)
{
    // A snapshot for this call alone. CheckLines does not run on it, so no line numbers are known
    // and the messages send the reader to 'vlmadm check' for them.
    CheckedStore store;
    std::string problem;
    if (!ReadStore(api, store, problem))
        return problem;
    const std::string_view text = TextOf(store);
    // NULs are looked for first so that they get a message of their own.
    if (std::memchr(text.data(), '\0', text.size()) != nullptr)
        return "the security store " + store.storePath + " holds NUL bytes, which no write of the library puts there ('vlmadm check' shows where): the library reads nobody from it";
    if (!plat::ini::HoldsSettings(text))
        return "the security store " + store.storePath + " holds control bytes that no settings file holds ('vlmadm check' shows where): the library reads nobody from it";
    return {};
}

bool StoreUnchanged(const CheckedStore& store)
{
    struct stat status {};
    // lstat matches the open in ReadStore, which follows no link: a link put in the store's place
    // is looked at itself, not its target. A store that is gone or cannot be looked at counts as
    // changed.
    return lstat(store.hostPath.c_str(), &status) == 0 && plat::profile::FileIdentity::Of(status) == store.version;
}

// Runs once on a store that ReadStore has filled, and before any check that calls LineAt: it
// appends to lineStarts, sections and firstOfName without clearing them, so a second run would
// double their entries and spoil the line numbers.
void CheckLines(CheckedStore& store, Findings& findings)
{
    const std::string_view text = TextOf(store);
    unsigned number = 0;
    bool inSection = false;
    // Kept apart during the scan, so that the findings on damage can go in ahead of them.
    Findings lines;
    size_t headers = 0;   // the sections of the parse, in the same order
    plat::ini::ScanLines(text, [&](const plat::ini::Line& line) {
        ++number;
        // Recorded before the line is judged, because the duplicate message below calls LineAt
        // while the scan is still going on; the earlier section it asks about lies on a line
        // already recorded.
        store.lineStarts.push_back(line.start);
        const std::string_view shown = text.substr(line.start, line.length);
        switch (line.kind) {
        case plat::ini::LineKind::Section: {
            const std::string name(plat::ini::View(text, plat::ini::HeaderText(text, line)));
            // The keyed reads take the first section of a name: any other is never read.
            const plat::ini::IndexedSection& mine = store.index->Sections()[headers++];
            // Looking up a section's own name yields the first section that has it, so a section
            // that gets itself back is the first; hence the comparison of addresses below rather
            // than of names.
            const plat::ini::IndexedSection* first = store.index->FindSection(store.index->Text(mine.name));
            // The distance from the start of the array is the section's place. One entry is added
            // per header, which keeps firstOfName in step with both store.sections and the
            // sections of the index.
            store.firstOfName.push_back(static_cast<uint32_t>(first - store.index->Sections().data()));
            if (first != &mine) {
                const std::string spelt(store.index->Text(mine.name));
                lines.push_back({FindingCode::DuplicateSection, number, spelt, {}, "[" + spelt + "] repeats the section of line " + std::to_string(LineAt(store, first->name.offset)) + "; the library reads only the first"});
            }
            store.sections.push_back({name, number});
            inSection = true;
            break;
        }
        case plat::ini::LineKind::Other:
            lines.push_back({FindingCode::NotASetting, number, {}, {}, Quoted(shown) + " is no section, key=value line or comment; nothing reads it"});
            break;
        case plat::ini::LineKind::Key:
            // A key is at fault only for its place: no section is open yet, so no keyed read can
            // reach it. Once a header has been seen, inSection stays true to the end.
            if (!inSection)
                lines.push_back({FindingCode::NotASetting, number, {}, {}, Quoted(shown) + " comes before the first section; nothing reads it"});
            break;
        case plat::ini::LineKind::Blank:
        case plat::ini::LineKind::Comment:
            break;
        }
    });
    // The damage first: it decides what the library makes of everything else.
    CheckBytes(store, findings);
    // Needs the finished lineStarts for its line numbers and firstOfName to pass over repeated
    // sections, so it cannot move ahead of the scan.
    CheckPasswords(store, findings);
    findings.insert(findings.end(), lines.begin(), lines.end());
}

}
