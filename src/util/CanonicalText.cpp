/*
 * Normalises text to NFC through Qt; the optional overload passes an absent value through
 * unchanged.
 */
#include "CanonicalText.h"

QString canonicalText(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

std::optional<QString> canonicalText(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return canonicalText(*text);
}
