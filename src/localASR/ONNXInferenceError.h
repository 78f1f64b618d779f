#pragma once

#include "base/Error.h"

// Failures of the ONNX inference engine (domain "ONNXInferenceError").
namespace ONNXInferenceError {

inline constexpr const char* Domain = "ONNXInferenceError";
enum class Code { None = 0, ModelLoadFailed, InferenceFailed, SessionNotInitialized, InvalidOutput };

Error modelLoadFailed(const QString& detail);
Error inferenceFailed(const QString& detail);
Error sessionNotInitialized();
Error invalidOutput();

} // namespace ONNXInferenceError
