#include "qml/UiColors.h"

#include "ui/ColorFromHex.h"

QColor UiColors::fromHex(const QString& text) const
{
    return colorFromHex(text);
}
