// A long recording through what on-device recognition does before the model: the file read,
// decoded and resampled to 16 kHz, the filter bank, LFR and CMVN. Meant to run pinned to one
// core (taskset -c N): `longfilebench [seconds [runs]]`, an hour and 5 runs unless told.
//
// For a 16 kHz mono .wav and a 48 kHz AAC .m4a (96 kbit/s, as the recorder makes it), written
// into a temporary folder first, each run prints the time, the minor page faults and the peak
// resident memory above the start of:
//   streamed  the recognition's path: the audio decoded into the features part by part;
//   whole     the same steps with every buffer whole: the PCM, then all its samples as floats;
//   floor     the file read, its decoding and resampling with nothing kept, and the features of
//             the samples already in memory: the least the path can cost.
// The memory floor is the file and the features. Goals: streamed within 1.5× the time floor and
// 1.3× the memory floor. Last the medians of the runs. These lines go to standard error, the
// code's log lines to standard output (`longfilebench > /dev/null`).
#include "SelfMemory.h"
#include "localASR/AudioPreprocessor.h"
#include "localASR/CMVNNormalizer.h"
#include "localASR/FbankFeatureExtractor.h"
#include "localASR/FeaturePipeline.h"
#include "localASR/LFRProcessor.h"
#include "platform/audio/AudioFileWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

struct Measure {
    double seconds = 0;
    double faults = 0;
    double peakMb = 0;
};

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

Measure measure(const std::function<void()>& work)
{
    malloc_trim(0); // what earlier runs freed is not counted as already resident
    const double residentBefore = SelfMemory::statusKb("VmRSS");
    SelfMemory::resetPeakResident();
    const long faultsBefore = minorFaults();
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return {elapsed.count(), double(minorFaults() - faultsBefore), (SelfMemory::statusKb("VmHWM") - residentBefore) / 1024.0};
}

CMVNNormalizer statistics(const QString& folder)
{
    QString shift;
    QString scale;
    for (int i = 0; i < 560; ++i) {
        shift += QStringLiteral(" %1").arg(-1.0 - i * 0.001);
        scale += QStringLiteral(" %1").arg(0.5 + i * 0.0005);
    }
    QFile file(folder + QStringLiteral("/am.mvn"));
    file.open(QIODevice::WriteOnly);
    file.write((QStringLiteral("<AddShift> 560 560\n<LearnRateCoef> 0 [") + shift
                + QStringLiteral(" ]\n<Rescale> 560 560\n<LearnRateCoef> 0 [") + scale + QStringLiteral(" ]\n"))
                   .toUtf8());
    file.close();
    CMVNNormalizer loaded;
    loaded.loadFromFile(file.fileName());
    return loaded;
}

// Speech-like: noise shaped into syllables of 200 ms with pauses, over a low hum.
bool writeRecording(const QString& path, const QVariantMap& settings, int rate, qint64 seconds)
{
    Error error;
    const auto writer = AudioFileWriter::open(path, settings, &error);
    if (!writer)
        return false;
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.2f);
    std::vector<float> second(static_cast<size_t>(rate));
    const AudioFormat format{.sampleRateHz = rate, .channelCount = 1, .sampleFormat = SampleFormat::Float32};
    for (qint64 s = 0; s < seconds; ++s) {
        for (int i = 0; i < rate; ++i) {
            const double t = double(i) / rate;
            const double syllable = std::max(0.0, std::sin(t * 3.14159 * 5 + double(s)));
            second[size_t(i)] = float(syllable) * noise(random) + 0.05f * float(std::sin(t * 2 * 3.14159 * 120));
        }
        if (writer->write(AudioBuffer{.samples = second.data(), .frameCount = rate, .format = format}))
            return false;
    }
    return !writer->close();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The PCM decoded and dropped.
