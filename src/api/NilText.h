#pragma once

#include <QString>

#include <optional>

// An optional value as the services' parameter log lines show it: "nil" when absent.
inline QString orNil(const std::optional<QString>& value)
{
    return value.value_or(QStringLiteral("nil"));
}
