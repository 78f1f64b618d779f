#pragma once

#include <cstddef>

// Storage of feature values. One recognition's large matrices (tens of megabytes, written once)
// are mappings of their own in transparent huge pages, aligned to them: a fresh 4 KiB page costs
// a page fault at its first touch, which for 37 MB of stacked rows costs more than writing them.
// Given back to the system as soon as they are freed, so nothing stays resident between
// recognitions. Small blocks come from the heap.
namespace FeatureStorage {

// Blocks of this many bytes or more are mappings of their own.
inline constexpr size_t MappedBytes = size_t(4) << 20;
// The size and alignment of a huge page on the supported machines.
inline constexpr size_t HugePageBytes = size_t(2) << 20;

// Throws std::bad_alloc when nothing can be had.
void* allocate(size_t bytes);
// `bytes` as given to allocate().
void release(void* block, size_t bytes) noexcept;

} // namespace FeatureStorage
