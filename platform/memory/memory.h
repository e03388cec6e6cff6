// KERNEL's global memory: handles to blocks that a program locks to reach them.
//
// Blocks live on the host heap. A handle is a 16-bit slot number of a fixed table, never
// 0; a handle that was freed, or never given out, is refused by every call. Moveable
// blocks never move here, since nothing needs compacting, but the lock count is kept as
// Windows keeps it so that GlobalUnlock answers as it does.
#pragma once

#include "platform/types.h"

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A new block of `bytes` bytes (GMEM_ZEROINIT: cleared), or 0 when it cannot be had.
// Windows 3.1 gives at most 16 MB less 64 KB to one block; so does this layer.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
// The block's address, its lock count raised; nullptr for a handle that is not in use.
LPVOID GlobalLock(HGLOBAL memory);
// Lowers the lock count; TRUE while the block stays locked, FALSE when it is unlocked
// now (or was not locked, or the handle is not in use).
BOOL GlobalUnlock(HGLOBAL memory);
// Frees the block, locked or not: 0, or the handle itself when it is not in use.
HGLOBAL GlobalFree(HGLOBAL memory);
// The block's size in bytes; 0 for a handle that is not in use.
DWORD GlobalSize(HGLOBAL memory);

namespace plat {

// Test hooks. The next `count` calls of GlobalAlloc fail (as on a machine whose memory
// is exhausted); 0 turns the failures off again.
void FailNextGlobalAllocs(unsigned count);
// Number of blocks allocated and not yet freed: lets a test see that an operation freed
// what it took, on every path.
unsigned LiveGlobalBlocks();

}
