/*
 * Loads an ONNX model, feeds it one feature matrix and turns one of its outputs into token ids.
 * loadModel must succeed first; it fills m_impl with the session and the input and output names
 * that runInference relies on. runInference binds the features to the first input and int32
 * scalars to the others, runs the session and picks one output. extractTokenIds then decodes it:
 * float scores go through greedyArgmax and ctcCollapse, while integer outputs are taken as ids
 * directly. Exceptions from ONNX Runtime are caught and returned as errors.
 */
#include "ONNXInferenceEngine.h"

#include "localASR/ONNXInferenceError.h"
#include "localASR/ONNXRuntimeLibrary.h"
#include "util/Logger.h"

#include <QStringList>

#include <onnxruntime_cxx_api.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

using ElementType = ONNXInferenceEngine::ElementType;

// Types without a counterpart here, double among them, become Undefined, for which extractTokenIds
// logs a warning and returns no ids.
ElementType elementType(ONNXTensorElementDataType type)
{
    switch (type) {
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT: return ElementType::Float;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT8: return ElementType::Int8;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT8: return ElementType::UInt8;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32: return ElementType::Int32;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT32: return ElementType::UInt32;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64: return ElementType::Int64;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT64: return ElementType::UInt64;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_STRING: return ElementType::String;
    default: return ElementType::Undefined;
    }
}

// A result of 0 makes the byte count in runInference 0, and the tensor's data is then not asked
// for.
size_t elementSize(ONNXTensorElementDataType type)
{
    switch (type) {
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT32: return 4;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT64:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_DOUBLE: return 8;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT16:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT16:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT16:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_BFLOAT16: return 2;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT8:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT8:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_BOOL: return 1;
    default: return 0; // strings and others: no flat data to read
    }
}

QString shapeText(const std::vector<qint64>& shape)
{
    QStringList dims;
    for (qint64 d : shape)
        dims << QString::number(d);
    return QLatin1Char('[') + dims.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The shape [1, 50, 4] gives 200, and an empty shape, a scalar, gives 1. A negative dimension
// counts as 0, so the product can never turn into a huge size when cast to size_t.
qint64 elementCount(const std::vector<int64_t>& shape)
{
    qint64 count = 1;
    for (int64_t d : shape)
        count *= std::max<int64_t>(d, 0);
    return count;
}

// qint64 and int64_t can be distinct types of the same width, depending on the platform, so the
// vector is copied element by element.
std::vector<qint64> toQint64(const std::vector<int64_t>& values)
{
    return std::vector<qint64>(values.begin(), values.end());
}

Error loadFailure(const QString& reason)
{
    VLOG_ERROR(QStringLiteral("[ONNX] ❌ 模型加载失败: ") + reason);
    return ONNXInferenceError::modelLoadFailed(reason);
}

// In order of preference: the first of these names that the model has wins, wherever it stands
// among the outputs.
const char* const PreferredOutputs[] = {"ctc_logits", "logits", "token_ids", "output", "1", "tokens"};

} // namespace

// Keeps the ONNX Runtime types inside this source. The environment is declared before the session,
// so it is created first and destroyed last, as the session depends on it.
struct ONNXInferenceEngine::Impl {
    Ort::Env env{ORT_LOGGING_LEVEL_WARNING, "vorlin"};
    Ort::Session session{nullptr};
    std::vector<std::string> inputNames;
    std::vector<std::string> outputNames;
};

ONNXInferenceEngine::ONNXInferenceEngine(QString modelPath) : m_modelPath(std::move(modelPath)) {}
// Defaulted here, after Impl is defined, because destroying it needs the complete type.
ONNXInferenceEngine::~ONNXInferenceEngine() = default;

bool ONNXInferenceEngine::isLoaded() const
{
    return m_impl != nullptr;
}

