// The feature front end of 1000 s of 16 kHz audio, meant to run pinned to one core
// (taskset -c N): the filter bank alone ("FilterBank"), a plain filter bank written straight from
// its formulas on FFTW as the yardstick ("PlainFilterBank"), and the whole front end of filter
// bank, LFR stacking and CMVN twice: step by step into the storage of the previous iteration, as
// a caller that runs it again would ("FrontEnd"), and as one recognition runs it, into fresh
// storage given back at the end ("FrontEndOneRecognition").
// Under all of them: "FftFloor", the FFT of every frame alone (FFTW's transform of the same
// plan, run as often), and "PowerSpectra", each frame windowed, transformed and squared.
// Goals: FilterBank no slower than PlainFilterBank, both front ends within 1.15× of FilterBank,
// FrontEndOneRecognition within 2.5× of FftFloor,
// and the peak memory of one recognition's front end ("peak_MB") no more than the input and the
// output ("bound_MB") and a few blocks.
#include "PrivateHomeMain.h"
#include "SelfMemory.h"
#include "localASR/CMVNNormalizer.h"
#include "localASR/FbankFeatureExtractor.h"
#include "localASR/FeaturePipeline.h"
#include "localASR/LFRProcessor.h"
#include "util/Logger.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <random>
#include <string>

namespace {

constexpr qint64 Seconds = 1000;

const std::vector<float>& speechLikeNoise()
{
    static const std::vector<float> samples = [] {
        std::mt19937 random(42);
        std::normal_distribution<float> value(0.0f, 0.1f);
        std::vector<float> made(size_t(Seconds * FbankFeatureExtractor::SampleRate));
        for (float& s : made)
            s = value(random);
        return made;
    }();
    return samples;
}

CMVNNormalizer statistics()
{
    QString shift;
    QString scale;
    for (int i = 0; i < 560; ++i) {
        shift += QStringLiteral(" %1").arg(-1.0 - i * 0.001);
        scale += QStringLiteral(" %1").arg(0.5 + i * 0.0005);
    }
    const QString text = QStringLiteral("<Nnet>\n<AddShift> 560 560\n<LearnRateCoef> 0 [") + shift
                         + QStringLiteral(" ]\n<Rescale> 560 560\n<LearnRateCoef> 0 [") + scale
                         + QStringLiteral(" ]\n</Nnet>\n");
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("am.mvn")));
    file.open(QIODevice::WriteOnly);
    file.write(text.toUtf8());
    file.close();
    CMVNNormalizer loaded;
    loaded.loadFromFile(file.fileName());
    return loaded;
}

// The filter bank as its formulas read: the Hamming window, FFTW's real FFT of the zero-padded
// frame, P[0] = 4·(X[0]² + X[256]²) and P[k] = 4·|X[k]|², each triangle summed over its own bins
// with the full weight rows, ln(E + 1e-10) floored at −10; and the filter bank's log lines, which
// any version of it writes.
class PlainFilterBank {
public:
    PlainFilterBank()
        : m_bank(FbankFeatureExtractor::melFilterBank()), m_edges(FbankFeatureExtractor::binEdges()),
          m_in(fftwf_alloc_real(FbankFeatureExtractor::FftSize)), m_out(fftwf_alloc_complex(Bins + 1)),
          m_plan(fftwf_plan_dft_r2c_1d(FbankFeatureExtractor::FftSize, m_in, m_out, FFTW_ESTIMATE))
    {
        const int length = FbankFeatureExtractor::FrameLength;
        for (int n = 0; n < length; ++n)
            m_window[n] = std::cos((float(n) * 6.283185f) / float(length - 1)) * -0.46f + 0.54f;
    }
    ~PlainFilterBank()
    {
        fftwf_destroy_plan(m_plan);
        fftwf_free(m_out);
        fftwf_free(m_in);
    }

