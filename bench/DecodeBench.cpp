// Decoding a 60 s AAC .m4a from memory to 16 kHz mono floats, as a recognition starts.
// Target: at least 500× real time (0.12 s per 60 s), reported as "rtf_x".
#include "PrivateHomeMain.h"
#include "localASR/AudioPreprocessor.h"
#include "support/AudioFixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Seconds = 60;

// Encodes the input once, before the timed loop, so an iteration covers only decoding, resampling
// and the conversion to floats.
void decode(benchmark::State& state, int rateHz, int channels)
{
    QTemporaryDir folder;
    const QByteArray file = AudioFixtures::m4a(folder.filePath(QStringLiteral("speech.m4a")),
                                               AudioFixtures::tone(rateHz, channels, qint64(Seconds) * rateHz, 330),
                                               rateHz, channels);
    // An empty array means the encoding failed; returning here keeps the loop from timing a decode
    // of nothing.
    if (file.isEmpty()) {
        state.SkipWithError("could not encode the input");
        return;
    }
    for (auto _ : state) {
        const auto pcm = AudioPreprocessor::convertToPCM(file, 16000.0);
        const std::vector<float> samples = AudioPreprocessor::pcmDataToFloatArray(pcm.value());
        benchmark::DoNotOptimize(samples.data());
    }
    // kIsRate divides the total by the elapsed time: 10 iterations in 1.2 s give 600 / 1.2 = 500,
    // just the target.
    state.counters["rtf_x"] = benchmark::Counter(double(Seconds) * double(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

void BM_DecodeAac48kMono(benchmark::State& state)
{
    decode(state, 48000, 1);
}

// Harder than 48 kHz mono: two channels become one, and 44100 / 16000 = 2.75625 is no whole ratio,
// where 48000 / 16000 is 3.
void BM_DecodeAac44kStereo(benchmark::State& state)
{
    decode(state, 44100, 2);
}

} // namespace

// UseRealTime makes wall time, not CPU time, the divisor of rtf_x.
BENCHMARK(BM_DecodeAac48kMono)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeAac44kStereo)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return runBenchmarksInPrivateHome(argc, argv);
}
