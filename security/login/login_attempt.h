// The records of one Login and of one ChangePassword: each lives on its call's stack, is
// wiped when the call ends, and is reached by the call's dialog procedure through a pointer
// of this process's own while the dialog's modal loop runs. Nothing of them reaches the
// shared record.
#pragma once

#include <cstdint>

#include "platform/win16.h"
#include "security/audit/audit.h"
#include "security/login/login_internal.h"
#include "security/login/password_check.h"

namespace vlm {

inline constexpr int kLoginNameRoom = kMaxUserName + 1;   // 32 characters and the terminator
inline constexpr int kCanonicalNameRoom = 33;             // what FindCanonicalName may write
static_assert(VLM_USERINFO_NAME_SIZE >= kCanonicalNameRoom, "a canonical name fits a session's user name");

struct LoginAttempt {
    char name[VLM_USERINFO_NAME_SIZE] = {};   // the user being logged in (32 characters; 33 for the canonical copy)
    char typed[kSecretBufferSize] = {};       // the password given or typed, clear text
    char stored[kSecretBufferSize] = {};      // the named user's stored form, for the call's own rules
    bool passwordGiven = false;               // the call passed a password (possibly empty)
    int16_t retriesLeft = 0;                  // failed attempts the dialog still forgives
    LoginSettled settled = LoginSettled::Named;
    const LoginChecks* checks = &LocalLoginChecks();   // what the dialog asks of the store
    HWND dialog = 0;                                   // the dialog while it is open and has not ended itself

    LoginAttempt() = default;
    ~LoginAttempt() { WipeSecret(this, sizeof *this); }
    LoginAttempt(const LoginAttempt&) = delete;
    LoginAttempt& operator=(const LoginAttempt&) = delete;
};

struct PasswordChange {
    char name[VLM_USERINFO_NAME_SIZE] = {};       // the user of the session whose password is changed
    char newStoredForm[kSecretBufferSize] = {};   // the new password's stored form, from the dialog
    HWND dialog = 0;                              // the dialog while it is open and has not ended itself

    PasswordChange() = default;
    ~PasswordChange() { WipeSecret(this, sizeof *this); }
    PasswordChange(const PasswordChange&) = delete;
    PasswordChange& operator=(const PasswordChange&) = delete;
};

// The record of the call whose dialog runs in this process now; nullptr when none does (a
// dialog that no Login or ChangePassword of this process started finds none).
LoginAttempt* AttemptInDialog();
PasswordChange* ChangeInDialog();

// Makes the record reachable for the scope of a dialog's modal loop.
class DialogRecord {
public:
    explicit DialogRecord(LoginAttempt& attempt);
    explicit DialogRecord(PasswordChange& change);
    ~DialogRecord();
    DialogRecord(const DialogRecord&) = delete;
    DialogRecord& operator=(const DialogRecord&) = delete;

private:
    bool login_;
};

}
