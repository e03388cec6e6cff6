// Profile data files: raw bytes in a file beside the profile file, named by a key of the
// profile file (GetUserProfileData, SetUserProfileData, GetUserProfileDataPath).
//
// Every write makes the data under a new name. The new file is written whole first;
// only then does the key name it and the old file go, so a failed write loses nothing:
// the old file and the key stay as they were.
#include <cstring>

#include "platform/dos/plain_file.h"

#include "security/profile/profile_internal.h"
#include "security/store/store.h"
#include "security/userinfo/userinfo.h"

namespace vlm {

namespace {

constexpr WORD kRefusedSize = 65535;   // the data calls handle at most 65534 bytes
constexpr UINT kReadError = 0xFFFF;    // what _lread answers on an error

// The mailbox directory and the located profile file of the user. Returns 0, 3 (no mailbox
// directory) or 6 (no profile file).
WORD PrepareDataCall(LPCSTR user, DataCallPaths& paths)
{
    if (user == nullptr || GetMailboxDir(user, paths.directory, sizeof paths.directory) != VLM_OK)
        return VLM_ERR_PERMISSION;
    if (LocateProfileFile(user, paths.profilePath, sizeof paths.profilePath) != VLM_OK)
        return VLM_ERR_DENIED;
    return VLM_OK;
}

// A data file is named by one key of one section. Without either, the profile read
// would list the file's sections or the section's keys, and a write without a key would
// remove the whole section: such a call names no data file and reserves none.
bool NamesOneKey(LPCSTR section, LPCSTR key) { return section != nullptr && key != nullptr; }

// The data file name that the key holds, or an empty name for none (also for a value
// that is no plain file name).
void ReadDataName(const DataCallPaths& paths, LPCSTR section, LPCSTR key, LPSTR name, int size)
{
    name[0] = '\0';
    if (!NamesOneKey(section, key))
        return;
    ReadUserIniString(section, key, "", name, size, paths.profilePath);
    if (!IsPlainFileName(name))
        name[0] = '\0';
}

// Writes the bytes into a new file; on any failure the partial file is removed.
bool WriteNewDataFile(LPCSTR path, const void* data, WORD size)
{
    OFSTRUCT info{};
    HFILE file = OpenFile(path, &info, OF_CREATE);
    if (file == HFILE_ERROR)
        return false;
    _lclose(file);
    file = plat::OpenPlainFile(path, &info, OF_WRITE);
    bool whole = file != HFILE_ERROR;
    if (whole && size > 0)
        whole = _lwrite(file, data, size) == size;
    if (file != HFILE_ERROR && _lclose(file) != 0)
        whole = false;
    if (!whole)
        _unlink(path);
    return whole;
}

bool RemoveOldFile(LPCSTR path)
{
    OFSTRUCT info{};
    return OpenFile(path, &info, OF_DELETE) != HFILE_ERROR;
}

// Points the key at the new file, then deletes the old one. When the old file stays
// (read-only, say), the key is pointed back and the new file removed: the call fails
// with everything as it was.
WORD ReplaceDataFile(const DataCallPaths& paths, LPCSTR section, LPCSTR key, LPCSTR oldName,
                     LPCSTR newName, LPCSTR newPath)
{
    if (!WriteUserIniString(section, key, newName, paths.profilePath)) {
        _unlink(newPath);
        return VLM_ERR_PERMISSION;
    }
    // An old file that had already gone may have freed its name for the new one.
    char oldPath[kMaxProfilePath + 1];
    if (oldName[0] == '\0' || SameUser(oldName, newName) || !JoinProfilePath(paths.directory, oldName, oldPath, sizeof oldPath))
        return VLM_OK;
    if (RemoveOldFile(oldPath) || !plat::PathExists(oldPath))
        return VLM_OK;
    WriteUserIniString(section, key, oldName, paths.profilePath);
    _unlink(newPath);
    return VLM_ERR_PERMISSION;
}

}

// Reads the whole data file into the buffer; 7 when it is longer than the buffer (the
// buffer is then left untouched). The number of bytes read is not reported.
DWORD GetUserProfileData(LPCSTR user, LPCSTR section, LPCSTR key, void* buffer, WORD size)
{
    if (size == kRefusedSize)
        return ProfileResult(VLM_ERR_CANNOT);
    DataCallPaths paths;
    WORD prepared = PrepareDataCall(user, paths);
    if (prepared != VLM_OK)
        return ProfileResult(prepared);
    char dataName[kProfileNameRoom];
    char dataPath[VLM_PATH_SIZE];
    ReadDataName(paths, section, key, dataName, sizeof dataName);
    if (dataName[0] == '\0')
        return ProfileResult(VLM_ERR_BUFFER);
    if (!JoinProfilePath(paths.directory, dataName, dataPath, sizeof dataPath))
        return ProfileResult(VLM_ERR_PERMISSION);
    OFSTRUCT info{};
    // A data file is read only as a regular file reached without a link (see
    // ReadUserIniString): a link planted under its name would hand its caller the bytes
    // of any file the calling program may read.
    HFILE file = plat::OpenPlainFile(dataPath, &info, OF_READ);
    if (file == HFILE_ERROR)
        return ProfileResult(VLM_ERR_PERMISSION);
    WORD room = buffer != nullptr ? size : 0;
    LONG length = _filelength(file);
    WORD result = VLM_OK;
    if (length < 0)
        result = VLM_ERR_PERMISSION;
    else if (length > room)
        result = VLM_ERR_TOO_LONG;
    else if (room > 0 && _lread(file, buffer, room) == kReadError)
        result = VLM_ERR_PERMISSION;
    _lclose(file);
    return ProfileResult(result);
}

DWORD SetUserProfileData(LPCSTR user, LPCSTR section, LPCSTR key, const void* data, WORD size)
{
    if (size == kRefusedSize || (data == nullptr && size > 0))
        return ProfileResult(VLM_ERR_CANNOT);
    DataCallPaths paths;
    WORD prepared = PrepareDataCall(user, paths);
    if (prepared != VLM_OK)
        return ProfileResult(prepared);
    if (!NamesOneKey(section, key))
        return ProfileResult(VLM_ERR_PERMISSION);   // the new name could not be recorded
    char oldName[kProfileNameRoom];
    ReadDataName(paths, section, key, oldName, sizeof oldName);
    char dataName[kProfileNameRoom];
    char dataPath[VLM_PATH_SIZE];
    if (!ChooseDataName(paths.directory, dataName, sizeof dataName, dataPath, sizeof dataPath))
        return ProfileResult(VLM_ERR_PERMISSION);
    if (!WriteNewDataFile(dataPath, data, size))
        return ProfileResult(VLM_ERR_PERMISSION);
    return ProfileResult(ReplaceDataFile(paths, section, key, oldName, dataName, dataPath));
}

// The full path of the data file that the key names. A key without a name gets a new
// one reserved (the file itself is the caller's to make); the file is never looked for.
DWORD GetUserProfileDataPath(LPCSTR user, LPCSTR section, LPCSTR key, LPSTR buffer, WORD size)
{
    if (size < 2 || buffer == nullptr)
        return ProfileResult(VLM_ERR_TOO_LONG);
    if (user == nullptr || !IsValidUserName(user))
        return ProfileResult(VLM_ERR_PASSWORD);
    char dataName[kProfileNameRoom];
    char dataPath[VLM_PATH_SIZE];
    GetUserProfileString(user, section, key, dataName, sizeof dataName, "");
    if (!NamesOneKey(section, key) || !IsPlainFileName(dataName))
        dataName[0] = '\0';
    WipedRecord wiped;   // only the mailbox is needed; the stored form goes with the call
    const VLM_USERINFO& record = wiped.record;
    if (GetUserInfo(user, &wiped.record, sizeof wiped.record) != VLM_OK)
        return ProfileResult(VLM_ERR_PASSWORD);
    bool isNew = dataName[0] == '\0';
    if (isNew) {
        if (!ChooseDataName(record.MailBox, dataName, sizeof dataName, dataPath, sizeof dataPath))
            return ProfileResult(VLM_ERR_TOO_LONG);
    } else if (!JoinProfilePath(record.MailBox, dataName, dataPath, sizeof dataPath)) {
        return ProfileResult(VLM_ERR_TOO_LONG);
    }
    size_t length = std::strlen(dataPath);
    if (length >= size)
        return ProfileResult(VLM_ERR_TOO_LONG);
    if (isNew && (!NamesOneKey(section, key) || SetUserProfileString(user, section, key, dataName) != VLM_OK))
        return ProfileResult(VLM_ERR_DENIED);
    std::memcpy(buffer, dataPath, length + 1);
    return ProfileResult(VLM_OK);
}

}
