/*
 * Helpers the typed requests share to form addresses, headers and JSON bodies.
 */
#include "APIRequest.h"

#include "util/AppConfig.h"

#include <QUrl>

QString APIRequest::endpoint(const QString& relativePath)
{
    // Joined without a separator, so relativePath starts without a slash.
    return AppConfig::current().apiBaseUrl.toString() + relativePath;
}

QString APIRequest::endpoint(const QString& relativePath, const QString& segment)
{
    // Encoding also covers "/", so "a/b" becomes "a%2Fb"; dots stay as they are.
    return endpoint(relativePath) + QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

APIRequest::HeaderMap APIRequest::jsonContentType()
{
    return {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
}

void APIRequest::insertPresent(QJsonObject& body, const QString& key, const std::optional<QString>& value)
{
    // An empty text is present and is sent as "".
    if (value)
        body.insert(key, *value);
}
