#pragma once

#include <QString>

#include <optional>

// A text as equality compares it: its canonical composition (Unicode NFC), so "é" written as "e"
// and a combining accent equals the precomposed "é".
QString canonicalText(const QString& text);
std::optional<QString> canonicalText(const std::optional<QString>& text);
