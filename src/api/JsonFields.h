#pragma once

#include "base/JsonNode.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// Strict reading of one JSON object into a record: a present value must have the field's type,
// a required key must be present and not null, and an optional key that is absent or null leaves
// the field absent. Integers are read exactly from their text (JsonInteger). The first problem
// is kept; later reads after a problem do nothing.
//
//   JsonFields fields(node, "User");
//   fields.optional("id", user.id);
//   return fields.result(user, problem);
class JsonFields {
public:
    // A value that is not an object is a problem at once. node's text must outlive the reader.
    JsonFields(const JsonNode& node, const QString& typeName);

    void optional(const QString& key, std::optional<QString>& field);
    void optional(const QString& key, std::optional<bool>& field);
    void optional(const QString& key, std::optional<qint64>& field);
    void optional(const QString& key, std::optional<quint64>& field);
    void optional(const QString& key, std::optional<QStringList>& field);
    // Any JSON number, integers included.
    void optional(const QString& key, std::optional<double>& field);
    void required(const QString& key, QString& field);
    void required(const QString& key, qint64& field);
    void required(const QString& key, double& field);
    void required(const QString& key, bool& field);
    // For nested records and lists: the member when present and not null.
    std::optional<JsonNode> optionalValue(const QString& key);
    std::optional<JsonNode> requiredValue(const QString& key);
    void fail(const QString& problem);

    bool ok() const { return m_problem.isEmpty(); }
    // The record when every read succeeded; otherwise none, with the problem in *problem.
    template <typename T>
    std::optional<T> result(T record, QString* problem) const
    {
        if (ok())
            return record;
        *problem = m_problem;
        return std::nullopt;
    }
    QString problem() const { return m_problem; }

    // Lenient reading of one member: its text when it is a JSON string, none for anything else.
    static std::optional<QString> textMember(const QJsonObject& object, const QString& key);

private:
    std::optional<JsonNode> present(const QString& key);
    void typeMismatch(const QString& key, const QString& expected);

    JsonNode m_node;
    QString m_typeName;
    QString m_problem;
};
