#pragma once

#include "platform/Error.h"

// Failures of turning a recording into 16 kHz mono PCM (domain "AudioPreprocessorError").
// Decoding failures are the decoder's own errors, passed on unchanged.
namespace AudioPreprocessorError {

inline constexpr const char* Domain = "AudioPreprocessorError";
enum class Code { None = 0, ConversionFailed, FormatCreationFailed, ConverterCreationFailed };

Error conversionFailed(const QString& detail);
Error formatCreationFailed();
Error converterCreationFailed();

} // namespace AudioPreprocessorError
