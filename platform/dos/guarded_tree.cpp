// Guarded trees (see guarded_tree.h): the innermost one of each thread, and the identity of
// its directory, looked for once.
#include "platform/dos/guarded_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/internal.h"

namespace plat {

namespace {

thread_local GuardedTree* innermost = nullptr;   // the tree that guards this thread's calls

}

struct GuardedTreeAccess {
    // The directory of `tree`, looked for as every DOS path is: no tree guards the walk
    // that finds it, and a link that names it is followed.
    static void LookFor(GuardedTree& tree)
    {
        tree.looked_ = true;
        if (tree.dosDirectory_.empty())
            return;
        GuardedTree* const saved = innermost;
        innermost = nullptr;
        detail::WalkedPath walked;
        struct stat status {};
        if (walked.Walk(tree.dosDirectory_.c_str()) == 0 && walked.dos.exists) {
            const int fd = openat(walked.directory, walked.Name(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0 && fstat(fd, &status) == 0) {
                tree.found_ = true;
                tree.device_ = status.st_dev;
                tree.inode_ = status.st_ino;
            }
            if (fd >= 0)
                close(fd);
        }
        innermost = saved;
    }

    static bool Identity(dev_t& device, ino_t& inode)
    {
        GuardedTree* tree = innermost;
        if (tree == nullptr)
            return false;
        if (!tree->looked_)
            LookFor(*tree);
        device = static_cast<dev_t>(tree->device_);
        inode = static_cast<ino_t>(tree->inode_);
        return tree->found_;
    }

    static void Push(GuardedTree& tree)
    {
        tree.outer_ = innermost;
        innermost = &tree;
    }

    static void Pop(GuardedTree& tree) { innermost = tree.outer_; }
};

GuardedTree::GuardedTree(LPCSTR dosDirectory) : dosDirectory_(dosDirectory != nullptr ? dosDirectory : "")
{
    GuardedTreeAccess::Push(*this);
}

GuardedTree::~GuardedTree()
{
    GuardedTreeAccess::Pop(*this);
}

bool detail::GuardedDirectory(dev_t& device, ino_t& inode)
{
    return GuardedTreeAccess::Identity(device, inode);
}

}
