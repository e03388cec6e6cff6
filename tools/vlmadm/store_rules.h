// The rules of the security store as the library applies them, for what vlmadm reads of
// the store itself (check) and refuses before it asks the library. vlmadm reaches the
// library only through its exports, so the rules that its own reading needs are written
// here once more; the tests run the library and check over the same tables of stores.
#pragma once

#include <string_view>

namespace vlmadm {

inline constexpr const char* kSysAdmin = "SYSADMIN";       // the administrator
inline constexpr const char* kPostmaster = "POSTMASTER";   // has SYSADMIN's mailbox without one of his own
inline constexpr const char* kMailBoxKey = "MailBox";
inline constexpr const char* kPasswordKey = "Password";
inline constexpr const char* kSingleUserKey = "SingleUserName";   // store-wide, in SYSADMIN's section
inline constexpr size_t kMaxMailbox = 260;                        // characters of a user's mailbox

// 1 to 32 ASCII letters or digits.
bool IsValidUserName(std::string_view name);

// A drive letter, a colon and a separator: a "MailBox" value that is anything else names
// no mailbox.
bool IsFullMailboxPath(std::string_view path);

// 64 letters A to P.
bool IsStoredForm(std::string_view value);

}
