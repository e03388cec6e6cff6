// The store checker: finding the store, reading it once, and the checks of its lines.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/dos/prefix.h"
#include "platform/profile/ini_result.h"
#include "platform/profile/ini_text.h"
#include "platform/profile/profile_io.h"
#include "tools/vlmadm/check.h"

namespace vlmadm {

namespace {

// Loads the security store once into a CheckedStore and gives the other checks their lookups into
// it. ReadStore comes first: it fills root, storePath, text and index, and StoreValue reads from
// that index. CheckLines then scans the same text and fills sections and lineStarts, so
// SectionLine and LineAt answer 0 until it has run. IdentityOf needs no store; it lets paths be
// compared by the directory they reach.
constexpr size_t kRootCapacity = VLM_PATH_SIZE;   // 260 characters and the terminator
constexpr size_t kQuotedLine = 60;                // of a bad line, this much is shown

// Reads the whole file at `hostPath`; false when it is not a regular file that can be read.
bool ReadHostFile(const std::string& hostPath, std::string& text)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so a
    // linked store counts as unreadable. Links in earlier parts are still followed.
    plat::profile::FileCloser file(open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat status {};
    if (file.Get() < 0 || fstat(file.Get(), &status) != 0)
        return false;
    return plat::profile::ReadWholeFile(file.Get(), status, text);
}

// A line of the store as a message shows it: cut, and with control bytes as dots.
std::string Quoted(std::string_view line)
{
    std::string shown;
    // The cast keeps bytes from 0x80 up as they are: where char is signed they would be negative,
    // compare below 0x20 and turn into dots. A line of 75 bytes is shown as 60 bytes and "...", in
    // quotes.
    for (char c : line.substr(0, kQuotedLine))
        shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '.' : c;
    if (line.size() > kQuotedLine)
        shown += "...";
    return "\"" + shown + "\"";
}

}

const char* CodeName(FindingCode code)
{
    switch (code) {
    case FindingCode::NotASetting:
        return "not-a-setting";
    case FindingCode::DuplicateSection:
        return "duplicate-section";
    case FindingCode::InvalidUserName:
        return "invalid-user-name";
    case FindingCode::MailboxMissing:
        return "mailbox-missing";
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
    if (exists != other.exists)
        return false;
    // Device and inode make two spellings of one directory equal. A path that does not exist has
    // neither, so the host paths are compared as text, with regard to case.
    return exists ? device == other.device && inode == other.inode : hostPath == other.hostPath;
}

HostIdentity IdentityOf(const std::string& dosPath)
{
    HostIdentity identity;
    if (plat::DosToHost(dosPath.c_str(), identity.hostPath) != 0)
        return identity;
    // Mailbox paths can end in a separator. For a missing directory the text is compared, so
    // "/m/bob/" has to become "/m/bob"; the size test keeps "/" itself.
    while (identity.hostPath.size() > 1 && identity.hostPath.back() == '/')
        identity.hostPath.pop_back();
    struct stat status {};
    if (stat(identity.hostPath.c_str(), &status) == 0) {
        identity.exists = true;
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
    }
    return identity;
}

// An absent section, an absent key and an empty value all give an empty string, so callers cannot
// tell them apart.
std::string StoreValue(const CheckedStore& store, const std::string& section, const char* key)
{
    const plat::ini::IndexedSection* found = store.index->FindSection(plat::ini::Trim(section));
    if (found == nullptr)
        return {};
    const plat::ini::IndexedKey* entry = store.index->FindKey(*found, key);
    if (entry == nullptr)
        return {};
    return std::string(plat::ini::UpToNul(plat::ini::Unquote(store.index->Text(entry->value))));
}

// Returns the first header that matches without regard to case, or 0 for none, which is free
// because lines count from 1.
unsigned SectionLine(const CheckedStore& store, const std::string& section)
{
    const std::string_view name = plat::ini::Trim(section);
    for (const StoreSection& header : store.sections) {
        if (plat::ini::EqualFolded(header.name, name))
            return header.line;
    }
    return 0;
}

unsigned LineAt(const CheckedStore& store, uint32_t offset)
{
    const auto after = std::upper_bound(store.lineStarts.begin(), store.lineStarts.end(), offset);
    return static_cast<unsigned>(after - store.lineStarts.begin());
}

bool ReadStore(const Api& api, CheckedStore& store, std::string& problem)
{
    char root[kRootCapacity] = {};
    if (api.GetMailboxRoot(0, root, sizeof root, nullptr, 0, nullptr) != VLM_OK) {
        problem = "no mailbox root is configured (see 'vlmadm root set')";
        return false;
    }
    store.root = root;
    // Nothing is put between the two parts, so the root must bring its own backslash.
    store.storePath = store.root + VLM_STORE_FILE_NAME;
    std::string hostPath;
    if (plat::DosToHost(store.storePath.c_str(), hostPath) != 0) {
        problem = "the mailbox root " + store.root + " lies on no mapped drive";
        return false;
    }
    if (!ReadHostFile(hostPath, store.text)) {
        problem = "cannot read the security store " + store.storePath + " (" + hostPath + ")";
        return false;
    }
    // The text is kept, not moved away, because CheckLines scans it later and LineAt matches
    // offsets of the index against those line starts.
    store.index = plat::ini::ProfileIndex::Build(store.text);
    return true;
}

// Run this once for each store: a second run would append to both lists again and report every
// section as a duplicate.
void CheckLines(CheckedStore& store, Findings& findings)
{
    unsigned number = 0;
    bool inSection = false;
    plat::ini::ScanLines(store.text, [&](const plat::ini::Line& line) {
        ++number;
        store.lineStarts.push_back(line.start);
        const std::string_view text = std::string_view(store.text).substr(line.start, line.length);
        switch (line.kind) {
        case plat::ini::LineKind::Section: {
            const std::string name(plat::ini::View(store.text, line.name));
            if (const unsigned first = SectionLine(store, name); first != 0) {
                findings.push_back({FindingCode::DuplicateSection, number, name, {}, "[" + name + "] repeats the section of line " + std::to_string(first) + "; the library reads only the first"});
            }
            store.sections.push_back({name, number});
            inSection = true;
            break;
        }
        case plat::ini::LineKind::Other:
            findings.push_back({FindingCode::NotASetting, number, {}, {}, Quoted(text) + " is no section, key=value line or comment; "
                                                                                         "nothing reads it"});
            break;
        case plat::ini::LineKind::Key:
            if (!inSection) {
                findings.push_back({FindingCode::NotASetting, number, {}, {}, Quoted(text) + " comes before the first section; nothing "
                                                                                             "reads it"});
            }
            break;
        case plat::ini::LineKind::Blank:
        case plat::ini::LineKind::Comment:
            break;
        }
    });
}

}
