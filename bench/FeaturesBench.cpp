// The front end without decoding: filter bank, LFR stacking and CMVN of 1000 s of 16 kHz audio
// on one core. Target: at least 5000× real time (0.2 s per 1000 s), reported as "rtf_x".
#include "PrivateHomeMain.h"
#include "localASR/CMVNNormalizer.h"
#include "localASR/FbankFeatureExtractor.h"
#include "localASR/LFRProcessor.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr qint64 Seconds = 1000;

std::vector<float> speechLikeNoise(qint64 count)
{
    std::mt19937 random(42);
    std::normal_distribution<float> value(0.0f, 0.1f);
    std::vector<float> samples(static_cast<size_t>(count));
    for (float& s : samples)
        s = value(random);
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

void BM_Features1000s(benchmark::State& state)
{
    const std::vector<float> samples = speechLikeNoise(Seconds * 16000);
    const CMVNNormalizer cmvn = statistics();
    const LFRProcessor lfr;
    {
        const FbankFeatureExtractor warmUp;
        benchmark::DoNotOptimize(warmUp.extractFeatures(samples));
    }
    for (auto _ : state) {
        const FbankFeatureExtractor extractor;
        const FeatureMatrix fbank = extractor.extractFeatures(samples);
        auto rows = cmvn.normalize(lfr.process(fbank));
        benchmark::DoNotOptimize(rows.value().values.data());
    }
    state.counters["rtf_x"] = benchmark::Counter(double(Seconds) * double(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_Features1000s)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv)
{
    return runBenchmarksInPrivateHome(argc, argv);
}
