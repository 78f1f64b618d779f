/*
 * Loads the model files into one immutable Model and runs recognitions over it on the thread pool.
 * A recognition takes a reference to the current Model, streams the decoded audio into a
 * FeaturePipeline, then has runInference() finish the features, run the engine and decode the ids.
 * If no Model was loaded at the start, runInference() loads one and applies its statistics
 * afterwards. m_modelLock is held briefly around the shared state, m_loadLock for a whole load;
 * where both are needed, m_loadLock is taken first.
 */
#include "LocalASRService.h"

#include "base/Dispatch.h"
#include "localASR/AudioPreprocessor.h"
#include "localASR/CMVNNormalizer.h"
#include "localASR/FbankFeatureExtractor.h"
#include "localASR/FeaturePipeline.h"
#include "localASR/LFRProcessor.h"
#include "localASR/LocalASRError.h"
#include "localASR/ModelPathManager.h"
#include "localASR/ONNXInferenceEngine.h"
#include "localASR/TokenDecoder.h"
#include "util/LogText.h"
#include "util/Logger.h"
#include "util/SettingsManager.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

namespace {

// The stacking of every model, before a load and after: 7 rows spliced, every 6th kept.
const LFRProcessor& stacking()
{
    // A static, because each pipeline keeps a reference to it and recognitions on several threads
    // share it.
    static const LFRProcessor processor(7, 6);
    return processor;
}

std::optional<QString> customModelPath()
{
    // An empty setting counts as none, so the default path is used.
    const auto path = SettingsManager::defaults().string(ModelPathManager::ModelPathKey);
    return path && !path->isEmpty() ? path : std::nullopt;
}

} // namespace

// What one load made; never changed once published.
struct LocalASRService::Model {
    std::shared_ptr<const ONNXInferenceEngine> engine;
    // Has no vocabulary loaded when tokens.json is absent.
    std::shared_ptr<const TokenDecoder> decoder;
    std::shared_ptr<const CMVNNormalizer> cmvn; // null without a usable "am.mvn"
};

LocalASRService& LocalASRService::shared()
{
    // Never destroyed: an ONNX session must not outlive the runtime's own statics at exit.
    static const auto* const instance = new std::shared_ptr<LocalASRService>(create());
    return **instance;
}

std::shared_ptr<LocalASRService> LocalASRService::create()
{
    // The constructor is private, which rules out make_shared. A shared_ptr must own the service,
    // since preloadModel() and recognizeAudio() take pointers to it from itself.
    std::shared_ptr<LocalASRService> service(new LocalASRService());
    service->setupModelDirectory();
    service->loadModelPath();
    return service;
}

LocalASRService::LocalASRService() = default;
LocalASRService::~LocalASRService() = default;

void LocalASRService::setupModelDirectory()
{
    if (auto error = ModelPathManager::setupModelDirectories())
        VLOG_ERROR(QStringLiteral("[LocalASR] 创建模型目录失败: ") + error->description);
}

void LocalASRService::loadModelPath()
{
    QString path;
    if (const auto custom = customModelPath()) {
        path = *custom;
        VLOG_INFO(QStringLiteral("[LocalASR] 使用自定义模型路径: ") + path);
    } else {
        path = ModelPathManager::shared().modelFilePath();
        VLOG_INFO(QStringLiteral("[LocalASR] 使用默认模型路径: ") + path);
    }
    {
        // The path is worked out before locking, so the lock covers just the assignment. The mutex
        // is not recursive: callers must not hold m_modelLock.
        std::lock_guard lock(m_modelLock);
        m_modelPath = path;
    }
    ModelPathManager::shared().printModelInfo();
}

