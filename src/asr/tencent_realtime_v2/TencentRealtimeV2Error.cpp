/*
 * Builds the engine's errors, words them for logs and for the user, and carries them through the
 * general Error type. The factories fix the kind, both text functions switch on it, and toError()
 * packs kind, text and server code so that fromError() can rebuild an equal value.
 */
#include "TencentRealtimeV2Error.h"

namespace {
// Written by toError() and read back by fromError(), so both sides must use the same keys.
const QString kTextKey = QStringLiteral("text");
const QString kServerCodeKey = QStringLiteral("serverCode");
} // namespace

TencentRealtimeV2Error::TencentRealtimeV2Error(Kind kind, QString text, qint64 serverCode)
    : m_kind(kind), m_text(std::move(text)), m_serverCode(serverCode)
{
}

TencentRealtimeV2Error TencentRealtimeV2Error::invalidConfiguration(const QString& text)
{
    return {Kind::InvalidConfiguration, text};
}

TencentRealtimeV2Error TencentRealtimeV2Error::invalidRequest(const QString& text)
{
    return {Kind::InvalidRequest, text};
}

TencentRealtimeV2Error TencentRealtimeV2Error::signatureFailed(const QString& text)
{
    return {Kind::SignatureFailed, text};
}

TencentRealtimeV2Error TencentRealtimeV2Error::invalidResponse(const QString& text)
{
    return {Kind::InvalidResponse, text};
}

TencentRealtimeV2Error TencentRealtimeV2Error::network(const QString& text)
{
    return {Kind::Network, text};
}

TencentRealtimeV2Error TencentRealtimeV2Error::server(qint64 code, const QString& message)
{
    // The one kind that carries a code; the others leave serverCode at 0.
    return {Kind::Server, message, code};
}

TencentRealtimeV2Error TencentRealtimeV2Error::timeout(const QString& text)
{
    return {Kind::Timeout, text};
}

TencentRealtimeV2Error TencentRealtimeV2Error::sessionClosed()
{
    // Has no text of its own, so both wordings for this kind are fixed sentences.
    return {Kind::SessionClosed, QString()};
}

QString TencentRealtimeV2Error::errorDescription() const
{
    switch (m_kind) {
    case Kind::InvalidConfiguration:
        return QStringLiteral("配置错误: ") + m_text;
    case Kind::InvalidRequest:
        return QStringLiteral("请求错误: ") + m_text;
    case Kind::SignatureFailed:
        return QStringLiteral("签名失败: ") + m_text;
    case Kind::InvalidResponse:
        return QStringLiteral("响应错误: ") + m_text;
    case Kind::Network:
        return QStringLiteral("网络错误: ") + m_text;
    case Kind::Server:
        // The number is filled in before the text, so a "%1" inside the server's message is left
        // as it stands. Code 4002 with "denied" gives "服务端错误(4002): denied".
        return QStringLiteral("服务端错误(%1): %2").arg(m_serverCode).arg(m_text);
    case Kind::Timeout:
        return QStringLiteral("超时: ") + m_text;
    case Kind::SessionClosed:
        return QStringLiteral("会话已关闭");
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new kind is not handled.
    return {};
}

QString TencentRealtimeV2Error::displayMessage() const
{
    switch (m_kind) {
    case Kind::InvalidConfiguration:
    case Kind::InvalidRequest:
    case Kind::SignatureFailed:
        return QStringLiteral("启动失败: ") + m_text;
    case Kind::InvalidResponse:
        return QStringLiteral("识别失败: 响应异常（%1）").arg(m_text);
    case Kind::Network:
        return QStringLiteral("识别失败: 网络异常（%1）").arg(m_text);
    case Kind::Server:
        return serverDisplayMessage(m_serverCode, m_text);
    case Kind::Timeout:
        return QStringLiteral("识别失败: 连接超时（%1）").arg(m_text);
    case Kind::SessionClosed:
        return QStringLiteral("识别失败: 会话已关闭");
    }
    return {};
}

// Picks a sentence by code and appends the server's message in full-width brackets. Code 4004 with
// " quota " gives "识别失败: 资源包耗尽 4004（quota）".
QString TencentRealtimeV2Error::serverDisplayMessage(qint64 code, const QString& message)
{
    QString base;
    switch (code) {
    case 4001: base = QStringLiteral("识别失败: 参数错误 4001"); break;
    case 4002: base = QStringLiteral("识别失败: 鉴权失败 4002"); break;
    case 4003: base = QStringLiteral("识别失败: 服务未开通 4003"); break;
    case 4004: base = QStringLiteral("识别失败: 资源包耗尽 4004"); break;
    case 4005: base = QStringLiteral("识别失败: 账户欠费 4005"); break;
    case 4006: base = QStringLiteral("识别失败: 超过并发限制 4006"); break;
    case 4007: base = QStringLiteral("识别失败: 音频解码失败 4007"); break;
    default: base = QStringLiteral("识别失败: 服务端错误 %1").arg(code); break;
    }
    // A message of white space alone counts as none, which avoids an empty pair of brackets.
    const QString detail = message.trimmed();
    return detail.isEmpty() ? base : base + QStringLiteral("（") + detail + QStringLiteral("）");
}

Error TencentRealtimeV2Error::toError() const
{
    // The code field holds the kind, so the server's own code has to travel in userInfo.
    return Error{
        .domain = QLatin1String(Domain),
        .code = static_cast<int>(m_kind),
        .description = errorDescription(),
        .userInfo = {{kTextKey, m_text},
                     {kServerCodeKey, m_serverCode},
                     {QLatin1String(DisplayMessageKey), displayMessage()}},
    };
}

std::optional<TencentRealtimeV2Error> TencentRealtimeV2Error::fromError(const Error& error)
{
    // The kinds run without gaps from 1 to 8, so checking both ends is enough to make the cast
    // below valid. A new last kind must replace SessionClosed here.
    if (error.domain != QLatin1String(Domain) || error.code < static_cast<int>(Kind::InvalidConfiguration)
        || error.code > static_cast<int>(Kind::SessionClosed))
        return std::nullopt;
    // The display message is not read back, since it follows from the other three values.
    return TencentRealtimeV2Error(static_cast<Kind>(error.code), error.userInfo.value(kTextKey).toString(),
                                  error.userInfo.value(kServerCodeKey).toLongLong());
}