std::optional<Error> ONNXInferenceEngine::loadModel()
{
    VLOG_INFO(QStringLiteral("[ONNX] 开始加载模型: ") + m_modelPath);
    // Has to come before any Ort object is created, since those call into the runtime library.
    if (const std::optional<Error> missing = ONNXRuntimeLibrary::ensureLoaded())
        return loadFailure(missing->description);
    try {
        // Built in a local object and handed over only when complete, so a failure halfway leaves
        // m_impl as it was and isLoaded never reports a half-built session.
        auto impl = std::make_unique<Impl>();
        Ort::SessionOptions options;
        impl->session = Ort::Session(impl->env, m_modelPath.toUtf8().constData(), options);
        Ort::AllocatorWithDefaultOptions allocator;
        // The runtime returns each name in a buffer that is freed at the end of the statement, so
        // it is copied into a std::string.
        for (size_t i = 0; i < impl->session.GetInputCount(); ++i)
            impl->inputNames.emplace_back(impl->session.GetInputNameAllocated(i, allocator).get());
        for (size_t i = 0; i < impl->session.GetOutputCount(); ++i)
            impl->outputNames.emplace_back(impl->session.GetOutputNameAllocated(i, allocator).get());
        m_impl = std::move(impl);
    } catch (const std::exception& e) {
        return loadFailure(QString::fromUtf8(e.what()));
    }
    VLOG_INFO(QStringLiteral("[ONNX] ✅ 模型加载成功"));
    printModelInfo();
    return std::nullopt;
}

void ONNXInferenceEngine::printModelInfo() const
{
    if (!m_impl)
        return;
    VLOG_INFO(QStringLiteral("[ONNX] ===== 模型信息 ====="));
    VLOG_INFO(QStringLiteral("[ONNX] 输入数量: %1").arg(m_impl->inputNames.size()));
    for (size_t i = 0; i < m_impl->inputNames.size(); ++i)
        VLOG_INFO(QStringLiteral("[ONNX]   输入 %1: %2").arg(i + 1).arg(QString::fromStdString(m_impl->inputNames[i])));
    VLOG_INFO(QStringLiteral("[ONNX] 输出数量: %1").arg(m_impl->outputNames.size()));
    for (size_t i = 0; i < m_impl->outputNames.size(); ++i)
        VLOG_INFO(QStringLiteral("[ONNX]   输出 %1: %2").arg(i + 1).arg(QString::fromStdString(m_impl->outputNames[i])));
    VLOG_INFO(QStringLiteral("[ONNX] ==================="));
}

