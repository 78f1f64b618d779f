// The filter bank's numbers: framing, bin edges, the packed spectrum and the log floor.
#include "localASR/FbankFeatureExtractor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>

namespace {

// The features of one 400-sample frame straight from the formulas, in double precision with a
// plain DFT: the reference the fast float path must stay close to.
std::vector<double> referenceRow(const float* samples)
{
    std::vector<double> x(512, 0.0);
    for (int n = 0; n < 400; ++n)
        x[size_t(n)] = double(samples[n]) * (std::cos(n * 6.283185 / 399) * -0.46 + 0.54);
    auto dft = [&](int k) {
        std::complex<double> sum;
        for (int n = 0; n < 512; ++n)
            sum += x[size_t(n)] * std::polar(1.0, -2 * std::numbers::pi * k * n / 512);
        return sum;
    };
    std::vector<double> power(256);
    power[0] = 4 * (std::norm(dft(0)) + std::norm(dft(256)));
    for (int k = 1; k < 256; ++k)
        power[size_t(k)] = 4 * std::norm(dft(k));
    const auto bank = FbankFeatureExtractor::melFilterBank();
    std::vector<double> row(80);
    for (int m = 0; m < 80; ++m) {
        double energy = 0;
        for (int j = 0; j < 256; ++j)
            energy += double(bank[size_t(m)][size_t(j)]) * power[size_t(j)];
        row[size_t(m)] = std::max(std::log(energy + 1e-10), -10.0);
    }
    return row;
}

std::vector<float> noise(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    std::vector<float> samples(count);
    for (float& s : samples)
        s = value(random);
    return samples;
}

} // namespace

TEST(Fbank, FrameCounts)
{
    const FbankFeatureExtractor extractor;
    const std::vector<std::pair<qint64, qint64>> cases = {
        {0, 0}, {80, 0}, {81, 0}, {240, 0}, {241, 1}, {300, 1}, {399, 1}, {400, 1},
        {559, 1}, {560, 2}, {16000, 98}};
    for (const auto& [samples, frames] : cases) {
        EXPECT_EQ(FbankFeatureExtractor::frameCount(samples), frames) << samples;
        const FeatureMatrix features = extractor.extractFeatures(std::vector<float>(size_t(samples), 0.1f));
        EXPECT_EQ(features.rows, frames) << samples;
        EXPECT_EQ(features.values.size(), size_t(frames * 80)) << samples;
    }
}

TEST(Fbank, BinEdgesAndTriangles)
{
    EXPECT_EQ(FbankFeatureExtractor::binEdges(),
              (std::vector<int>{0, 0, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20,
                                22, 23, 24, 26, 27, 29, 31, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 55,
                                57, 60, 62, 65, 68, 71, 74, 77, 80, 83, 87, 90, 94, 97, 101, 105, 109, 113,
                                118, 122, 127, 131, 136, 141, 146, 152, 157, 163, 169, 175, 181, 188, 194,
                                201, 208, 215, 223, 231, 239, 247, 256}));
    const auto bank = FbankFeatureExtractor::melFilterBank();
    ASSERT_EQ(bank.size(), 80u);
    auto nonZero = [](const std::vector<float>& row) {
        std::vector<std::pair<int, float>> weights;
        for (size_t j = 0; j < row.size(); ++j)
            if (row[j] != 0.0f)
                weights.emplace_back(int(j), row[j]);
        return weights;
    };
    EXPECT_EQ(nonZero(bank[0]), (std::vector<std::pair<int, float>>{{0, 1.0f}}));
    EXPECT_EQ(nonZero(bank[1]), (std::vector<std::pair<int, float>>{{1, 1.0f}}));
    EXPECT_TRUE(nonZero(bank[2]).empty());
    // Filter 40 on edges 55, 57, 60: the left edge at 0, the peak, falling thirds, the right edge
    // excluded.
    EXPECT_EQ(nonZero(bank[40]), (std::vector<std::pair<int, float>>{
                                      {56, 0.5f}, {57, 1.0f}, {58, 2.0f / 3}, {59, 1.0f / 3}}));
    for (const auto& row : bank) {
        ASSERT_EQ(row.size(), 257u);
        EXPECT_EQ(row[256], 0.0f);
    }
}

