#pragma once

#include "base/Error.h"

// Failures of a model download (domain "ModelDownloadError"). Network and file-system failures
// keep their own errors.
namespace ModelDownloadError {

inline constexpr const char* Domain = "ModelDownloadError";
enum class Code { None = 0, InvalidURL, DownloadFailed, DownloadInProgress };

Error invalidURL(const QString& address);
Error downloadFailed(const QString& detail);
Error downloadInProgress();

} // namespace ModelDownloadError
