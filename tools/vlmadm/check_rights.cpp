// The store checker: rights entries written in another form than the one the library
// looks up.
//
// CheckAccess, CheckAccessById and SetAccessRights bring a path to its plain form (the
// one spelling the file functions would open) before they look for an entry, and
// SetAccessRights stores entries so. An entry written by hand as C:\MAIL\BOB\..\ALICE,
// C:/MAIL or C:\MAIL\ is never found, and C:MAIL (relative to the drive's current
// directory) has no plain form at all. Keys match without regard to case, so an entry
// that differs from its plain form only in letter case is found and is not reported.
#include "platform/dos/plain_path.h"
#include "platform/profile/ini_text.h"
#include "tools/vlmadm/check.h"

namespace vlmadm {

namespace {

constexpr size_t kPlainRoom = 262;   // a DOS path of 260 characters, with room to spare

// A key of a user's section that the library takes for a rights entry: a drive letter's
// colon as its second character.
bool IsRightsKey(std::string_view key)
{
    return key.size() >= 2 && key[1] == ':';
}

void CheckEntry(const CheckedStore& store, const CheckedUser& user, const plat::ini::IndexedKey& key,
                Findings& findings)
{
    const std::string path(store.index->Text(key.name));
    char plain[kPlainRoom] = {};
    const unsigned line = LineAt(store, key.name.offset);
    if (!plat::PlainDosPath(path.c_str(), plain, sizeof plain)) {
        findings.push_back({FindingCode::RightsPathNotPlain, line, user.section, path,
                            "user " + user.name + ": the rights entry " + path +
                                " is no full path with a drive and a backslash: it matches no "
                                "path"});
    } else if (!plat::ini::EqualFolded(path, plain)) {
        findings.push_back({FindingCode::RightsPathNotPlain, line, user.section, path,
                            "user " + user.name + ": the rights entry " + path +
                                " is never found: the library looks paths up as " + plain});
    }
}

}

void CheckRights(const CheckedStore& store, Findings& findings)
{
    for (const CheckedUser& user : store.users) {
        const plat::ini::IndexedSection* section = user.keyed;
        if (section == nullptr)
            continue;
        for (uint32_t at = 0; at < section->keyCount; ++at) {
            const plat::ini::IndexedKey& key = store.index->Key(section->firstKey + at);
            if (IsRightsKey(store.index->Text(key.name)))
                CheckEntry(store, user, key, findings);
        }
    }
}

}
