// KERNEL's profile functions under their Windows names: each finds the file's host
// path and hands the work to the host-path functions beneath.

#include "platform/profile/profile.h"

#include <cstring>
#include <string>

#include "platform/dos/beside.h"
#include "platform/dos/prefix.h"
#include "platform/profile/profile_host.h"

namespace plat {

namespace {

// Kept per thread, so a write on one thread never overwrites the reason another thread is about to
// ask for. Reads leave it alone, and a successful write sets it back to None.
thread_local ProfileWriteError lastWriteError = ProfileWriteError::None;

// The write functions return through here on every path, so the BOOL the caller gets and the
// stored reason always agree.
BOOL Report(ProfileWriteError error)
{
    lastWriteError = error;
    return error == ProfileWriteError::None ? TRUE : FALSE;
}

}

ProfileWriteError LastProfileWriteError()
{
    return lastWriteError;
}

// Returns string literals, which the caller must not free. The switch has no default, so a value
// outside the enumeration falls through to the last return.
const char* DescribeProfileWriteError(ProfileWriteError error)
{
    switch (error) {
    case ProfileWriteError::None:
        return "no error";
    case ProfileWriteError::InjectedLine:
        return "a section, key or value holds a line break";
    case ProfileWriteError::BadSection:
        return "the section name is missing or holds \"]\"";
    case ProfileWriteError::BadKey:
        return "the key holds \"=\" or begins with \"[\" or \";\"";
    case ProfileWriteError::NoFile:
        return "the file's path names no mapped drive or existing directory";
    case ProfileWriteError::ReadOnly:
        return "the file is read-only";
    case ProfileWriteError::IoError:
        return "the file could not be locked, written or replaced";
    case ProfileWriteError::NotPlainFile:
        return "the file's name is a symbolic link, or names no regular file";
    case ProfileWriteError::NotSettings:
        return "the file is no settings file: it holds NUL or control bytes";
    }
    return "unknown error";
}

void FlushProfileCache()
{
    // This also forgets the host paths kept for file names, so the next read by name walks its DOS
    // path again.
    profile::ForgetAllProfiles();
}

// The file is found beside its directory by one walk of its DOS path, and written there.
BOOL WritePrivateProfileKeys(LPCSTR section, const ProfileKeyChange* changes, int count,
                             LPCSTR file, ProfileWriteRules rules)
{
    profile::ProfileTarget target;
    // The path is resolved before any change is checked, so a call with both a bad path and a bad
    // key reports NoFile. WriteProfileEntries checks the changes itself.
    if (!profile::FindProfileTarget(file, target))
        return Report(ProfileWriteError::NoFile);
    return Report(profile::WriteProfileEntries(target, section, changes, count, rules));
}

int ReadPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                             int size, LPCSTR file, ProfileLinks links)
{
    // Following links is the ordinary read, which can use the host path remembered for the name.
    // Refusing them walks the DOS path on each call, so that the file is looked at beside its
    // opened directory.
    if (links == ProfileLinks::Follow)
        return GetPrivateProfileString(section, key, defaultValue, buffer, size, file);
    if (buffer == nullptr || size < 1)
        return 0;
    std::shared_ptr<const ini::ProfileIndex> index;
    profile::ProfileTarget target;
    if (file != nullptr && *file != '\0' && profile::FindProfileTarget(file, target)) {
        profile::FileIdentity identity;
        profile::LoadOutcome outcome = profile::LoadOutcome::Missing;
        // The outcome and identity are dropped: a refused link, an unreadable file and a missing
        // one all leave the index null, and all read as the default or an empty list.
        index = profile::LoadProfile(target, identity, links, outcome);
    }
    return profile::ReadIndexString(index.get(), section, key, defaultValue, buffer, size);
}