// The features are read as t rows of d floats with a batch dimension of 1 in front, so
// features.values must hold at least t × d values.
Result<std::vector<qint64>> ONNXInferenceEngine::runInference(const FeatureMatrix& features) const
{
    if (!m_impl)
        return ONNXInferenceError::sessionNotInitialized();
    const qint64 t = features.rows;
    const qint64 d = features.columns;
    VLOG_INFO(QStringLiteral("[ONNX] 开始推理，输入特征形状: [%1, %2]").arg(t).arg(d));
    try {
        // The row count is later passed as an int32 in "speech_lengths"; a larger one would be cut
        // off by that cast.
        if (t > std::numeric_limits<int32_t>::max())
            throw std::runtime_error("too many feature rows for an int32 length");
        VLOG_INFO(QStringLiteral("[ONNX] 输入张量形状: [1, %1, %2]").arg(t).arg(d));
        const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        const std::array<int64_t, 3> featureShape{1, t, d};
        // The tensor only wraps the caller's rows; ONNX Runtime does not write its inputs.
        float* featureData = const_cast<float*>(features.values.data());

        QStringList quoted;
        for (const std::string& name : m_impl->inputNames)
            quoted << QLatin1Char('"') + QString::fromStdString(name) + QLatin1Char('"');
        VLOG_INFO(QStringLiteral("[ONNX] 模型所需输入: [") + quoted.join(QStringLiteral(", ")) + QLatin1Char(']'));

        // Scalars live here so the tensors that wrap them stay valid until the run ends.
        std::map<std::string, int32_t> scalars;
        std::map<std::string, Ort::Value> bound;
        const std::array<int64_t, 1> scalarShape{1};
        // CreateTensor does not copy the value, so it is first stored in scalars and the tensor
        // refers to that entry. Each scalar has the shape [1].
        auto bindScalar = [&](const std::string& name, int32_t value) {
            scalars[name] = value;
            bound.insert_or_assign(name, Ort::Value::CreateTensor<int32_t>(memory, &scalars[name], 1,
                                                                           scalarShape.data(), 1));
        };
        auto has = [&](const char* name) {
            return std::find(m_impl->inputNames.begin(), m_impl->inputNames.end(), name) != m_impl->inputNames.end();
        };
        // The features go to whichever input the model lists first, whatever its name; the others
        // are recognised by name.
        if (!m_impl->inputNames.empty()) {
            const std::string& first = m_impl->inputNames.front();
            bound.insert_or_assign(first, Ort::Value::CreateTensor<float>(memory, featureData, size_t(t * d),
                                                                          featureShape.data(), 3));
            VLOG_INFO(QStringLiteral("[ONNX] 已设置输入 '%1': [1, %2, %3]")
                          .arg(QString::fromStdString(first), QString::number(t), QString::number(d)));
        }
        if (has("speech_lengths")) {
            bindScalar("speech_lengths", int32_t(t));
            VLOG_INFO(QStringLiteral("[ONNX] 已设置输入 'speech_lengths': [1] (值=%1)").arg(t));
        }
        if (has("language")) {
            bindScalar("language", 0);
            VLOG_INFO(QStringLiteral("[ONNX] 已设置输入 'language': [1] (值=0, auto)"));
        }
        if (has("textnorm")) {
            bindScalar("textnorm", 1);
            VLOG_INFO(QStringLiteral("[ONNX] 已设置输入 'textnorm': [1] (值=1)"));
        }
        // The run needs a value for every input. If the model expects another type or shape than
        // one int32 here, Run throws and the caller gets inferenceFailed.
        for (const std::string& name : m_impl->inputNames) {
            if (bound.count(name))
                continue;
            VLOG_WARNING(QStringLiteral("[ONNX] 未处理的输入: %1，尝试使用默认值 (int32=0)").arg(QString::fromStdString(name)));
            bindScalar(name, 0);
        }

        std::vector<const char*> inputNames;
        std::vector<Ort::Value> inputValues;
        // The map yields its entries sorted by name, not in the model's order. That is fine
        // because Run pairs inputs by name, as long as names and values are added in the same
        // step.
        for (auto& [name, value] : bound) {
            // Points into the key stored in bound, so bound must stay alive and unchanged until
            // Run returns.
            inputNames.push_back(name.c_str());
            inputValues.push_back(std::move(value));
        }
        // All outputs are requested in the order of m_impl->outputNames, so the same index serves
        // for a result and its name below.
        std::vector<const char*> outputNames;
        for (const std::string& name : m_impl->outputNames)
            outputNames.push_back(name.c_str());
        std::vector<Ort::Value> outputs = m_impl->session.Run(Ort::RunOptions{nullptr}, inputNames.data(),
                                                              inputValues.data(), inputValues.size(),
                                                              outputNames.data(), outputNames.size());
        VLOG_INFO(QStringLiteral("[ONNX] ✅ 推理完成，输出数量: %1").arg(outputs.size()));

        struct OutputInfo {
            bool readable = false;
            ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
            std::vector<int64_t> shape;
        };
        std::vector<OutputInfo> infos(outputs.size());
        for (size_t i = 0; i < outputs.size(); ++i) {
            const QString name = QString::fromStdString(m_impl->outputNames[i]);
            // An output that is not a tensor makes this call throw. Catching it here costs only
            // that output its entry, and the run goes on.
            try {
                const auto info = outputs[i].GetTensorTypeAndShapeInfo();
                infos[i] = {true, info.GetElementType(), info.GetShape()};
                VLOG_INFO(QStringLiteral("[ONNX] 输出 '%1': 形状=%2, 类型=%3")
                              .arg(name, shapeText(toQint64(infos[i].shape)),
                                   QString::number(int(elementType(infos[i].type)))));
            } catch (const std::exception& e) {
                VLOG_WARNING(QStringLiteral("[ONNX] 无法获取输出 '%1' 的信息: %2").arg(name, QString::fromUtf8(e.what())));
            }
        }

        int chosen = -1;
        for (const char* preferred : PreferredOutputs) {
            const auto found = std::find(m_impl->outputNames.begin(), m_impl->outputNames.end(), preferred);
            if (found != m_impl->outputNames.end()) {
                chosen = int(found - m_impl->outputNames.begin());
                VLOG_INFO(QStringLiteral("[ONNX] 找到 logits 输出: ") + QString::fromLatin1(preferred));
                break;
            }
        }
        if (chosen < 0) {
            // Starting at 0 with a strict comparison rules out empty outputs and lets the earlier
            // one win a tie. An output of shape [1, 50, 4] with 200 elements beats one of shape
            // [1].
            qint64 best = 0;
            for (size_t i = 0; i < infos.size(); ++i) {
                if (infos[i].readable && elementCount(infos[i].shape) > best) {
                    best = elementCount(infos[i].shape);
                    chosen = int(i);
                }
            }
            // Caught at the end of this function, so the caller sees inferenceFailed carrying this
            // text.
            if (chosen < 0)
                throw std::runtime_error(ONNXInferenceError::invalidOutput().description.toStdString());
            VLOG_INFO(QStringLiteral("[ONNX] 使用元素最多的输出作为 logits: ")
                      + QString::fromStdString(m_impl->outputNames[size_t(chosen)]));
        }

        const Ort::Value& output = outputs[size_t(chosen)];
        // Read again because an output chosen by its name may be one whose details could not be
        // read above. In that case this throws, and the run ends as a failure.
        const auto info = output.GetTensorTypeAndShapeInfo();
        const std::vector<int64_t> shape = info.GetShape();
        // A float output of shape [1, 50, 4] gives 200 × 4 = 800 bytes.
        const size_t bytes = size_t(elementCount(shape)) * elementSize(info.GetElementType());
        // The pointer refers to memory owned by outputs, so it is valid only within this block;
        // extractTokenIds copies what it needs.
        const void* data = bytes ? output.GetTensorData<void>() : nullptr;
        std::vector<qint64> ids = extractTokenIds(QString::fromStdString(m_impl->outputNames[size_t(chosen)]),
                                                  elementType(info.GetElementType()), toQint64(shape), data, bytes);
        VLOG_INFO(QStringLiteral("[ONNX] 提取到 token IDs: 1 个序列"));
        return ids;
    } catch (const std::exception& e) {
        const QString reason = QString::fromUtf8(e.what());
        VLOG_ERROR(QStringLiteral("[ONNX] ❌ 推理失败: ") + reason);
        return ONNXInferenceError::inferenceFailed(reason);
    }
}