    void run(const std::vector<float>& samples, std::vector<float>& rows)
    {
        VLOG_INFO(QStringLiteral("[Fbank] 开始特征提取，音频长度: %1 samples").arg(samples.size()));
        const qint64 frames = FbankFeatureExtractor::frameCount(qint64(samples.size()));
        VLOG_INFO(QStringLiteral("[Fbank] 分帧完成，帧数: %1").arg(frames));
        rows.resize(size_t(frames * Mel));
        float power[Bins];
        for (qint64 t = 0; t < frames; ++t) {
            powerSpectrum(samples, t, power);
            float* row = rows.data() + t * Mel;
            for (int m = 0; m < Mel; ++m) {
                float energy = 0.0f;
                for (int j = m_edges[size_t(m)]; j < std::min(m_edges[size_t(m + 2)], Bins); ++j)
                    energy += m_bank[size_t(m)][size_t(j)] * power[j];
                row[m] = std::max(std::log(energy + 1e-10f), -10.0f);
            }
            if (t % 100 == 0)
                VLOG_INFO(QStringLiteral("[Fbank] 处理进度: %1/%2").arg(t).arg(frames));
        }
        VLOG_INFO(QStringLiteral("[Fbank] ✅ 特征提取完成，形状: [%1, %2]").arg(frames).arg(Mel));
    }

    // What every filter bank starts with: each frame's power spectrum, kept in one array.
    void runSpectra(const std::vector<float>& samples, float* power)
    {
        const qint64 frames = FbankFeatureExtractor::frameCount(qint64(samples.size()));
        for (qint64 t = 0; t < frames; ++t) {
            powerSpectrum(samples, t, power);
            benchmark::DoNotOptimize(power);
        }
    }

    // The floor under it: as many transforms alone, of one frame.
    void runTransforms(const std::vector<float>& samples)
    {
        const qint64 frames = FbankFeatureExtractor::frameCount(qint64(samples.size()));
        std::copy_n(samples.begin(), FbankFeatureExtractor::FftSize, m_in);
        for (qint64 t = 0; t < frames; ++t) {
            fftwf_execute(m_plan);
            benchmark::DoNotOptimize(m_out);
        }
    }

    static constexpr int Bins = FbankFeatureExtractor::FftSize / 2;

private:
    // The window, the FFT and P[0] = 4·(X[0]² + X[256]²), P[k] = 4·|X[k]|² of frame t.
    void powerSpectrum(const std::vector<float>& samples, qint64 t, float* power)
    {
        const qint64 start = t * FbankFeatureExtractor::FrameShift;
        const qint64 available = std::min<qint64>(FbankFeatureExtractor::FrameLength, qint64(samples.size()) - start);
        const float* frame = samples.data() + start;
        for (int n = 0; n < int(available); ++n)
            m_in[n] = frame[n] * m_window[n];
        std::fill(m_in + available, m_in + FbankFeatureExtractor::FftSize, 0.0f);
        fftwf_execute(m_plan);
        power[0] = 4.0f * (m_out[0][0] * m_out[0][0] + m_out[Bins][0] * m_out[Bins][0]);
        for (int k = 1; k < Bins; ++k)
            power[k] = 4.0f * (m_out[k][0] * m_out[k][0] + m_out[k][1] * m_out[k][1]);
    }

    static constexpr int Mel = FbankFeatureExtractor::NumMelBins;

    std::vector<std::vector<float>> m_bank;
    std::vector<int> m_edges;
    float m_window[FbankFeatureExtractor::FrameLength];
    float* m_in;
    fftwf_complex* m_out;
    fftwf_plan m_plan;
};

