// User profiles: the profile file and profile data files in the user's mailbox directory,
// and the directory information record. Every operation here runs with the library lock
// held (the exports take it).
#pragma once

#include "include/vlmdef.h"
#include "platform/win16.h"
#include "security/state/state.h"

namespace vlm {

WORD LocateProfileFile(LPCSTR user, LPSTR path, WORD size);
WORD GetUserProfileString(LPCSTR user, LPCSTR section, LPCSTR key, LPSTR buffer, WORD size,
                          LPCSTR defaultValue);
DWORD GetUserProfileNumber(LPCSTR user, LPCSTR section, LPCSTR key, DWORD* value,
                           DWORD defaultValue);
DWORD GetUserProfileData(LPCSTR user, LPCSTR section, LPCSTR key, void* buffer, WORD size);
DWORD SetUserProfileString(LPCSTR user, LPCSTR section, LPCSTR key, LPCSTR value);
DWORD SetUserProfileNumber(LPCSTR user, LPCSTR section, LPCSTR key, DWORD value);
DWORD SetUserProfileData(LPCSTR user, LPCSTR section, LPCSTR key, const void* data, WORD size);
DWORD GetUserProfileDataPath(LPCSTR user, LPCSTR section, LPCSTR key, LPSTR buffer, WORD size);

DWORD GetProfileRecord(LPCSTR user, VLM_PROFILERECORD* record, WORD size);
DWORD SetProfileRecord(DWORD session, LPCSTR user, VLM_PROFILERECORD* record, WORD size);
// Stored form of the postal address: false when it would not fit in outSize - 1 characters.
bool EncodeProfileText(LPCSTR text, LPSTR out, int outSize);
void DecodeProfileText(LPCSTR stored, LPSTR out, int outSize);

}
