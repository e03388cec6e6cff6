// Internal helpers of the profile room: names of profile and data files, and paths in
// the user's mailbox directory.
#pragma once

#include "security/profile/profile.h"

namespace vlm {

inline constexpr const char* kProfileKey = "Profile";
inline constexpr int kProfileNameRoom = 13;   // names are read with room for 12 characters
inline constexpr int kMaxProfilePath = 260;

// Where one data call works: the user's mailbox directory and his profile file.
struct DataCallPaths {
    char directory[VLM_PATH_SIZE];
    char profilePath[VLM_PATH_SIZE];
};

// True for a plain file name: not empty, no drive, no backslash or slash, not "." or
// "..". Any other value read from a key counts as no name, so that a key edited by hand
// can never lead a profile call outside the user's mailbox directory.
bool IsPlainFileName(LPCSTR name);

// The name "%lX.<extension>" of a number of seconds since 1970.
void MakeTimeName(DWORD seconds, LPCSTR extension, LPSTR name, int size);

// Directory (ending with a backslash) followed by name into path; false when the result
// would exceed 260 characters or the room of path.
bool JoinProfilePath(LPCSTR directory, LPCSTR name, LPSTR path, int size);

// Chooses a data file name "%lX.DAT" that no file of the directory has; false when none
// can be found or the path would be too long. Leaves the name and its full path.
bool ChooseDataName(LPCSTR directory, LPSTR name, int nameSize, LPSTR path, int pathSize);

// The result codes of the profile family travel as 32-bit values with the high word 0.
inline DWORD ProfileResult(WORD code) { return code; }

// The user's profile and data files lie in the user's mailbox directory, which the user may
// write: each is read and written only as a regular file reached without a link, so that a
// link planted under its name cannot make another user's program (an administrator's) read
// or replace a file of the link's choosing.
int ReadUserIniString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size,
                      LPCSTR file);
BOOL WriteUserIniString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

}