class Discard : public AudioPreprocessor::PcmSink {
public:
    void write(const qint16*, qint64 count) override { samples += count; }
    qint64 samples = 0;
};

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const qint64 seconds = argc > 1 ? std::atoll(argv[1]) : 3600;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir folder;
    // The code logs: its log file goes to the throw-away folder.
    qputenv("HOME", QFile::encodeName(folder.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path()));

    using namespace AudioSettingsKey;
    struct Input {
        const char* name;
        QString path;
        QVariantMap settings;
        int rate;
    };
    const std::vector<Input> inputs = {
        {"wav", folder.filePath(QStringLiteral("long.wav")),
         {{key(FormatID), uint(AudioFormatID::LinearPCM)}, {key(SampleRate), 16000.0}, {key(NumberOfChannels), 1u},
          {key(LinearPCMBitDepth), 16}},
         16000},
        {"m4a", folder.filePath(QStringLiteral("long.m4a")),
         {{key(FormatID), uint(AudioFormatID::MPEG4AAC)}, {key(SampleRate), 48000.0}, {key(NumberOfChannels), 1u},
          {key(EncoderAudioQuality), 96}, {key(EncoderBitRate), 96000}},
         48000},
    };
    for (const Input& input : inputs) {
        std::fprintf(stderr, "writing %lld s of %s\n", static_cast<long long>(seconds), input.name);
        std::fflush(stderr);
        if (!writeRecording(input.path, input.settings, input.rate, seconds)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(input.path));
            return 1;
        }
    }

    const CMVNNormalizer cmvn = statistics(folder.path());
    const FbankFeatureExtractor extractor;
    const LFRProcessor lfr(7, 6);
    std::map<std::string, std::vector<Measure>> results;
    std::map<std::string, double> memoryFloorMb;

    for (int run = 0; run < runs; ++run) {
        for (const Input& input : inputs) {
            const std::string name = input.name;
            qint64 rows = 0;
            const Measure streamed = measure([&] {
                const QByteArray file = readAll(input.path);
                FeaturePipeline features(extractor, lfr, &cmvn);
                if (AudioPreprocessor::convertToPCM(file, 16000.0, features).ok())
                    rows = features.finish().value().rows;
            });
            const Measure whole = measure([&] {
                const QByteArray file = readAll(input.path);
                QByteArray pcm = AudioPreprocessor::convertToPCM(file, 16000.0).value();
                const std::vector<float> samples = AudioPreprocessor::pcmDataToFloatArray(pcm);
                pcm = QByteArray();
                (void)FeaturePipeline::run(samples, extractor, lfr, &cmvn);
            });

            // The floor's parts, each alone.
            qint64 fileBytes = 0;
            const Measure read = measure([&] { fileBytes = readAll(input.path).size(); });
            const QByteArray file = readAll(input.path);
            Discard decoded;
            const Measure decode = measure([&] { (void)AudioPreprocessor::convertToPCM(file, 16000.0, decoded); });
            const std::vector<float> samples =
                AudioPreprocessor::pcmDataToFloatArray(AudioPreprocessor::convertToPCM(file, 16000.0).value());
            const Measure fromMemory = measure([&] { (void)FeaturePipeline::run(samples, extractor, lfr, &cmvn); });
            const Measure floor{read.seconds + decode.seconds + fromMemory.seconds,
                                read.faults + decode.faults + fromMemory.faults,
                                double(fileBytes) / 1048576.0 + double(rows * 560 * 4) / 1048576.0};
            memoryFloorMb[name] = floor.peakMb;

            for (const auto& [label, m] : {std::pair{"streamed", streamed}, {"whole", whole}, {"floor", floor},
                                          {"floor: read", read}, {"floor: decode", decode},
                                          {"floor: features", fromMemory}}) {
                std::fprintf(stderr, "%s %-16s %7.3f s %9.0f faults %7.1f MB\n", input.name, label, m.seconds, m.faults,
                            m.peakMb);
                results[name + " " + label].push_back(m);
            }
            std::fflush(stderr);
        }
    }

    std::fprintf(stderr, "\nmedians of %d runs (peak: resident above the start; floor's: file + features)\n", runs);
    for (const Input& input : inputs) {
        const std::string name = input.name;
        for (const char* label : {"streamed", "whole", "floor"}) {
            const std::vector<Measure>& m = results[name + " " + label];
            std::vector<double> s, f, p;
            for (const Measure& one : m) {
                s.push_back(one.seconds);
                f.push_back(one.faults);
                p.push_back(one.peakMb);
            }
            std::fprintf(stderr, "%s %-9s %7.3f s %9.0f faults %7.1f MB", input.name, label, median(s), median(f), median(p));
            if (std::string(label) != "floor") {
                std::vector<double> floorSeconds;
                for (const Measure& one : results[name + " floor"])
                    floorSeconds.push_back(one.seconds);
                std::fprintf(stderr, "   %.2f× the time floor, %.2f× the memory floor", median(s) / median(floorSeconds),
                            median(p) / memoryFloorMb[name]);
            }
            std::fprintf(stderr, "\n");
        }
    }
    return 0;
}
