// The installer's copy engine: copies or expands one file of the installation script,
// gives the copy the source's DOS date and time, and checks its CRC-32.
//
// A copy works through one 16 KB global memory block, allocated for it and freed before
// it returns, on every path; every file it opened is closed by then. Expansion is the
// platform's explode, driven through ReadSourceBlock and WriteDestBlock, which explode
// hands the engine state of the copy: its files and its CRC register.
#pragma once

#include "platform/win16.h"

namespace inst {

inline constexpr UINT kCopyBlockSize = 16384;

// The method word: bits 0-3 method, 4-7 condition, 8-11 CRC switch.
inline constexpr WORD kMethodPlain = 0;
inline constexpr WORD kMethodExpand = 1;
inline constexpr WORD kConditionNone = 0;
inline constexpr WORD kConditionIfMissing = 1;   // copy only when the destination is absent
inline constexpr WORD kConditionIfNewer = 2;     // copy only when it is absent or older
inline constexpr WORD kCrcSwitchOff = 1;         // no CRC check

constexpr WORD MethodOf(WORD word) { return word & 0x000F; }
constexpr WORD ConditionOf(WORD word) { return (word >> 4) & 0x000F; }
constexpr WORD CrcSwitchOf(WORD word) { return (word >> 8) & 0x000F; }
constexpr WORD MakeMethodWord(WORD method, WORD condition, WORD crcSwitch)
{
    return static_cast<WORD>((method & 0xF) | ((condition & 0xF) << 4) | ((crcSwitch & 0xF) << 8));
}

// Results of InstallCopy. kCopyOk and kCopyDestExists count as success for the file pass.
// An expanding copy also returns explode's results CMP_INVALID_DICTSIZE to CMP_ABORT, which
// share their numbers with the first four. The copy is made in a new file that takes the
// destination's place only when it is whole and checked: after any other result the
// destination is as it was (its old content, or no file).
inline constexpr WORD kCopyOk = 0;               // copied (and checked); or already up to date
inline constexpr WORD kCopyCantOpenSource = 1;   // the source cannot be opened
inline constexpr WORD kCopyCantCreateDest = 2;   // no new file beside the destination, or it could not take its place
inline constexpr WORD kCopyReadFailed = 3;       // a read of the source failed
inline constexpr WORD kCopyWriteFailed = 4;      // a short or failed write, or a failed close of the new file
inline constexpr WORD kCopyCantGetTime = 5;      // the source's date and time cannot be read
inline constexpr WORD kCopyCantSetTime = 6;      // the new file's date and time cannot be set
inline constexpr WORD kCopyCrcMismatch = 9;      // the bytes written do not have the expected CRC
inline constexpr WORD kCopyNoMemory = 10;        // the 16 KB block cannot be had
inline constexpr WORD kCopyDestExists = 11;      // condition 1: nothing done
inline constexpr WORD kCopyBadMethod = 99;       // the method is neither plain nor expand

// Copies source to destination as the method word says; checks the CRC-32 of the bytes
// written against expectedCrc unless it is 0 or the CRC switch is 1. The destination's
// directory is never created. The copy also takes the source's execute bits.
WORD InstallCopy(LPCSTR source, LPCSTR destination, DWORD expectedCrc, WORD method);

// Reads up to *size bytes of the source into buffer: the number placed, 0 at the end of
// the source and also when the read failed (the engine state records which, and the copy
// then answers kCopyReadFailed, plain or expanding).
UINT ReadSourceBlock(char* buffer, UINT* size);

// Feeds *size bytes into the CRC register, then writes them to the destination: the
// number written, or 0xFFFF (-1) when the write failed. A write of fewer bytes than
// given sets the engine's short-write flag.
UINT WriteDestBlock(char* buffer, UINT* size);

// The same two on the engine state that `engine` points to (a detail::CopyEngineState),
// as explode calls them; the forms above work on the program's one engine state.
UINT ReadSourceBlock(char* buffer, UINT* size, void* engine);
UINT WriteDestBlock(char* buffer, UINT* size, void* engine);

// Negative when the first file is older than the second, positive when it is newer, 0
// when their DOS dates and times are equal or either cannot be opened for reading.
int16_t CompareFileTimes(LPCSTR first, LPCSTR second);

}
