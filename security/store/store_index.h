// The section headers of the security store as a line scan finds them, kept between calls
// while the file is unchanged.
//
// The scans that the library's operations are written in read the store from its top
// again and again: after every callback of an enumeration, and once more for every
// canonical name. Kept naively that makes a search through the users grow with the square
// of their number. The headers are therefore gathered once by the very same line scan
// (ReadStoreLine pieces of 255 bytes) and kept, keyed by the store file's device, inode,
// size and modification time; any change to the file, by this library, another program
// or a person, makes the next look gather them again. This is a cache of the file, not
// library state: it may be dropped at any moment, and it is used with the lock held.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vlm {

inline constexpr int kStoreLineSize = 256;   // every scan reads the store in pieces of 255 bytes

struct StoreHeader {
    std::string name;        // section name exactly as the header has it
    int occurrence;          // how many earlier headers have exactly this name
};

class StoreIndex {
public:
    // Headers in file order.
    const std::vector<StoreHeader>& Headers() const { return headers_; }
    // Position of the first header whose name equals `name` with ASCII letters folded; -1.
    int FindFolded(const char* name) const;
    // Position of the header with exactly this name and occurrence; -1 when there is none.
    int FindExact(const std::string& name, int occurrence) const;
    // Changes each time the headers are gathered again.
    uint64_t Generation() const { return generation_; }

private:
    friend class StoreIndexKeeper;
    std::vector<StoreHeader> headers_;
    mutable std::unordered_map<std::string, int> folded_;   // built on first FindFolded
    mutable bool foldedBuilt_ = false;
    uint64_t generation_ = 0;
};

// The headers of the store as it is now; nullptr when no store is configured or the file
// cannot be opened. The pointer is good until the next call (or a change of the store path).
const StoreIndex* CurrentStoreIndex();

// Forgets the kept headers (a new store path, or a fresh library state).
void ForgetStoreIndex();

// The status of the store file on the host; false when there is no store file. The host
// path is found once for each store path and found again when it no longer leads to a file.
//
// Within one call of the library the file is looked at once: as on the system's original
// platform, nothing else runs while an export does its work, except inside a callback into
// the application or while a dialog waits (which begins a new epoch of the lock). So the
// look is kept for the lock's epoch, and dropped by every write and attribute change of the
// library's own and after every callback that may have changed the store.
bool StatStore(struct stat* status);
void ForgetStoreLook();

}
