#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class CMVNNormalizer;
class FeaturePipeline;
class ONNXInferenceEngine;
class TokenDecoder;

// Recognises one recorded audio file on the device: 16 kHz mono PCM → filter bank → LFR (7/6)
// → CMVN (when "am.mvn" is beside the model) → ONNX with greedy CTC → "tokens.json" → text.
//
// The model (engine, vocabulary, statistics) is loaded once and shared by every recognition; a
// load publishes all of it together or nothing, and one load runs at a time. A recognition keeps
// its own references, so unloading during a run frees the model after that run.
//
// Threads: call the public functions on the main thread. Preloading runs on the thread pool and
// only logs; recognition runs on the thread pool and completes on the main thread (except when
// no model file exists: then the completion runs at once, before recognizeAudio returns).
class LocalASRService : public std::enable_shared_from_this<LocalASRService> {
public:
    using Completion = std::function<void(const Result<QString>& text)>;

    static LocalASRService& shared();
    // A separate instance; tests only.
    static std::shared_ptr<LocalASRService> create();
    ~LocalASRService();

    // The model file (custom path setting, else the catalogued or default folder's) exists.
    bool isModelAvailable() const;
    void preloadModel();
    void unloadModel();
    // audioData: a whole recording file (.m4a, .wav, …). The text is never empty; failures are
    // LocalASRError values.
    void recognizeAudio(const QByteArray& audioData, Completion completion);

    bool isModelLoaded() const;
    bool isPreloading() const;
    std::optional<QString> modelPath() const;

private:
    struct Model;

    LocalASRService();
    void setupModelDirectory();
    void loadModelPath();
    // Loads and publishes the model unless one is loaded; waits for a load already running.
    std::optional<Error> initializeModel();
    std::shared_ptr<const Model> loadedModel() const;
    // Decodes the file's audio into `features`; returns the size of its 16 kHz PCM in bytes.
    Result<qint64> preprocessAudio(const QByteArray& audioData, FeaturePipeline& features) const;
    // The features' model, loaded first when `model` is null (the features then lack its statistics).
    Result<QString> runInference(FeaturePipeline& features, std::shared_ptr<const Model> model);

    mutable std::mutex m_modelLock; // guards the four members below
    std::optional<QString> m_modelPath;
    bool m_isModelLoaded = false;
    bool m_isPreloading = false;
    std::shared_ptr<const Model> m_model; // present when loaded
    std::mutex m_loadLock; // held for a whole load: one load at a time; never taken under m_modelLock
};
