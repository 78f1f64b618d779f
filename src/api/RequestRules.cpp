/*
 * Decides which addresses may be requested and which may carry the token, and builds the
 * redirect-limited request. networkRequest() runs neither check itself, so callers ask those
 * first.
 */
#include "RequestRules.h"

#include "util/Loopback.h"

namespace RequestRules {

bool isSendable(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        return false;
    const QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    // Starts at 1 because the leading "/" yields an empty first piece: "/v1/a" splits into "",
    // "v1", "a" and passes, while "/v1/" ends in an empty piece and fails.
    for (qsizetype i = 1; i < segments.size(); ++i) {
        const QString& segment = segments[i];
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

bool mayCarryToken(const QUrl& url)
{
    return url.scheme() == QLatin1String("https") || isLoopback(url.host());
}

QNetworkRequest networkRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

} // namespace RequestRules