bool LocalASRService::isModelAvailable() const
{
    if (const auto custom = customModelPath()) {
        if (QFileInfo(*custom).isFile()) {
            VLOG_INFO(QStringLiteral("[LocalASR] ✅ 找到自定义模型文件: ") + *custom);
            return true;
        }
        VLOG_WARNING(QStringLiteral("[LocalASR] 自定义模型文件不存在: ") + *custom);
        // A custom path that names no file is final: there is no fall back to the default model.
        return false;
    }
    // This function takes no lock, which lets preloadModel() call it while holding m_modelLock.
    const auto [complete, missing] = ModelPathManager::shared().checkModelFiles();
    if (!complete)
        VLOG_WARNING(QStringLiteral("[LocalASR] 模型文件缺失: ") + missing.join(QStringLiteral(", ")));
    return complete;
}

bool LocalASRService::isModelLoaded() const
{
    std::lock_guard lock(m_modelLock);
    return m_isModelLoaded;
}

bool LocalASRService::isPreloading() const
{
    std::lock_guard lock(m_modelLock);
    return m_isPreloading;
}

std::optional<QString> LocalASRService::modelPath() const
{
    std::lock_guard lock(m_modelLock);
    return m_modelPath;
}

std::shared_ptr<const LocalASRService::Model> LocalASRService::loadedModel() const
{
    std::lock_guard lock(m_modelLock);
    // The caller gets its own reference, so an unload after this leaves its model alive.
    return m_model;
}

void LocalASRService::preloadModel()
{
    // The test and the setting of m_isPreloading happen under one lock, so two calls cannot both
    // queue a load. A load begun by a recognition does not set the flag; a preload queued
    // meanwhile waits in initializeModel() and finds the model there.
    std::lock_guard lock(m_modelLock);
    if (m_isModelLoaded || m_isPreloading) {
        VLOG_INFO(QStringLiteral("[LocalASR] 模型已加载或正在加载中，跳过预加载"));
        return;
    }
    if (!isModelAvailable()) {
        VLOG_WARNING(QStringLiteral("[LocalASR] 模型文件不可用，跳过预加载"));
        return;
    }
    m_isPreloading = true;
    VLOG_INFO(QStringLiteral("[LocalASR] 🚀 开始后台预加载模型..."));
    // A weak reference, so a queued preload does not keep the service alive; recognizeAudio()
    // holds a strong one because its completion has to run.
    QThreadPool::globalInstance()->start([weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self)
            return;
        // Called without m_modelLock, which it takes itself.
        const std::optional<Error> error = self->initializeModel();
        {
            std::lock_guard lock(self->m_modelLock);
            // Cleared after a failure too, or no later preload could start.
            self->m_isPreloading = false;
        }
        if (error)
            VLOG_ERROR(QStringLiteral("[LocalASR] ❌ 模型预加载失败: ") + error->description);
        else
            VLOG_INFO(QStringLiteral("[LocalASR] ✅ 模型预加载完成"));
    });
}

void LocalASRService::unloadModel()
{
    std::lock_guard lock(m_modelLock);
    if (!m_isModelLoaded) {
        VLOG_INFO(QStringLiteral("[LocalASR] 模型未加载，无需卸载"));
        return;
    }
    VLOG_INFO(QStringLiteral("[LocalASR] 🔄 开始卸载模型..."));
    m_model.reset(); // the session and vocabulary go once no recognition holds them
    // Changes together with m_model under the lock, so a reader cannot see one without the other.
    m_isModelLoaded = false;
    VLOG_INFO(QStringLiteral("[LocalASR] ✅ 模型已卸载，内存已释放"));
}

