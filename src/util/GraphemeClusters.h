#pragma once

#include <QString>
#include <QStringList>

// The text's user-perceived characters (grapheme clusters), in order.
QStringList graphemeClusters(const QString& text);
// The first count user-perceived characters of a text (all of it when it has fewer).
QString textPrefix(const QString& text, int count);
