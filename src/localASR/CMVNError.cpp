/*
 * Builds the error values for loading and applying CMVN parameters; each function chooses a code
 * and a message, and one helper adds the shared domain.
 */
#include "CMVNError.h"

namespace CMVNError {

namespace {
Error make(Code code, const QString& description)
{
    return Error{.domain = Domain, .code = int(code), .description = description};
}
} // namespace

Error fileNotFound(const QString& path)
{
    return make(Code::FileNotFound, QStringLiteral("CMVN 文件不存在: ") + path);
}

Error fileReadFailed(const QString& path)
{
    return make(Code::FileReadFailed, QStringLiteral("CMVN 文件读取失败: ") + path);
}

Error dimensionMismatch(qint64 expected, qint64 actual)
{
    // The expected count comes first, in the message as in the parameters; swapping the arguments
    // would compile unnoticed.
    return make(Code::DimensionMismatch, QStringLiteral("CMVN 维度不匹配: 期望 %1, 实际 %2").arg(expected).arg(actual));
}

Error parseFailedEmpty()
{
    return make(Code::ParseFailedEmpty, QStringLiteral("CMVN 文件解析失败: 未找到有效数据"));
}

Error notLoaded()
{
    return make(Code::NotLoaded, QStringLiteral("CMVN 参数未加载"));
}

} // namespace CMVNError