std::optional<Error> LocalASRService::initializeModel()
{
    // Held to the end, while m_modelLock stays free during the slow file work and state queries
    // need not wait for it.
    std::lock_guard loading(m_loadLock);
    if (loadedModel())
        return std::nullopt; // a load that ran while this one waited has done the work
    // The setting is read again for each load, so a changed path takes effect at the next one.
    loadModelPath();
    const QString path = modelPath().value_or(QString());
    VLOG_INFO(QStringLiteral("[LocalASR] 初始化 ONNX 模型: ") + path);

    auto engine = std::make_shared<ONNXInferenceEngine>(path);
    // The parts stay in local pointers until all are ready, so an early return publishes nothing.
    if (auto error = engine->loadModel())
        return error;

    // The companion files are looked for in the model file's own folder: /a/b.onnx gives
    // /a/tokens.json and /a/am.mvn.
    const QString dir = QFileInfo(path).path();
    const QString tokensPath = dir + QStringLiteral("/tokens.json");
    auto decoder = std::make_shared<TokenDecoder>(tokensPath);
    if (QFile::exists(tokensPath)) {
        // A missing vocabulary is tolerated, but one that is there and fails to load ends the
        // whole load.
        if (auto error = decoder->loadTokens())
            return error;
    } else {
        VLOG_WARNING(QStringLiteral("[LocalASR] tokens.json 不存在，使用简单解码"));
    }

    std::shared_ptr<CMVNNormalizer> cmvn;
    const QString mvnPath = dir + QStringLiteral("/am.mvn");
    if (QFile::exists(mvnPath)) {
        cmvn = std::make_shared<CMVNNormalizer>();
        if (auto error = cmvn->loadFromFile(mvnPath)) {
            VLOG_WARNING(QStringLiteral("[LocalASR] ⚠️ CMVN 加载失败: ") + error->description);
            // Unusable statistics become null, just as if the file were absent, and the load goes
            // on.
            cmvn.reset();
        } else {
            VLOG_INFO(QStringLiteral("[LocalASR] ✅ CMVN 归一化器加载成功"));
        }
    } else {
        VLOG_INFO(QStringLiteral("[LocalASR] ℹ️ am.mvn 不存在，将跳过 CMVN 归一化"));
    }

    VLOG_INFO(QStringLiteral("[LocalASR] ✅ LFR 处理器初始化完成 (m=7, n=6)"));
    {
        std::lock_guard lock(m_modelLock);
        m_model = std::make_shared<Model>(Model{std::move(engine), std::move(decoder), std::move(cmvn)});
        m_isModelLoaded = true;
    }
    VLOG_INFO(QStringLiteral("[LocalASR] ✅ 模型初始化完成"));
    return std::nullopt;
}

void LocalASRService::recognizeAudio(const QByteArray& audioData, Completion completion)
{
    VLOG_INFO(QStringLiteral("[LocalASR] 开始本地语音识别，音频大小: %1 bytes").arg(audioData.size()));
    if (!isModelAvailable()) {
        const Error error = LocalASRError::modelNotAvailable();
        VLOG_ERROR(QStringLiteral("[LocalASR] ") + error.description);
        completion(error);
        return;
    }
    QThreadPool::globalInstance()->start([self = shared_from_this(), audioData, completion = std::move(completion)] {
        // The inner lambda gathers every early return into one result, so logging, wrapping and
        // the completion each have a single place below.
        Result<QString> result = [&]() -> Result<QString> {
            // The audio goes straight into the features as it is decoded. Before a model is
            // loaded they are made without its statistics, which runInference applies after it.
            const std::shared_ptr<const Model> model = self->loadedModel();
            // The extractor and the model are declared before the pipeline that refers to them, so
            // they are destroyed after it.
            const FbankFeatureExtractor extractor;
            FeaturePipeline features(extractor, stacking(), model ? model->cmvn.get() : nullptr);
            const Result<qint64> pcmBytes = self->preprocessAudio(audioData, features);
            if (!pcmBytes.ok())
                return pcmBytes.error();
            VLOG_INFO(QStringLiteral("[LocalASR] 音频预处理完成，大小: %1 bytes").arg(pcmBytes.value()));
            return self->runInference(features, model);
        }();
        if (result.ok()) {
            VLOG_INFO(QStringLiteral("[LocalASR] 识别成功: ") + LogText::length(result.value()));
        } else if (result.error().domain == QLatin1String(LocalASRError::Domain)) {
            VLOG_ERROR(QStringLiteral("[LocalASR] 识别失败: ") + result.error().description);
        } else {
            VLOG_ERROR(QStringLiteral("[LocalASR] 未知错误: ") + result.error().description);
            // Errors already in this domain pass unchanged; wrapping them too would hide their
            // code behind UnknownError.
            result = LocalASRError::unknownError(result.error());
        }
        Dispatch::mainAsync([completion, result] { completion(result); });
    });
}

