// Global memory on the host heap, behind a fixed table of 16-bit handles.
#include "platform/memory/memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr DWORD kLargestBlock = 0x00FF0000;   // 16 MB less 64 KB, as Windows 3.1 in 386 mode
constexpr unsigned kSlots = 4096;             // blocks alive at once

struct Block {
    void* data;       // the host allocation; nullptr when the slot is free
    DWORD size;       // bytes asked for
    unsigned locks;   // GlobalLock count
};

struct Heap {
    std::mutex lock;           // the table may be reached from several threads
    Block blocks[kSlots];      // slot i is handle i + 1
    unsigned live;             // blocks in use
    unsigned failuresToCome;   // test hook: allocations that are to fail
};

Heap& TheHeap()
{
    static Heap heap{};
    return heap;
}

// The block a handle names, or nullptr when the handle is not in use. Heap lock held.
Block* Find(Heap& heap, HGLOBAL memory)
{
    if (memory == 0 || memory.Value() > kSlots)
        return nullptr;
    Block& block = heap.blocks[memory.Value() - 1];
    return block.data != nullptr ? &block : nullptr;
}

}

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes)
{
    if (bytes > kLargestBlock)
        return 0;
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> guard(heap.lock);
    if (heap.failuresToCome > 0) {
        --heap.failuresToCome;
        return 0;
    }
    for (unsigned slot = 0; slot < kSlots; ++slot) {
        Block& block = heap.blocks[slot];
        if (block.data != nullptr)
            continue;
        // A block of 0 bytes still gets an address of its own, so that a handle in use
        // always has one.
        size_t hostSize = bytes > 0 ? bytes : 1;
        void* data = (flags & GMEM_ZEROINIT) != 0 ? std::calloc(1, hostSize) : std::malloc(hostSize);
        if (data == nullptr)
            return 0;
        block = Block{data, bytes, 0};
        ++heap.live;
        return static_cast<HGLOBAL>(slot + 1);
    }
    return 0;
}

LPVOID GlobalLock(HGLOBAL memory)
{
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> guard(heap.lock);
    Block* block = Find(heap, memory);
    if (block == nullptr)
        return nullptr;
    ++block->locks;
    return block->data;
}

BOOL GlobalUnlock(HGLOBAL memory)
{
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> guard(heap.lock);
    Block* block = Find(heap, memory);
    if (block == nullptr || block->locks == 0)
        return FALSE;
    --block->locks;
    return block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL memory)
{
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> guard(heap.lock);
    Block* block = Find(heap, memory);
    if (block == nullptr)
        return memory;
    std::free(block->data);
    *block = Block{nullptr, 0, 0};
    --heap.live;
    return 0;
}

DWORD GlobalSize(HGLOBAL memory)
{
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> guard(heap.lock);
    Block* block = Find(heap, memory);
    return block != nullptr ? block->size : 0;
}

namespace plat {

void FailNextGlobalAllocs(unsigned count)
{
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> guard(heap.lock);
    heap.failuresToCome = count;
}

unsigned LiveGlobalBlocks()
{
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> guard(heap.lock);
    return heap.live;
}

}
