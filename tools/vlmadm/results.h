// What vlmadm says when something fails, and the exit status that goes with it.
//
// A result code of the library becomes one line on stderr, "vlmadm: WHAT: MEANING (code N)",
// in the words of the operation that gave it, and the exit status is the code itself
// (1 to 13). Failures that vlmadm finds before it calls the library have statuses of
// their own, above the library's codes.
#pragma once

#include <cstdint>
#include <string>

namespace vlmadm {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUnavailable = 20;   // the library answered "not available" (0xFFFF)
inline constexpr int kExitUsage = 64;         // the command line is wrong
inline constexpr int kExitData = 65;          // a password file or an argument's value is refused
inline constexpr int kExitNoLibrary = 69;     // libvlmdef.so cannot be loaded

// The operation whose code is explained; codes mean different things in different exports.
enum class Operation {
    GetMailboxDir, GetUserInfo, EnumUsers, SetUserInfo, GetMailboxRoot, SetMailboxRoot,
    Login, ChangePassword, VerifyPassword, ScramblePassword, CheckAccess, CheckAccessById,
    EnumAccessRights, SetAccessRights, ProfileKey, GetProfileRecord, SetProfileRecord,
};

// The meaning of `code` as returned by `operation`, without the code itself.
std::string MeaningOf(Operation operation, uint32_t code);

// The exit status for a library result code.
int ExitStatusOf(uint32_t code);

}
