#include "FbankFeatureExtractor.h"

#include "util/Logger.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

constexpr int SpectrumBins = FbankFeatureExtractor::FftSize / 2; // power values P[0] … P[255]
// Weights are taken four at a time: the power values past the last bin a group may reach are 0.
constexpr int Lanes = 4;
constexpr int PaddedBins = SpectrumBins + Lanes;

// FFTW's planner is not thread-safe, its plans are: one plan for the process, made once, then run
// with each caller's own arrays, aligned like the planning arrays.
fftwf_plan realForwardPlan()
{
    static const fftwf_plan plan = [] {
        float* in = fftwf_alloc_real(FbankFeatureExtractor::FftSize);
        fftwf_complex* out = fftwf_alloc_complex(SpectrumBins + 1);
        const fftwf_plan made = fftwf_plan_dft_r2c_1d(FbankFeatureExtractor::FftSize, in, out, FFTW_ESTIMATE);
        fftwf_free(out);
        fftwf_free(in);
        return made;
    }();
    return plan;
}

// Four floats side by side in one register; each lane computes as a float alone would.
using Float4 = float __attribute__((vector_size(16)));

Float4 load4(const float* values)
{
    Float4 v;
    std::memcpy(&v, values, sizeof v);
    return v;
}

// The four lane sums of one filter.
template <int Groups>
Float4 laneSums(const float* weights, const float* p)
{
    Float4 sums = {};
    for (int g = 0; g < Groups; ++g)
        sums += load4(weights + g * Lanes) * load4(p + g * Lanes);
    return sums;
}

// The energies of `count` filters of `Groups` groups of weights each: four sums side by side,
// added up as (s0 + s1) + (s2 + s3) at the end, for four filters at once by a transpose (the
// same additions), with a fixed trip count, so no branch mispredicts.
template <int Groups>
void sumTriangles(const float* weights, const int* starts, int count, const float* power, float* energies)
{
    constexpr int Step = Groups * Lanes;
    int f = 0;
    for (; f + Lanes <= count; f += Lanes, weights += Lanes * Step) {
        const Float4 a = laneSums<Groups>(weights, power + starts[f]);
        const Float4 b = laneSums<Groups>(weights + Step, power + starts[f + 1]);
        const Float4 c = laneSums<Groups>(weights + 2 * Step, power + starts[f + 2]);
        const Float4 d = laneSums<Groups>(weights + 3 * Step, power + starts[f + 3]);
        using Mask = std::int32_t __attribute__((vector_size(16)));
        const Float4 abLow = __builtin_shuffle(a, b, Mask{0, 4, 1, 5});
        const Float4 cdLow = __builtin_shuffle(c, d, Mask{0, 4, 1, 5});
        const Float4 abHigh = __builtin_shuffle(a, b, Mask{2, 6, 3, 7});
        const Float4 cdHigh = __builtin_shuffle(c, d, Mask{2, 6, 3, 7});
        const Float4 lane0 = __builtin_shuffle(abLow, cdLow, Mask{0, 1, 4, 5});
        const Float4 lane1 = __builtin_shuffle(abLow, cdLow, Mask{2, 3, 6, 7});
        const Float4 lane2 = __builtin_shuffle(abHigh, cdHigh, Mask{0, 1, 4, 5});
        const Float4 lane3 = __builtin_shuffle(abHigh, cdHigh, Mask{2, 3, 6, 7});
        const Float4 sums = (lane0 + lane1) + (lane2 + lane3);
        std::memcpy(energies + f, &sums, sizeof sums);
    }
    for (; f < count; ++f, weights += Step) {
        const Float4 sums = laneSums<Groups>(weights, power + starts[f]);
        energies[f] = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    }
}

using TriangleSums = void (*)(const float*, const int*, int, const float*, float*);
constexpr TriangleSums TriangleSumsOf[] = {sumTriangles<0>, sumTriangles<1>, sumTriangles<2>,
                                           sumTriangles<3>, sumTriangles<4>, sumTriangles<5>};
constexpr int MaxGroups = int(std::size(TriangleSumsOf)) - 1;

