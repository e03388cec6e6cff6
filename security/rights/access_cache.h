// The cache of granted CheckAccessById requests (eight entries, shared by all callers).
#pragma once

#include "security/rights/rights.h"

namespace vlm {

// True when the same request (identifiers, rights mask exactly as asked, path without
// regard to ASCII case) was granted since the last flush and is still cached.
bool AccessCacheHolds(DWORD uid, DWORD gid, WORD rights, LPCSTR path);

// Records a granted request: entries fill in order, then each new one replaces the entry
// at the replacement index, which moves on and wraps from 7 to 0.
void AccessCacheRemember(DWORD uid, DWORD gid, WORD rights, LPCSTR path);

}
