/*
 * Works out how long an audio file plays by dividing a frame count by the sample rate. The count
 * is the one the header declares, the one found by decoding everything, or the one the stored
 * bytes can hold, depending on how far the header can be relied on. The variant for the main
 * thread does the full decode on a serial queue and posts the answer back.
 */
#include "AudioFileDuration.h"

#include "base/Dispatch.h"
#include "base/SerialQueue.h"
#include "platform/audio/AudioDecoder.h"

#include <QPointer>

#include <algorithm>
#include <vector>

namespace AudioFileDuration {

namespace {

enum class Length { DeclaredFirst, Decoded };

Result<double> measure(const QString& path, Length length)
{
    Error error;
    const std::unique_ptr<AudioDecoder> decoder = AudioDecoder::openFile(path, &error);
    if (!decoder)
        return error;
    const double rate = decoder->format().sampleRateHz;
    // Zero counts as declared; only a negative count falls through to decoding. 480000 declared
    // frames at 48000 Hz give 10 seconds.
    if (length == Length::DeclaredFirst) {
        if (const qint64 declared = decoder->declaredFrameCount(); declared >= 0)
            return double(declared) / rate;
    }
    qint64 total = 0;
    std::vector<float> chunk;
    qint64 frames = 0;
    // Zero ends the loop normally and a negative count is a failure, for which the partial total
    // is dropped.
    while ((frames = decoder->read(chunk, &error)) > 0)
        total += frames;
    if (frames < 0)
        return error;
    return double(total) / rate;
}

SerialQueue& processQueue()
{
    // Never deleted, so the queue's destructor, which first runs the blocks already submitted,
    // cannot hold up process exit with a long decode.
    static SerialQueue* const queue = new SerialQueue(QStringLiteral("vorlin.audio-length")); // kept for the process
    return *queue;
}

} // namespace

Result<double> seconds(const QString& path)
{
    return measure(path, Length::DeclaredFirst);
}

Result<double> decodedSeconds(const QString& path)
{
    return measure(path, Length::Decoded);
}

Result<std::optional<double>> storedSeconds(const QString& path)
{
    Error error;
    const std::unique_ptr<AudioDecoder> decoder = AudioDecoder::openFile(path, &error);
    if (!decoder)
        return error;
    const qint64 stored = decoder->storedFrameCount();
    // No whole frame: decoding nothing is quick, and tells a damaged header from silence.
    if (stored <= 0)
        return std::optional<double>();
    const qint64 declared = decoder->declaredFrameCount();
    // The smaller count wins: a header declaring 480000 frames over bytes for 96000 gives 2
    // seconds at 48000 Hz.
    const qint64 frames = declared >= 0 ? std::min(declared, stored) : stored;
    return std::optional<double>(double(frames) / decoder->format().sampleRateHz);
}

void decodedSecondsOffMain(const QString& path, SerialQueue* worker, const QObject* receiver,
                           std::function<void(const Result<double>& seconds)> done)
{
    std::function<void(const Result<double>&)> answer = std::move(done);
    (worker ? *worker : processQueue()).async([path, receiver = QPointer<const QObject>(receiver), answer] {
        const Result<double> measured = decodedSeconds(path);
        // The receiver is tested inside the main-thread block, just before the answer, since it
        // may go away while the file decodes.
        Dispatch::mainAsync([receiver, answer, measured] {
            if (receiver)
                answer(measured);
        });
    });
}

} // namespace AudioFileDuration
