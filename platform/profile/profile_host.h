// The profile functions on host paths, beneath the Windows entry points: the cached
// reads, the locked and atomic write, and the path rule of the DOS names. The tool
// vlmprofile and the tests use them directly for files named by host path.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/profile/ini_index.h"
#include "platform/profile/ini_result.h"
#include "platform/profile/profile_io.h"
#include "platform/profile/profile.h"

namespace plat::profile {

// The host path of a profile file named as the Windows functions take it: null is
// WIN.INI, a name without a directory lies in the Windows directory, anything else is
// a DOS path. False when the path names no mapped drive.
bool ResolveProfilePath(LPCSTR file, std::string& hostPath);

// The same name walked once to the directory that holds the file, which is opened into
// `target`: a file below a guarded tree (platform/dos/guarded_tree.h) is reached with no
// link followed. False when the path names no mapped drive or existing directory.
bool FindProfileTarget(LPCSTR file, ProfileTarget& target);

// The parsed file, from the cache while its device, inode, size and modification time
// are unchanged; null when the file is missing or cannot be read. A read that another
// client's replacement of the file made fail (ESTALE, ENOENT on a name just looked at) is
// tried again a few times first.
std::shared_ptr<const ini::ProfileIndex> LoadProfile(const std::string& hostPath);

// The same, and the identity of the version parsed when the result is not null.
std::shared_ptr<const ini::ProfileIndex> LoadProfile(const std::string& hostPath,
                                                     FileIdentity& identity);

// How a load found the file.
enum class LoadOutcome {
    Loaded,       // parsed
    Missing,      // no file of that name (ENOENT, ENOTDIR); with links followed, also no
                  // regular file
    Refused,      // with links refused: a link, or no regular file
    Unreadable,   // there, or not known not to be, but not to be read: the look or the
                  // read failed otherwise (EACCES, EIO, ENOTCONN, a file too large), or the
                  // file was still being replaced after every attempt (platform/dos/stale.h)
};

// The same with the rule for a final link, and how the file was found; `status`, when
// given, gets the status of the file read (or of what the look at the name found; valid
// unless the file is missing). With ProfileLinks::Refuse the name is looked at without
// following a link and the file is opened so, and a parse is used only when it is of that
// very file; a regular file renamed over the one looked at before it was opened is read as
// it is then, as a reader that came a moment later would read it.
std::shared_ptr<const ini::ProfileIndex> LoadProfile(const std::string& hostPath,
                                                     FileIdentity& identity, ProfileLinks links,
                                                     LoadOutcome& outcome,
                                                     struct stat* status = nullptr);

// The same for a file found beside its directory (FindTarget, FindProfileTarget); a
// target below a guarded tree is read as with ProfileLinks::Refuse.
std::shared_ptr<const ini::ProfileIndex> LoadProfile(const ProfileTarget& target, FileIdentity& identity,
                                                     ProfileLinks links, LoadOutcome& outcome,
                                                     struct stat* status = nullptr);

// Drops the cached parse of one file.
void ForgetProfile(const std::string& hostPath);

// The cached parse of the version of a file that `identity` names, or null; and the
// parse of a version the caller has made itself (a writer, of what it wrote).
std::shared_ptr<const ini::ProfileIndex> CachedProfile(const std::string& hostPath,
                                                       const FileIdentity& identity);
void RememberProfile(const std::string& hostPath, const FileIdentity& identity,
                     std::shared_ptr<const ini::ProfileIndex> index);

// Changes whenever a parse is dropped: a parse kept outside the cache stays current
// while this and its file's identity are both unchanged.
uint64_t ProfileCacheGeneration();

// Drops every cached parse.
void ForgetAllProfiles();

// The parsed file named as the Windows functions name it (see ResolveProfilePath), or
// null when it is missing. A name once found keeps its host path for as long as a file
// is there, so that an unchanged file costs one stat and no walk of the DOS path;
// ForgetAllProfiles forgets these names too.
std::shared_ptr<const ini::ProfileIndex> LoadProfileByName(LPCSTR file);
void ForgetProfileNames();

// The read batch of this thread (plat::ProfileReadBatch) begins and ends.
void BeginReadBatch();
void EndReadBatch();

// GetPrivateProfileString and GetPrivateProfileInt on a parsed file (null: missing).
int ReadIndexString(const ini::ProfileIndex* index, LPCSTR section, LPCSTR key,
                    LPCSTR defaultValue, LPSTR buffer, int size);
UINT ReadIndexInt(const ini::ProfileIndex* index, LPCSTR section, LPCSTR key, int defaultValue);

// GetPrivateProfileString and GetPrivateProfileInt on a host path.
int ReadProfileString(const std::string& hostPath, LPCSTR section, LPCSTR key,
                      LPCSTR defaultValue, LPSTR buffer, int size);
UINT ReadProfileInt(const std::string& hostPath, LPCSTR section, LPCSTR key, int defaultValue);

// The value of a key (quotes removed), or false when the key, its section or the file
// is missing: for callers that must tell a missing key from an empty one.
bool FindProfileValue(const std::string& hostPath, LPCSTR section, LPCSTR key,
                      std::string& value);

// The names that a write would refuse, or None.
ProfileWriteError CheckProfileWrite(LPCSTR section, LPCSTR key, LPCSTR value);

// WritePrivateProfileString on a host path, after CheckProfileWrite: sets, or with a
// null value deletes, a key; with a null key deletes the section.
ProfileWriteError WriteProfileEntry(const std::string& hostPath, LPCSTR section, LPCSTR key,
                                    LPCSTR value);

// WritePrivateProfileKeys on a host path: every change checked first, then all of them
// applied in one locked read-modify-write and one replacement.
ProfileWriteError WriteProfileEntries(const std::string& hostPath, LPCSTR section,
                                      const ProfileKeyChange* changes, int count,
                                      ProfileWriteRules rules);
// The same on a file found beside its directory; a target below a guarded tree is
// written as with ProfileLinks::Refuse.
ProfileWriteError WriteProfileEntries(const ProfileTarget& target, LPCSTR section,
                                      const ProfileKeyChange* changes, int count,
                                      ProfileWriteRules rules);

}
