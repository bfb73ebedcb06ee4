// A growable arena for the raw blocks of the file being read.
// Every block starts zero-filled; destroying the arena releases every block at once.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

struct PrivateHeap {
    std::vector<std::unique_ptr<std::byte[]>> blocks;
    std::size_t bytesHeld = 0;
};

PrivateHeap* heapCreate();
// A zero-filled block of size bytes, or null when it cannot be had.
void* heapAllocZeroed(PrivateHeap* heap, std::size_t size);
void heapDestroy(PrivateHeap* heap);
