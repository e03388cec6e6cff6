// Memory shared by the processes of one desktop: named segments, one per prefix, user and
// purpose, mapped at mode 0600, with a file lock for joining and leaving, a robust
// process-shared mutex for the work on their content, and a registry of the processes
// attached.
//
// A segment's name is /vlm-<prefix>-<uid>-<purpose>, where <prefix> is a digest of the
// prefix's identity (its device and inode), so that two prefixes never share a segment and
// another user's processes never see ours.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::shared {

// Whether the processes of a desktop share their state: VLM_SHARED_STATE=0 in the
// environment keeps the window manager's and the library's state within each process.
bool DesktopSharingEnabled();

// The segment name for a purpose ("desktop", "library") on the current prefix and user;
// empty when the prefix cannot be found.
std::string SegmentName(const char* purpose);

// Called with the segment's file lock held. `created` is true when the segment had just
// been made (its bytes are zero); the function brings the content into use and returns
// false to give up (the segment is then unmapped).
typedef bool (*SegmentJoin)(void* base, size_t size, bool created, void* context);
// Called with the file lock held before the segment is unmapped; returns true when the
// segment is no longer needed and may be removed.
typedef bool (*SegmentLeave)(void* base, size_t size, void* context);

// Maps the segment, making it when it is missing, and runs `join` under its file lock.
// nullptr when the segment cannot be made or mapped, is not the user's own at mode 0600,
// or `join` gave up.
void* MapSegment(const std::string& name, size_t size, SegmentJoin join, void* context);

// Runs `leave` under the file lock, removes the segment's name when it says so, and unmaps.
void UnmapSegment(const std::string& name, void* base, size_t size, SegmentLeave leave,
                  void* context);

// Initialises a mutex for use by every process that maps the segment holding it: shared,
// robust, and recursive when asked.
bool InitSharedMutex(pthread_mutex_t* mutex, bool recursive);

// The outcome of locking a robust mutex.
enum class LockOutcome { Locked,
                         OwnerDied,
                         Failed };

// Locks; OwnerDied means the previous holder ended while holding it, and the caller owns the
// mutex with the content possibly half-changed: it repairs the content, then calls
// MarkConsistent.
LockOutcome LockSharedMutex(pthread_mutex_t* mutex);
void MarkConsistent(pthread_mutex_t* mutex);
void UnlockSharedMutex(pthread_mutex_t* mutex);

// Whether a process lives: true unless signalling it fails with ESRCH.
bool ProcessAlive(pid_t pid);

// The processes attached to a segment. Changed under the segment's file lock only.
inline constexpr int kMaxAttached = 256;
struct AttachRegistry {
    int32_t pids[kMaxAttached];   // attached processes; 0 for an empty place
};
void PruneDeadProcesses(AttachRegistry& registry);
bool AddProcess(AttachRegistry& registry, pid_t pid);   // false when every place is taken
void RemoveProcess(AttachRegistry& registry, pid_t pid);
int CountProcesses(const AttachRegistry& registry);

}
