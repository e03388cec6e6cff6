// The library frame: what the start routine does, and the mailbox root with the store path
// that follows from it.
#include <cstdio>
#include <cstring>

#include "security/store/store.h"
#include "security/store/store_index.h"

namespace vlm {

namespace {

inline constexpr int kRootRoom = VLM_PATH_SIZE;   // the mailbox root holds at most 260 characters

}

// Sets both or neither. A root longer than kMaxRoot would leave no room for "VLMSECUR.INI"
// in the store path, so it is refused and the state stays as it was.
bool SetRootAndStorePath(LPCSTR root)
{
    if (root == nullptr)
        root = "";
    size_t length = std::strlen(root);
    if (length > static_cast<size_t>(kMaxRoot))
        return false;
    LibraryState& state = State();
    std::memcpy(state.mailboxRoot, root, length + 1);
    if (length == 0) {
        state.storePath[0] = '\0';
    } else {
        std::snprintf(state.storePath, sizeof state.storePath, "%s%s", root, kStoreFileName);
    }
    ForgetStoreIndex();
    return true;
}

// Loading never fails on account of the store. A root that is too long is reported once
// on the standard error stream, and the library runs without a store: its calls then answer
// as they do when no root is configured (GetMailboxDir 8, EnumUsers 12).
int LibraryStart(HINSTANCE instance)
{
    LibraryState& state = State();
    state.instance = instance;
    char root[kRootRoom];
    GetProfileString(kWinIniSection, kMailBoxKey, "", root, sizeof root);
    if (!SetRootAndStorePath(root)) {
        std::fprintf(stderr,
                     "VLMDEF: the mailbox root in WIN.INI is longer than %d characters; "
                     "running without a security store\n",
                     kMaxRoot);
        SetRootAndStorePath("");
    }
    return 1;
}

}
