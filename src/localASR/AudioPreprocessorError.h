#pragma once

#include "base/Error.h"

// Failures of turning a recording into 16 kHz mono PCM (domain "AudioPreprocessorError").
// Decoding failures are the decoder's own errors, passed on unchanged.
namespace AudioPreprocessorError {

inline constexpr const char* Domain = "AudioPreprocessorError";
enum class Code { None = 0, ConversionFailed, FormatCreationFailed, ConverterCreationFailed, BufferCreationFailed };

Error conversionFailed(const QString& detail);
Error formatCreationFailed();
Error converterCreationFailed();
// The audio is longer than one buffer holds (2^32 − 1 frames, in or out).
Error bufferCreationFailed();

} // namespace AudioPreprocessorError
