#pragma once

#include "base/Result.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;
class SerialQueue;

namespace AudioFileDuration {

// The length of an audio file in seconds, or an error (the decoder's, fit for the user) when the
// file does not read as audio. All but decodedSecondsOffMain() block while they read.
//
// seconds(): the frames its container declares divided by its sample rate, else those counted by
// decoding it whole; quick for the files the user hands in.
Result<double> seconds(const QString& path);
// decodedSeconds(): always the frames counted by decoding it whole. For a file cut off while it
// was written, whose header may claim any length.
Result<double> decodedSeconds(const QString& path);
// storedSeconds(): for a file cut off while it was written, without decoding it: uncompressed
// audio plays for the whole frames its bytes hold, or for as many as its header declares when
// that is fewer. Nothing for compressed audio, whose length only decoding tells. Reads the header.
Result<std::optional<double>> storedSeconds(const QString& path);
// decodedSecondsOffMain(): decodedSeconds() on the worker (none: a queue of the process's own);
// returns at once. done runs on the main thread, unless the receiver is gone by then. An hour's
// recording takes a while to decode, and the main thread reads the hot keys meanwhile.
void decodedSecondsOffMain(const QString& path, SerialQueue* worker, const QObject* receiver,
                           std::function<void(const Result<double>& seconds)> done);

} // namespace AudioFileDuration
