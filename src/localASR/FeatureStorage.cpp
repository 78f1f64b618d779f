#include "FeatureStorage.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace FeatureStorage {

namespace {

size_t roundedUp(size_t bytes)
{
    return (bytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
}

} // namespace

void* allocate(size_t bytes)
{
    if (bytes < MappedBytes)
        return ::operator new(bytes);
    // No object is larger, and below it the rounding up cannot wrap round.
    if (bytes > size_t(std::numeric_limits<std::ptrdiff_t>::max()))
        throw std::bad_alloc();
    // Whole huge pages at a huge-page boundary: map one huge page more and give back the ends.
    const size_t length = roundedUp(bytes);
    void* mapped = mmap(nullptr, length + HugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    auto* const start = static_cast<char*>(mapped);
    const uintptr_t address = reinterpret_cast<uintptr_t>(start);
    const size_t head = (HugePageBytes - address % HugePageBytes) % HugePageBytes;
    if (head > 0)
        munmap(start, head);
    munmap(start + head + length, HugePageBytes - head);
    // Only advice: without huge pages the block is still good storage.
    madvise(start + head, length, MADV_HUGEPAGE);
    return start + head;
}

void release(void* block, size_t bytes) noexcept
{
    if (!block)
        return;
    if (bytes < MappedBytes)
        ::operator delete(block);
    else
        munmap(block, roundedUp(bytes));
}

} // namespace FeatureStorage
