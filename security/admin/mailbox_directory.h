// Internal helpers of user administration around mailbox directories.
#pragma once

#include "security/admin/admin.h"

namespace vlm {

inline constexpr const char* kNewMailFileName = "MAIL.NEW";
inline constexpr int kMaxDosPath = 260;

// True when the DOS path names the root of a drive, or any directory that resolves on
// the host to a drive's root or to the host's own root.
bool IsDriveRoot(LPCSTR dosPath);

// True when deleting the user named may remove the mailbox directory given: it lies
// strictly below the mailbox root, is not the store's directory, and neither is, holds
// nor lies inside the mailbox of any other section of the store.
bool MailboxMayBeRemoved(LPCSTR name, LPCSTR mailbox);

}
