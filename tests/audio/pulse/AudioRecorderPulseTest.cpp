/*
 * Records a synthesized sentence through the whole chain and decodes it back. A PipeSource plays
 * the speech, AudioInputManager selects that source, AudioRecorder captures it into a file and
 * AudioDecoder reads the file. The run is repeated for each fallback format by refusing the ones
 * before it. Lossless results must match sample for sample, the AAC one only in length and
 * loudness envelope.
 */
#include "audio/AudioRecorder.h"
#include "audio/pulse/PipeSource.h"
#include "platform/audio/AudioDecoder.h"
#include "services/AudioInputManager.h"
#include "util/SettingsManager.h"

#include <QDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;

namespace {

// A spoken sentence as 16 kHz 16-bit mono PCM, made once per test binary.
const QByteArray& speech()
{
    // The lambda runs on the first call only. A failure is kept as well, as an empty array, which
    // the caller's size check reports.
    static const QByteArray pcm = [] {
        const QString folder = TestEnvironment::home() + QStringLiteral("/speech");
        QDir().mkpath(folder);
        const QString wav = folder + QStringLiteral("/speech.wav");
        const QString raw = folder + QStringLiteral("/speech.raw");
        QString output;
        // sox runs only if espeak-ng succeeded, and converts the WAV file to headerless samples in
        // the form a default PipeSource takes: 16000 Hz, mono, signed 16-bit.
        if (TestEnvironment::run(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("cmn"),
                                                               QStringLiteral("你好世界，今天我们测试录音。"), QStringLiteral("-w"), wav},
                                 &output) != 0
            || TestEnvironment::run(QStringLiteral("sox"), {wav, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                                                            QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
                                                            QStringLiteral("-e"), QStringLiteral("signed-integer"),
                                                            QStringLiteral("-t"), QStringLiteral("raw"), raw},
                                    &output) != 0)
            return QByteArray();
        QFile file(raw);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return pcm;
}

TEST(AudioRecorderPulse, ARecordedSentenceDecodesBack)
{
    const QByteArray pcm = speech();
    // 16000 bytes are 8000 samples, or half a second.
    ASSERT_GT(pcm.size(), 16000) << "espeak-ng and sox make the test speech";
    const int frames = int(pcm.size() / 2);
    // A 16-bit value divided by 32768 is exact in a float, which lets the lossless cases compare
    // with plain equality.
    std::vector<float> expected(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        expected[size_t(i)] = float(qFromLittleEndian<qint16>(pcm.constData() + 2 * i)) / 32768.0f;

    struct Case {
        int refusedFormats; // how many of the fallback formats are refused first
        QString extension;
        bool exact;
    };
    // No refusal leaves AAC, one leaves a lossless format that also uses m4a, and two leave WAV.
    const Case cases[] = {{0, QStringLiteral("m4a"), false}, {1, QStringLiteral("m4a"), true}, {2, QStringLiteral("wav"), true}};
    for (const Case& c : cases) {
        QTemporaryDir folder;
        // Done before the manager is made, with a settings file in this case's own folder, so that
        // no stored choice carries over from the case before.
        SettingsManager::replaceDefaultsForTesting(std::make_shared<SettingsStore>(
            SettingsStore::Options{.filePath = folder.filePath(QStringLiteral("settings.json"))}));
        PipeSource source;
        AudioInputManager manager(AudioDeviceBackend::createDefault());
        std::optional<AudioInputDevice> device;
        for (const AudioInputDevice& listed : manager.availableDevices()) {
            if (listed.id == source.name())
                device = listed;
        }
        ASSERT_TRUE(device);
        manager.selectDevice(*device);

        // Captured by reference in openFile, so it is declared before the recorder and outlives
        // it.
        int refusals = 0;
        AudioRecorder recorder({
            .inputManager = &manager,
            .makeCapture = [] { return AudioCapture::createDefault(); },
            .openFile = [&](const QString& path, const QVariantMap& settings, Error* error) -> std::unique_ptr<AudioFileWriter> {
                // With refusedFormats 2, the first two calls fail and the third reaches the real
                // writer.
                if (refusals < c.refusedFormats) {
                    ++refusals;
                    *error = {.domain = QStringLiteral("Test"), .code = -1, .description = QStringLiteral("refused")};
                    return nullptr;
                }
                return AudioFileWriter::open(path, settings, error);
            },
            .checkMicrophonePermission = [] { return true; },
        });
        const QString path = folder.filePath(QStringLiteral("take.m4a"));
        ASSERT_TRUE(recorder.startRecording(path));
        // The fallback may have changed the extension, so the file to decode is the one the
        // recorder names, not the requested path.
        const QString recordedPath = recorder.currentRecordingPath();
        EXPECT_TRUE(recordedPath.endsWith(QLatin1Char('.') + c.extension));
        source.write(pcm);
        // Counts only full buffers of 1024 frames, since the remainder may not arrive before
        // stopRecording(). For example, 40000 frames give 39 buffers, 39936 frames or 2.496 s.
        const double wholeBuffers = double(frames / 1024 * 1024) / 16000;
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return recorder.recordedDuration() >= wholeBuffers; }));
        ASSERT_TRUE(source.waitUntilRead()); // stop() then takes in what the server still sends
        ASSERT_TRUE(recorder.stopRecording());
        // Shows that the speech reached the recorder, not mere silence.
        EXPECT_GT(recorder.maxObservedPeak(), 0.1f);

