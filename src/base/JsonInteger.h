#pragma once

#include "base/JsonNode.h"

#include <QtGlobal>

#include <concepts>
#include <limits>
#include <optional>

// The one reader of JSON integers: a number whose exact value is a whole number ("12", "-0",
// "1.0", "2e3", "18446744073709551615"), read exactly from its text (not from the double
// QJsonDocument keeps) and only within the bounds the caller names. Anything else is none:
// another kind of value, "1.5", a number out of bounds. A value built in code, without a text,
// is read as QJsonValue holds it: an integer exactly, a double when it is a whole number.
namespace JsonInteger {

template <typename T>
concept Integer = std::same_as<T, qint64> || std::same_as<T, quint64> || std::same_as<T, int>;

template <Integer T>
std::optional<T> read(const JsonNode& node, T lowest = std::numeric_limits<T>::min(),
                      T highest = std::numeric_limits<T>::max());

} // namespace JsonInteger
