#include "state/private_heap.h"

#include <new>

PrivateHeap* heapCreate()
{
    return new (std::nothrow) PrivateHeap;
}

void* heapAllocZeroed(PrivateHeap* heap, std::size_t size)
{
    if (!heap)
        return nullptr;
    // Value-initialised, so zero-filled; at least one byte so an empty chunk still gets a block.
    std::unique_ptr<std::byte[]> block(new (std::nothrow) std::byte[size ? size : 1]());
    if (!block)
        return nullptr;
    heap->blocks.push_back(std::move(block));
    heap->bytesHeld += size;
    return heap->blocks.back().get();
}

void heapDestroy(PrivateHeap* heap)
{
    delete heap;
}
