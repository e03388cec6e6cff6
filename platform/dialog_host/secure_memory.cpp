// The locked arena: a fixed number of slots in pages that mlock keeps in RAM.
#include "platform/dialog_host/secure_memory.h"

#include <cstring>
#include <sys/mman.h>

namespace dlghost {

namespace {

constexpr size_t kArenaBytes = kSecureSlotBytes * kSecureSlots;

struct Arena {
    char* base = nullptr;            // kSecureSlots slots of kSecureSlotBytes
    bool taken[kSecureSlots] = {};   // which slots are handed out
};

Arena gArena;

}

void Wipe(void* bytes, size_t size)
{
    if (bytes != nullptr && size > 0)
        explicit_bzero(bytes, size);
}

bool PrepareSecureMemory()
{
    if (gArena.base != nullptr)
        return true;
    void* pages = mmap(nullptr, kArenaBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        return false;
    gArena.base = static_cast<char*>(pages);
    // Neither in a core dump nor in a child made by fork.
    madvise(pages, kArenaBytes, MADV_DONTDUMP);
    madvise(pages, kArenaBytes, MADV_DONTFORK);
    return mlock(pages, kArenaBytes) == 0;
}

char* TakeSecureSlot()
{
    if (gArena.base == nullptr)
        PrepareSecureMemory();
    if (gArena.base == nullptr)
        return nullptr;
    for (int i = 0; i < kSecureSlots; ++i) {
        if (gArena.taken[i])
            continue;
        gArena.taken[i] = true;
        char* slot = gArena.base + static_cast<size_t>(i) * kSecureSlotBytes;
        std::memset(slot, 0, kSecureSlotBytes);
        return slot;
    }
    return nullptr;
}

void GiveSecureSlot(char* slot)
{
    if (slot == nullptr || gArena.base == nullptr)
        return;
    size_t offset = static_cast<size_t>(slot - gArena.base);
    if (slot < gArena.base || offset % kSecureSlotBytes != 0 || offset / kSecureSlotBytes >= kSecureSlots)
        return;
    Wipe(slot, kSecureSlotBytes);
    gArena.taken[offset / kSecureSlotBytes] = false;
}

}
