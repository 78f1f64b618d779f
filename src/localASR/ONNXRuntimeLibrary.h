#pragma once

#include "base/Result.h"

#include <QString>

#include <optional>

struct OrtApi;

// The ONNX Runtime library, opened on the first model load instead of at start: a program that
// never recognises on the device never maps it. The file is found as the program's own libraries
// are (its run path: the provisioned runtime in a build, lib/vorlin beside an installed program).
//
// Code that uses the Ort:: C++ API calls ensureLoaded() first: the API is built with
// ORT_API_MANUAL_INIT, and its calls dereference a null table before it. Any thread; the library
// stays loaded for the rest of the process.
namespace ONNXRuntimeLibrary {

inline constexpr const char* FileName = "libonnxruntime.so.1";

// Opens the runtime in that file and returns its API table of the version our headers declare;
// the error's description says what failed (the loader's message, a missing entry point, an API
// version the runtime lacks). Changes nothing global; a library that opened stays open.
Result<const OrtApi*> open(const QString& fileName);

// Opens FileName once and hands its table to the Ort:: API; nullopt once that was done. A failure
// is tried again at the next call (the runtime may be installed in between).
std::optional<Error> ensureLoaded();

// The loaded runtime's version text ("1.23.2"); empty before ensureLoaded() succeeded.
QString version();

} // namespace ONNXRuntimeLibrary
