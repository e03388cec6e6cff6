// Joining and leaving the desktop's state.
//
// The segment holds a header (lock, processes attached) and the library's state record.
// Who joins and leaves is decided under the segment's file lock: the first process of a
// desktop (none of those registered still lives) initialises the record and starts the
// library before any other can map it, so a later process never sees a state half made.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/bounded_copy.h"
#include "platform/profile/profile.h"
#include "platform/shared/shared.h"
#include "security/audit/audit.h"
#include "security/desktop/desktop.h"
#include "security/store/store.h"

namespace vlm {

namespace {

constexpr DWORD kSegmentMagic = 0x564C4D4C;   // "VLML"
constexpr DWORD kSegmentVersion = 2;          // 2: the processes attached are kept in the segment's header

struct SharedLibrary {
    DWORD magic;            // kSegmentMagic once initialised
    DWORD version;          // kSegmentVersion
    DWORD stateSize;        // sizeof(LibraryState) of the build that made it
    pthread_mutex_t lock;   // the library lock: robust, shared, recursive
    LibraryState state;
};
static_assert(std::is_standard_layout_v<SharedLibrary>);

struct Joining {
    HINSTANCE instance;   // this process's handle of the library
};

// Plain data only: the unload routine runs after the static objects have been destroyed.
SharedLibrary* gJoined = nullptr;   // the mapped segment; nullptr while private
char gJoinedName[96];               // its name
pid_t gJoinedPid = 0;               // the process that joined (not a child made by fork)

bool Usable(const SharedLibrary& shared)
{
    // Two layouts may have one size: the record's own version tells them apart.
    return shared.magic == kSegmentMagic && shared.version == kSegmentVersion &&
           shared.stateSize == sizeof(LibraryState) && shared.state.version == kStateVersion;
}

// Under the file lock. A state left by processes that have all gone is started afresh.
bool JoinSegment(void* base, size_t, plat::shared::SegmentStart start, void* context)
{
    auto* shared = static_cast<SharedLibrary*>(base);
    const HINSTANCE instance = static_cast<Joining*>(context)->instance;
    const bool fresh = start != plat::shared::SegmentStart::Live;
    // Live processes of a build with another layout: theirs, not to be overwritten.
    if (!fresh && !Usable(*shared))
        return false;
    if (fresh) {
        // Every process that held a session has ended: their sessions end here.
        if (start == plat::shared::SegmentStart::Abandoned && Usable(*shared))
            AuditSessionsLeftBehind(shared->state.sessions);
        std::memset(shared, 0, sizeof *shared);
        if (!plat::shared::InitSharedMutex(&shared->lock, true))
            return false;
    }
    UseSharedRecord(&shared->state, &shared->lock, instance);
    if (fresh) {
        LibraryLock lock;
        ResetState();
        LibraryStart(instance);
        shared->stateSize = sizeof(LibraryState);
        shared->version = kSegmentVersion;
        shared->magic = kSegmentMagic;
    }
    return true;
}

}

bool StateSharingWanted()
{
    if (!plat::shared::DesktopSharingEnabled())
        return false;
    if (std::getenv("VLM_SHARED_STATE") != nullptr)
        return true;   // set, and not to 0: the environment decides over WIN.INI
    return GetProfileInt("Platform", "SharedState", 1) != 0;
}

bool JoinDesktopState(HINSTANCE instance)
{
    if (gJoined != nullptr)
        return true;
    std::string name = plat::shared::SegmentName("library");
    if (name.size() >= sizeof gJoinedName)
        return false;
    Joining joining = {instance};
    void* base = plat::shared::MapSegment(name, sizeof(SharedLibrary), JoinSegment, &joining);
    if (base == nullptr) {
        UsePrivateRecord();
        return false;
    }
    gJoined = static_cast<SharedLibrary*>(base);
    gJoinedPid = getpid();
    plat::CopyTruncated(gJoinedName, sizeof gJoinedName, name.c_str());
    return true;
}

void LeaveDesktopState()
{
    if (gJoined == nullptr)
        return;
    SharedLibrary* shared = gJoined;
    gJoined = nullptr;
    UsePrivateRecord();
    // A child made by fork was never registered: it has nothing to leave, and by now the
    // name may be that of a newer desktop's segment, which its leaving would remove.
    if (getpid() != gJoinedPid) {
        plat::shared::DropMapping(shared, sizeof *shared);
        return;
    }
    plat::shared::UnmapSegment(gJoinedName, shared, sizeof *shared);
}

bool DesktopStateJoined()
{
    return gJoined != nullptr;
}

}
