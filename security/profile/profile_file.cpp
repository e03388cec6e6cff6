// Where a user's profile file lies and how it is found or made (LocateProfileFile), and
// the names of profile and data files.
//
// The file lies in the user's mailbox directory; its name, made from the calendar time
// ("%lX.PRF"), is the value of "Profile" in the user's section of the store. That key is
// the only link between the user and the file.
#include "security/profile/profile_internal.h"

#include <cstdio>
#include <cstring>

#include "platform/dos/plain_file.h"

#include "security/store/store.h"
#include "security/store/store_index.h"

namespace vlm {

namespace {

// Tries so many seconds on from the current one before giving up on a file name.
constexpr DWORD kDataNameTries = 4096;

enum class FileFound { Plain,
                       Missing,
                       Refused };

// Whether the profile file is there as a regular file reached without a link. Anything
// else under its name (a link, a directory), and a name that could not be looked for (the
// DOS layer gives 2 or 3 only when a directory on the way says that it is not there), is
// refused rather than taken for a missing file: the key that names it stays.
FileFound FindPlainFile(LPCSTR path)
{
    OFSTRUCT info{};
    if (plat::OpenPlainFile(path, &info, OF_EXIST) != HFILE_ERROR)
        return FileFound::Plain;
    if (info.nErrCode == DOSERR_FILE_NOT_FOUND || info.nErrCode == DOSERR_PATH_NOT_FOUND)
        return FileFound::Missing;
    return FileFound::Refused;
}

DWORD Now() { return static_cast<DWORD>(plat::CalendarTime()); }

// A name "%lX.<extension>" that nothing in the directory has yet, from the current
// second on. A name taken within the current second is not waited out: the names of the
// seconds that follow are tried instead, so that a call never spins on the clock (nor
// forever on a clock held still).
bool ChooseTimeName(LPCSTR directory, LPCSTR extension, LPSTR name, int nameSize, LPSTR path,
                    int pathSize)
{
    DWORD start = Now();
    for (DWORD offset = 0; offset < kDataNameTries; ++offset) {
        MakeTimeName(start + offset, extension, name, nameSize);
        if (!JoinProfilePath(directory, name, path, pathSize))
            return false;
        // Anything of that name, a directory too, keeps a data file name from being chosen.
        if (!plat::PathExists(path))
            return true;
    }
    return false;
}

// The user has no profile file yet: makes one under a new name and records it. Users
// may share a mailbox directory (POSTMASTER borrows SYSADMIN's), so a name that another
// profile file has already is passed over rather than emptied.
WORD CreateProfileFile(LPCSTR user, LPSTR path, WORD size)
{
    char name[kProfileNameRoom];
    MakeTimeName(Now(), "PRF", name, sizeof name);
    char directory[kMaxProfilePath + 2];
    if (GetMailboxDir(user, directory, sizeof directory) != VLM_OK)
        return VLM_ERR_DENIED;
    if (!JoinProfilePath(directory, name, path, size))
        return VLM_ERR_DENIED;
    if (!ChooseTimeName(directory, "PRF", name, sizeof name, path, size))
        return VLM_ERR_PERMISSION;
    OFSTRUCT info{};
    HFILE file = OpenFile(path, &info, OF_CREATE);
    if (file == HFILE_ERROR)
        return VLM_ERR_PERMISSION;
    _lclose(file);
    if (!WriteStoreKey(user, kProfileKey, name))
        return VLM_ERR_PERMISSION;
    return VLM_OK;
}

}

bool IsPlainFileName(LPCSTR name)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strpbrk(name, ":\\/") == nullptr;
}

void MakeTimeName(DWORD seconds, LPCSTR extension, LPSTR name, int size)
{
    std::snprintf(name, static_cast<size_t>(size), "%lX.%s", static_cast<unsigned long>(seconds),
                  extension);
}

int ReadUserIniString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size,
                      LPCSTR file)
{
    return plat::ReadPrivateProfileString(section, key, defaultValue, buffer, size, file,
                                          plat::ProfileLinks::Refuse);
}

BOOL WriteUserIniString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file)
{
    const plat::ProfileKeyChange change{key, value};
    return plat::WritePrivateProfileKeys(section, &change, 1, file,
                                         {plat::ProfileLinks::Refuse, plat::ProfileReadOnly::Refuse});
}

bool JoinProfilePath(LPCSTR directory, LPCSTR name, LPSTR path, int size)
{
    size_t directoryLength = std::strlen(directory);
    size_t nameLength = std::strlen(name);
    size_t total = directoryLength + nameLength;
    if (total > static_cast<size_t>(kMaxProfilePath) || total >= static_cast<size_t>(size))
        return false;
    std::memcpy(path, directory, directoryLength);
    std::memcpy(path + directoryLength, name, nameLength + 1);
    return true;
}

bool ChooseDataName(LPCSTR directory, LPSTR name, int nameSize, LPSTR path, int pathSize)
{
    return ChooseTimeName(directory, "DAT", name, nameSize, path, pathSize);
}

// Returns 0 and the profile file's path, 6 when the user's mailbox directory cannot be
// named (no such user, no store, no room), or 3 when the file cannot be made or
// recorded, has disappeared (the key is then removed; the next call makes a new one), or
// its name holds something other than a regular file, a link among them, or it or the
// store could not be looked at (StoreOutOfReach). Only a file that is not there is a file
// that vanished: one out of reach (a server that does not answer, a directory this user may
// not search) keeps its key, and with it the user's settings.
WORD LocateProfileFile(LPCSTR user, LPSTR path, WORD size)
{
    if (user == nullptr)
        return VLM_ERR_DENIED;
    char name[kProfileNameRoom];
    ReadStoreKey(user, kProfileKey, "", name, sizeof name);
    if (StoreOutOfReach())
        return VLM_ERR_PERMISSION;   // no key read is no key: a new file would replace it
    if (!IsPlainFileName(name))
        return CreateProfileFile(user, path, size);
    char directory[kMaxProfilePath + 2];
    if (GetMailboxDir(user, directory, sizeof directory) != VLM_OK)
        return VLM_ERR_DENIED;
    if (!JoinProfilePath(directory, name, path, size))
        return VLM_ERR_DENIED;
    switch (FindPlainFile(path)) {
    case FileFound::Plain:
        return VLM_OK;
    case FileFound::Refused:
        return VLM_ERR_PERMISSION;
    case FileFound::Missing:
        break;
    }
    WriteStoreKey(user, kProfileKey, nullptr);
    return VLM_ERR_PERMISSION;
}

}
