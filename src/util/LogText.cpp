/*
 * Prepares text for log lines: oneLine() makes control characters visible as escapes, while
 * withoutBidiControls() drops the directional ones. Both test single UTF-16 units, which is enough
 * because the characters they look for all lie in the BMP and no surrogate falls in their ranges.
 */
#include "LogText.h"

#include <QList>

#include <algorithm>

namespace LogText {

namespace {

bool isBidiControl(char16_t c)
{
    return (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) // embeddings, overrides, isolates
        || c == 0x200e || c == 0x200f || c == 0x061c;                    // directional marks
}

bool needsEscape(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) // C0, DEL, C1 (NEL among them)
        || c == 0x2028 || c == 0x2029             // line and paragraph separators
        || isBidiControl(c);
}

} // namespace

QString boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString length(const QString& text)
{
    // Counts code points, not UTF-16 units: an emoji stored as a surrogate pair counts once.
    return QStringLiteral("长度 %1").arg(text.toUcs4().size());
}

QString withoutBidiControls(const QString& text)
{
    QString plain = text;
    plain.removeIf([](QChar c) { return isBidiControl(c.unicode()); });
    return plain;
}

QString oneLine(const QString& message)
{
    const auto first = std::find_if(message.cbegin(), message.cend(), [](QChar c) { return needsEscape(c.unicode()); });
    // Nothing to escape: the message is returned without building a new string.
    if (first == message.cend())
        return message;
    QString escaped = message.first(first - message.cbegin());
    escaped.reserve(message.size() + 16);
    for (auto it = first; it != message.cend(); ++it) {
        const char16_t c = it->unicode();
        if (!needsEscape(c))
            escaped.append(*it);
        else if (c == u'\n')
            escaped.append(QLatin1String("\\n"));
        else if (c == u'\r')
            escaped.append(QLatin1String("\\r"));
        else if (c == u'\t')
            escaped.append(QLatin1String("\\t"));
        else
            escaped.append(QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0')));
    }
    return escaped;
}

} // namespace LogText
