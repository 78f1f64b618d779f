/*
 * Builds the engine's Error values. Each function picks a Code and a fixed text, two of them
 * append the caller's detail, and make() adds the domain, so the code tells failures apart
 * whatever the detail says.
 */
#include "ONNXInferenceError.h"

namespace ONNXInferenceError {

namespace {
Error make(Code code, const QString& description)
{
    return Error{.domain = Domain, .code = int(code), .description = description};
}
} // namespace

Error modelLoadFailed(const QString& detail)
{
    return make(Code::ModelLoadFailed, QStringLiteral("ONNX 模型加载失败: ") + detail);
}

Error inferenceFailed(const QString& detail)
{
    return make(Code::InferenceFailed, QStringLiteral("ONNX 推理失败: ") + detail);
}

Error sessionNotInitialized()
{
    return make(Code::SessionNotInitialized, QStringLiteral("ONNX 会话未初始化"));
}

Error invalidOutput()
{
    return make(Code::InvalidOutput, QStringLiteral("无效的输出"));
}

} // namespace ONNXInferenceError
