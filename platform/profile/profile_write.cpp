// The writing function on a host path: refuse names that would inject lines, lock the
// file, change the lines the write must change, and replace the file atomically.
//
// The lock is an open-file-description record lock (F_OFD_SETLKW) on the target file
// itself. Unlike a classic POSIX lock it also excludes other threads of the same
// process, and like one it reaches NFS and SMB servers, so workstations that share a
// mailbox root on a file server exclude each other too. Because the file is replaced
// by rename, the inode a writer locked may no longer be the file once it holds the
// lock; the writer then checks that the path still names the inode it locked, and
// starts again on the new file when it does not. Locking the target itself, rather
// than a sibling lock file, leaves nothing behind in directories that others list.
//
// The new content is written into a temporary file beside the target that has the
// target's permissions, owner and attributes before it holds a byte, and keeps them
// when it is renamed: a file kept read-only and hidden (the security store) is never
// without its protection, and a copy left behind by a writer killed at the wrong moment
// is no more open than the file itself. Only one writer of a file holds its lock, so one
// name for the copy is enough: "." and the file's name and ".~new", beside it. The next
// write of the same file, which holds the lock and so knows that no other writer is
// under way, removes a copy left there, without a look through the directory (a mailbox
// root holds a directory for every user). Only when that name cannot be had (another
// user's file in a directory with the sticky bit) does a writer fall back on a name of
// its own process.
//
// Just before the rename the writer makes sure once more that the lock is its own and
// the path still names the file it read (StillHeld): a network file system can take a
// lock away from a client that was cut off.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/dos/name_index.h"
#include "platform/dos/stale.h"
#include "platform/profile/ini_edit.h"
#include "platform/profile/profile_host.h"
#include "platform/profile/profile_io.h"