TEST(Fbank, SilenceIsTheFloorAndFeatureTwoIsAlwaysTheFloor)
{
    const FbankFeatureExtractor extractor;
    const FeatureMatrix silent = extractor.extractFeatures(std::vector<float>(4000, 0.0f));
    for (float v : silent.values)
        ASSERT_EQ(v, -10.0f);
    const FeatureMatrix loud = extractor.extractFeatures(noise(4000, 7));
    for (qint64 t = 0; t < loud.rows; ++t) {
        EXPECT_EQ(loud.row(t)[2], -10.0f) << t;
        EXPECT_GT(loud.row(t)[3], -10.0f) << t;
    }
}

// The packed spectrum puts DC and Nyquist together into bin 0: an alternating ±1 frame (all
// Nyquist) and a constant frame (all DC) both land in feature 0.
TEST(Fbank, DcAndNyquistLandInFeatureZero)
{
    const FbankFeatureExtractor extractor;
    std::vector<float> alternating(400);
    for (size_t n = 0; n < alternating.size(); ++n)
        alternating[n] = n % 2 ? -1.0f : 1.0f;
    for (const std::vector<float>& frame : {alternating, std::vector<float>(400, 1.0f)}) {
        const FeatureMatrix features = extractor.extractFeatures(frame);
        ASSERT_EQ(features.rows, 1);
        const float* row = features.row(0);
        const std::vector<double> reference = referenceRow(frame.data());
        EXPECT_NEAR(row[0], reference[0], 1e-4);
        EXPECT_NEAR(row[0], std::log(4.0 * 215.46 * 215.46), 0.01); // Σ w[n] = 215.46
        for (int m = 1; m < 80; ++m)
            EXPECT_LT(row[m], row[0]) << m; // only window leakage elsewhere
    }
}

TEST(Fbank, MatchesTheFormulasOnNoise)
{
    const FbankFeatureExtractor extractor;
    const std::vector<float> samples = noise(400 + 160 * 4 + 77, 1);
    const FeatureMatrix features = extractor.extractFeatures(samples);
    ASSERT_EQ(features.rows, 5);
    for (qint64 t = 0; t < features.rows; ++t) {
        const std::vector<double> reference = referenceRow(samples.data() + t * 160);
        for (int m = 0; m < 80; ++m)
            ASSERT_NEAR(features.row(t)[m], reference[size_t(m)], 2e-4) << t << "/" << m;
    }
}

TEST(Fbank, AShortInputIsZeroPaddedIntoOneFrame)
{
    const FbankFeatureExtractor extractor;
    std::vector<float> samples = noise(300, 3);
    const FeatureMatrix features = extractor.extractFeatures(samples);
    ASSERT_EQ(features.rows, 1);
    samples.resize(400, 0.0f);
    const std::vector<double> reference = referenceRow(samples.data());
    for (int m = 0; m < 80; ++m)
        EXPECT_NEAR(features.row(0)[m], reference[size_t(m)], 2e-4) << m;
}

// Storage handed in is reused as it is: whatever it held, shorter or longer, the rows are those of
// a fresh extraction, and it is not reallocated when large enough.
TEST(Fbank, ReusedStorageGivesTheRowsOfAFreshExtraction)
{
    const FbankFeatureExtractor extractor;
    FeatureMatrix rows;
    rows.reshape(200, 80);
    std::fill(rows.values.begin(), rows.values.end(), std::nanf(""));
    const float* storage = rows.values.data();
    for (const size_t length : {size_t(16000), size_t(300), size_t(0), size_t(560), size_t(8000)}) {
        SCOPED_TRACE(length);
        const std::vector<float> samples = noise(length, unsigned(length));
        extractor.extractFeatures(samples, rows);
        EXPECT_EQ(rows, extractor.extractFeatures(samples));
        EXPECT_EQ(rows.values.data(), storage);
    }
}

// Energies past the float range, or NaN from the input, come out as the library's log gives them:
// infinite or NaN, never a finite number that looks like speech.
TEST(Fbank, EnergiesBeyondFloatsStayInfiniteOrNaN)
{
    const FbankFeatureExtractor extractor;
    const FeatureMatrix loud = extractor.extractFeatures(std::vector<float>(400, 1e20f));
    ASSERT_EQ(loud.rows, 1);
    EXPECT_EQ(loud.row(0)[0], std::numeric_limits<float>::infinity());
    std::vector<float> broken = noise(400, 5);
    broken[200] = std::nanf("");
    const FeatureMatrix features = extractor.extractFeatures(broken);
    for (int m = 0; m < 80; ++m) {
        if (m != 2) // no weights: its energy is 0
            EXPECT_TRUE(std::isnan(features.row(0)[m])) << m;
    }
}
