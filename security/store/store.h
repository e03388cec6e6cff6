// The security store itself: the library frame (the mailbox root and the store path that
// follows from it), the store's keyed reads and writes, its line scans, the stored passwords,
// the rule and comparison of user names, where a user's mailbox lies, and the numeric
// identifiers as the store holds them. Every operation here runs with the library lock held
// (the exports take it).
#pragma once

#include "include/vlmdef.h"
#include "platform/win16.h"
#include "security/state/state.h"

namespace vlm {

// --- Reserved names, keys and limits ---
inline constexpr const char* kSysAdmin = "SYSADMIN";       // the administrator
inline constexpr const char* kPostmaster = "POSTMASTER";   // has SYSADMIN's mailbox without one of his own
inline constexpr const char* kAnonymous = "ANONYMOUS";     // kind 7 logs him in without a password
// The store's file name in the mailbox root, and WIN.INI's section that names the root.
inline constexpr const char* kStoreFileName = VLM_STORE_FILE_NAME;
inline constexpr const char* kWinIniSection = VLM_WININI_SECTION;
// A user's mailbox directory in his section; the mailbox root in WIN.INI's section.
inline constexpr const char* kMailBoxKey = "MailBox";
inline constexpr const char* kSingleUserKey = "SingleUserName";   // in SYSADMIN's section
inline constexpr int kMaxUserName = 32;                           // characters of a user name
inline constexpr int kMaxRoot = VLM_MAX_ROOT;                     // leaves room for "VLMSECUR.INI" in the 261-character store path

// --- Library frame ---
// Start routine: saves the instance, reads the mailbox root from WIN.INI. Returns 1.
int LibraryStart(HINSTANCE instance);
// Sets the mailbox root and the store path together, for this process and, through the
// shared record, for every other process of the desktop (which read WIN.INI again); false
// (nothing changed) for a root too long for the store path.
bool SetRootAndStorePath(LPCSTR root);
// The mailbox root (at most 260 characters, empty when none is configured) and the store
// path (empty without a root), as this process read them from WIN.INI.
LPCSTR MailboxRoot();
LPCSTR StorePath();

// --- Keyed reads and writes ---
// A key of a section into buffer (at most size - 1 characters), the default without a store
// or one that cannot serve; returns the number of characters placed.
int ReadStoreKey(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size);
// Writes one key (a null value removes it, a null key the section) in one write of the file.
BOOL WriteStoreKey(LPCSTR section, LPCSTR key, LPCSTR value);
// Every change of one section of the store in one write: all of them or none reach the file.
BOOL WriteStoreKeys(LPCSTR section, const plat::ProfileKeyChange* changes, int count);

// --- Line scans ---
// The scans (the enumerations, the canonical name, the rights entries, the shared-mailbox
// test of a deletion) take the store's lines from the parse of the call (CurrentStoreParse,
// store_index.h) through plat::ini::LineReader, the reader of the keyed reads, and name a
// header as it spells it (plat::ini::HeaderText).

// --- Passwords in the store ---
inline constexpr int kMaxPassword = VLM_MAX_PASSWORD;                // characters of a clear password
inline constexpr int kStoredFormLength = VLM_STORED_FORM_SIZE - 1;   // letters of a stored form
inline constexpr const char* kPasswordKey = "Password";              // the stored form's key in a user's section
// What a stored password reads as when it is not known (SYSADMIN's, in a store cut short
// before it): not empty, and no stored form, so that no password matches it.
inline constexpr const char* kUnknownStoredForm = "?";
// Whether a value is a stored form: 64 letters A to P (the empty form is no password).
bool IsStoredForm(LPCSTR value, size_t length);
// Reads the user's stored form into buffer (at most size - 1 characters) and returns its
// length; empty when the user has no password, kUnknownStoredForm when it is not known. A
// value that is no stored form is told of in the trail.
int ReadStoredPassword(LPCSTR userName, LPSTR buffer, int size);
// Writes the user's stored form as his "Password" value, in one write of the store.
BOOL WriteStoredPassword(LPCSTR userName, LPCSTR value);

// --- User names ---
// 1 to 32 characters, each an ASCII letter or digit.
bool IsValidUserName(LPCSTR name);
// Compares two names with ASCII letters folded, every other byte exactly.
bool SameUser(LPCSTR a, LPCSTR b);
// The spelling of the first section header that names the user, else the name itself, into
// out (name and out may be one buffer); returns its length.
int FindCanonicalName(LPCSTR name, LPSTR out, int outSize);

// --- Mailboxes ---
enum class MailboxOutcome { Explicit,
                            Default,
                            Unavailable };
// Whether a lookup that finds no mailbox of the user's own proposes one (MakeDefaultMailbox,
// which looks at the disk for a free name), or leaves the path empty: for callers that only
// ask whether the user exists.
enum class MailboxProposal { Make,
                             Skip };
// What a lookup found: the user's own mailbox (Explicit), none (Default, with a proposal
// when one was asked for and could be made) or no store to look in (Unavailable).
struct MailboxLookup {
    MailboxOutcome outcome;
    char path[VLM_USERINFO_MAILBOX_SIZE];   // the explicit path, the proposal, or empty
};
// The "MailBox" of the user's section when it is a full path; POSTMASTER without one of
// his own has SYSADMIN's.
MailboxLookup LookUpMailbox(LPCSTR name, MailboxProposal proposal = MailboxProposal::Make);
// Whether a mailbox path is a full DOS path: a drive letter, a colon and the root's separator.
bool IsFullMailboxPath(LPCSTR path);
// Proposes the root and the first 8 characters of the name (with a suffix .1 to .FFF for a
// name taken), upper case, with a backslash; false (proposal empty) when none is free. A
// name is free when nothing is there, or a directory that an add cut short left behind:
// empty, held by no add under way (platform/dos/directory_hold.h), and named by no user.
bool MakeDefaultMailbox(LPCSTR name, char (&proposal)[VLM_USERINFO_MAILBOX_SIZE]);
// Whether a section of the store, as the file is now (looked at afresh), names the
// directory of `path` as its mailbox; true, too, for a store that cannot tell.
bool MailboxNamedInStore(LPCSTR path);
// The user's mailbox directory into buffer (null: the code alone): 0, 1 an invalid name or
// a mere proposal, 4 no room, 8 no store or one that cannot serve, 12 one out of reach.
WORD GetMailboxDir(LPCSTR name, LPSTR buffer, WORD size);

// --- Identifiers ---
// The numeric identifier rule of "Uid" and "Gid": absent or empty gives 0xFFFFFFFF.
DWORD ParseIdentifier(LPCSTR text);

}
