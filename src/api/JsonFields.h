#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// Strict reading of one JSON object into a record: a present value must have the field's type,
// a required key must be present and not null, and an optional key that is absent or null leaves
// the field absent. The first problem is kept; later reads after a problem do nothing.
//
//   JsonFields fields(value, "User");
//   fields.optional("id", user.id);
//   return fields.result(user, problem);
class JsonFields {
public:
    // A value that is not an object is a problem at once.
    JsonFields(const QJsonValue& value, const QString& typeName);

    void optional(const QString& key, std::optional<QString>& field);
    void optional(const QString& key, std::optional<bool>& field);
    void optional(const QString& key, std::optional<quint64>& field);
    void optional(const QString& key, std::optional<QStringList>& field);
    // Any JSON number, integers included.
    void optional(const QString& key, std::optional<double>& field);
    void required(const QString& key, QString& field);
    void required(const QString& key, qint64& field);
    void required(const QString& key, double& field);
    // For nested records and lists: the raw value when present and not null.
    std::optional<QJsonValue> optionalValue(const QString& key);
    std::optional<QJsonValue> requiredValue(const QString& key);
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

    static std::optional<qint64> integer(const QJsonValue& value);
    // Lenient reading of one member: its text when it is a JSON string, none for anything else.
    static std::optional<QString> textMember(const QJsonObject& object, const QString& key);

private:
    std::optional<QJsonValue> present(const QString& key);
    void typeMismatch(const QString& key, const QString& expected);

    QJsonObject m_object;
    QString m_typeName;
    QString m_problem;
};
