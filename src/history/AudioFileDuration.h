#pragma once

#include "base/Result.h"

#include <QString>

namespace AudioFileDuration {

// The length of an audio file in seconds: the frames counted by decoding it whole (never more
// than its container declares) divided by its sample rate. An error (the decoder's, fit for the
// user) when the file does not read as audio. Blocks while it decodes.
Result<double> seconds(const QString& path);

} // namespace AudioFileDuration
