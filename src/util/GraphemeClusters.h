#pragma once

#include <QString>
#include <QStringList>

// The text's user-perceived characters (grapheme clusters), in order.
QStringList graphemeClusters(const QString& text);
