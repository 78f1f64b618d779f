#pragma once

#include "platform/SecretStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

// A persistent map from keys to typed values, with the lookup rules of the platform's standard
// user settings: each value keeps its kind (the Boolean true is not the text "true"), and a typed
// getter converts where those rules convert and otherwise answers "absent" or its default.
//
// Values live in one JSON file, rewritten atomically on every change. Keys named as secrets are
// kept in a SecretStore instead and never reach that file. Safe to use from any thread.
class SettingsStore {
public:
    using Value = std::variant<QString, bool, qint64, double, QDateTime, QByteArray>;

    struct Options {
        QString filePath;
        std::unique_ptr<SecretStore> secrets; // may be null when secretKeys is empty
        QSet<QString> secretKeys;
        // Receives diagnostics: a corrupt file moved aside, a write that failed.
        std::function<void(const QString& message)> warning;
    };

    explicit SettingsStore(Options options);

    std::optional<Value> object(const QString& key) const;
    bool contains(const QString& key) const;

    // Text values only.
    std::optional<QString> string(const QString& key) const;
    // true for the Boolean true, a non-zero number, and the texts "true"/"yes" (any case) or a
    // text starting with a non-zero integer; false otherwise and when absent.
    bool boolean(const QString& key) const;
    // Numbers truncated, Booleans as 1/0, texts by their leading integer; 0 otherwise.
    qint64 integer(const QString& key) const;
    // Numbers, Booleans as 1/0, texts by their leading number; 0 otherwise.
    double doubleValue(const QString& key) const;
    std::optional<QDateTime> date(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;

    void set(const QString& key, const Value& value);
    // An absent value removes the key.
    void set(const QString& key, const std::optional<Value>& value);
    void setString(const QString& key, const QString& value) { set(key, Value(value)); }
    void setBool(const QString& key, bool value) { set(key, Value(value)); }
    void setInteger(const QString& key, qint64 value) { set(key, Value(value)); }
    void setDouble(const QString& key, double value) { set(key, Value(value)); }
    void setDate(const QString& key, const QDateTime& value) { set(key, Value(value)); }
    void setData(const QString& key, const QByteArray& value) { set(key, Value(value)); }
    void remove(const QString& key);

private:
    void load();
    void saveLocked();
    std::optional<Value> secretLocked(const QString& key) const;
    void warn(const QString& message) const;

    Options m_options;
    mutable QMutex m_mutex; // guards m_values, m_secretCache and the file
    QHash<QString, Value> m_values;
    mutable QHash<QString, std::optional<Value>> m_secretCache; // secrets read so far
};
