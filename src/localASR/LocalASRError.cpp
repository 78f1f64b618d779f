/*
 * Builds the Error values of local recognition, all under one Domain, by which recognizeAudio()
 * tells them from errors it still has to wrap.
 */
#include "LocalASRError.h"

namespace LocalASRError {

Error audioPreprocessingFailed(const QString& detail)
{
    return Error{.domain = Domain, .code = int(Code::AudioPreprocessingFailed),
                 .description = QStringLiteral("音频预处理失败: ") + detail};
}

Error inferenceFailed(const QString& detail)
{
    return Error{.domain = Domain, .code = int(Code::InferenceFailed), .description = QStringLiteral("模型推理失败: ") + detail};
}

Error unknownError(const Error& wrapped)
{
    // The wrapped error's code is dropped; its description is appended to the text and its domain
    // is kept in userInfo.
    return Error{.domain = Domain, .code = int(Code::UnknownError),
                 .description = QStringLiteral("未知错误: ") + wrapped.description,
                 .userInfo = {{QString::fromLatin1(UnderlyingDomainKey), wrapped.domain}}};
}

Error modelNotAvailable()
{
    return Error{.domain = Domain, .code = int(Code::ModelNotAvailable),
                 .description = QStringLiteral("本地识别模型不可用，请检查模型路径设置")};
}

} // namespace LocalASRError
