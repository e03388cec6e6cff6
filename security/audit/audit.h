// The library's trail in the system log: one line for every session opened and ended,
// every failed login and password check, every change of users, rights, the mailbox root
// and other users' profile records, every change refused by the administrator rule, and
// a store found unreadable or damaged. The lines go through the platform's event log
// (ReportEvent) under the source "vlmdef"; docs/audit.md gives every line's form.
//
// No line ever holds a password, a stored form (the scrambler takes no key and is easily
// undone) or a value of a user's record or profile: only names, paths, result codes and
// the names of the keys that changed. Every text from outside is quoted and made
// printable (plat::EventText), so that no name or path can end a line or forge one.
//
// Every function here is called with the library lock held, and never waits: a log that
// does not take a line loses it.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/profile/profile_host.h"
#include "platform/win16.h"
#include "security/state/state.h"

namespace vlm {

// --- Sessions and logins ---

// How Login settled who the user is.
enum class LoginSettled {
    Named,        // the call named the user
    SingleUser,   // the store's single-user setting
    Primary,      // the user of the primary session that is open
    Dialog,       // the person, in the login dialog
};

enum class SessionEnd {
    Logout,         // the application ended it
    ProcessEnded,   // its process ended without ending it
};

// Where a failed login was decided: by the call itself, or by the login dialog (it was
// cancelled or destroyed, or could not be made).
enum class LoginStep { Call,
                       Dialog };

void AuditSessionOpened(const SessionEntry& session, LoginSettled settled);
void AuditSessionEnded(const SessionEntry& session, SessionEnd reason);
// The sessions of a desktop's state whose processes have all ended, found by the next
// process to load the library, which starts the state afresh: each ends as ProcessEnded.
void AuditSessionsLeftBehind(const SessionTable& table);
// A Login that failed: the name as the call or the single-user setting gave it (null:
// none), the application kind and the result code.
void AuditLoginFailed(LPCSTR name, WORD appKind, WORD result, LoginStep step);
// A failed attempt in the login dialog: the name as typed, VLM_ERR_USER (no such user) or
// VLM_ERR_PASSWORD (wrong password), and how many more attempts the dialog allows (0: this
// one ended it).
void AuditLoginAttemptFailed(LPCSTR typedName, WORD result, int retriesLeft);
// A VerifyPassword that failed (VLM_ERR_USER, VLM_ERR_PASSWORD or VLM_ERR_WRITE), with the
// name as given.
void AuditPasswordCheckFailed(LPCSTR name, WORD result);
// The change-password dialog refused the old password of the user.
void AuditOldPasswordWrong(LPCSTR userName);

// --- Changes ---

// Who made a change: the session handle that the call gave (0: none) and the user of the
// session that has it, null when none has. The callers look the session up (ActorOf in
// the session room); the trail only writes it down.
struct AuditActor {
    DWORD session;
    LPCSTR user;
};

// The names of the keys that one change wrote (never their values).
class AuditFields {
public:
    void Add(LPCSTR key);
    bool Has(LPCSTR key) const;
    int Count() const { return count_; }
    // The keys joined by commas, leaving out `except` (null: none); "" when none is left.
    void Join(LPSTR out, int size, LPCSTR except = nullptr) const;

private:
    static constexpr int kMaxFields = 16;
    LPCSTR keys_[kMaxFields] = {};
    int count_ = 0;
};

// SetUserInfo wrote a user's entry: "user added" for a new user; for one that existed,
// "password changed" when the stored form's key (passwordKey) was among the keys and
// "user changed" for the others.
void AuditUserStored(const AuditActor& actor, LPCSTR name, bool isNew, const AuditFields& written,
                     LPCSTR passwordKey);
void AuditUserDeleted(const AuditActor& actor, LPCSTR name);
// SetAccessRights wrote an entry: its letters (null: the entry was removed).
void AuditRightsSet(const AuditActor& actor, LPCSTR user, LPCSTR path, LPCSTR letters);
void AuditRootSet(const AuditActor& actor, LPCSTR root, LPCSTR previous);
void AuditRootRemoved(const AuditActor& actor, LPCSTR root);
// SetProfileRecord wrote fields of a user's record. Written only when the acting user is
// not the user himself: an administrator changed another user's directory information.
void AuditProfileRecordStored(const AuditActor& actor, LPCSTR user, const AuditFields& written);

// The changes that the administrator rule (or its like for rights and the root) guards.
enum class AuditedChange { SetUser,
                           DeleteUser,
                           SetRights,
                           SetMailboxRoot,
                           SetProfileRecord };
void AuditChangeRefused(AuditedChange change, const AuditActor& actor, LPCSTR name, WORD result);

// --- The store ---

// What a look at the store found, told of when the store's name is there and the file
// cannot be read (refused as a link or no regular file, or unreadable: no permission, too
// large, an I/O error), or when the store found it damaged (`damage`, the reason's word:
// nul-bytes, control-bytes, admin-password-missing; null for none). Each version of the
// file (its device, inode, size and modification time) is told of once a process.
void AuditStoreLook(LPCSTR storePath, const std::string& hostPath,
                    plat::profile::LoadOutcome outcome, const struct stat& status, LPCSTR damage);
// Tells of a user's "Password" value that is no stored form, in the version of the store
// whose status is given.
void AuditStoredFormDamaged(LPCSTR userName, LPCSTR storePath, const struct stat& status);

}
