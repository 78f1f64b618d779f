// Large feature storage: huge-page mappings of their own, given back to the system when freed.
#include "localASR/FeatureMatrix.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

// The mapping of this process that starts at `address`: its length (0 when there is none) and
// whether it is advised to use huge pages (which nothing else here asks for).
struct Mapping {
    qint64 length = 0;
    bool hugePages = false;
};

Mapping mappingAt(const void* address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression range(QStringLiteral("^([0-9a-f]+)-([0-9a-f]+) "));
    Mapping found;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QString text = QString::fromLatin1(line);
        if (const auto match = range.match(text); match.hasMatch()) {
            if (found.length > 0)
                return found;
            if (match.captured(1).toULongLong(nullptr, 16) == reinterpret_cast<uintptr_t>(address))
                found.length = qint64(match.captured(2).toULongLong(nullptr, 16) - reinterpret_cast<uintptr_t>(address));
        } else if (found.length > 0 && text.startsWith(QStringLiteral("VmFlags:"))) {
            found.hugePages = text.split(QLatin1Char(' ')).contains(QStringLiteral("hg"));
        }
    }
    return found;
}

// A kernel without transparent huge pages, or with them switched off, may refuse the advice or
// ignore it: the storage is good without it.
bool kernelGivesHugePages()
{
    QFile enabled(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return enabled.open(QIODevice::ReadOnly) && !enabled.readAll().contains("[never]");
}

} // namespace

// Sizes no mapping can hold, also those that whole huge pages and the alignment's spare one
// would carry past the end of the address space.
TEST(FeatureStorage, StorageThatCannotBeHadIsBadAlloc)
{
    for (const size_t bytes : {size_t(1) << 50, size_t(-1) - FeatureStorage::HugePageBytes, size_t(-1)}) {
        SCOPED_TRACE(bytes);
        EXPECT_THROW(FeatureStorage::allocate(bytes), std::bad_alloc);
    }
}

TEST(FeatureStorage, LargeMatricesAreMappingsOfTheirOwnGivenBackWhenFreed)
{
    const void* block = nullptr;
    {
        FeatureMatrix stacked;
        stacked.reshape(16667, 560); // 1000 s of stacked rows
        block = stacked.values.data();
        const qint64 length = mappingAt(block).length;
        EXPECT_GE(length, qint64(stacked.values.size() * sizeof(float)));
        EXPECT_EQ(length % qint64(FeatureStorage::HugePageBytes), 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % FeatureStorage::HugePageBytes, 0u);
        stacked.values.back() = 1.0f;
    }
    EXPECT_EQ(mappingAt(block).length, 0);

    // Growing moves the values into new storage and frees the old.
    FeatureMatrix grown;
    grown.reshape(2000, 560);
    std::fill(grown.values.begin(), grown.values.end(), 2.0f);
    const void* before = grown.values.data();
    grown.reshape(4000, 560);
    EXPECT_EQ(grown.values[2000 * 560 - 1], 2.0f);
    EXPECT_GT(mappingAt(grown.values.data()).length, 0);
    EXPECT_EQ(mappingAt(before).length, 0);
}

TEST(FeatureStorage, LargeMatricesAreAdvisedToUseHugePages)
{
    if (!kernelGivesHugePages())
        GTEST_SKIP() << "the kernel gives no transparent huge pages";
    FeatureMatrix stacked;
    stacked.reshape(16667, 560);
    const Mapping mapping = mappingAt(stacked.values.data());
    ASSERT_GT(mapping.length, 0);
    EXPECT_TRUE(mapping.hugePages);
}
