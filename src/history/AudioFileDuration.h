#pragma once

#include "base/Result.h"

#include <QString>

namespace AudioFileDuration {

// The length of an audio file in seconds, or an error (the decoder's, fit for the user) when the
// file does not read as audio. Both block while they read.
//
// seconds(): the frames its container declares divided by its sample rate, else those counted by
// decoding it whole; quick for the files the user hands in.
Result<double> seconds(const QString& path);
// decodedSeconds(): always the frames counted by decoding it whole. For a file cut off while it
// was written, whose header may claim any length.
Result<double> decodedSeconds(const QString& path);

} // namespace AudioFileDuration