// Picks the best-scoring entry of each frame independently. The scores must lie row by row, frames
// × vocabulary of them, and frames must not be negative; the caller checks both.
std::vector<qint64> ONNXInferenceEngine::greedyArgmax(const float* logits, qint64 frames, qint64 vocabulary)
{
    std::vector<qint64> ids;
    if (vocabulary <= 0)
        return ids;
    ids.reserve(size_t(frames));
    for (qint64 t = 0; t < frames; ++t) {
        const float* row = logits + t * vocabulary;
        qint64 best = 0;
        float bestValue = row[0];
        for (qint64 v = 1; v < vocabulary; ++v) {
            // The strict comparison keeps the lowest index on a tie: a row of 0.1, 0.7, 0.7 gives
            // 1.
            if (row[v] > bestValue) {
                bestValue = row[v];
                best = v;
            }
        }
        ids.push_back(best);
    }
    return ids;
}

// Applies the CTC rule with 0 as the blank: repeats are merged first, then blanks dropped. The ids
// 0, 5, 5, 0, 5, 7, 7 become 5, 5, 7.
std::vector<qint64> ONNXInferenceEngine::ctcCollapse(const std::vector<qint64>& rawIds)
{
    std::vector<qint64> kept;
    qint64 previous = 0;
    for (qint64 id : rawIds) {
        if (id != 0 && id != previous)
            kept.push_back(id);
        // Updated for blanks too. That is what lets the second 5 in the example count as a new
        // token, since the blank between them breaks the repetition.
        previous = id;
    }
    return kept;
}

