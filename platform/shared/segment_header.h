// The header that begins every segment (segment.cpp makes it, segment_sweep.cpp reads the
// headers of segments that processes left behind).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/shared/shared.h"

namespace plat::shared::detail {

// Where POSIX shared memory objects live on Linux (the C library's shm_open opens there).
inline constexpr const char* kSegmentDirectory = "/dev/shm";
inline constexpr const char* kNameStart = "vlm-";
inline constexpr mode_t kSegmentMode = 0600;

inline constexpr uint32_t kHeaderMagic = 0x564C4D48;   // "VLMH"
inline constexpr uint32_t kHeaderVersion = 1;
inline constexpr size_t kPrefixPathRoom = 1024;

struct SegmentHeader {
    uint32_t magic;          // kHeaderMagic once written
    uint32_t version;        // kHeaderVersion
    uint64_t contentSize;    // bytes of content behind the header, by the maker's layout
    uint64_t device;         // the segment file's own device and inode, to know it
    uint64_t inode;          // again under its name
    uint64_t prefixDevice;   // the prefix directory it serves
    uint64_t prefixInode;
    char prefixPath[kPrefixPathRoom];   // that directory's host path; empty when unknown or too long
    AttachRegistry attached;            // the processes attached
};
static_assert(std::is_standard_layout_v<SegmentHeader> && std::is_trivially_copyable_v<SegmentHeader>);
static_assert(offsetof(SegmentHeader, prefixPath) == 48);
static_assert(sizeof(SegmentHeader) == 48 + kPrefixPathRoom + sizeof(AttachRegistry));

// The content begins on a 64-byte boundary after the header.
inline constexpr size_t kContentOffset = (sizeof(SegmentHeader) + 63) / 64 * 64;

inline bool OwnSegmentFile(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 0777) == kSegmentMode;
}

inline bool HeaderIsOurs(const SegmentHeader& header)
{
    return header.magic == kHeaderMagic && header.version == kHeaderVersion;
}

// Whether the prefix a segment served is gone: nothing under its path, or another
// directory there. A header that names no prefix, or a path that cannot be looked at,
// is taken for a prefix that is still there.
bool PrefixGone(const SegmentHeader& header);

// Removes the user's segments that every attached process has left, when the prefix they
// served is gone, and those that are empty (their maker died before it gave them a size);
// `keep` (a segment name, with its leading slash) is passed over.
void RemoveAbandonedSegments(const std::string& keep);

}
