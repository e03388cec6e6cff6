// The stand-in for the PKWARE Data Compression Library: explode, which the copy engine
// drives, and implode, which the project's tools use to make compressed files.
#pragma once

#include "platform/types.h"

// Read routine: fill buf with up to *size bytes (explode asks for at most 2048 at a time);
// return the number placed, 0 at the end of the input.
typedef UINT (*DCL_READ)(char* buf, UINT* size);
// Write routine: take *size bytes; its result is ignored by explode.
typedef UINT (*DCL_WRITE)(char* buf, UINT* size);
// The same routines with the context that the caller gave explode or implode, so that a
// caller keeps its streams in its own record rather than in globals.
typedef UINT (*DCL_READ_CONTEXT)(char* buf, UINT* size, void* context);
typedef UINT (*DCL_WRITE_CONTEXT)(char* buf, UINT* size, void* context);

inline constexpr UINT EXPLODE_WORK_SIZE = 16384;   // explode uses this work area and no other memory

inline constexpr UINT CMP_NO_ERROR = 0;
inline constexpr UINT CMP_INVALID_DICTSIZE = 1;
inline constexpr UINT CMP_INVALID_MODE = 2;
inline constexpr UINT CMP_BAD_DATA = 3;
inline constexpr UINT CMP_ABORT = 4;

inline constexpr UINT CMP_BINARY = 0;   // literals stored as plain bytes
inline constexpr UINT CMP_ASCII = 1;    // literals coded

// 0 when the data ended properly; 1 dictionary byte not 4, 5 or 6; 2 literal byte not 0 or
// 1; 3 the first read gave 4 bytes or fewer; 4 corrupt data or an early end.
UINT explode(DCL_READ read, DCL_WRITE write, char* workArea);
// The same, handing `context` to every call of read and write.
UINT explode(DCL_READ_CONTEXT read, DCL_WRITE_CONTEXT write, char* workArea, void* context);

inline constexpr UINT IMPLODE_WORK_SIZE = 36000;

// Compresses everything read into one stream. literalCoding: CMP_BINARY or CMP_ASCII;
// dictionarySize: 1024, 2048 or 4096. Returns 0, or CMP_INVALID_MODE / CMP_INVALID_DICTSIZE.
UINT implode(DCL_READ read, DCL_WRITE write, char* workArea, UINT literalCoding,
             UINT dictionarySize);
// The same, handing `context` to every call of read and write.
UINT implode(DCL_READ_CONTEXT read, DCL_WRITE_CONTEXT write, char* workArea, UINT literalCoding,
             UINT dictionarySize, void* context);
