// Login (VLMDEF_2): settles who the user is, checks the password, asks the person with the
// login dialog when it must, and registers the session. Everything of the call lives in its
// LoginAttempt, on this call's stack; the shared record holds only the in-progress flag.
#include <cstring>

#include "platform/bounded_copy.h"
#include "security/audit/audit.h"
#include "security/login/login_attempt.h"
#include "security/login/login_rules.h"
#include "security/resources/resources.h"
#include "security/store/store_index.h"

namespace vlm {

namespace {

constexpr int kRetriesWhenAsking = 3;

// The login name, from the call or from the single-user setting, how many failed attempts
// the dialog will forgive, the password given and the user's stored form.
void Settle(LoginAttempt& attempt, LPCSTR userName, LPCSTR password)
{
    if (userName == nullptr) {
        const int read = ReadStoreKey(kSysAdmin, kSingleUserKey, "", attempt.name, kLoginNameRoom);
        attempt.retriesLeft = read > 0 ? 0 : kRetriesWhenAsking;
    } else {
        plat::CopyTruncated(attempt.name, kLoginNameRoom, userName);
        attempt.retriesLeft = 0;
    }
    attempt.passwordGiven = password != nullptr;
    if (password != nullptr)
        plat::CopyTruncated(attempt.typed, kMaxPassword + 1, password);
    ReadStoredPassword(attempt.name, attempt.stored, kSecretBufferSize);
}

// What the rules decide on, as the store and the session table have it now.
LoginFacts Facts(const LoginAttempt& attempt, WORD appKind, bool named, const SessionEntry* primary)
{
    LoginFacts facts{};
    facts.appKind = appKind;
    facts.named = named;
    facts.nameKnown = attempt.name[0] != '\0';
    facts.userExists = facts.nameKnown && UserExists(attempt.name);
    facts.storeOutOfReach = facts.nameKnown && !facts.userExists && StoreOutOfReach();
    facts.hasPassword = attempt.stored[0] != '\0';
    facts.passwordGiven = attempt.passwordGiven;
    facts.passwordRight = PasswordMatches(attempt.passwordGiven ? attempt.typed : nullptr, attempt.stored);
    facts.primaryOpen = primary != nullptr;
    facts.primaryIsThisUser = primary != nullptr && SameUser(attempt.name, primary->userName);
    facts.anonymous = SameUser(attempt.name, kAnonymous);
    return facts;
}

// The platform calls this while the library is open to others; the procedure itself works
// on the library's state, so it takes the lock for each message.
BOOL LockedLoginDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    LibraryLock lock;
    return LoginDlgProc(dialog, message, wParam, lParam);
}

// With a window to own it: the login dialog, the library unlocked while the person answers.
// Other callers meanwhile find the in-progress flag set and get VLM_ERR_BUSY from Login.
WORD RunLoginDialog(LoginAttempt& attempt, HWND window, WORD appKind)
{
    const HINSTANCE instance = Process().instance;
    const LPARAM kind = static_cast<int16_t>(appKind);   // widened with its sign
    int result = 0;
    {
        DialogRecord reachable(attempt);
        LibraryUnlock unlock;
        result = DialogBoxParam(instance, kLoginDialogName, window, LockedLoginDlgProc, kind);
    }
    attempt.dialog = 0;
    WipeSecret(attempt.typed, sizeof attempt.typed);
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
WORD RegisterLogin(LoginAttempt& attempt, HWND window, WORD appKind, LPSTR nameOut, WORD nameOutSize,
                   DWORD* handleOut)
{
    FindCanonicalName(attempt.name, attempt.name, kCanonicalNameRoom);
    if (nameOut != nullptr && nameOutSize >= 1)
        CopyNameOut(nameOut, nameOutSize, attempt.name);
    const DWORD handle = AddSession(attempt.name, appKind, window);
    *handleOut = handle;
    if (handle == 0)
        return VLM_ERR_TABLE_FULL;
    if (IsPrimaryKind(appKind))
        CloseOtherUsersWindows(attempt.name);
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

// The whole of one Login once it holds the in-progress flag: the user settled, the rules,
// the person asked when they say so, the session registered.
WORD SettleAndRegister(LoginAttempt& attempt, HWND window, WORD appKind, LPCSTR userName, LPCSTR password,
                       LPSTR nameOut, WORD nameOutSize, DWORD* handleOut)
{
    const bool named = userName != nullptr && userName[0] != '\0';
    // A primary session of an ended process decides nothing any more.
    RemoveSessionsOfEndedProcesses();
    Settle(attempt, userName, password);
    attempt.settled = named ? LoginSettled::Named : LoginSettled::SingleUser;
    const SessionEntry* primary = IsKeptKind(appKind) ? nullptr : FirstPrimarySession();
    const LoginVerdict verdict = DecideLogin(Facts(attempt, appKind, named, primary));
    WipeSecret(attempt.stored, sizeof attempt.stored);
    WipeSecret(attempt.typed, sizeof attempt.typed);
    if (verdict.way == LoginWay::Refused)
        return verdict.result;
    if (verdict.way == LoginWay::FollowsPrimary) {
        attempt.settled = LoginSettled::Primary;
        plat::CopyTruncated(attempt.name, sizeof attempt.name, primary->userName);
    }
    const bool ask = verdict.way == LoginWay::AskThePerson;
    if (ask && window == 0)
        return named ? VLM_ERR_CANNOT : VLM_ERR_USER;
    if (!CanTakeResults(nameOut, nameOutSize, handleOut))
        return VLM_ERR_CANNOT;
    if (ask) {
        attempt.settled = LoginSettled::Dialog;
        const WORD answered = RunLoginDialog(attempt, window, appKind);
        if (answered != VLM_OK)
            return answered;
    }
    return RegisterLogin(attempt, window, appKind, nameOut, nameOutSize, handleOut);
}

// The trail of one Login: the session it opened, or why it failed. The dialog tells of
// each failed attempt itself, the last one among them.
void AuditLogin(WORD result, WORD appKind, const LoginAttempt& attempt, const DWORD* handleOut)
{
    if (result == VLM_OK) {
        if (const SessionEntry* session = FindSession(*handleOut))
            AuditSessionOpened(*session, attempt.settled);
        return;
    }
    const bool dialog = attempt.settled == LoginSettled::Dialog;
    if (dialog && (result == VLM_ERR_USER || result == VLM_ERR_PASSWORD))
        return;   // its attempts were told
    const LoginStep step = dialog && result != VLM_ERR_TABLE_FULL ? LoginStep::Dialog : LoginStep::Call;
    AuditLoginFailed(attempt.name, appKind, result, step);
}

}

// Login(window, appKind, userName, password, nameOut, nameOutSize, handleOut). Only one
// Login runs at a time on the desktop: a second one, while the first one's dialog waits,
// gets VLM_ERR_BUSY.
WORD Login(HWND window, WORD appKind, LPCSTR userName, LPCSTR password, LPSTR nameOut,
           WORD nameOutSize, DWORD* handleOut)
{
    if (!TakeInProgressFlag(State().login)) {
        AuditLoginFailed(userName, appKind, VLM_ERR_BUSY, LoginStep::Call);
        return VLM_ERR_BUSY;
    }
    WORD result = VLM_OK;
    {
        // The scrambler takes no key and is easily undone, so the stored forms are kept no
        // longer than the clear text is: the attempt is wiped when it goes.
        LoginAttempt attempt;
        result = SettleAndRegister(attempt, window, appKind, userName, password, nameOut, nameOutSize, handleOut);
        AuditLogin(result, appKind, attempt, handleOut);
    }
    ReleaseInProgressFlag(State().login);
    return result;
}

}
