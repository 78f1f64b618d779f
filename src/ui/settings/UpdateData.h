#pragma once

#include "base/JsonNode.h"

#include <QString>

#include <optional>

// What the update check answers: whether a newer version exists and where to get it.
struct UpdateData {
    bool isNeedUpdate = false;
    bool focusUpdate = false; // kept; nothing depends on it
    QString updateUrl;        // may be empty
    QString updateDesc;       // may be empty
    QString updateVersion;

    // Every key required with its exact type ("is_need_update": 1 is not a Boolean).
    static std::optional<UpdateData> fromJson(const JsonNode& node, QString* problem);

    bool operator==(const UpdateData&) const = default;
};
