#pragma once

#include <QJsonValue>
#include <QString>

// What the history's printed lines may not show: the user's words (a recording's transcript,
// what the server made of it, a text the page hands over), which they show by their length.
namespace HistoryLogText {

// The compact JSON text of value with those words as "长度 N", at any depth.
QString maskedJson(const QJsonValue& value);

} // namespace HistoryLogText
