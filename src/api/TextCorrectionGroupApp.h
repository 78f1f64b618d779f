#pragma once

#include "base/JsonNode.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One application a text-correction group applies to. Its identity is appID; equality and hash
// cover all three fields, texts compared under canonical equivalence.
struct TextCorrectionGroupApp {
    QString appID;   // "app_id"
    QString appName; // "app_name"
    QString osType;  // "os_type"

    // The os_type under which this application lists its groups and names their apps.
    static inline const QString OsType = QStringLiteral("macos");

    static QString typeName() { return QStringLiteral("TextCorrectionGroupApp"); }
    static std::optional<TextCorrectionGroupApp> fromJson(const JsonNode& node, QString* problem);
    QJsonObject toJson() const;

    bool operator==(const TextCorrectionGroupApp& other) const;
};

size_t qHash(const TextCorrectionGroupApp& app, size_t seed = 0);
