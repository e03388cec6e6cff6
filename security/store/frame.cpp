// The library frame: what the start routine does, and the mailbox root with the store path
// that follows from it.
//
// Each process reads the root from WIN.INI itself and keeps it in its process context. A
// process that sets a new root (SetMailboxRoot, which writes WIN.INI first) counts the
// change in the shared record; every other process of the desktop then reads WIN.INI again
// before its next use of the root, so all of them work on one store, as the applications of
// one Windows desktop did with the one instance of the library.
#include <cstdio>
#include <cstring>

#include "security/store/store.h"
#include "security/store/store_index.h"

namespace vlm {

namespace {

inline constexpr int kRootRoom = VLM_PATH_SIZE;   // the mailbox root holds at most 260 characters

// Sets both or neither in the process context, for the shared record as it is now. A root
// longer than kMaxRoot would leave no room for "VLMSECUR.INI" in the store path, so it is
// refused and the context stays as it was.
bool KeepRoot(LPCSTR root)
{
    if (root == nullptr)
        root = "";
    size_t length = std::strlen(root);
    if (length > static_cast<size_t>(kMaxRoot))
        return false;
    ProcessContext& process = Process();
    std::memcpy(process.mailboxRoot, root, length + 1);
    if (length == 0)
        process.storePath[0] = '\0';
    else
        std::snprintf(process.storePath, sizeof process.storePath, "%s%s", root, kStoreFileName);
    process.rootRecord = &State();
    process.rootGeneration = State().rootGeneration;
    ForgetStoreIndex();
    return true;
}

// Loading never fails on account of the store. A root that is too long is reported on the
// standard error stream, and the library runs without a store: its calls then answer as
// they do when no root is configured (GetMailboxDir 8, EnumUsers 12).
void ReadRootFromWinIni()
{
    char root[kRootRoom];
    GetProfileString(kWinIniSection, kMailBoxKey, "", root, sizeof root);
    if (!KeepRoot(root)) {
        std::fprintf(stderr,
                     "VLMDEF: the mailbox root in WIN.INI is longer than %d characters; "
                     "running without a security store\n",
                     kMaxRoot);
        KeepRoot("");
    }
}

// The root as this process read it, read again when it was read for another shared record
// or another process of the desktop has set the root since.
const ProcessContext& RootRead()
{
    const ProcessContext& process = Process();
    if (process.rootRecord != &State() || process.rootGeneration != State().rootGeneration)
        ReadRootFromWinIni();
    return process;
}

}

bool SetRootAndStorePath(LPCSTR root)
{
    if (root != nullptr && std::strlen(root) > static_cast<size_t>(kMaxRoot))
        return false;
    ++State().rootGeneration;
    return KeepRoot(root);
}

LPCSTR MailboxRoot()
{
    return RootRead().mailboxRoot;
}

LPCSTR StorePath()
{
    return RootRead().storePath;
}

int LibraryStart(HINSTANCE instance)
{
    Process().instance = instance;
    ReadRootFromWinIni();
    return 1;
}

}
