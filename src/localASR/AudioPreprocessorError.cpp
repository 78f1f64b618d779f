/*
 * Builds the error values of the audio conversion, each pairing a code of the shared domain with a
 * fixed message for display.
 */
#include "AudioPreprocessorError.h"

namespace AudioPreprocessorError {

Error conversionFailed(const QString& detail)
{
    // The cause is appended to the message, so callers pass only the detail, without a prefix of
    // their own.
    return Error{.domain = Domain, .code = int(Code::ConversionFailed),
                 .description = QStringLiteral("音频格式转换失败: ") + detail};
}

Error formatCreationFailed()
{
    return Error{.domain = Domain, .code = int(Code::FormatCreationFailed), .description = QStringLiteral("创建音频格式失败")};
}

Error converterCreationFailed()
{
    return Error{.domain = Domain, .code = int(Code::ConverterCreationFailed),
                 .description = QStringLiteral("创建格式转换器失败")};
}

Error bufferCreationFailed()
{
    return Error{.domain = Domain, .code = int(Code::BufferCreationFailed), .description = QStringLiteral("创建音频缓冲区失败")};
}

} // namespace AudioPreprocessorError