Result<qint64> LocalASRService::preprocessAudio(const QByteArray& audioData, FeaturePipeline& features) const
{
    VLOG_INFO(QStringLiteral("[LocalASR] 开始音频预处理..."));
    const Result<qint64> samples = AudioPreprocessor::convertToPCM(audioData, 16000.0, features);
    if (!samples.ok()) {
        VLOG_ERROR(QStringLiteral("[LocalASR] ❌ 音频预处理失败: ") + samples.error().description);
        // Wrapped here, so recognizeAudio() sees its own domain and does not wrap it again.
        return LocalASRError::audioPreprocessingFailed(samples.error().description);
    }
    VLOG_INFO(QStringLiteral("[LocalASR] ✅ 音频预处理完成，PCM 大小: %1 bytes").arg(samples.value() * 2));
    // Two bytes per 16-bit sample: one second at 16000 Hz gives 32000.
    return samples.value() * 2;
}

Result<QString> LocalASRService::runInference(FeaturePipeline& pipeline, std::shared_ptr<const Model> model)
{
    VLOG_INFO(QStringLiteral("[LocalASR] 开始模型推理..."));
    // Noted before `model` may be replaced below, because afterwards nothing shows whether the
    // pipeline had the statistics. Without this the rows could be normalised twice or not at all.
    const bool normalised = model != nullptr;
    if (!model) {
        if (auto error = initializeModel())
            return *error;
        model = loadedModel();
        // An unload can come between the publishing and this second look, leaving null.
        if (!model)
            return LocalASRError::modelNotAvailable();
    }

    // The pipeline may be finished only once, so a failed load above returns before it.
    Result<FeatureMatrix> stacked = pipeline.finish();
    if (stacked.ok() && !normalised && model->cmvn) {
        if (auto error = model->cmvn->normalizeInPlace(stacked.value()))
            stacked = *error;
    }
    if (!stacked.ok())
        return stacked.error();
    const FeatureMatrix features = std::move(stacked).value();
    if (features.rows == 0) {
        // Too short for one frame: nothing to recognise, and nothing to hand to the model.
        VLOG_WARNING(QStringLiteral("[LocalASR] 识别结果为空"));
        return LocalASRError::inferenceFailed(QStringLiteral("识别结果为空"));
    }
    if (model->cmvn) {
        VLOG_INFO(QStringLiteral("[LocalASR] CMVN 归一化后特征形状: [%1, %2]").arg(features.rows).arg(features.columns));
    } else {
        VLOG_INFO(QStringLiteral("[LocalASR] ⚠️ 跳过 CMVN 归一化（am.mvn 不存在）"));
    }

    const Result<std::vector<qint64>> ids = model->engine->runInference(features);
    // Returned as it is; recognizeAudio() wraps it if it comes from another domain.
    if (!ids.ok())
        return ids.error();
    const QString text = model->decoder->decode(ids.value());
    // An empty text is reported as a failure, so a successful result always holds some text.
    if (text.isEmpty()) {
        VLOG_WARNING(QStringLiteral("[LocalASR] 识别结果为空"));
        return LocalASRError::inferenceFailed(QStringLiteral("识别结果为空"));
    }
    VLOG_INFO(QStringLiteral("[LocalASR] ✅ 识别成功: ") + LogText::length(text));
    return text;
}
