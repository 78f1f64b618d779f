#include "FbankFeatureExtractor.h"

#include "util/Logger.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr int SpectrumBins = FbankFeatureExtractor::FftSize / 2; // power values P[0] … P[255]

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

} // namespace

FbankFeatureExtractor::FbankFeatureExtractor()
{
    m_window.resize(FrameLength);
    for (int n = 0; n < FrameLength; ++n)
        m_window[size_t(n)] = std::cos((float(n) * 6.283185f) / float(FrameLength - 1)) * -0.46f + 0.54f;

    const std::vector<std::vector<float>> bank = melFilterBank();
    m_filters.resize(NumMelBins);
    for (int m = 0; m < NumMelBins; ++m) {
        const std::vector<float>& weights = bank[size_t(m)];
        int first = 0;
        int end = SpectrumBins; // column 256 has no power value
        while (first < end && weights[size_t(first)] == 0.0f)
            ++first;
        while (end > first && weights[size_t(end - 1)] == 0.0f)
            --end;
        m_filters[size_t(m)] = {first, std::vector<float>(weights.begin() + first, weights.begin() + end)};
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

void FbankFeatureExtractor::computeFrame(float* frame, float* spectrum, float* row) const
{
    auto* bins = reinterpret_cast<fftwf_complex*>(spectrum);
    fftwf_execute_dft_r2c(realForwardPlan(), frame, bins);

    // The packed form of a real FFT: twice the DFT, DC and Nyquist sharing the first value.
    float power[SpectrumBins];
    {
        const float re = 2.0f * bins[0][0];
        const float im = 2.0f * bins[SpectrumBins][0];
        const float magnitude = std::sqrt(re * re + im * im);
        power[0] = magnitude * magnitude;
    }
    for (int k = 1; k < SpectrumBins; ++k) {
        const float re = 2.0f * bins[k][0];
        const float im = 2.0f * bins[k][1];
        const float magnitude = std::sqrt(re * re + im * im);
        power[k] = magnitude * magnitude;
    }

    for (int m = 0; m < NumMelBins; ++m) {
        const Filter& filter = m_filters[size_t(m)];
        const float* p = power + filter.firstBin;
        float energy = 0.0f;
        for (size_t j = 0; j < filter.weights.size(); ++j)
            energy += filter.weights[j] * p[j];
        row[m] = std::max(std::log(energy + 1e-10f), -10.0f);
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

void FbankFeatureExtractor::RowMaker::makeFrame(const float* samples, int available, float* out)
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
