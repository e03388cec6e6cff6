// The store checker: the users' profile files and the data files their keys name.
//
// The library names a profile file by the "Profile" value of the user's section and
// makes a new, empty one when that file has gone, so a missing file is settings lost.
// A profile data file is named by a key of the profile file; which keys those are the
// applications alone know, so a value is taken for one when it has the form that the
// library gives data file names: the time in hexadecimal and ".DAT".
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/ascii.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/prefix.h"
#include "platform/profile/profile_io.h"
#include "tools/vlmadm/check.h"

namespace vlmadm {

namespace {

constexpr size_t kMostHexDigits = 8;

// "%lX.DAT" as the library makes it, in either case.
bool IsDataFileName(std::string_view value)
{
    const size_t dot = value.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot > kMostHexDigits)
        return false;
    for (size_t at = 0; at < dot; ++at) {
        if (plat::AsciiDigitValue(value[at], 16) < 0)
            return false;
    }
    return plat::ini::EqualFolded(value.substr(dot), ".DAT");
}

// A name the library would join to the mailbox path: no directory, no drive.
bool IsPlainName(const std::string& name)
{
    return name != "." && name != ".." && name.find_first_of(":\\/") == std::string::npos;
}

bool IsFile(const std::string& dosPath)
{
    unsigned attributes = 0;
    return _dos_getfileattr(dosPath.c_str(), &attributes) == 0 && (attributes & _A_SUBDIR) == 0;
}

// What a profile file's name was found to be.
enum class ProfileFound { File,
                          Missing,
                          Link,
                          NotRegular,
                          Unreadable };

// The parse of the profile file. It is opened without following a link and without waiting
// (a FIFO that a user made of his own profile would otherwise hold the check for ever), and
// read only when it is a regular file, as the library reads it.
ProfileFound ReadProfile(const std::string& dosPath, std::shared_ptr<const plat::ini::ProfileIndex>& index)
{
    std::string hostPath;
    if (plat::DosToHost(dosPath.c_str(), hostPath) != 0)
        return ProfileFound::Missing;
    plat::profile::FileCloser file(open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (file.Get() < 0)
        return errno == ELOOP ? ProfileFound::Link : errno == ENOENT || errno == ENOTDIR ? ProfileFound::Missing
                                                                                         : ProfileFound::Unreadable;
    struct stat status {};
    if (fstat(file.Get(), &status) != 0)
        return ProfileFound::Unreadable;
    if (!S_ISREG(status.st_mode))
        return ProfileFound::NotRegular;
    std::string text;
    if (!plat::profile::ReadWholeFile(file.Get(), status, text))
        return ProfileFound::Unreadable;
    index = plat::ini::ProfileIndex::Build(std::move(text));
    return ProfileFound::File;
}

// What a finding says of a profile that is not a file to read, or empty for one that is.
std::string ProfileProblem(ProfileFound found, const std::string& mailbox)
{
    switch (found) {
    case ProfileFound::File:
    case ProfileFound::Unreadable:   // there, but not for vlmadm to read (no permission)
        return {};
    case ProfileFound::Missing:
        return "which is not a file in " + mailbox + "; the next access makes a new, empty profile";
    case ProfileFound::Link:
        return "which is a symbolic link in " + mailbox + ": the library does not read it";
    case ProfileFound::NotRegular:
        return "which is no regular file (a FIFO, a directory or a device) in " + mailbox + ": the library does not read it";
    }
    return {};
}

void CheckDataFiles(const CheckedUser& user, const std::string& profile,
                    const plat::ini::ProfileIndex& index, Findings& findings)
{
    for (const plat::ini::IndexedSection& section : index.Sections()) {
        for (uint32_t at = 0; at < section.keyCount; ++at) {
            const plat::ini::IndexedKey& key = index.Key(section.firstKey + at);
            const std::string value(plat::ini::Unquote(index.Text(key.value)));
            if (!IsDataFileName(value) || IsFile(user.mailbox + value))
                continue;
            findings.push_back({FindingCode::DataFileMissing, user.line, user.section,
                                user.mailbox + value,
                                "user " + user.name + ": key " + std::string(index.Text(key.name)) +
                                    " of section [" + std::string(index.Text(section.name)) +
                                    "] of the profile " + profile + " names the data file " +
                                    value + ", which is not in " + user.mailbox});
        }
    }
}

}

void CheckProfiles(const CheckedStore& store, Findings& findings)
{
    for (const CheckedUser& user : store.users) {
        const std::string profile = StoreValue(store, user.keyed, "Profile");
        if (profile.empty())
            continue;
        const std::string path = user.mailbox + profile;
        std::shared_ptr<const plat::ini::ProfileIndex> index;
        const ProfileFound found = IsPlainName(profile) ? ReadProfile(path, index) : ProfileFound::Missing;
        if (const std::string problem = ProfileProblem(found, user.mailbox); !problem.empty()) {
            findings.push_back({FindingCode::ProfileMissing, user.line, user.section, path,
                                "user " + user.name + ": Profile names " + profile + ", " + problem});
            continue;
        }
        if (index != nullptr)
            CheckDataFiles(user, profile, *index, findings);
    }
}

}