// ln x for a positive, finite, normal x, within 1 unit in the last place, branch-free so that a
// loop of it vectorises: x = m·2^e with m in [√½, √2), ln x = e·ln 2 + ln m by a polynomial.
inline float logPositive(float x)
{
    const auto bits = std::bit_cast<std::int32_t>(x);
    float e = float((bits >> 23) - 126);
    float m = std::bit_cast<float>((bits & 0x007fffff) | 0x3f000000); // [0.5, 1)
    const float low = m < 0.70710678f ? 1.0f : 0.0f; // then m·2 in [√½, 1): selects of constants only
    e -= low;
    m = (m + m * low) - 1.0f;
    const float z = m * m;
    float y = 7.0376836292e-2f;
    y = y * m - 1.1514610310e-1f;
    y = y * m + 1.1676998740e-1f;
    y = y * m - 1.2420140846e-1f;
    y = y * m + 1.4249322787e-1f;
    y = y * m - 1.6668057665e-1f;
    y = y * m + 2.0000714765e-1f;
    y = y * m - 2.4999993993e-1f;
    y = y * m + 3.3333331174e-1f;
    y = y * m * z;
    y += e * -2.12194440e-4f;
    y += z * -0.5f;
    return (m + y) + e * 0.693359375f;
}

} // namespace

FbankFeatureExtractor::FbankFeatureExtractor()
{
    m_window.resize(FrameLength);
    for (int n = 0; n < FrameLength; ++n)
        m_window[size_t(n)] = std::cos((float(n) * 6.283185f) / float(FrameLength - 1)) * -0.46f + 0.54f;

    // Each filter's weights from its first non-zero one, in groups of four padded with zeros;
    // filters of as many groups side by side form one run.
    const std::vector<std::vector<float>> bank = melFilterBank();
    for (int m = 0; m < NumMelBins; ++m) {
        const std::vector<float>& weights = bank[size_t(m)];
        int first = 0;
        int end = SpectrumBins; // column 256 has no power value
        while (first < end && weights[size_t(first)] == 0.0f)
            ++first;
        while (end > first && weights[size_t(end - 1)] == 0.0f)
            --end;
        const int groups = (end - first + Lanes - 1) / Lanes;
        Q_ASSERT(groups <= MaxGroups); // the widest filter, the last, has 16 weights
        for (int j = 0; j < groups * Lanes; ++j)
            m_weights.push_back(first + j < end ? weights[size_t(first + j)] : 0.0f);
        m_starts.push_back(first);
        if (m_runs.empty() || m_runs.back().groups != groups)
            m_runs.push_back({groups, m, 0});
        ++m_runs.back().count;
    }
    realForwardPlan();
}

qint64 FbankFeatureExtractor::frameCount(qint64 sampleCount)
{
    return std::max<qint64>((sampleCount - FrameLength) / FrameShift + 1, 0);
}

std::vector<int> FbankFeatureExtractor::binEdges()
{
    std::vector<int> edges(NumMelBins + 2);
    const float step = 2840.0232f / float(NumMelBins + 1);
    for (int i = 0; i < NumMelBins + 2; ++i) {
        const float mel = float(i) * step + 0.0f;
        const float hz = (std::pow(10.0f, mel / 2595.0f) - 1.0f) * 700.0f;
        edges[size_t(i)] = int((hz * float(FftSize)) / float(SampleRate));
    }
    return edges;
}

std::vector<std::vector<float>> FbankFeatureExtractor::melFilterBank()
{
    const std::vector<int> b = binEdges();
    const int columns = FftSize / 2 + 1;
    std::vector<std::vector<float>> bank(NumMelBins, std::vector<float>(size_t(columns), 0.0f));
    for (int m = 0; m < NumMelBins; ++m) {
        const int l = b[size_t(m)];
        const int c = b[size_t(m + 1)];
        const int r = b[size_t(m + 2)];
        for (int j = l; j < c && j < columns; ++j)
            bank[size_t(m)][size_t(j)] = float(j - l) / float(c - l);
        for (int j = c; j < r && j < columns; ++j)
            bank[size_t(m)][size_t(j)] = float(r - j) / float(r - c);
    }
    return bank;
}

