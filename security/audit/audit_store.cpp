// The trail of the store itself: found unreadable, or damaged.
//
//   store unreadable: path="C:\MAIL\VLMSECUR.INI" reason=permission-denied
//   store unreadable: path="C:\MAIL\VLMSECUR.INI" reason=link
//   store damaged: path="C:\MAIL\VLMSECUR.INI" reason=nul-bytes
//   store damaged: path="C:\MAIL\VLMSECUR.INI" reason=control-bytes
//   store damaged: path="C:\MAIL\VLMSECUR.INI" reason=admin-password-missing
//   store damaged: path="C:\MAIL\VLMSECUR.INI" reason=bad-stored-password user="BOB"
//
// Each finding is told once for each version of the file in a process: a damaged store
// is met by every call, and one line a call would bury the trail. A new version (the
// file replaced or edited) is looked at, and told of, afresh.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/profile/ini_text.h"
#include "platform/profile/profile_io.h"
#include "security/audit/audit.h"
#include "security/audit/audit_line.h"

namespace vlm {

namespace {

using plat::profile::FileIdentity;
using plat::profile::LoadOutcome;

// The versions of the store last looked into and last told of, in this process.
struct StoreMemory {
    FileIdentity lookedInto;   // the last version scanned for damage
    bool haveLookedInto = false;
    FileIdentity toldOf;                     // the version of the last finding told
    char toldReason[24] = "";                // its reason
    char toldUser[VLM_NAME_SIZE + 1] = "";   // for a stored form: whose
};

StoreMemory& Memory()
{
    static StoreMemory memory;
    return memory;
}

// Whether this finding was told already; remembers it when not.
bool AlreadyTold(const FileIdentity& version, LPCSTR reason, LPCSTR user)
{
    StoreMemory& memory = Memory();
    if (memory.toldOf == version && std::strcmp(memory.toldReason, reason) == 0 && lstrcmpi(memory.toldUser, user == nullptr ? "" : user) == 0)
        return true;
    memory.toldOf = version;
    std::snprintf(memory.toldReason, sizeof memory.toldReason, "%s", reason);
    std::snprintf(memory.toldUser, sizeof memory.toldUser, "%s", user == nullptr ? "" : user);
    return false;
}

void Tell(LPCSTR what, LPCSTR storePath, const FileIdentity& version, LPCSTR reason, LPCSTR user)
{
    if (AlreadyTold(version, reason, user))
        return;
    AuditLine line(what);
    line.Path("path", storePath).Word("reason", reason);
    if (user != nullptr)
        line.Name("user", user);
    line.Send(EVENTLOG_ERROR_TYPE);
}

LPCSTR ErrorReason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return "permission-denied";
    case ELOOP:
        return "link";
    case EIO:
        return "io-error";
    default:
        return "cannot-open";
    }
}

// Why a regular file that the look found there gave no parse: it cannot be opened, is
// larger than any profile file may be, or its reading failed. Null when it opens and
// reads now (it was being replaced while it was looked at).
LPCSTR UnreadableReason(const std::string& hostPath)
{
    const int file = open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return ErrorReason(errno);
    plat::profile::FileCloser closer(file);
    struct stat status {};
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode))
        return "cannot-open";
    if (static_cast<unsigned long long>(status.st_size) > plat::ini::kMaxProfileBytes)
        return "too-large";
    char probe[1];
    if (pread(file, probe, sizeof probe, 0) < 0)
        return "io-error";
    return nullptr;
}

}

void AuditStoreLook(LPCSTR storePath, const std::string& hostPath, LoadOutcome outcome,
                    const struct stat& status, LPCSTR damage)
{
    const bool nameThere = status.st_mode != 0;   // the look found the name itself
    if (!nameThere || hostPath.empty())
        return;
    const FileIdentity version = FileIdentity::Of(status);
    StoreMemory& memory = Memory();
    if (memory.haveLookedInto && memory.lookedInto == version)
        return;
    if (!plat::EventLogEnabled())
        return;
    memory.lookedInto = version;
    memory.haveLookedInto = true;
    if (outcome == LoadOutcome::Refused) {
        LPCSTR reason = S_ISLNK(status.st_mode) ? "link" : "not-a-file";
        Tell("store unreadable", storePath, version, reason, nullptr);
    } else if (outcome == LoadOutcome::Missing || outcome == LoadOutcome::Unreadable) {
        if (LPCSTR reason = UnreadableReason(hostPath))
            Tell("store unreadable", storePath, version, reason, nullptr);
        else
            memory.haveLookedInto = false;   // gone by or replaced meanwhile: look again
    } else if (damage != nullptr) {
        Tell("store damaged", storePath, version, damage, nullptr);
    }
}

void AuditStoredFormDamaged(LPCSTR userName, LPCSTR storePath, const struct stat& status)
{
    if (!plat::EventLogEnabled())
        return;
    Tell("store damaged", storePath, FileIdentity::Of(status), "bad-stored-password", userName);
}

}