void reportRate(benchmark::State& state)
{
    state.counters["rtf_x"] = benchmark::Counter(double(Seconds) * double(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

double megabytes(size_t floats)
{
    return double(floats * sizeof(float)) / 1e6;
}

void BM_FilterBank(benchmark::State& state)
{
    const std::vector<float>& samples = speechLikeNoise();
    const FbankFeatureExtractor extractor;
    FeatureMatrix rows;
    extractor.extractFeatures(samples, rows); // the storage, once
    for (auto _ : state) {
        extractor.extractFeatures(samples, rows);
        benchmark::DoNotOptimize(rows.values.data());
        benchmark::ClobberMemory();
    }
    reportRate(state);
}

void BM_PlainFilterBank(benchmark::State& state)
{
    const std::vector<float>& samples = speechLikeNoise();
    PlainFilterBank bank;
    std::vector<float> rows;
    bank.run(samples, rows);
    for (auto _ : state) {
        bank.run(samples, rows);
        benchmark::DoNotOptimize(rows.data());
        benchmark::ClobberMemory();
    }
    reportRate(state);
}

void BM_FftFloor(benchmark::State& state)
{
    const std::vector<float>& samples = speechLikeNoise();
    PlainFilterBank bank;
    for (auto _ : state) {
        bank.runTransforms(samples);
        benchmark::ClobberMemory();
    }
    reportRate(state);
}

void BM_PowerSpectra(benchmark::State& state)
{
    const std::vector<float>& samples = speechLikeNoise();
    PlainFilterBank bank;
    float power[PlainFilterBank::Bins];
    for (auto _ : state) {
        bank.runSpectra(samples, power);
        benchmark::ClobberMemory();
    }
    reportRate(state);
}

// The front end step by step into storage kept by the caller, CMVN on each block of stacked rows
// as soon as it is written.
std::optional<Error> runFrontEnd(const FbankFeatureExtractor& extractor, const LFRProcessor& lfr,
                                 const CMVNNormalizer& cmvn, FeatureMatrix& fbank, FeatureMatrix& stacked)
{
    extractor.extractFeatures(speechLikeNoise(), fbank);
    std::optional<Error> error;
    lfr.process(fbank, stacked, [&](qint64 firstRow, qint64 rowCount) {
        if (!error)
            error = cmvn.normalizeInPlace(stacked, firstRow, rowCount);
    });
    return error;
}

// The front end as one recognition runs it: fresh storage every time, given back at the end.
std::optional<Error> runOneRecognition(const LFRProcessor& lfr, const CMVNNormalizer& cmvn)
{
    const Result<FeatureMatrix> features = FeaturePipeline::run(speechLikeNoise(), FbankFeatureExtractor(), lfr, &cmvn);
    if (!features.ok())
        return features.error();
    benchmark::DoNotOptimize(features.value().values.data());
    return std::nullopt;
}

// Each run writes into the storage of the one before, the first run's touch of it untimed.
void BM_FrontEnd(benchmark::State& state)
{
    const FbankFeatureExtractor extractor;
    const LFRProcessor lfr;
    const CMVNNormalizer cmvn = statistics();
    FeatureMatrix fbank;
    FeatureMatrix stacked;
    if (auto error = runFrontEnd(extractor, lfr, cmvn, fbank, stacked)) {
        state.SkipWithError(error->description.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(runFrontEnd(extractor, lfr, cmvn, fbank, stacked));
        benchmark::ClobberMemory();
    }
    reportRate(state);
}

void BM_FrontEndOneRecognition(benchmark::State& state)
{
    const LFRProcessor lfr;
    const CMVNNormalizer cmvn = statistics();
    const size_t inputFloats = speechLikeNoise().size();

    // The peak of one run.
    malloc_trim(0); // what earlier benchmarks freed is not counted as already resident
    const double residentBefore = SelfMemory::statusKb("VmRSS");
    SelfMemory::resetPeakResident();
    if (auto error = runOneRecognition(lfr, cmvn)) {
        state.SkipWithError(error->description.toStdString().c_str());
        return;
    }
    const double peakMb = (SelfMemory::statusKb("VmHWM") - residentBefore) * 1024 / 1e6 + megabytes(inputFloats);

    for (auto _ : state) {
        benchmark::DoNotOptimize(runOneRecognition(lfr, cmvn));
        benchmark::ClobberMemory();
    }
    reportRate(state);
    const qint64 stackedRows = lfr.keptRows(FbankFeatureExtractor::frameCount(qint64(inputFloats)));
    state.counters["peak_MB"] = peakMb;
    state.counters["bound_MB"] = megabytes(inputFloats + size_t(stackedRows * 560));
}

} // namespace

BENCHMARK(BM_FftFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PowerSpectra)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FilterBank)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlainFilterBank)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FrontEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FrontEndOneRecognition)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv)
{
    return runBenchmarksInPrivateHome(argc, argv);
}