// Only float data needs decoding; integer outputs are passed on whole, with no merging and no
// removal of zeros. data may be null when byteCount is 0, which is why each copy is guarded.
std::vector<qint64> ONNXInferenceEngine::extractTokenIds(const QString& outputName, ElementType type,
                                                         const std::vector<qint64>& shape, const void* data,
                                                         size_t byteCount)
{
    VLOG_INFO(QStringLiteral("[ONNX] 从输出 '%1' 提取 tokens").arg(outputName));
    VLOG_INFO(QStringLiteral("[ONNX]   - 形状: ") + shapeText(shape));
    VLOG_INFO(QStringLiteral("[ONNX]   - 数据类型: %1").arg(int(type)));
    VLOG_INFO(QStringLiteral("[ONNX]   - 数据大小: %1 bytes").arg(byteCount));
    std::vector<qint64> ids;
    switch (type) {
    case ElementType::Float: {
        // Whole elements only: leftover bytes that do not fill a float are ignored.
        const size_t count = byteCount / 4;
        std::vector<float> values(count);
        if (count)
            std::memcpy(values.data(), data, count * 4);
        VLOG_INFO(QStringLiteral("[ONNX]   - 输出是 Float (logits)，需要取 argmax"));
        VLOG_INFO(QStringLiteral("[ONNX]   - Float 元素数量: %1").arg(count));
        // Three dimensions are read as batch, frames and vocabulary, and just this layout is
        // decoded.
        if (shape.size() == 3) {
            const qint64 batches = shape[0];
            const qint64 frames = shape[1];
            const qint64 vocabulary = shape[2];
            VLOG_INFO(QStringLiteral("[ONNX]   - Logits 形状: batch=%1, seq=%2, vocab=%3").arg(batches).arg(frames).arg(vocabulary));
            // Batch 0 only; a tensor without it (a batch of 0) holds nothing to decode.
            const qint64 decodable = batches > 0 && vocabulary > 0 ? frames : 0;
            // Makes sure greedyArgmax stays inside the buffer. For [2, 50, 4] it needs 200 of the
            // 400 floats, and those are the first batch because the batch is the outermost
            // dimension.
            if (decodable > 0 && qint64(count) >= decodable * vocabulary) {
                const std::vector<qint64> raw = greedyArgmax(values.data(), decodable, vocabulary);
                VLOG_INFO(QStringLiteral("[ONNX]   - Argmax 后得到 %1 个原始 tokens").arg(raw.size()));
                ids = ctcCollapse(raw);
            }
            VLOG_INFO(QStringLiteral("[ONNX]   - CTC 解码后得到 %1 个 tokens (原始: %2)").arg(ids.size()).arg(frames));
        } else if (shape.size() == 2) {
            VLOG_WARNING(QStringLiteral("[ONNX]   - 2D Float 输出，需要确认维度含义"));
        }
        break;
    }
    case ElementType::Int32: {
        const size_t count = byteCount / 4;
        std::vector<int32_t> values(count);
        if (count)
            std::memcpy(values.data(), data, count * 4);
        // Widens each 32-bit value to 64 bits, so the data cannot be copied straight into ids as
        // in the Int64 case.
        ids.assign(values.begin(), values.end());
        VLOG_INFO(QStringLiteral("[ONNX]   - 解析为 Int32，元素数量: %1").arg(count));
        break;
    }
    case ElementType::Int64: {
        const size_t count = byteCount / 8;
        ids.resize(count);
        if (count)
            std::memcpy(ids.data(), data, count * 8);
        VLOG_INFO(QStringLiteral("[ONNX]   - 解析为 Int64，元素数量: %1").arg(count));
        break;
    }
    default:
        VLOG_WARNING(QStringLiteral("[ONNX]   - 未知数据类型: %1").arg(int(type)));
        break;
    }
    // An empty list is only worth a warning: runInference returns it as a success, so callers must
    // be ready for a result without tokens.
    if (ids.empty()) {
        VLOG_WARNING(QStringLiteral("[ONNX]   - ⚠️ 没有解析到任何 tokens"));
    } else {
        // The ids spell what was said: the log keeps their number only.
        VLOG_INFO(QStringLiteral("[ONNX]   - 前 %1 个 tokens: [未记录内容]").arg(std::min<size_t>(ids.size(), 10)));
    }
    return ids;
}
