// Starts as the program does, then tells what it was started with and what it hands on.
#include "platform/system/MemoryRelease.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void* volatile kept; // the compiler leaves out a block that nothing reads

// Whether a freed block stays in the thread's cache or goes back to the allocator's free space.
bool threadCacheOn()
{
    void* before = std::malloc(600);
    void* block = std::malloc(600);
    void* after = std::malloc(600); // nothing merges the block with the heap's top
    kept = before;
    kept = block;
    kept = after;
    const size_t freeSpace = mallinfo2().fordblks;
    std::free(block);
    const bool cached = mallinfo2().fordblks == freeSpace;
    std::free(before);
    std::free(after);
    return cached;
}

const char* orUnset(const char* value)
{
    return value ? value : "<unset>";
}

} // namespace

int main(int argc, char* argv[])
{
    std::printf("start %d\n", int(getpid()));
    std::fflush(stdout);
    MemoryRelease::startWithoutThreadCaches(argv);
    std::printf("thread cache: %s\n", threadCacheOn() ? "on" : "off");
    std::printf("hands on: %s\n", orUnset(std::getenv("GLIBC_TUNABLES")));
    std::printf("marker: %s\n", orUnset(std::getenv("VORLIN_GIVEN_GLIBC_TUNABLES")));
    for (int i = 1; i < argc; ++i)
        std::printf("argument: %s\n", argv[i]);
}
