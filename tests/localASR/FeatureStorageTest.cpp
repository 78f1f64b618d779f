// Large feature storage: huge-page mappings of their own, given back to the system when freed.
#include "localASR/FeatureMatrix.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

// Whether a mapping of this process starts at `address` and is advised to use huge pages (which
// nothing else here asks for), and how long it is.
qint64 hugePageMappingAt(const void* address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression range(QStringLiteral("^([0-9a-f]+)-([0-9a-f]+) "));
    qint64 length = -1; // of the mapping at `address`, once found
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QString text = QString::fromLatin1(line);
        if (const auto match = range.match(text); match.hasMatch()) {
            if (length >= 0)
                return 0;
            if (match.captured(1).toULongLong(nullptr, 16) == reinterpret_cast<uintptr_t>(address))
                length = qint64(match.captured(2).toULongLong(nullptr, 16) - reinterpret_cast<uintptr_t>(address));
        } else if (length >= 0 && text.startsWith(QStringLiteral("VmFlags:"))) {
            return text.split(QLatin1Char(' ')).contains(QStringLiteral("hg")) ? length : 0;
        }
    }
    return 0;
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

TEST(FeatureStorage, LargeMatricesAreHugePageMappingsGivenBackWhenFreed)
{
    const void* block = nullptr;
    {
        FeatureMatrix stacked;
        stacked.reshape(16667, 560); // 1000 s of stacked rows
        block = stacked.values.data();
        const qint64 length = hugePageMappingAt(block);
        EXPECT_GE(length, qint64(stacked.values.size() * sizeof(float)));
        EXPECT_EQ(length % qint64(FeatureStorage::HugePageBytes), 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % FeatureStorage::HugePageBytes, 0u);
        stacked.values.back() = 1.0f;
    }
    EXPECT_EQ(hugePageMappingAt(block), 0);

    // Growing moves the values into new storage and frees the old.
    FeatureMatrix grown;
    grown.reshape(2000, 560);
    std::fill(grown.values.begin(), grown.values.end(), 2.0f);
    const void* before = grown.values.data();
    grown.reshape(4000, 560);
    EXPECT_EQ(grown.values[2000 * 560 - 1], 2.0f);
    EXPECT_GT(hugePageMappingAt(grown.values.data()), 0);
    EXPECT_EQ(hugePageMappingAt(before), 0);
}
