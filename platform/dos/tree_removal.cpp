// Removing a directory tree by descriptors (see tree_removal.h).
#include "platform/dos/tree_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dosfile.h"
#include "platform/dos/guarded_tree.h"
#include "platform/dos/internal.h"
#include "platform/dos/name_index.h"
#include "platform/dos/prefix.h"

namespace plat {

namespace {

// Deeper than any DOS path can name; a tree made deeper on the host keeps what lies below.
constexpr int kMaxDepth = 200;
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd)
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

DirectoryId IdOf(const struct stat& status)
{
    return DirectoryId{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

// Whether an entry carries the system attribute. Read through the descriptor of the
// directory that holds it, so that the name is looked up in that very directory, and
// without following the entry if it is a link.
bool HasSystemAttribute(int directory, const char* name)
{
    char path[64 + NAME_MAX];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d/%s", directory, name);
    unsigned char value[256];
    const ssize_t size = lgetxattr(path, "user.DOSATTRIB", value, sizeof value);
    return size > 0 && (detail::ParseDosAttrib(value, static_cast<size_t>(size)) & _A_SYSTEM) != 0;
}

// The names in a directory, "." and ".." left out; listed before anything is removed.
std::vector<std::string> Names(int directory)
{
    std::vector<std::string> names;
    const int listing = dup(directory);
    if (listing < 0)
        return names;
    DIR* stream = fdopendir(listing);
    if (stream == nullptr) {
        close(listing);
        return names;
    }
    while (const struct dirent* entry = readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    closedir(stream);
    return names;
}

bool RemoveContentsForgotten(int directory, const struct stat& status, int depth);

// Removes one entry of a directory; false when it (or something in it) stays.
bool RemoveEntry(int directory, const std::string& name, int depth)
{
    struct stat status {};
    if (fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;   // gone meanwhile
    if (!S_ISLNK(status.st_mode) && HasSystemAttribute(directory, name.c_str()))
        return false;
    if (!S_ISDIR(status.st_mode))
        return unlinkat(directory, name.c_str(), 0) == 0 || errno == ENOENT;
    if (depth >= kMaxDepth)
        return false;
    Descriptor inner(openat(directory, name.c_str(), kDirectoryFlags));
    struct stat opened {};
    // Swapped for a link or another directory since it was looked at: left alone.
    if (inner.Get() < 0 || fstat(inner.Get(), &opened) != 0 || !(IdOf(opened) == IdOf(status)))
        return false;
    if (!RemoveContentsForgotten(inner.Get(), opened, depth + 1))
        return false;
    return unlinkat(directory, name.c_str(), AT_REMOVEDIR) == 0;
}

// Removes everything in a directory that may go; false when something stays.
bool RemoveContents(int directory, int depth)
{
    bool all = true;
    for (const std::string& name : Names(directory))
        all = RemoveEntry(directory, name, depth) && all;
    return all;
}

// Removes what a directory holds, then drops what the index of names knew of it: it is
// gone or about to go (and its inode may soon be another directory's), or it keeps only
// what had to stay.
bool RemoveContentsForgotten(int directory, const struct stat& status, int depth)
{
    const bool all = RemoveContents(directory, depth);
    detail::ForgetDirectory(status);
    return all;
}

// Removes the emptied directory `name` from `parent`, telling the index of the parent's
// names, which may be one that DOS lookups use (a mailbox root's): it then need not be
// listed again.
unsigned RemoveEmptied(int parent, const std::string& name)
{
    struct stat before {};
    const bool looked = fstat(parent, &before) == 0;
    const bool removed = unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
    struct stat after {};
    if (looked && fstat(parent, &after) == 0)
        detail::NoteDirectoryChange(before, after, "", removed ? name : "");
    else if (looked)
        detail::ForgetDirectory(before);
    return removed ? 0 : DOSERR_ACCESS_DENIED;
}

// The real host path of the directory a DOS path names; false when there is none.
bool RealDirectory(LPCSTR dosPath, std::string& real)
{
    std::string host;
    if (dosPath == nullptr || DosToHost(dosPath, host) != 0)
        return false;
    char* resolved = realpath(host.c_str(), nullptr);
    if (resolved == nullptr)
        return false;
    real = resolved;
    std::free(resolved);
    return true;
}

// The directory that `dosPath` names below the directory `dosRoot` names, walked from the
// root by descriptors with no link followed (guarded_tree.h), and opened into `directory`;
// `parent` is the walk's, the directory that holds it. 0, or DOS error 3.
unsigned OpenBelow(LPCSTR dosRoot, LPCSTR dosPath, detail::WalkedPath& parent, Descriptor& directory,
                   struct stat& status)
{
    const GuardedTree guarded(dosRoot);
    if (dosPath == nullptr || parent.Walk(dosPath) != 0 || !parent.dos.guarded || !parent.dos.exists)
        return DOSERR_PATH_NOT_FOUND;
    directory.Reset(openat(parent.directory, parent.Name(), kDirectoryFlags));
    if (directory.Get() < 0 || fstat(directory.Get(), &status) != 0)
        return DOSERR_PATH_NOT_FOUND;
    return 0;
}

}

unsigned FindDirectoryBelow(LPCSTR dosRoot, LPCSTR dosPath, DirectoryId* id)
{
    detail::WalkedPath parent;
    Descriptor directory(-1);
    struct stat status {};
    if (unsigned error = OpenBelow(dosRoot, dosPath, parent, directory, status); error != 0)
        return error;
    if (id != nullptr)
        *id = IdOf(status);
    return 0;
}

unsigned RemoveDirectoryBelow(LPCSTR dosRoot, LPCSTR dosPath, const DirectoryId& expected)
{
    detail::WalkedPath parent;
    Descriptor directory(-1);
    struct stat status {};
    if (unsigned error = OpenBelow(dosRoot, dosPath, parent, directory, status); error != 0)
        return error;
    if (!(IdOf(status) == expected))
        return DOSERR_ACCESS_DENIED;
    if (!RemoveContentsForgotten(directory.Get(), status, 0))
        return DOSERR_ACCESS_DENIED;
    // The name must still be the directory emptied, not one put in its place.
    const std::string name = parent.Name();
    struct stat now {};
    if (fstatat(parent.directory, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !(IdOf(now) == expected))
        return DOSERR_ACCESS_DENIED;
    return RemoveEmptied(parent.directory, name);
}

unsigned RemoveDirectoryTreeAt(LPCSTR dosPath)
{
    std::string real;
    if (!RealDirectory(dosPath, real) || real == "/")
        return DOSERR_PATH_NOT_FOUND;
    const size_t slash = real.rfind('/');
    const std::string parentPath = slash == 0 ? "/" : real.substr(0, slash);
    const std::string name = real.substr(slash + 1);
    Descriptor parent(open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.Get() < 0)
        return DOSERR_PATH_NOT_FOUND;
    Descriptor directory(openat(parent.Get(), name.c_str(), kDirectoryFlags));
    struct stat status {};
    if (directory.Get() < 0 || fstat(directory.Get(), &status) != 0)
        return DOSERR_PATH_NOT_FOUND;
    if (!RemoveContentsForgotten(directory.Get(), status, 0))
        return DOSERR_ACCESS_DENIED;
    struct stat now {};
    if (fstatat(parent.Get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !(IdOf(now) == IdOf(status)))
        return DOSERR_ACCESS_DENIED;
    return RemoveEmptied(parent.Get(), name);
}

}
