// Splicing with repeated edge rows, and keeping every sixth row.
#include "localASR/LFRProcessor.h"

#include <gtest/gtest.h>

namespace {

// T rows of width 2 where row t holds {t, t + 0.5}.
FeatureMatrix numberedRows(qint64 t)
{
    FeatureMatrix m = FeatureMatrix::zeros(t, 2);
    for (qint64 r = 0; r < t; ++r) {
        m.row(r)[0] = float(r);
        m.row(r)[1] = float(r) + 0.5f;
    }
    return m;
}

// The row numbers a spliced row was made of.
std::vector<int> sources(const FeatureMatrix& spliced, qint64 row)
{
    std::vector<int> numbers;
    for (int c = 0; c < spliced.columns; c += 2)
        numbers.push_back(int(spliced.row(row)[c]));
    return numbers;
}

} // namespace

TEST(LFR, SplicesWithRepeatedEdgeRows)
{
    const FeatureMatrix spliced = LFRProcessor::spliceFeatures(numberedRows(10), 3, 3);
    ASSERT_EQ(spliced.rows, 10);
    ASSERT_EQ(spliced.columns, 14);
    EXPECT_EQ(sources(spliced, 0), (std::vector<int>{0, 0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(sources(spliced, 5), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(sources(spliced, 9), (std::vector<int>{6, 7, 8, 9, 9, 9, 9}));
    EXPECT_EQ(spliced.row(9)[13], 9.5f);

    const FeatureMatrix single = LFRProcessor::spliceFeatures(numberedRows(1), 3, 3);
    EXPECT_EQ(sources(single, 0), (std::vector<int>(7, 0)));
}

TEST(LFR, KeepsEverySixthSplicedRow)
{
    const LFRProcessor lfr;
    const std::vector<std::pair<qint64, qint64>> cases = {{0, 0}, {1, 1}, {6, 1}, {7, 2}, {10, 2}, {98, 17}};
    for (const auto& [rows, kept] : cases) {
        const FeatureMatrix input = numberedRows(rows);
        const FeatureMatrix stacked = lfr.process(input);
        EXPECT_EQ(stacked.rows, kept) << rows;
        const FeatureMatrix all = LFRProcessor::spliceFeatures(input, 3, 3);
        for (qint64 k = 0; k < kept; ++k) {
            EXPECT_TRUE(std::equal(stacked.row(k), stacked.row(k) + 14, all.row(k * 6))) << rows << "/" << k;
        }
    }
    EXPECT_EQ(lfr.process(FeatureMatrix{}), FeatureMatrix{});
    EXPECT_EQ(lfr.process(FeatureMatrix::zeros(3, 80)).columns, 560);
}

// Each block of stacked rows is reported once, in order, when its rows are already written; the
// blocks cover every row, and storage handed in is reused whatever it held.
TEST(LFR, ReportsEachWrittenBlockOfRowsOnceInOrder)
{
    const LFRProcessor lfr;
    FeatureMatrix stacked = FeatureMatrix::zeros(400, 14);
    std::fill(stacked.values.begin(), stacked.values.end(), -1.0f);
    const float* storage = stacked.values.data();
    for (const qint64 rows : {qint64(2000), qint64(7), qint64(0), qint64(1000)}) {
        SCOPED_TRACE(rows);
        const FeatureMatrix input = numberedRows(rows);
        const FeatureMatrix expected = lfr.process(input);
        std::vector<std::pair<qint64, qint64>> blocks;
        lfr.process(input, stacked, [&](qint64 first, qint64 count) {
            blocks.emplace_back(first, count);
            ASSERT_GT(count, 0);
            ASSERT_LE(first + count, expected.rows);
            EXPECT_TRUE(std::equal(stacked.row(first), stacked.row(first + count), expected.row(first)));
        });
        EXPECT_EQ(stacked, expected);
        EXPECT_EQ(stacked.values.data(), storage);
        qint64 next = 0;
        for (const auto& [first, count] : blocks) {
            EXPECT_EQ(first, next);
            next = first + count;
        }
        EXPECT_EQ(next, expected.rows);
    }
    // 334 rows of 2 × 7 values fit in one block; 80-value rows as the model has them do not.
    std::vector<qint64> counts;
    lfr.process(FeatureMatrix::zeros(2000, 80), stacked, [&](qint64, qint64 count) { counts.push_back(count); });
    EXPECT_GT(counts.size(), 1u);
}
