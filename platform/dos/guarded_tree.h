// A directory that others may write, guarded for the DOS file calls of one thread while
// a program works in it: the mailbox root, which every user whose mailbox lies in it may
// write, and below it the mailboxes, which their users may write.
//
// Walked by path, a DOS path below such a directory is the attacker's to bend: a mailbox
// swapped for a symbolic link between two calls (or between the walk and the open of one
// call) makes an administrator's program write, truncate or protect files in whatever
// directory the link names. While a GuardedTree lives on a thread, every DOS path of that
// thread's file calls that passes through the directory it names is walked from that
// directory on by descriptors: each component below it is opened relative to the one
// that holds it with O_NOFOLLOW, and the call acts on its last component relative to the
// descriptor of the directory that holds it, never through the path again. A symbolic
// link below the directory is never followed: as a directory on the way it fails the call
// with DOS error 5 (access denied, as for a directory that may not be searched); as the
// last component it is an entry of its own, as the directory search lists it, which no
// call opens, creates through or takes the attributes of.
//
// The directory itself is found as every DOS path is, and the links on the way to it are
// followed: they are the administrator's. A path passes through it whatever its spelling
// (C:\MAIL\BOB, or Z:\...\drive_c\MAIL\BOB), since it is known by its device and inode.
#pragma once

#include <string>

#include "platform/types.h"

namespace plat {

class GuardedTree {
public:
    // Guards the directory that `dosDirectory` names (nothing while it is empty or names no
    // directory) until the object goes. The directory is looked for at the first walk that
    // needs it, so that a call that opens no file costs nothing. Trees may nest; the
    // innermost one guards.
    explicit GuardedTree(LPCSTR dosDirectory);
    ~GuardedTree();
    GuardedTree(const GuardedTree&) = delete;
    GuardedTree& operator=(const GuardedTree&) = delete;

private:
    friend struct GuardedTreeAccess;
    std::string dosDirectory_;        // as given
    bool looked_ = false;             // whether it was looked for yet
    bool found_ = false;              // and found as a directory
    unsigned long long device_ = 0;   // its identity then
    unsigned long long inode_ = 0;    //
    GuardedTree* outer_ = nullptr;    // the tree this one hides while it lives
};

}
