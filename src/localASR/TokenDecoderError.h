#pragma once

#include "base/Error.h"

// Failures of reading "tokens.json" (domain "TokenDecoderError").
namespace TokenDecoderError {

inline constexpr const char* Domain = "TokenDecoderError";
enum class Code { None = 0, LoadFailed, InvalidTokensFile, UnsupportedFormat };

Error loadFailed(const QString& detail);
Error invalidTokensFile();
Error unsupportedFormat();

} // namespace TokenDecoderError
