// The installation log VLMINST.LOG and the installer's message boxes, both built from
// its string table.
//
// The log lies in the Windows directory and only grows: it is opened, appended to and
// closed again for every entry, so that each entry is on disk at once and nothing is
// held open between entries. Every entry of the installer is logged at the warning
// level, which sounds an exclamation beep first.
//
// The formatting routines hand their further arguments to wvsprintf: %s takes a text,
// %d an int (its low 16 bits), %c a character. The named argument just before the list
// is a full unsigned, not a 16-bit UINT, because va_start needs a type that promotion
// leaves alone.
#pragma once

#include <cstdarg>

#include "platform/win16.h"

namespace inst {

inline constexpr WORD kLogWarning = 240;   // the installer's level: an exclamation beep
inline constexpr const char* kLogFileName = "VLMINST.LOG";
inline constexpr int kLogTextSize = 1026;   // each of the log's and boxes' text buffers

// Results of the logging routines.
inline constexpr WORD kLogWritten = 0;
inline constexpr WORD kLogCantOpen = 1;      // the log cannot be opened or created
inline constexpr WORD kLogWriteFailed = 2;   // opened, but the entry did not reach the disk whole

// The program's instance, whose string table gives the log-open failure its texts.
// WinMain sets it once it has registered the program's resources.
void LogSetInstance(HINSTANCE instance);

// The log open for writing, or HFILE_ERROR. When it can be neither opened nor created:
// a stop beep and the box "Can't Open Log File" with caption "Notice".
HFILE LogOpen();

// Appends text to the log. kLogWritten, kLogCantOpen (without the level's beep) or
// kLogWriteFailed. An entry that does not reach the disk whole (a full disk) is taken out
// again, so that the log never ends in half an entry, and a log that this entry created
// goes again; then, as when the log cannot be opened, a stop beep and the box "Can't
// Write Log File" with caption "Notice" say that the entry is lost.
WORD LogWrite(WORD level, LPCSTR text);

// Formats the arguments into the last-line buffer, then LogWrite.
WORD LogprintfStr(WORD level, LPCSTR format, ...);
WORD LogprintfStrV(WORD level, LPCSTR format, va_list arguments);

// As LogprintfStr with format `number` of the instance's string table. A format that
// cannot be loaded logs "Logprintf: Can't load format string %d\r\n" with that number.
WORD Logprintf(WORD level, HINSTANCE instance, unsigned number, ...);
WORD LogprintfV(WORD level, HINSTANCE instance, UINT number, va_list arguments);

// Logprintf at the warning level, then the line shown in a box with no owner, the
// system's caption and MB_ICONEXCLAMATION: how the installer reports a failure that ends
// what it was doing.
WORD LogprintfShown(HINSTANCE instance, unsigned number, ...);

// The most recently formatted log line: copied into buffer (at most size - 1 characters
// and a terminator) and buffer returned; for a null buffer, the program's own buffer.
LPSTR LogLastText(LPSTR buffer, int size);

// A message box whose text (formatted with the arguments) and caption come from the
// string table. The box's answer, or 0 (shown nothing) when either string is missing.
int StringMessageBox(HWND owner, HINSTANCE instance, UINT textNumber, UINT captionNumber,
                     unsigned type, ...);
int StringMessageBoxV(HWND owner, HINSTANCE instance, UINT textNumber, UINT captionNumber,
                      UINT type, va_list arguments);

}
