#include "LogRedaction.h"

#include <QRegularExpression>

namespace LogRedaction {

QString maskJsonKeys(QString text, const QStringList& keys)
{
    for (const QString& key : keys) {
        // The key, the colon, the opening quote, then the value up to (not including) its end quote.
        const QRegularExpression value(QStringLiteral("(\"%1\"\\s*:\\s*\")(?:[^\"\\\\]|\\\\.)*")
                                           .arg(QRegularExpression::escape(key)));
        text.replace(value, QStringLiteral("\\1") + Mask);
    }
    return text;
}

QString maskSecrets(QString text, const QStringList& secrets)
{
    for (const QString& secret : secrets) {
        if (!secret.isEmpty())
            text.replace(secret, Mask);
    }
    return text;
}

} // namespace LogRedaction
