#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The number literals of a JSON array of objects exactly as written, for the members whose
// digits a JSON document would round (integers beyond 2^63 − 1) or rewrite (the shortest form of
// a double). Entry i holds, for element i of the array, each member whose value is a number, by
// its decoded key; an element that is no object gives an empty entry. Where a key repeats, the
// last one counts, as QJsonDocument reads it.
//
// The text must already have been read as valid JSON; other text gives none.
std::optional<QList<QHash<QString, QByteArray>>> jsonNumberLiteralsOfArrayElements(const QByteArray& json);
