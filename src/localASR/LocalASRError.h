#pragma once

#include "base/Error.h"

// What the on-device recognition reports to its caller (domain "LocalASRError"). Errors of the
// engine, decoder and statistics reach the caller wrapped as unknownError.
namespace LocalASRError {

inline constexpr const char* Domain = "LocalASRError";
enum class Code { None = 0, AudioPreprocessingFailed, InferenceFailed, UnknownError, ModelNotAvailable };
// userInfo key of unknownError: the wrapped error's domain.
inline constexpr const char* UnderlyingDomainKey = "underlyingDomain";

Error audioPreprocessingFailed(const QString& detail);
Error inferenceFailed(const QString& detail);
Error unknownError(const Error& wrapped);
Error modelNotAvailable();

} // namespace LocalASRError
