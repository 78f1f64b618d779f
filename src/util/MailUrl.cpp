/*
 * Builds the mailto address and tries it first; copying is the fallback.
 */
#include "MailUrl.h"

namespace MailUrl {

QUrl withBody(const QString& text)
{
    QString body = text;
    // Folding CRLF to LF first keeps an existing pair from becoming CR CR LF.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QUrl::fromEncoded("mailto:?body=" + QUrl::toPercentEncoding(body), QUrl::StrictMode);
}

bool openOrCopy(const QString& text, const std::function<bool(const QUrl&)>& openUrl,
                const std::function<void(const QString&)>& copy)
{
    if (openUrl(withBody(text)))
        return true;
    copy(text);
    return false;
}

} // namespace MailUrl