// Twice as wide where the processor has AVX2; the same operations lane by lane, so the same rows.
[[gnu::target_clones("avx2", "default")]] void FbankFeatureExtractor::computeFrame(float* frame, float* spectrum,
                                                                                  float* row) const
{
    auto* bins = reinterpret_cast<fftwf_complex*>(spectrum);
    fftwf_execute_dft_r2c(realForwardPlan(), frame, bins);

    // The packed form of a real FFT: twice the DFT, DC and Nyquist sharing the first value; the
    // power is the square of its magnitude.
    alignas(16) float power[PaddedBins];
    {
        const float re = 2.0f * bins[0][0];
        const float im = 2.0f * bins[SpectrumBins][0];
        power[0] = re * re + im * im;
    }
    for (int k = 1; k < SpectrumBins; ++k) {
        const float re = 2.0f * bins[k][0];
        const float im = 2.0f * bins[k][1];
        power[k] = re * re + im * im;
    }
    std::fill(power + SpectrumBins, power + PaddedBins, 0.0f);

    alignas(16) float energies[NumMelBins];
    const float* weights = m_weights.data();
    for (const FilterRun& run : m_runs) {
        TriangleSumsOf[run.groups](weights, m_starts.data() + run.first, run.count, power, energies + run.first);
        weights += run.count * run.groups * Lanes;
    }
    // Separate loops, so that each vectorises.
    int notFinite = 0;
    for (int m = 0; m < NumMelBins; ++m) {
        energies[m] += 1e-10f;
        notFinite |= int(!(energies[m] <= std::numeric_limits<float>::max()));
    }
    for (int m = 0; m < NumMelBins; ++m)
        row[m] = std::max(logPositive(energies[m]), -10.0f);
    if (notFinite) {
        // An overflow or a NaN from the input: the padding's zero weights would turn an infinite
        // power into NaN, so the non-zero weights alone, in order, and the library's log.
        const float* w = m_weights.data();
        for (const FilterRun& run : m_runs) {
            for (int f = run.first; f < run.first + run.count; ++f, w += run.groups * Lanes) {
                float energy = 0.0f;
                for (int j = 0; j < run.groups * Lanes; ++j) {
                    if (w[j] != 0.0f)
                        energy += w[j] * power[m_starts[size_t(f)] + j];
                }
                row[f] = std::max(std::log(energy + 1e-10f), -10.0f);
            }
        }
    }
}

FeatureMatrix FbankFeatureExtractor::extractFeatures(const std::vector<float>& samples) const
{
    FeatureMatrix rows;
    extractFeatures(samples, rows);
    return rows;
}

void FbankFeatureExtractor::extractFeatures(const std::vector<float>& samples, FeatureMatrix& rows) const
{
    const qint64 n = qint64(samples.size());
    rows.reshape(frameCount(n), NumMelBins);
    RowMaker maker(*this);
    if (n >= FrameLength)
        maker.make(samples.data(), rows.rows, rows.values.data());
    else if (rows.rows > 0)
        maker.makeShort(samples.data(), int(n), rows.values.data());
    logExtraction(n);
}

void FbankFeatureExtractor::logExtraction(qint64 sampleCount)
{
    const qint64 rows = frameCount(sampleCount);
    VLOG_INFO(QStringLiteral("[Fbank] 开始特征提取，音频长度: %1 samples").arg(sampleCount));
    VLOG_INFO(QStringLiteral("[Fbank] 分帧完成，帧数: %1").arg(rows));
    for (qint64 t = 0; t < rows; t += 100)
        VLOG_INFO(QStringLiteral("[Fbank] 处理进度: %1/%2").arg(t).arg(rows));
    VLOG_INFO(QStringLiteral("[Fbank] ✅ 特征提取完成，形状: [%1, %2]").arg(rows).arg(NumMelBins));
}

FbankFeatureExtractor::RowMaker::RowMaker(const FbankFeatureExtractor& extractor) : m_extractor(extractor)
{
    std::fill(std::begin(m_frame), std::end(m_frame), 0.0f);
}

void FbankFeatureExtractor::RowMaker::make(const float* samples, qint64 count, float* out)
{
    for (qint64 t = 0; t < count; ++t)
        makeFrame(samples + t * FrameShift, FrameLength, out + t * NumMelBins);
}

void FbankFeatureExtractor::RowMaker::makeShort(const float* samples, int available, float* out)
{
    makeFrame(samples, available, out);
}

[[gnu::target_clones("avx2", "default")]] void FbankFeatureExtractor::RowMaker::makeFrame(const float* samples,
                                                                                           int available, float* out)
{
    if (!realForwardPlan()) {
        std::fill(out, out + NumMelBins, -10.0f); // no power: every energy is 0
        return;
    }
    const float* window = m_extractor.m_window.data();
    for (int i = 0; i < available; ++i)
        m_frame[i] = samples[i] * window[i];
    std::fill(m_frame + available, m_frame + FrameLength, 0.0f); // a short input's one frame
    m_extractor.computeFrame(m_frame, m_spectrum, out);
}
