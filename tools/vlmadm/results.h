// What vlmadm says when something fails, and the exit status that goes with it.
//
// A result code of the library becomes one line on stderr, "vlmadm: WHAT: MEANING (code N)",
// in the words of the operation that gave it. The exit status follows the meaning, not the
// number: the library's exports give one code different meanings (1 is "permission
// refused" from SetProfileRecord, 2 "no such user" from the profile family), and a script
// reads one table of statuses for every command (docs/admin-guide.md). Failures that
// vlmadm finds before it calls the library have statuses of their own, above 13.
#pragma once

#include <cstdint>
#include <string>

#include "platform/program_info.h"

namespace vlmadm {

// Exit statuses: 1 to 13 as the library's general meanings of its codes (see MeaningOf);
// these for what vlmadm finds itself.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNoSuchUser = 1;
inline constexpr int kExitPermission = 3;
inline constexpr int kExitTooLong = 7;
inline constexpr int kExitNoRoot = 8;
inline constexpr int kExitInvalid = 11;
inline constexpr int kExitStore = 12;
inline constexpr int kExitUnavailable = 20;           // the library answered "not available" (0xFFFF)
inline constexpr int kExitUsage = plat::kExitUsage;   // the command line is wrong
inline constexpr int kExitData = 65;                  // a password file or an argument's value is refused
inline constexpr int kExitNoLibrary = 69;             // libvlmdef.so cannot be loaded, or the prefix not used
inline constexpr int kExitOutput = 74;                // standard output is closed, or what was printed was lost

// The operation whose code is explained; codes mean different things in different exports.
enum class Operation {
    GetMailboxDir,
    GetUserInfo,
    EnumUsers,
    SetUserInfo,
    GetMailboxRoot,
    SetMailboxRoot,
    Login,
    ChangePassword,
    VerifyPassword,
    ScramblePassword,
    CheckAccess,
    CheckAccessById,
    EnumAccessRights,
    SetAccessRights,
    ProfileKey,
    GetProfileRecord,
    SetProfileRecord,
};

// The meaning of `code` as returned by `operation`, without the code itself.
std::string MeaningOf(Operation operation, uint32_t code);

// The exit status for `code` as returned by `operation`.
int ExitStatusOf(Operation operation, uint32_t code);

// True when `code` from `operation` says that the store could not be opened or written,
// which is what every store access answers while no mailbox root is configured, or that
// the operation could not have come to the store without one.
bool MeansStoreUnreachable(Operation operation, uint32_t code);

// True when `code` from `operation` says that something could not be written (the store, a
// mailbox directory, a profile file), among other causes.
bool MeansWriteFailed(Operation operation, uint32_t code);

// True when `code` from `operation` is what the operation answers, among other causes, for a
// store that cannot be read (a link or no plain file, or one that holds NUL or control bytes): whether it
// is the cause is asked of the library then.
bool MayMeanStoreUnreadable(Operation operation, uint32_t code);

}
