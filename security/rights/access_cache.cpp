// The access cache of CheckAccessById. FindUserById reads the whole store again after
// every section, so a repeated granted request is answered from here without touching
// the store or the session table. Denied requests are never cached: they cost a full
// check each time, and a grant added later is seen at once.
#include "security/rights/access_cache.h"

#include <cstring>

#include "platform/ascii.h"

namespace vlm {

namespace {

constexpr size_t kCachedPathRoom = sizeof(AccessCacheEntry::path);   // 259 characters

bool SamePath(LPCSTR a, LPCSTR b)
{
    for (;; ++a, ++b) {
        if (plat::AsciiUpper(*a) != plat::AsciiUpper(*b))
            return false;
        if (*a == '\0')
            return true;
    }
}

}

bool AccessCacheHolds(DWORD uid, DWORD gid, WORD rights, LPCSTR path)
{
    const AccessCache& cache = State().accessCache;
    if (path == nullptr)
        return false;
    for (int i = 0; i < cache.inUse && i < kAccessCacheEntries; ++i) {
        const AccessCacheEntry& entry = cache.entries[i];
        if (entry.uid == uid && entry.gid == gid && entry.rights == rights && SamePath(entry.path, path))
            return true;
    }
    return false;
}

// A path with no room in an entry is not cached at all: cut to 259 characters it would
// answer for the different, shorter path that is its beginning.
void AccessCacheRemember(DWORD uid, DWORD gid, WORD rights, LPCSTR path)
{
    AccessCache& cache = State().accessCache;
    if (path == nullptr || std::strlen(path) >= kCachedPathRoom)
        return;
    AccessCacheEntry* entry;
    if (cache.inUse < kAccessCacheEntries) {
        entry = &cache.entries[cache.inUse++];
    } else {
        entry = &cache.entries[cache.replaceIndex % kAccessCacheEntries];
        cache.replaceIndex = static_cast<WORD>((cache.replaceIndex + 1) % kAccessCacheEntries);
    }
    entry->uid = uid;
    entry->gid = gid;
    entry->rights = rights;
    std::strcpy(entry->path, path);
}

void FlushAccessCache()
{
    AccessCache& cache = State().accessCache;
    cache.inUse = 0;
    cache.replaceIndex = 0;
}

}
