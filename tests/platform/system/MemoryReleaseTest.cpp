// Freed memory between blocks still in use stays resident until the release hands it back.
#include "platform/system/MemoryRelease.h"

#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// This process's resident anonymous memory, in kB.
long residentAnonymousKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

TEST(MemoryRelease, TheFreedPagesGoBackAfterTheWork)
{
    // 32 MB in blocks below the threshold at which the allocator maps them by themselves, each
    // touched; every other one is freed, so no free run reaches the top of the heap.
    constexpr size_t kBlock = 64 * 1024;
    std::vector<char*> blocks;
    for (int i = 0; i < 512; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
        for (size_t at = 0; at < kBlock; at += 4096)
            blocks.back()[at] = char(i);
    }
    const long full = residentAnonymousKb();
    for (size_t i = 0; i < blocks.size(); i += 2)
        std::free(std::exchange(blocks[i], nullptr));
    ASSERT_GT(residentAnonymousKb(), full - 4 * 1024) << "the allocator kept the freed blocks";

    MemoryRelease::releaseSoon();
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return residentAnonymousKb() < full - 12 * 1024; }));
    for (char* block : blocks)
        std::free(block);
}
