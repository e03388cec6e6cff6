// Removing a directory tree in a directory that others may write, by descriptors.
//
// A mailbox root is written by every user whose mailbox lies in it, while an
// administrator's program removes a user's mailbox there. Walked by path, each component
// looked up again by name, the walk can be led out of the tree: a directory swapped for a
// symbolic link between the listing and the descent makes the walk empty the directory
// the link names, wherever that is. Here every directory is opened relative to the one
// that holds it with O_NOFOLLOW | O_DIRECTORY and listed through its own descriptor, and
// every entry is removed relative to the directory it lies in, so that nothing outside the
// tree is reached whatever is swapped meanwhile; and the directory removed is checked to be
// the one that was judged removable (by device and inode), not one put in its place.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace plat {

// What identifies one directory: its device and inode.
struct DirectoryId {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const DirectoryId&) const = default;
};

// Finds the directory that `dosPath` names below the directory `dosRoot` names. The root
// is found as every DOS path is (links on its way are the administrator's and are
// followed); the path is walked from the root on by descriptors, as in a guarded tree
// (guarded_tree.h), following no link, and must name a directory. 0 and its identity, or
// DOS error 3: missing, not below the root, the root itself, or reached only through a
// link.
unsigned FindDirectoryBelow(LPCSTR dosRoot, LPCSTR dosPath, DirectoryId* id);

// Removes the directory that FindDirectoryBelow finds for the same paths, with everything
// in it except files and directories with the system attribute and the directories that
// hold them, provided it is still the directory `expected` names. Links are removed, never
// followed; so are FIFOs, sockets and devices. 0 when the directory itself was removed;
// otherwise a DOS error: 3 as for FindDirectoryBelow, 5 when it is another directory now,
// or something in it had to stay.
unsigned RemoveDirectoryBelow(LPCSTR dosRoot, LPCSTR dosPath, const DirectoryId& expected);

// Removes the directory that a DOS path names, found as every DOS path is, with everything
// in it as RemoveDirectoryBelow removes it: for a tree whose own path is trusted (a mailbox
// root being given up). 0 when the directory itself was removed, else a DOS error.
unsigned RemoveDirectoryTreeAt(LPCSTR dosPath);

}
