// Where a user's mailbox directory lies: the "MailBox" key, POSTMASTER's fallback to
// SYSADMIN, and the generated default proposed for a user who has none.
#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/bounded_copy.h"
#include "platform/dos/directory_hold.h"
#include "platform/dos/hostfile.h"
#include "security/store/store.h"
#include "security/store/store_index.h"

namespace vlm {

namespace {

inline constexpr int kLookupRoom = VLM_USERINFO_MAILBOX_SIZE;   // a lookup's path: 261 characters
inline constexpr int kBaseNameLength = 8;
inline constexpr unsigned kLastSuffix = 0xFFF;
static_assert(sizeof(MailboxLookup::path) == kLookupRoom);

}

bool IsFullMailboxPath(LPCSTR path)
{
    if (path == nullptr)
        return false;
    const char drive = path[0];
    const bool letter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
    return letter && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

// A "MailBox" value that is no full path counts as none: relative to whatever directory the
// calling program stands in, it would name another directory for every caller. A store that
// cannot serve (StoreUnreadable) is no store to look in: nobody is known to exist in it, and
// no proposal is made for a user who could not be added to it.
MailboxLookup LookUpMailbox(LPCSTR name, MailboxProposal proposal)
{
    MailboxLookup lookup{MailboxOutcome::Unavailable, ""};
    if (StorePath()[0] == '\0' || !IsValidUserName(name) || StoreUnreadable())
        return lookup;
    ReadStoreKey(name, kMailBoxKey, "", lookup.path, kLookupRoom);
    if (IsFullMailboxPath(lookup.path)) {
        lookup.outcome = MailboxOutcome::Explicit;
        return lookup;
    }
    lookup.path[0] = '\0';
    if (SameUser(name, kPostmaster))
        return LookUpMailbox(kSysAdmin, proposal);
    if (proposal == MailboxProposal::Make)
        MakeDefaultMailbox(name, lookup.path);
    lookup.outcome = MailboxOutcome::Default;
    return lookup;
}

namespace {

// Whether a name of the root is taken: anything is there, a link below the root too (the
// DOS layer does not follow one there, and reports it as a file of its own), except a
// directory that an add cut short left behind (see MailboxNamedInStore).
bool NameTaken(LPCSTR path)
{
    if (!plat::PathExists(path))
        return false;
    return !plat::IsLeftOverDirectory(path) || MailboxNamedInStore(path);
}

}

bool MailboxNamedInStore(LPCSTR path)
{
    ForgetStoreLook();
    const StoreIndex* index = CurrentStoreIndex();
    if (index == nullptr)
        return StoreUnreadable() || StoreOutOfReach();   // nothing proves that none names it
    char mailbox[kLookupRoom];
    for (const StoreHeader& header : index->Headers()) {
        if (!IsValidUserName(header.name.c_str()))
            continue;
        ReadStoreKey(header.name.c_str(), kMailBoxKey, "", mailbox, sizeof mailbox);
        if (IsFullMailboxPath(mailbox) && plat::SameHostFile(mailbox, path))
            return true;
    }
    return false;
}

// Proposes the root followed by the first 8 characters of the name, with a suffix .1 to
// .FFF when that is taken, a backslash, all in upper case. Nothing is made. A proposal
// that would not fit a lookup's path counts as none, like all 4095 names being taken.
bool MakeDefaultMailbox(LPCSTR name, char (&proposal)[VLM_USERINFO_MAILBOX_SIZE])
{
    proposal[0] = '\0';
    if (name == nullptr)
        return false;
    char base[kLookupRoom];
    int written = std::snprintf(base, sizeof base, "%s%.*s", MailboxRoot(), kBaseNameLength, name);
    if (written < 0 || written >= kLookupRoom - 1)
        return false;
    char path[kLookupRoom + 8];
    plat::CopyTruncated(path, sizeof path, base);
    for (unsigned suffix = 1; NameTaken(path); ++suffix) {
        if (suffix > kLastSuffix)
            return false;
        std::snprintf(path, sizeof path, "%s.%X", base, suffix);
    }
    size_t length = std::strlen(path);
    if (length + 1 >= static_cast<size_t>(kLookupRoom))
        return false;
    path[length] = '\\';
    path[length + 1] = '\0';
    plat::AsciiUpperInPlace(path);
    std::memcpy(proposal, path, length + 2);
    return true;
}

// 0 for an explicit mailbox, 1 for an invalid name or a mere proposal, 8 without a store
// or with one that cannot serve, 12 with one that could not be read at all now
// (StoreOutOfReach); 4 when the path does not fit the buffer, which is then left as it was.
WORD GetMailboxDir(LPCSTR name, LPSTR buffer, WORD size)
{
    MailboxLookup lookup{MailboxOutcome::Unavailable, ""};
    WORD code = VLM_ERR_USER;
    if (IsValidUserName(name)) {
        lookup = LookUpMailbox(name);
        switch (lookup.outcome) {
        case MailboxOutcome::Explicit:
            code = VLM_OK;
            break;
        case MailboxOutcome::Default:
            code = VLM_ERR_USER;
            break;
        case MailboxOutcome::Unavailable:
            code = StoreOutOfReach() ? VLM_ERR_WRITE : VLM_ERR_NO_STORE;
            break;
        }
    }
    if (buffer != nullptr) {
        if (!plat::CopyWhole(buffer, size, lookup.path))
            return VLM_ERR_BUFFER;
    }
    return code;
}

}