        Error error;
        const DecodedAudio decoded = AudioDecoder::decodeFileAll(recordedPath, &error);
        ASSERT_TRUE(decoded.format.isValid()) << error.description.toStdString();
        EXPECT_EQ(decoded.format.sampleRateHz, 16000);
        EXPECT_EQ(decoded.format.channelCount, 1);
        if (c.exact) {
            EXPECT_EQ(decoded.samples, expected) << recordedPath.toStdString();
            continue;
        }
        // AAC codes 1024 frames at a time, so the length may be off by up to one such block.
        EXPECT_NEAR(double(decoded.frameCount()), double(frames), 1024.0);
        // A lossy codec at speech bit rates keeps the sound, not the waveform: compare the
        // loudness envelopes (RMS per 32 ms).
        const auto envelope = [](const std::vector<float>& samples) {
            std::vector<double> rms;
            // A last block shorter than 512 samples is dropped.
            for (size_t start = 0; start + 512 <= samples.size(); start += 512) {
                double sum = 0;
                for (size_t i = start; i < start + 512; ++i)
                    sum += double(samples[i]) * samples[i];
                rms.push_back(std::sqrt(sum / 512));
            }
            return rms;
        };
        const std::vector<double> original = envelope(expected);
        const std::vector<double> recorded = envelope(decoded.samples);
        // The two lengths may differ slightly, so only the blocks both have are compared.
        const size_t blocks = std::min(original.size(), recorded.size());
        double meanA = 0, meanB = 0;
        for (size_t i = 0; i < blocks; ++i) {
            meanA += original[i] / double(blocks);
            meanB += recorded[i] / double(blocks);
        }
        double covariance = 0, varianceA = 0, varianceB = 0;
        for (size_t i = 0; i < blocks; ++i) {
            covariance += (original[i] - meanA) * (recorded[i] - meanB);
            varianceA += std::pow(original[i] - meanA, 2);
            varianceB += std::pow(recorded[i] - meanB, 2);
        }
        // The Pearson correlation; the sums need no division by the block count because it cancels
        // out. A change in overall volume has no effect, and a flat envelope gives NaN, which
        // fails the check below.
        const double correlation = covariance / std::sqrt(varianceA * varianceB);
        EXPECT_GT(correlation, 0.95) << "the AAC recording keeps the sentence's loudness envelope";
    }
}

} // namespace