namespace plat::profile {

namespace {

// A waiting writer may find the file replaced under it; it starts again at most this
// many times before it gives up.
constexpr int kLockAttempts = 1000;

// Read-only as DOS and Samba keep it: no write bit at all.
bool IsReadOnly(const struct stat& status)
{
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool HasLineBreak(LPCSTR text)
{
    return text != nullptr && std::strpbrk(text, "\r\n") != nullptr;
}

// How a look at the name follows a final link, as the rules say.
int LookFlags(ProfileLinks links)
{
    return links == ProfileLinks::Refuse ? AT_SYMLINK_NOFOLLOW : 0;
}

// Looks at the name beside the target's directory, as the rules say.
int LookAt(const ProfileTarget& target, ProfileLinks links, struct stat& status)
{
    return fstatat(target.directory.Get(), target.name.c_str(), &status, LookFlags(links));
}

// The same, looked at again while another client is replacing the file (stale.h): while
// the answer is ESTALE, and once after ENOENT, so that a file that is simply not there
// costs one look more. 0, or -1 with errno set.
int LookAtAfresh(const ProfileTarget& target, ProfileLinks links, struct stat& status)
{
    int result = LookAt(target, links, status);
    for (int attempt = 1; attempt < kStaleAttempts && result != 0; ++attempt) {
        if (errno != ESTALE && !(errno == ENOENT && attempt == 1))
            break;
        PauseBeforeAttempt(attempt);
        result = LookAt(target, links, status);
    }
    return result;
}

ProfileWriteError OpenError(int error, const ProfileTarget& target, ProfileLinks links)
{
    struct stat status {};
    if (error == ELOOP && links == ProfileLinks::Refuse)
        return ProfileWriteError::NotPlainFile;
    if (LookAt(target, links, status) == 0 && !S_ISREG(status.st_mode))
        return ProfileWriteError::NotPlainFile;
    if (LookAt(target, links, status) == 0 && IsReadOnly(status))
        return ProfileWriteError::ReadOnly;
    if (SaysNotThere(error))
        return ProfileWriteError::NoFile;
    return ProfileWriteError::IoError;
}

// Opens the target for writing. A read-only file written through by its owner, who may
// not open it for writing as it stands, gets the owner's write bit for the moment of the
// open only: the descriptor keeps its access once the bit is gone again.
int OpenForWriting(const ProfileTarget& target, int flags, ProfileWriteRules rules)
{
    const int fd = openat(target.directory.Get(), target.name.c_str(), flags, 0666);
    if (fd >= 0 || errno != EACCES || rules.readOnly != ProfileReadOnly::WriteThrough)
        return fd;
    FileCloser reader(openat(target.directory.Get(), target.name.c_str(), (flags & ~(O_ACCMODE | O_CREAT)) | O_RDONLY));
    struct stat status {};
    if (reader.Get() < 0 || fstat(reader.Get(), &status) != 0 || !S_ISREG(status.st_mode) || !IsReadOnly(status) || fchmod(reader.Get(), (status.st_mode & 07777) | S_IWUSR) != 0) {
        errno = EACCES;
        return -1;
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", reader.Get());
    // The magic link names the very file opened: it is followed, whatever the rules say.
    const int writer = open(self, (flags & ~(O_CREAT | O_NOFOLLOW)) | O_RDWR);
    const int saved = errno;
    fchmod(reader.Get(), status.st_mode & 07777);
    errno = saved;
    return writer;
}

// Whether a call answered ESTALE (stale.h) is to be made again: at most kStaleAttempts
// times in all for one write, `stale` counting them.
bool AgainAfterStale(int& stale)
{
    if (errno != ESTALE || ++stale >= kStaleAttempts)
        return false;
    PauseBeforeAttempt(stale);
    return true;
}

// Opens and write-locks the file that the target names now, creating it when missing.
ProfileWriteError LockTarget(const ProfileTarget& target, ProfileWriteRules rules, int& lockedFd,
                             struct stat& locked)
{
    // Never blocks on a name that is no regular file (a FIFO planted there), and with
    // links refused, never opens one.
    int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (rules.links == ProfileLinks::Refuse)
        flags |= O_NOFOLLOW;
    int stale = 0;   // answers of ESTALE: the file opened was replaced and is gone (stale.h)
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        const int fd = OpenForWriting(target, flags, rules);
        if (fd < 0 && AgainAfterStale(stale))
            continue;
        if (fd < 0)
            return OpenError(errno, target, rules.links);
        FileCloser file(fd);
        if (fstat(fd, &locked) != 0) {
            if (AgainAfterStale(stale))
                continue;
            return ProfileWriteError::IoError;
        }
        if (!S_ISREG(locked.st_mode))
            return ProfileWriteError::NotPlainFile;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        int result;
        while ((result = fcntl(fd, F_OFD_SETLKW, &lock)) != 0 && errno == EINTR) {
        }
        struct stat now {};
        if (result != 0 || fstat(fd, &locked) != 0) {
            if (AgainAfterStale(stale))
                continue;
            return ProfileWriteError::IoError;
        }
        if (LookAt(target, rules.links, now) == 0 && now.st_dev == locked.st_dev && now.st_ino == locked.st_ino) {
            lockedFd = fd;
            file.Release();
            return ProfileWriteError::None;
        }
        // replaced or removed while we waited: lock the new file
    }
    return ProfileWriteError::IoError;
}

// Gives the new file the old one's user extended attributes (user.DOSATTRIB holds
// hidden and system). A file system without them has nothing to carry.
void CarryAttributes(int from, int to)
{
    const ssize_t length = flistxattr(from, nullptr, 0);
    if (length <= 0)
        return;
    std::vector<char> names(static_cast<size_t>(length));
    const ssize_t got = flistxattr(from, names.data(), names.size());
    for (ssize_t at = 0; at < got;) {
        const char* name = &names[static_cast<size_t>(at)];
        at += static_cast<ssize_t>(std::strlen(name)) + 1;
        if (std::strncmp(name, "user.", 5) != 0)
            continue;
        char value[4096];
        const ssize_t size = fgetxattr(from, name, value, sizeof value);
        if (size >= 0)
            fsetxattr(to, name, value, static_cast<size_t>(size), 0);
    }
}

// Owner (where we may set it), extended attributes and permissions of the old file, in
// that order: a change of owner clears the set-user-ID bits that the permissions may have
// to give back, and a file without write bits takes no user extended attribute from its
// owner (the security store of an ordinary user, read-only, would lose its hidden bit on
// every write).
bool CarryOver(int from, const struct stat& old, int to)
{
    struct stat mine {};
    if (fstat(to, &mine) != 0)
        return false;
    if (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) {
        // Only a privileged writer can give the file back to its owner; for others the
        // file passes to the writer, as with any replacement by rename.
        (void)!fchown(to, old.st_uid, old.st_gid);
    }
    CarryAttributes(from, to);
    return fchmod(to, old.st_mode & 07777) == 0;
}

// The name of the copy of a file named `name`: the one name of its own on the first
// attempt, then names made of the process and a counter that no one else will pick.
std::string TemporaryName(const std::string& name, int attempt)
{
    static std::atomic<unsigned> counter{0};
    if (attempt == 0)
        return "." + name + ".~new";
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".~%ld.%u", static_cast<long>(getpid()),
                  counter.fetch_add(1));
    return "." + name + suffix;
}

// Removes the copy of the target that a writer killed between making and renaming it
// left behind. Called with the target locked: no other writer of it is under way. True
// when there was one.
bool RemoveStaleCopy(const ProfileTarget& target)
{
    return unlinkat(target.directory.Get(), TemporaryName(target.name, 0).c_str(), 0) == 0;
}

// Makes the file that will take the new content: where the file system allows, a
// nameless one (O_TMPFILE), linked under its temporary name only once whole, so that a
// writer killed while writing leaves nothing behind; elsewhere (network file systems) a
// named one, open to nobody but its writer until it has the target's protection, which
// it has before it holds a byte. `temporary` is the name when the file has one.
int MakeTemporary(const ProfileTarget& target, int lockedFd, const struct stat& old,
                  std::string& temporary, bool& nameless)
{
    temporary.clear();
    int fd = openat(target.directory.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    nameless = fd >= 0;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = TemporaryName(target.name, attempt);
        fd = openat(target.directory.Get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        temporary.clear();
        return -1;
    }
    if (!CarryOver(lockedFd, old, fd)) {
        close(fd);
        if (!temporary.empty())
            unlinkat(target.directory.Get(), temporary.c_str(), 0);
        temporary.clear();
        return -1;
    }
    return fd;
}

// Gives a nameless file its temporary name.
bool NameTemporary(const ProfileTarget& target, int fd, std::string& temporary)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = TemporaryName(target.name, attempt);
        if (linkat(AT_FDCWD, self, target.directory.Get(), temporary.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    temporary.clear();
    return false;
}

// Writes the new content into a file that has the target's protection from the start
// and is flushed and complete before it gets its name.
bool WriteTemporary(const ProfileTarget& target, int lockedFd, const struct stat& old,
                    const std::string& text, std::string& temporary, FileIdentity& identity)
{
    bool nameless = false;
    FileCloser file(MakeTemporary(target, lockedFd, old, temporary, nameless));
    if (file.Get() < 0)
        return false;
    struct stat status {};
    bool written = WriteWholeFile(file.Get(), text) && fsync(file.Get()) == 0 && fstat(file.Get(), &status) == 0;
    identity = FileIdentity::Of(status);
    if (written && nameless)
        written = NameTemporary(target, file.Get(), temporary);
    written = file.Close() && written;
    if (!written && !temporary.empty())
        unlinkat(target.directory.Get(), temporary.c_str(), 0);
    return written;
}

// Whether the writer may still rename: its lock is still its own, and the name still
// names the file it locked. On a network file system a writer cut off from the servers
// may lose its lock to another client without being told at once; re-taking the lock
// then fails (GlusterFS with client.strict-locks answers EBADFD), or, where the servers
// let it be taken again, the other client's write has replaced the file meanwhile. The
// copy's one name does not stand in for this check: when the writer comes back, the name
// may hold the copy of the writer that has the lock now, and renaming it would report
// this writer's change done while putting that one in place.
bool StillHeld(const ProfileTarget& target, ProfileLinks links, int lockedFd, const struct stat& locked)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(lockedFd, F_OFD_SETLK, &lock) != 0)
        return false;
    struct stat now {};
    return LookAt(target, links, now) == 0 && now.st_dev == locked.st_dev && now.st_ino == locked.st_ino;
}

// Removes this writer's copy, unless its name is another's by now: a writer that lost its
// lock shares the copy's one name with the writer that holds the lock now.
void RemoveOwnCopy(const ProfileTarget& target, const std::string& temporary, const FileIdentity& identity)
{
    struct stat now {};
    if (fstatat(target.directory.Get(), temporary.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == identity.device && now.st_ino == identity.inode)
        unlinkat(target.directory.Get(), temporary.c_str(), 0);
}

// Writes `text` beside the target, flushes it and renames it over the target: a crash
// leaves the old file or the new one, never a mixture. `identity` is the new file's.
//
// The directory is not flushed after the rename, as the common atomic replacements (glib's,
// SerenityOS's account files) do not flush it: a crash within the file system's commit
// interval may bring back the old file, never a part of the new one. Flushing it costs a
// second commit of the journal on every write, which in a store of 10,000 users is a third
// of the cost of adding one; Windows' profile functions promised less still.
//
// Every step's result counts: a write whose outcome is in doubt is reported as failed,
// never as done.
ProfileWriteError ReplaceFile(const ProfileTarget& target, ProfileLinks links, int lockedFd, const struct stat& old,
                              const std::string& text, FileIdentity& identity)
{
    std::string temporary;
    if (!WriteTemporary(target, lockedFd, old, text, temporary, identity))
        return ProfileWriteError::IoError;
    if (!StillHeld(target, links, lockedFd, old)) {
        RemoveOwnCopy(target, temporary, identity);
        return ProfileWriteError::IoError;
    }
    const int directory = target.directory.Get();
    if (renameat(directory, temporary.c_str(), directory, target.name.c_str()) != 0) {
        unlinkat(directory, temporary.c_str(), 0);
        return ProfileWriteError::IoError;
    }
    return ProfileWriteError::None;
}

// The file to replace. Where links are followed, a final symbolic link is followed, so
// that the link stays and the file it names is the one replaced; where they are refused,
// the name itself is the file. False when the link leads nowhere.
bool RealTarget(const ProfileTarget& named, ProfileLinks links, ProfileTarget& real)
{
    struct stat status {};
    if (links == ProfileLinks::Refuse || LookAt(named, ProfileLinks::Refuse, status) != 0 || !S_ISLNK(status.st_mode))
        return false;
    char* resolved = realpath(named.path.c_str(), nullptr);
    if (resolved == nullptr)
        return false;
    const bool found = FindTarget(resolved, real);
    std::free(resolved);
    return found;
}

ini::KeyEdit EditOf(LPCSTR key, LPCSTR value)
{
    ini::KeyEdit edit;
    if (key != nullptr)
        edit.key = ini::Trim(key);
    if (value != nullptr)
        edit.value = std::string_view(value);
    return edit;
}

// What a write made: the parse of the file as written, when it could be had cheaply
// from the parse of the file before, and that file's identity.
struct Written {
    std::shared_ptr<const ini::ProfileIndex> index;
    FileIdentity identity;
};

// What a write did to its file's directory: the directory's status before the write's own
// changes, and whether a stale copy went. The status of an existing file's directory is
// taken once the file is locked, so that what others did while this writer waited for the
// lock is no part of what it tells; a file to be made is made by the lock itself, so its
// directory is looked at before.
struct DirectoryChange {
    struct stat before {};
    bool looked = false;
    bool staleRemoved = false;
};

// The locked read-modify-write of an existing or new file. A file that this write
// made (`creating`) and could not fill is removed again, under the lock, so that a
// failed write leaves things as they were; a writer waiting for the lock finds the
// name gone and starts again.
//
// When the cache holds the parse of the very version locked, its text is the file's and
// need not be read, and the parse of the new file is made from it by splicing in the
// one section that changed: in a store of 10,000 users, a write and the reads after it
// then cost a section's parse rather than the file's.
ProfileWriteError EditLocked(const ProfileTarget& target, std::string_view section,
                             const std::vector<ini::KeyEdit>& edits, ProfileWriteRules rules,
                             bool creating, Written& written, DirectoryChange& change)
{
    int fd = -1;
    struct stat locked {};
    if (creating)
        change.looked = fstat(target.directory.Get(), &change.before) == 0;
    const ProfileWriteError lockError = LockTarget(target, rules, fd, locked);
    if (lockError != ProfileWriteError::None)
        return lockError;
    FileCloser hold(fd);   // closing it releases the lock
    if (!creating)
        change.looked = fstat(target.directory.Get(), &change.before) == 0;
    if (IsReadOnly(locked) && rules.readOnly == ProfileReadOnly::Refuse)
        return ProfileWriteError::ReadOnly;
    change.staleRemoved = RemoveStaleCopy(target);
    const std::shared_ptr<const ini::ProfileIndex> before = CachedProfile(target.path, FileIdentity::Of(locked));
    std::string read;
    if (!before && !ReadWholeFile(fd, locked, read))
        return ProfileWriteError::IoError;
    const std::string_view text = before ? before->WholeText() : std::string_view(read);
    if (rules.content == ProfileContent::SettingsOnly && !ini::HoldsSettings(text))
        return ProfileWriteError::NotSettings;   // judged on the version locked
    std::string changed;
    ini::SectionSplice splice;
    if (!ini::ApplySectionEdits(text, section, edits, changed, &splice))
        return ProfileWriteError::None;
    const ProfileWriteError result = ReplaceFile(target, rules.links, fd, locked, changed, written.identity);
    if (result != ProfileWriteError::None) {
        if (creating && locked.st_size == 0)
            unlinkat(target.directory.Get(), target.name.c_str(), 0);
        return result;
    }
    if (before)
        written.index = ini::ProfileIndex::Spliced(*before, splice.begin, splice.end, splice.inserted,
                                                   std::move(changed));
    return result;
}

// The write, and word of it to the DOS layer's index of the names in the file's directory.
// A replacement changes the directory (its time, and on some file systems its size) while
// its names stay those they were, except for a file made or a stale copy removed. Told
// what changed, an index of the directory stays valid: the mailbox root, which holds the
// security store beside a directory for every user, is then not listed again for the
// directory of every user added after a write of the store. A write that failed part way
// may have left anything; the index of the directory then goes.
ProfileWriteError EditFile(const ProfileTarget& target, std::string_view section,
                           const std::vector<ini::KeyEdit>& edits, ProfileWriteRules rules,
                           bool creating, Written& written)
{
    DirectoryChange change;
    const ProfileWriteError result = EditLocked(target, section, edits, rules, creating, written, change);
    if (!change.looked)
        return result;
    struct stat after {};
    if (result == ProfileWriteError::None && fstat(target.directory.Get(), &after) == 0)
        detail::NoteDirectoryChange(change.before, after, creating ? target.name : "",
                                    change.staleRemoved ? TemporaryName(target.name, 0) : "");
    else
        detail::ForgetDirectory(change.before);
    return result;
}

// The checks of a write on the name itself, before anything is locked.
ProfileWriteError CheckTarget(const ProfileTarget& target, ProfileWriteRules rules,
                              bool& exists)
{
    struct stat status {};
    exists = LookAtAfresh(target, rules.links, status) == 0;
    // Only a name that is not there is a file to make, or, for a deletion, nothing to do;
    // a name that could not be looked at (a server out of reach) is a write that failed.
    if (!exists && !SaysNotThere(errno))
        return ProfileWriteError::IoError;
    if (exists && !S_ISREG(status.st_mode))
        return ProfileWriteError::NotPlainFile;
    if (exists && IsReadOnly(status) && rules.readOnly == ProfileReadOnly::Refuse)
        return ProfileWriteError::ReadOnly;
    return ProfileWriteError::None;
}

// Whether the edits can only delete: then a missing file stays missing.
bool OnlyDeletes(const std::vector<ini::KeyEdit>& edits)
{
    for (const ini::KeyEdit& edit : edits) {
        if (edit.key && edit.value)
            return false;
    }
    return true;
}

// A target below a guarded tree is written with links refused, whatever the rules say.
ProfileWriteError WriteEdits(const ProfileTarget& named, LPCSTR section,
                             const std::vector<ini::KeyEdit>& edits, ProfileWriteRules rules)
{
    if (named.guarded)
        rules.links = ProfileLinks::Refuse;
    ProfileTarget followed;
    const bool throughLink = RealTarget(named, rules.links, followed);
    if (!throughLink && rules.links == ProfileLinks::Follow) {
        struct stat status {};
        if (LookAt(named, ProfileLinks::Refuse, status) == 0 && S_ISLNK(status.st_mode))
            return ProfileWriteError::NoFile;   // a link that leads nowhere
    }
    const ProfileTarget& target = throughLink ? followed : named;
    bool exists = false;
    const ProfileWriteError refused = CheckTarget(target, rules, exists);
    if (refused != ProfileWriteError::None)
        return refused;
    if (!exists && OnlyDeletes(edits))
        return ProfileWriteError::None;   // nothing to delete, and no file to make
    Written written;
    const ProfileWriteError result = EditFile(target, ini::Trim(section), edits, rules, !exists, written);
    ForgetProfile(named.path);
    ForgetProfile(target.path);
    if (written.index)
        RememberProfile(target.path, written.identity, std::move(written.index));
    return result;
}

// The target of a host path; a directory that cannot be opened is a write that failed
// as the open of the file itself would have.
ProfileWriteError WriteEditsAt(const std::string& hostPath, LPCSTR section, const std::vector<ini::KeyEdit>& edits,
                               ProfileWriteRules rules)
{
    ProfileTarget target;
    if (!FindTarget(hostPath, target))
        return SaysNotThere(errno) ? ProfileWriteError::NoFile : ProfileWriteError::IoError;
    return WriteEdits(target, section, edits, rules);
}

}

ProfileWriteError CheckProfileWrite(LPCSTR section, LPCSTR key, LPCSTR value)
{
    if (section == nullptr)
        return ProfileWriteError::BadSection;
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
        return ProfileWriteError::InjectedLine;
    if (std::strchr(section, ']') != nullptr)
        return ProfileWriteError::BadSection;
    if (key != nullptr) {
        const std::string_view trimmed = ini::Trim(key);
        if (trimmed.find('=') != std::string_view::npos || (!trimmed.empty() && (trimmed.front() == '[' || trimmed.front() == ';')))
            return ProfileWriteError::BadKey;
    }
    return ProfileWriteError::None;
}

ProfileWriteError WriteProfileEntry(const std::string& hostPath, LPCSTR section, LPCSTR key,
                                    LPCSTR value)
{
    const ProfileWriteError refused = CheckProfileWrite(section, key, value);
    if (refused != ProfileWriteError::None)
        return refused;
    return WriteEditsAt(hostPath, section, {EditOf(key, value)}, ProfileWriteRules{});
}

namespace {

// Every change checked first, then all of them made into edits.
ProfileWriteError GatherEdits(LPCSTR section, const ProfileKeyChange* changes, int count,
                              std::vector<ini::KeyEdit>& edits)
{
    if (count < 0 || (count > 0 && changes == nullptr))
        return ProfileWriteError::BadKey;
    edits.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const ProfileWriteError refused = CheckProfileWrite(section, changes[i].key, changes[i].value);
        if (refused != ProfileWriteError::None)
            return refused;
        // A null key deletes the section whatever the value; the value is not looked at.
        edits.push_back(EditOf(changes[i].key, changes[i].key != nullptr ? changes[i].value : nullptr));
    }
    return section == nullptr ? ProfileWriteError::BadSection : ProfileWriteError::None;
}

}

ProfileWriteError WriteProfileEntries(const std::string& hostPath, LPCSTR section,
                                      const ProfileKeyChange* changes, int count,
                                      ProfileWriteRules rules)
{
    std::vector<ini::KeyEdit> edits;
    const ProfileWriteError refused = GatherEdits(section, changes, count, edits);
    return refused != ProfileWriteError::None ? refused : WriteEditsAt(hostPath, section, edits, rules);
}

ProfileWriteError WriteProfileEntries(const ProfileTarget& target, LPCSTR section,
                                      const ProfileKeyChange* changes, int count,
                                      ProfileWriteRules rules)
{
    std::vector<ini::KeyEdit> edits;
    const ProfileWriteError refused = GatherEdits(section, changes, count, edits);
    return refused != ProfileWriteError::None ? refused : WriteEdits(target, section, edits, rules);
}

}
