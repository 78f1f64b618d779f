/*
 * Forwards the QML call to the shared colorFromHex(), which does the parsing.
 */
#include "qml/kit/UiColors.h"

#include "ui/kit/ColorFromHex.h"

QColor UiColors::fromHex(const QString& text) const
{
    return colorFromHex(text);
}
