#pragma once

#include "platform/store/SecretStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class SerialQueue;

// A persistent map from keys to typed values, with the lookup rules of the platform's standard
// user settings: each value keeps its kind (the Boolean true is not the text "true"), and a typed
// getter converts where those rules convert and otherwise answers "absent" or its default.
//
// Values live in one JSON file, rewritten atomically on every change. An entry of that file that
// is malformed or of an unknown kind is skipped with a warning naming its key; the other entries
// are kept, and so is a copy of the original file beside it. Keys named as secrets are kept in a
// SecretStore instead; their values never reach that file.
//
// Safe to use from any thread. Calls of the secret store run outside the store's lock, so a slow
// one (a keyring waiting for an unlock prompt) delays only reads of a secret not loaded yet, never
// other keys. Such a read waits for the secret store; when the secret store fails, the secret
// reads as absent and the next read asks again, since a failure says nothing about the secret.
class SettingsStore {
public:
    using Value = std::variant<QString, bool, qint64, double, QDateTime, QByteArray>;

    struct Options {
        QString filePath;
        std::unique_ptr<SecretStore> secrets; // may be null when secretKeys is empty
        QSet<QString> secretKeys;
        // Receives diagnostics: a skipped entry, a corrupt file moved aside, a write that failed.
        std::function<void(const QString& message)> warning;
        // The first wait before a removal the secret store refused is tried again; each later
        // wait doubles, up to five minutes.
        std::chrono::milliseconds secretRetryDelay = std::chrono::seconds(5);
    };

    explicit SettingsStore(Options options);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    std::optional<Value> object(const QString& key) const;
    bool contains(const QString& key) const;

    // Text values only.
    std::optional<QString> string(const QString& key) const;
    // true for the Boolean true, a non-zero number, and the texts "true"/"yes" (any case) or a
    // text starting with a non-zero integer; false otherwise and when absent.
    bool boolean(const QString& key) const;
    // Numbers truncated (a double beyond the 64-bit range gives its nearest end, NaN 0), Booleans
    // as 1/0, texts by their leading integer; 0 otherwise.
    qint64 integer(const QString& key) const;
    // Numbers, Booleans as 1/0, texts by their leading number; 0 otherwise.
    double doubleValue(const QString& key) const;
    std::optional<QDateTime> date(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    // The secret store's backendName() ("secret-service", "file", "undecided" before its first
    // use); empty without a secret store.
    QString secretBackendName() const;

    void set(const QString& key, const Value& value);
    // An absent value removes the key.
    void set(const QString& key, const std::optional<Value>& value);
    void setString(const QString& key, const QString& value) { set(key, Value(value)); }
    void setBool(const QString& key, bool value) { set(key, Value(value)); }
    void setInteger(const QString& key, qint64 value) { set(key, Value(value)); }
    void setDouble(const QString& key, double value) { set(key, Value(value)); }
    void setDate(const QString& key, const QDateTime& value) { set(key, Value(value)); }
    void setData(const QString& key, const QByteArray& value) { set(key, Value(value)); }
    // False when the secret store refused to remove a secret. The key reads as absent all the
    // same; the settings file remembers the removal, and it is tried again (in the background,
    // and at the next start) until it succeeds or a new value is set.
    bool remove(const QString& key);

    // Reads every secret into the store on a thread of its own, so that later reads find it
    // loaded. Returns at once.
    void loadSecretsInBackground();

private:
    void load();
    void saveLocked();
    void warn(const QString& message) const;
    std::optional<Value> secret(const QString& key) const;
    // Brings the secret store to the value (or absence) the store holds for key now.
    bool storeSecret(const QString& key);
    void retryRemoval(const QString& key, std::chrono::milliseconds delay);
    SerialQueue& backgroundLocked();

    Options m_options;
    mutable QMutex m_mutex; // guards the members below but m_secretCalls, and the file
    QHash<QString, Value> m_values;
    mutable QHash<QString, std::optional<Value>> m_secretCache; // the secrets known so far
    QSet<QString> m_pendingRemovals; // secrets the secret store still holds against our will
    // Serialises the calls of the secret store; taken before m_mutex, never while holding it.
    mutable QMutex m_secretCalls;
    std::unique_ptr<SerialQueue> m_background; // created when first needed; destroyed first
};
