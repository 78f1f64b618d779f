#pragma once

#include "base/Result.h"
#include "localASR/FeatureMatrix.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// One ONNX Runtime session for one model file (default CPU provider and options).
//
// Inputs are bound by name: the features [1, T, D] (float) go to the model's first input;
// "speech_lengths" gets T, "language" 0 (auto) and "textnorm" 1, each an int32 of shape [1];
// any other input an int32 0 of shape [1]. All outputs are computed; the result is the first
// present of "ctc_logits", "logits", "token_ids", "output", "1", "tokens", else the output with
// the most elements. Float logits [B, T, V] are decoded greedily (argmax of batch 0, then CTC:
// blanks (0) and repeats dropped); int32/int64 outputs are the ids themselves.
//
// loadModel() opens the runtime library when no engine did before (ONNXRuntimeLibrary); a runtime
// that cannot be opened is a modelLoadFailed that says why. loadModel() runs once, before the
// engine is shared; runInference() may then run on several threads at once (ONNX Runtime's Run is
// thread-safe).
class ONNXInferenceEngine {
public:
    // Element types as they appear in log lines.
    enum class ElementType { Undefined = 0, Float = 1, Int8 = 2, UInt8 = 3, Int32 = 4, UInt32 = 5, Int64 = 6,
                             UInt64 = 7, String = 8 };

    explicit ONNXInferenceEngine(QString modelPath);
    ~ONNXInferenceEngine();
    ONNXInferenceEngine(const ONNXInferenceEngine&) = delete;
    ONNXInferenceEngine& operator=(const ONNXInferenceEngine&) = delete;

    // Errors are ONNXInferenceError::modelLoadFailed.
    std::optional<Error> loadModel();
    // The one token-id sequence (possibly empty). Errors are sessionNotInitialized or
    // inferenceFailed.
    Result<std::vector<qint64>> runInference(const FeatureMatrix& features) const;

    bool isLoaded() const;

    // The ids carried by one output tensor of `byteCount` bytes, by the rules above.
    static std::vector<qint64> extractTokenIds(const QString& outputName, ElementType type,
                                               const std::vector<qint64>& shape, const void* data,
                                               size_t byteCount);
    // Argmax per row (ties to the lowest index; NaN never wins after column 0), then CTC.
    static std::vector<qint64> greedyArgmax(const float* logits, qint64 frames, qint64 vocabulary);
    static std::vector<qint64> ctcCollapse(const std::vector<qint64>& rawIds);

private:
    struct Impl;
    void printModelInfo() const;

    QString m_modelPath;
    std::unique_ptr<Impl> m_impl;
};
