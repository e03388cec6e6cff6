// Login (VLMDEF_2): settles who the user is, checks the password, asks the person with the
// login dialog when it must, and registers the session.
#include <unistd.h>

#include <cstring>
#include <optional>

#include "platform/bounded_copy.h"
#include "security/audit/audit.h"
#include "security/login/login_internal.h"
#include "security/resources/resources.h"
#include "security/store/store_index.h"

namespace vlm {

namespace {

constexpr int kLoginNameRoom = kMaxUserName + 1;   // 32 characters and the terminator
constexpr int kCanonicalRoom = 33;                 // what FindCanonicalName may write
constexpr int kRetriesWhenAsking = 3;
static_assert(sizeof(LoginState{}.loginName) >= kCanonicalRoom, "login name holds a canonical name");
static_assert(sizeof(LoginState{}.loginName) >= sizeof(SessionEntry{}.userName),
              "login name holds a session's user name");
static_assert(sizeof(LoginState{}.loginPassword) == kSecretBufferSize, "login password buffer");
static_assert(sizeof(LoginState{}.storedPassword) == kSecretBufferSize, "stored password buffer");

bool PasswordsMatch(const LoginState& login)
{
    return std::strcmp(login.loginPassword, login.storedPassword) == 0;
}

// The login name, from the call or from the single-user setting, and how many
// failed attempts the dialog will forgive.
void SettleLoginName(LPCSTR userName)
{
    LoginState& login = State().login;
    if (userName == nullptr) {
        const int read = ReadStoreKey(kSysAdmin, kSingleUserKey, "", login.loginName, kLoginNameRoom);
        login.retriesLeft = read > 0 ? 0 : kRetriesWhenAsking;
    } else {
        plat::CopyTruncated(login.loginName, kLoginNameRoom, userName);
        login.retriesLeft = 0;
    }
}

// The password given, scrambled in place so that its clear text is gone at
// once, and the stored form it is compared with.
void SettlePasswords(LPCSTR password)
{
    LoginState& login = State().login;
    login.loginPassword[0] = '\0';
    if (password != nullptr) {
        plat::CopyTruncated(login.loginPassword, kMaxPassword + 1, password);
        if (login.loginPassword[0] != '\0')
            Scramble(login.loginPassword);
    }
    login.storedPassword[0] = '\0';
    ReadStoredPassword(login.loginName, login.storedPassword, kSecretBufferSize);
}

// The check against the stored form when the user is settled and no dialog is needed.
// A null password with a stored one is left to the caller, whose rule differs.
WORD CheckGivenPassword(const LoginState& login)
{
    if (login.storedPassword[0] == '\0')
        return login.loginPassword[0] == '\0' ? VLM_OK : VLM_ERR_PASSWORD;
    return PasswordsMatch(login) ? VLM_OK : VLM_ERR_PASSWORD;
}

// The rules while a primary session is open and the kind is bound to it: the login follows
// that session's user.
WORD DecideWithPrimary(const SessionEntry& primary, bool named, bool passwordGiven)
{
    LoginState& login = State().login;
    if (!named) {
        plat::CopyTruncated(login.loginName, sizeof login.loginName, primary.userName);
        return VLM_OK;
    }
    if (!SameUser(login.loginName, primary.userName))
        return VLM_ERR_PRIMARY;
    if (login.storedPassword[0] != '\0' && !passwordGiven)
        return VLM_OK;   // already logged in through the primary session
    return CheckGivenPassword(login);
}

// The rules for a kept kind, or when no primary session is open. nullopt: ask the person.
std::optional<WORD> DecideAlone(WORD appKind, bool passwordGiven)
{
    const LoginState& login = State().login;
    if (login.loginName[0] == '\0')
        return std::nullopt;
    if (login.storedPassword[0] == '\0' || passwordGiven)
        return CheckGivenPassword(login);
    if (appKind == VLM_KIND_NO_PASSWORD)
        return VLM_OK;
    if (appKind == VLM_KIND_ANONYMOUS && SameUser(login.loginName, kAnonymous))
        return VLM_OK;
    return std::nullopt;
}

// The first rule that applies decides: a name that is no user fails at once, an unkept kind
// follows an open primary session, any other login stands on its own. nullopt: ask the person.
// A call that names nobody and follows the primary session is settled by that session. A store
// that could not be read at all (StoreOutOfReach) says nothing of whether the user exists: 12, not 1.
std::optional<WORD> Decide(WORD appKind, bool named, bool passwordGiven, LoginSettled& settled)
{
    const LoginState& login = State().login;
    if (login.loginName[0] != '\0' && !UserExists(login.loginName))
        return StoreOutOfReach() ? VLM_ERR_WRITE : VLM_ERR_USER;
    if (!IsKeptKind(appKind)) {
        if (const SessionEntry* primary = FirstPrimarySession()) {
            if (!named)
                settled = LoginSettled::Primary;
            return DecideWithPrimary(*primary, named, passwordGiven);
        }
    }
    return DecideAlone(appKind, passwordGiven);
}

// The platform calls this while the library is open to others; the procedure itself works
// on the library's state, so it takes the lock for each message.
BOOL LockedLoginDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    LibraryLock lock;
    return LoginDlgProc(dialog, message, wParam, lParam);
}

// With a window to own it: the login dialog, the library unlocked while the person answers.
// Other callers meanwhile find the in-progress flag set and get 10 from Login.
WORD RunLoginDialog(HWND window, WORD appKind)
{
    const HINSTANCE instance = State().instance;
    const LPARAM kind = static_cast<int16_t>(appKind);   // widened with its sign
    int result = 0;
    {
        LibraryUnlock unlock;
        result = DialogBoxParam(instance, kLoginDialogName, window, LockedLoginDlgProc, kind);
    }
    State().login.dialogActive = 0;
    return static_cast<WORD>(result);
}

// Copies the name into the caller's buffer and fills the rest of its size with zero bytes.
void CopyNameOut(LPSTR nameOut, WORD nameOutSize, LPCSTR name)
{
    const size_t length = plat::CopyTruncated(nameOut, nameOutSize, name);
    std::memset(nameOut + length, 0, nameOutSize - length);
}

// A primary login asks the windows of every other user's sessions to close; the user's
// own sessions, the new one among them, keep theirs.
void CloseOtherUsersWindows(LPCSTR userName)
{
    for (SessionEntry* entry = NextSession(nullptr); entry != nullptr; entry = NextSession(entry)) {
        if (!SameUser(entry->userName, userName))
            CloseSessionWindow(entry);
    }
}

// A login that succeeded: the canonical name, the caller's copies, the new session and its effects.
WORD RegisterLogin(HWND window, WORD appKind, LPSTR nameOut, WORD nameOutSize, DWORD* handleOut)
{
    LoginState& login = State().login;
    FindCanonicalName(login.loginName, login.loginName, kCanonicalRoom);
    if (nameOut != nullptr && nameOutSize >= 1)
        CopyNameOut(nameOut, nameOutSize, login.loginName);
    const DWORD handle = AddSession(login.loginName, appKind, window);
    *handleOut = handle;
    if (handle == 0)
        return VLM_ERR_TABLE_FULL;
    if (IsPrimaryKind(appKind))
        CloseOtherUsersWindows(login.loginName);
    return VLM_OK;
}

// A call that could succeed must be able to take its results: a handle variable, and a
// name buffer of at least one byte when one is given. Otherwise it is refused before a
// person is asked or a session is registered, since the caller could never end a session
// whose handle it did not receive.
bool CanTakeResults(LPSTR nameOut, WORD nameOutSize, const DWORD* handleOut)
{
    return handleOut != nullptr && !(nameOut != nullptr && nameOutSize == 0);
}

WORD LoginWithFlagHeld(HWND window, WORD appKind, LPCSTR userName, LPCSTR password,
                       LPSTR nameOut, WORD nameOutSize, DWORD* handleOut, LoginSettled& settled)
{
    const bool named = userName != nullptr && userName[0] != '\0';
    // A primary session of an ended process decides nothing any more.
    RemoveSessionsOfEndedProcesses();
    SettleLoginName(userName);
    SettlePasswords(password);
    settled = named ? LoginSettled::Named : LoginSettled::SingleUser;
    std::optional<WORD> outcome = Decide(appKind, named, password != nullptr, settled);
    if (outcome.has_value() && *outcome != VLM_OK)
        return *outcome;
    if (!outcome.has_value() && window == 0)
        return named ? VLM_ERR_CANNOT : VLM_ERR_USER;
    if (!CanTakeResults(nameOut, nameOutSize, handleOut))
        return VLM_ERR_CANNOT;
    if (!outcome.has_value()) {
        settled = LoginSettled::Dialog;
        outcome = RunLoginDialog(window, appKind);
        if (*outcome != VLM_OK)
            return *outcome;
    }
    return RegisterLogin(window, appKind, nameOut, nameOutSize, handleOut);
}

// The trail of one Login: the session it opened, or why it failed. The dialog tells of
// each failed attempt itself, the last one among them.
void AuditLogin(WORD result, WORD appKind, LoginSettled settled, const DWORD* handleOut)
{
    if (result == VLM_OK) {
        if (const SessionEntry* session = FindSession(*handleOut))
            AuditSessionOpened(*session, settled);
        return;
    }
    const bool dialog = settled == LoginSettled::Dialog;
    if (dialog && (result == VLM_ERR_USER || result == VLM_ERR_PASSWORD))
        return;   // its attempts were told
    const LoginStep step = dialog && result != VLM_ERR_TABLE_FULL ? LoginStep::Dialog : LoginStep::Call;
    AuditLoginFailed(State().login.loginName, appKind, result, step);
}

}

// Login(window, appKind, userName, password, nameOut, nameOutSize, handleOut). Only one
// Login runs at a time: a second one, while the first one's dialog waits, gets 10.
WORD Login(HWND window, WORD appKind, LPCSTR userName, LPCSTR password, LPSTR nameOut,
           WORD nameOutSize, DWORD* handleOut)
{
    LoginState& login = State().login;
    if (login.loginInProgress != 0) {
        AuditLoginFailed(userName, appKind, VLM_ERR_BUSY, LoginStep::Call);
        return VLM_ERR_BUSY;
    }
    login.loginInProgress = 1;
    login.ownerPid = static_cast<int32_t>(getpid());

    LoginSettled settled = LoginSettled::Named;
    const WORD result = LoginWithFlagHeld(window, appKind, userName, password, nameOut, nameOutSize,
                                          handleOut, settled);
    AuditLogin(result, appKind, settled, handleOut);

    // The scrambler takes no key and is easily undone, so the stored forms are kept no
    // longer than the clear text was.
    WipeSecret(login.loginPassword, sizeof login.loginPassword);
    WipeSecret(login.storedPassword, sizeof login.storedPassword);
    login.loginInProgress = 0;
    login.ownerPid = 0;
    return result;
}

}
