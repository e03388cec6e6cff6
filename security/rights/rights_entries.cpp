// Listing and setting a user's rights entries (EnumAccessRights, SetAccessRights).
//
// A rights entry is a key of the user's section whose second character is a colon: a
// drive root (C:) or a drive-qualified path (C:\MAIL\JSMITH), never ending in a
// backslash. Its value holds rights letters.
#include <cstring>
#include <string>

#include "platform/ascii.h"
#include "platform/dos/plain_path.h"
#include "security/audit/audit.h"
#include "security/rights/rights.h"
#include "security/store/store_index.h"

namespace vlm {

namespace {

// The session's user may list and change the entries of the user named, and so may
// SYSADMIN. The handle 0 names no session, so it never passes.
bool MayManageEntries(DWORD session, LPCSTR userName)
{
    const SessionEntry* entry = FindSession(session);
    if (entry == nullptr || userName == nullptr)
        return false;
    return SameUser(entry->userName, userName) || SameUser(entry->userName, kSysAdmin);
}

// Where the lines of the user's section begin: behind the first header whose name, as the
// header spells it, is the user's; false when there is none.
bool FindUserSection(std::string_view text, LPCSTR userName, uint32_t& body)
{
    plat::ini::LineReader reader(text);
    plat::ini::Line line;
    while (reader.Next(line)) {
        if (line.kind != plat::ini::LineKind::Section)
            continue;
        const std::string name(plat::ini::View(text, plat::ini::HeaderText(text, line)));
        if (SameUser(name.c_str(), userName)) {
            body = line.end;
            return true;
        }
    }
    return false;
}

// Reports one line of the section to the callback when it is a rights entry. Returns
// false when the section ends here or the callback asks to stop.
bool ReportEntryLine(std::string text, VLM_ENUMRIGHTSPROC callback, DWORD data)
{
    LPSTR line = text.data();
    while (plat::IsAsciiSpace(*line))
        ++line;
    if (*line == '\0' || *line == ';')
        return true;
    if (*line == '[')
        return false;
    if (line[1] != ':')
        return true;   // one of the user's other keys
    WORD rights = 0;
    LPSTR equals = std::strchr(line, '=');
    if (equals != nullptr) {
        *equals = '\0';
        rights = RightsFromLetters(equals + 1);
    }
    for (size_t length = std::strlen(line); length > 0 && plat::IsAsciiSpace(line[length - 1]); --length)
        line[length - 1] = '\0';
    if (callback == nullptr)
        return true;
    bool goOn = callback(static_cast<WORD>(0xFFFF - rights), rights, line, data) != 0;
    ForgetStoreLook();   // the application may have changed the store meanwhile
    return goOn;
}

// The rules of a rights entry's key: a drive letter and colon, then nothing or a
// backslash; no trailing backslash and no forward slash.
bool IsRightsEntryPath(LPCSTR path)
{
    if (path == nullptr || std::strlen(path) < 2 || path[1] != ':')
        return false;
    if (path[2] != '\0' && path[2] != '\\')
        return false;
    if (path[std::strlen(path) - 1] == '\\')
        return false;
    return std::strchr(path, '/') == nullptr;
}

}

// The lines are those of the store as this call looked at it: a callback that changes the
// store meanwhile replaces the file, and the scan goes on in the version it began with.
WORD EnumAccessRights(DWORD session, LPCSTR userName, VLM_ENUMRIGHTSPROC callback, DWORD data)
{
    if (!MayManageEntries(session, userName))
        return VLM_ERR_USER;
    const std::shared_ptr<const plat::ini::ProfileIndex> parse = CurrentStoreParse();
    if (!parse)
        return VLM_ERR_DENIED;
    const std::string_view text = parse->WholeText();
    uint32_t body = 0;
    if (!FindUserSection(text, userName, body))
        return VLM_OK;
    plat::ini::LineReader reader(text, body);
    plat::ini::Line line;
    while (reader.Next(line)) {
        if (!ReportEntryLine(std::string(text.substr(line.start, line.length)), callback, data))
            break;
    }
    return VLM_OK;
}

// The masks replace whatever the user had for the path; they are not merged with it.
WORD SetAccessRights(DWORD session, LPCSTR userName, WORD denyMask, WORD grantMask, LPCSTR path)
{
    if (!MayManageEntries(session, userName)) {
        AuditChangeRefused(AuditedChange::SetRights, ActorOf(session), userName, VLM_ERR_USER);
        return VLM_ERR_USER;
    }
    if (!IsRightsEntryPath(path))
        return VLM_ERR_ARGUMENT;
    char letters[8];
    LPCSTR value = nullptr;   // both masks 0: the entry is removed
    if (denyMask != 0 || grantMask != 0) {
        LettersFromRights(static_cast<WORD>(grantMask & ~denyMask), letters);
        value = letters;
    }
    // Stored under the plain form, the one CheckAccess looks up: an entry for
    // C:\DATA\..\SHARED is the entry of C:\SHARED.
    // The plain form is never longer than the path.
    std::string key(std::strlen(path) + 1, '\0');
    if (!plat::PlainDosPath(path, key.data(), key.size()))
        return VLM_ERR_ARGUMENT;
    FlushAccessCache();
    if (!WriteStoreKey(userName, key.c_str(), value))
        return VLM_ERR_WRITE;
    AuditRightsSet(ActorOf(session), userName, key.c_str(), value);
    return VLM_OK;
}

}
