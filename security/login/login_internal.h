// Helpers shared by the login, verification and change-of-password operations.
#pragma once

#include "platform/win16.h"
#include "security/login/login.h"

namespace vlm {

// Room for a clear password of at most 32 characters, and later for its stored form.
inline constexpr int kSecretBufferSize = kStoredFormLength + 1;
static_assert(kSecretBufferSize > kMaxPassword, "a clear password fits the stored form's buffer");

// A buffer on a call's stack that may hold a secret (a clear password or a stored form),
// wiped when it goes out of scope, in a way the compiler keeps.
struct SecretBuffer {
    char text[kSecretBufferSize] = {};
    SecretBuffer() = default;
    ~SecretBuffer() { WipeSecret(text, sizeof text); }
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;
};

// A user exists for login purposes when the store names a mailbox for it.
inline bool UserExists(LPCSTR name)
{
    return LookUpMailbox(name).outcome == MailboxOutcome::Explicit;
}

// Shows string-table entry `number` in the library's message box (caption "VLM Security",
// OK, exclamation icon), owned by `owner`. The lock is released while the person reads it.
void ShowLibraryMessage(HWND owner, UINT number);

}
