// Memory shared by the processes of one desktop: named segments, one per prefix, user and
// purpose, mapped at mode 0600, with a file lock for joining and leaving, a robust
// process-shared mutex for the work on their content, and a registry of the processes
// attached.
//
// A segment's name is /vlm-<prefix>-<uid>-<purpose>, where <prefix> is a digest of the
// prefix's identity (its device and inode), so that two prefixes never share a segment and
// another user's processes never see ours. Every segment begins with a header of this
// room's own (the prefix it serves, the processes attached), so that the segments that
// processes left behind can be known whatever their purpose.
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

// How the content stood when a process came to join it.
enum class SegmentStart { Made,        // just made: every byte is zero
                          Abandoned,   // every process that was attached has ended: the
                                       // content is as the last of them left it
                          Live };      // in use by live processes
// Called with the segment's file lock held, before this process is registered. The
// function brings the content into use (it sets up a content that was Made or Abandoned
// afresh) and returns false to give up (the segment is then unmapped).
typedef bool (*SegmentJoin)(void* content, size_t size, SegmentStart start, void* context);

// Maps the segment's content of `size` bytes, making the segment when it is missing, runs
// `join` under its file lock and registers this process. nullptr when the segment cannot be
// made or mapped, is not the user's own at mode 0600, has another layout while live
// processes use it, has 256 processes attached already, or `join` gave up.
//
// A segment appears under its name only whole (sized, its header written), so that a
// process killed while making one leaves nothing behind. Before it looks at its own, the
// call removes the user's segments that every attached process has left, killed or not,
// when the prefix they served is gone; the segment of a prefix that is still there is
// left for that prefix's next process, which starts it afresh.
void* MapSegment(const std::string& name, size_t size, SegmentJoin join, void* context);

// Unregisters this process, removes the segment's name when it was the last process
// attached, and unmaps the content that MapSegment gave.
void UnmapSegment(const std::string& name, void* content, size_t size);
// Unmaps the content without leaving: for a child made by fork, which shares its parent's
// mapping but was never registered.
void DropMapping(void* content, size_t size);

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

// The processes attached to a segment, kept in its header. Changed under the segment's
// file lock only.
inline constexpr int kMaxAttached = 256;
struct AttachRegistry {
    int32_t pids[kMaxAttached];   // attached processes; 0 for an empty place
};
void PruneDeadProcesses(AttachRegistry& registry);
bool AddProcess(AttachRegistry& registry, pid_t pid);   // false when every place is taken
void RemoveProcess(AttachRegistry& registry, pid_t pid);
int CountProcesses(const AttachRegistry& registry);

}
