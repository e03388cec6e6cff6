// The profile (INI file) functions of KERNEL, on WIN.INI and on named files.
//
// Reads follow Windows: names and values trimmed of blanks, one enclosing pair of
// quotes removed, names matched without regard to case, first match wins, ";" starts
// a comment, CR LF, LF or CR end a line. A file name without a directory lies in the
// Windows directory. A null section lists the section names and a null key lists a
// section's keys, each name terminated and the list ended by an extra terminator.
//
// Writes change only the lines they must, hold a record lock for their
// read-modify-write and replace the file atomically. A write whose section, key or
// value would inject lines (CR, LF or NUL anywhere, "]" in a section, "=" in a key or
// a key beginning with "[" or ";") is refused and changes nothing.
#pragma once

#include "platform/types.h"

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size);
UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                            int size, LPCSTR file);
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR file);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

namespace plat {

// Why the last write on this thread was refused, for tools that explain a failure.
enum class ProfileWriteError {
    None,
    InjectedLine,   // CR, LF or NUL in a name or value
    BadSection,     // "]" in the section name
    BadKey,         // "=" in the key, or a key beginning with "[" or ";"
    NoFile,         // the file's DOS path names no mapped drive or directory
    ReadOnly,       // the file carries the read-only attribute
    IoError,        // the lock, the temporary file or the rename failed
};
ProfileWriteError LastProfileWriteError();
const char* DescribeProfileWriteError(ProfileWriteError error);

// Drops every cached parse; the next read parses the file again.
void FlushProfileCache();

}
