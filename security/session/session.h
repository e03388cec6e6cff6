// Sessions and passwords: the session table and the application kinds, the password
// scrambler and the letter encoding.
// Every operation here runs with the library lock held (the exports take it).
#pragma once

#include "include/vlmdef.h"
#include "platform/win16.h"
#include "security/audit/audit.h"
#include "security/state/state.h"
#include "security/store/store.h"

namespace vlm {

// --- Application kinds ---
bool IsPrimaryKind(WORD appKind);
bool IsKeptKind(WORD appKind);

// --- Session table ---
DWORD AddSession(LPCSTR userName, WORD appKind, HWND window);
int RemoveSession(DWORD handle);
SessionEntry* FindSession(DWORD handle);
// The session handle and its user as the trail names who acted.
AuditActor ActorOf(DWORD handle);
SessionEntry* NextSession(SessionEntry* entry);
SessionEntry* NextSessionOfUser(LPCSTR userName, SessionEntry* entry);
SessionEntry* FirstPrimarySession();
void CloseSessionWindow(const SessionEntry* entry);
// Removes the sessions whose processes have ended, as Logout would remove them, except that
// no window of an ended process is asked to close. Called wherever the sessions of ended
// processes would otherwise count: before a login decides, when the table is full, before
// the sessions are listed or counted.
void RemoveSessionsOfEndedProcesses();
WORD Logout(DWORD handle);
WORD EnumSessions(VLM_ENUMSESSIONSPROC callback, DWORD userData);

// --- Passwords ---
// Replaces the text in its buffer (room for at least 65 bytes) by its stored form.
void Scramble(LPSTR text);
WORD ScramblePassword(LPCSTR password, LPSTR out, WORD outSize);
WORD EncodeLetters(LPCSTR text, LPSTR out, WORD outSize);
WORD DecodeLetters(LPCSTR letters, LPSTR out, WORD outSize);
// Overwrites a buffer that held a clear-text password, in a way the compiler keeps.
void WipeSecret(void* buffer, size_t size);

}
