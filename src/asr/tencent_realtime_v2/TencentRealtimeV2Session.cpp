/*
 * Builds the signed address for one engine connection. makeSignedURL collects the parameters,
 * sorts them by key, signs the raw text of host, path and pairs, then adds the signature as one
 * more parameter and encodes the pairs for the query. Signing uses the unencoded values and the
 * query the encoded ones, so the two strings are built separately from the same list.
 */
#include "TencentRealtimeV2Session.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QRandomGenerator>
#include <QStringEncoder>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>

namespace {

using Parameter = QPair<QString, QString>;

std::optional<QByteArray> strictUtf8(const QString& text)
{
    QStringEncoder encoder(QStringEncoder::Utf8);
    // encode() converts lazily: naming QByteArray as the type makes the conversion happen here,
    // before hasError() is asked.
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt; // a lone surrogate
    return bytes;
}

std::optional<QByteArray> hmacSha1(const QByteArray& key, const QByteArray& message)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha1(), key.constData(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.constData()), static_cast<size_t>(message.size()),
              digest, &length))
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

// Every byte but the RFC 3986 unreserved characters becomes "%XX" with upper-case digits.
QString percentEncoded(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

} // namespace

TencentRealtimeV2Session::TencentRealtimeV2Session(TencentRealtimeV2Credentials credentials,
                                                   QString engineModelType, Options options)
    : m_credentials(std::move(credentials)), m_engineModelType(std::move(engineModelType)),
      m_options(std::move(options))
{
    // Empty functions are replaced once here, so makeSignedURL can call both without a check.
    if (!m_options.clock)
        m_options.clock = [] { return QDateTime::currentSecsSinceEpoch(); };
    if (!m_options.nonce)
        m_options.nonce = [] { return QRandomGenerator::system()->bounded(1000000u, 10000000u); };
}

Result<QUrl, TencentRealtimeV2Error> TencentRealtimeV2Session::makeSignedURL(
    const QString& voiceId, const std::optional<QString>& hotwordList) const
{
    const qint64 timestamp = m_options.clock();
    const quint32 nonce = m_options.nonce();
    if (auto invalid = m_credentials.validate())
        return *invalid;

    // The signed address states its own lifetime of one hour: a timestamp of 1700000000 gives an
    // expired value of 1700003600.
    QList<Parameter> parameters{
        {QStringLiteral("engine_model_type"), m_engineModelType},
        {QStringLiteral("expired"), QString::number(timestamp + 3600)},
        {QStringLiteral("nonce"), QString::number(nonce)},
        {QStringLiteral("secretid"), m_credentials.secretId},
        {QStringLiteral("timestamp"), QString::number(timestamp)},
        {QStringLiteral("voice_format"), QStringLiteral("1")},
        {QStringLiteral("voice_id"), voiceId},
    };
    if (hotwordList && !hotwordList->isEmpty())
        parameters.append({QStringLiteral("hotword_list"), *hotwordList});
    auto byKey = [](const Parameter& a, const Parameter& b) { return a.first < b.first; };
    // The signature depends on this order. A hot-word list, appended last, moves between "expired"
    // and "nonce".
    std::sort(parameters.begin(), parameters.end(), byKey);

    const QString path = QStringLiteral("/asr/v2/") + m_credentials.appId;
    QStringList rawPairs;
    for (const Parameter& parameter : parameters)
        rawPairs.append(parameter.first + QLatin1Char('=') + parameter.second);
    // The scheme is left out of the signed text, and the values go in without percent-encoding.
    const QString signingString = m_options.host + path + QLatin1Char('?') + rawPairs.join(QLatin1Char('&'));

    // toUtf8() would replace a lone surrogate and sign a different text without notice; the strict
    // conversion turns that into an error.
    const auto key = strictUtf8(m_credentials.secretKey);
    const auto message = strictUtf8(signingString);
    if (!key || !message)
        return TencentRealtimeV2Error::signatureFailed(QStringLiteral("无法编码签名输入"));
    const auto digest = hmacSha1(*key, *message);
    if (!digest)
        return TencentRealtimeV2Error::signatureFailed(QStringLiteral("无法编码签名输入"));

    // Parsing host and path first catches a malformed host or app id before the query is added.
    QUrl url(QStringLiteral("wss://") + m_options.host + path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return TencentRealtimeV2Error::invalidRequest(QStringLiteral("无法创建 URLComponents"));

    // Added only after signing, since the signature cannot cover itself. Sorting again puts it
    // between "secretid" and "timestamp".
    parameters.append({QStringLiteral("signature"), QString::fromLatin1(digest->toBase64())});
    std::sort(parameters.begin(), parameters.end(), byKey);
    QStringList encodedPairs;
    // Base64 may contain "+", "/" and "=", which become "%2B", "%2F" and "%3D", so they cannot be
    // taken for query syntax.
    for (const Parameter& parameter : parameters)
        encodedPairs.append(percentEncoded(parameter.first) + QLatin1Char('=') + percentEncoded(parameter.second));
    url.setQuery(encodedPairs.join(QLatin1Char('&')), QUrl::StrictMode);
    if (!url.isValid())
        return TencentRealtimeV2Error::invalidRequest(QStringLiteral("无法生成最终 WebSocket URL"));
    return url;
}
