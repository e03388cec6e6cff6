// What makes a store damaged: what the library never writes there, found in a parse of it.
//
// - Bytes that no settings file holds (NUL, and control bytes other than tab, CR, LF and
//   ^Z): every write of the library refuses them, so they are blocks that a crash left
//   zeroed, a damaged disk, or a file that is no store. Such a store cannot serve: read as
//   it stands, a NUL cuts a value short, and a password read so reads as none.
// - SYSADMIN's section without its Password key, holding anything but the store-wide
//   SingleUserName (which the library writes there also while there is no SYSADMIN): the
//   library writes a user's Password with his MailBox, in one write, so such a section is
//   SYSADMIN's account cut short, and his password is not known.
// - A Password value that is neither empty nor 64 letters A to P: no password matches it.
//
// Each is judged as the keyed reads see the store: the first section of a name, its first
// key of a name, a value without its quotes.
#include <cstring>

#include "platform/profile/ini_text.h"
#include "security/store/store.h"
#include "security/store/store_index.h"

namespace vlm {

namespace {

using plat::ini::IndexedKey;
using plat::ini::IndexedSection;
using plat::ini::ProfileIndex;

// Whether SYSADMIN's section holds nothing but the store-wide key.
bool HoldsOnlySingleUser(const ProfileIndex& parse, const IndexedSection& section)
{
    if (section.keyCount == 0)
        return false;   // nothing after the header: a store cut right behind it
    for (uint32_t at = 0; at < section.keyCount; ++at) {
        if (!plat::ini::EqualFolded(parse.Text(parse.Key(section.firstKey + at).name), kSingleUserKey))
            return false;
    }
    return true;
}

bool AdminPasswordMissing(const ProfileIndex& parse)
{
    const IndexedSection* admin = parse.FindSection(kSysAdmin);
    return admin != nullptr && parse.FindKey(*admin, kPasswordKey) == nullptr && !HoldsOnlySingleUser(parse, *admin);
}

bool BadStoredPassword(const ProfileIndex& parse)
{
    for (const IndexedSection& section : parse.Sections()) {
        if (parse.FindSection(parse.Text(section.name)) != &section)
            continue;   // a later section of a name that no read reaches
        const IndexedKey* password = parse.FindKey(section, kPasswordKey);
        if (password == nullptr)
            continue;
        const std::string_view value = plat::ini::Unquote(parse.Text(password->value));
        if (!value.empty() && !IsStoredForm(value.data(), value.size()))
            return true;
    }
    return false;
}

}

StoreDamage FindStoreDamage(const ProfileIndex& parse)
{
    const std::string_view text = parse.WholeText();
    if (std::memchr(text.data(), '\0', text.size()) != nullptr)
        return StoreDamage::NulBytes;
    if (!plat::ini::HoldsSettings(text))
        return StoreDamage::ControlBytes;
    if (AdminPasswordMissing(parse))
        return StoreDamage::AdminPasswordMissing;
    if (BadStoredPassword(parse))
        return StoreDamage::BadStoredPassword;
    return StoreDamage::None;
}

}
