#pragma once

#include "api/JsonPayload.h"
#include "api/TextCorrectionGroupApp.h"

#include <QJsonArray>
#include <QList>
#include <QString>

#include <optional>

// A named correction prompt and the applications it applies to, as the server stores it.
// Its identity (what lists and selections key on) is the optional id: every group without an id
// has the same identity. Equality and hash cover all eight fields; texts compare under canonical
// equivalence, apps in order.
struct TextCorrectionGroup {
    std::optional<QString> id;        // "id"
    QString name;                     // "name"
    std::optional<QString> type;      // "type"; "preset" marks a group the system supplies
    QString osType;                   // "os_type"
    QString prompt;                   // "prompt"
    QList<TextCorrectionGroupApp> apps; // "apps", may be empty
    std::optional<QString> createdAt; // "created_at", the server's text
    std::optional<QString> updatedAt; // "updated_at", the server's text

    static QString typeName() { return QStringLiteral("TextCorrectionGroup"); }
    static std::optional<TextCorrectionGroup> fromJson(const JsonNode& node, QString* problem);
    // Absent optional fields are left out.
    QJsonObject toJson() const;

    std::optional<QString> identity() const { return id; }
    bool operator==(const TextCorrectionGroup& other) const;
};

size_t qHash(const TextCorrectionGroup& group, size_t seed = 0);

// JSON of an app list, in order.
QJsonArray appsToJson(const QList<TextCorrectionGroupApp>& apps);