namespace profile {

namespace {

// The DOS path of a profile file named as the Windows functions take it.
bool DosPathOf(LPCSTR file, std::string& dosPath)
{
    // WIN.INI has no separator, so it takes the branch below: with a Windows directory of
    // C:\WINDOWS, null becomes C:\WINDOWS\WIN.INI.
    if (file == nullptr)
        file = "WIN.INI";
    if (*file == '\0')
        return false;
    // Any separator or colon makes the name a path of its own: APP.INI goes to the Windows
    // directory, while .\APP.INI and C:APP.INI pass through unchanged.
    if (std::strpbrk(file, "\\/:") == nullptr) {
        char windows[262];
        const UINT length = GetWindowsDirectory(windows, sizeof windows);
        // A buffer that is too small makes the call return the size it needs, so a length at or
        // above the buffer's size means the text is not usable.
        if (length == 0 || length >= sizeof windows)
            return false;
        dosPath.assign(windows).append("\\").append(file);
    } else {
        dosPath = file;
    }
    return true;
}

}

bool ResolveProfilePath(LPCSTR file, std::string& hostPath)
{
    std::string dosPath;
    // DosToHost reports success as zero, and it is not reached when the name gave no DOS path.
    return DosPathOf(file, dosPath) && DosToHost(dosPath.c_str(), hostPath) == 0;
}

bool FindProfileTarget(LPCSTR file, ProfileTarget& target)
{
    std::string dosPath;
    PathBeside beside;
    // On failure the target is left as it was, since its fields are filled only after the walk has
    // succeeded.
    if (!DosPathOf(file, dosPath) || WalkToDirectory(dosPath.c_str(), beside) != 0)
        return false;
    // The open directory passes to the target; setting the source to -1 leaves the descriptor with
    // a single owner.
    target.directory.Reset(beside.directory);
    beside.directory = -1;
    target.directoryPath = beside.directoryHost;
    target.name = beside.name;
    // A root directory already ends in a slash: "/" and "a.ini" give "/a.ini", not "//a.ini". The
    // cache uses this path as its key, so its spelling matters.
    target.path = beside.directoryHost + (beside.directoryHost.back() == '/' ? "" : "/") + beside.name;
    target.guarded = beside.guarded;
    return true;
}

}

}

using plat::ProfileWriteError;

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                            int size, LPCSTR file)
{
    if (buffer == nullptr || size < 1)
        return 0;
    // A file that is missing, or on no mapped drive, gives the default or an empty list.
    const auto index = plat::profile::LoadProfileByName(file);
    // The shared pointer keeps the parse alive through this call even if another thread drops it
    // from the cache meanwhile.
    return plat::profile::ReadIndexString(index.get(), section, key, defaultValue, buffer, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR file)
{
    const auto index = plat::profile::LoadProfileByName(file);
    return plat::profile::ReadIndexInt(index.get(), section, key, defaultValue);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file)
{
    // All three must be null; the file name is then ignored and the parses of every file are
    // dropped.
    if (section == nullptr && key == nullptr && value == nullptr) {
        // Windows' way to say "flush the cache": nothing is held back here, so it only
        // drops the parses.
        plat::FlushProfileCache();
        return plat::Report(ProfileWriteError::None);
    }
    // Names are checked before the path is looked up, so a refused write touches no file and
    // reports the name's error first.
    const ProfileWriteError refused = plat::profile::CheckProfileWrite(section, key, value);
    if (refused != ProfileWriteError::None)
        return plat::Report(refused);
    plat::profile::ProfileTarget target;
    if (!plat::profile::FindProfileTarget(file, target))
        return plat::Report(ProfileWriteError::NoFile);
    // A list of one change: a null value deletes the key, a null key the section. The default
    // rules follow links and refuse read-only files.
    const plat::ProfileKeyChange change{key, value};
    return plat::Report(plat::profile::WriteProfileEntries(target, section, &change, 1, plat::ProfileWriteRules{}));
}

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size)
{
    return GetPrivateProfileString(section, key, defaultValue, buffer, size, nullptr);
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue)
{
    return GetPrivateProfileInt(section, key, defaultValue, nullptr);
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value)
{
    // Three nulls reach the flush case here too.
    return WritePrivateProfileString(section, key, value, nullptr);
}
