#pragma once

#include "base/Error.h"

// Failures of reading "am.mvn" and of normalising with it (domain "CMVNError").
namespace CMVNError {

inline constexpr const char* Domain = "CMVNError";
enum class Code { None = 0, FileNotFound, FileReadFailed, DimensionMismatch, ParseFailedEmpty, NotLoaded };

Error fileNotFound(const QString& path);
Error fileReadFailed(const QString& path);
Error dimensionMismatch(qint64 expected, qint64 actual);
Error parseFailedEmpty();
Error notLoaded();

} // namespace CMVNError
