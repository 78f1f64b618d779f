/*
 * Builds the Error values for a vocabulary that cannot be loaded, all in one domain; only
 * loadFailed() carries a detail, the other two have fixed texts.
 */
#include "TokenDecoderError.h"

namespace TokenDecoderError {

Error loadFailed(const QString& detail)
{
    return Error{.domain = Domain, .code = int(Code::LoadFailed), .description = QStringLiteral("加载 tokens 失败: ") + detail};
}

Error invalidTokensFile()
{
    return Error{.domain = Domain, .code = int(Code::InvalidTokensFile), .description = QStringLiteral("无效的 tokens 文件格式")};
}

Error unsupportedFormat()
{
    return Error{.domain = Domain, .code = int(Code::UnsupportedFormat), .description = QStringLiteral("不支持的 tokens 文件格式")};
}

} // namespace TokenDecoderError
