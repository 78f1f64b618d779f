#pragma once

#include "platform/store/SecretStore.h"

#include <QJsonObject>
#include <QMutex>

#include <optional>

// Secrets in a JSON file readable by its owner only (mode 0600), rewritten atomically.
class FileSecretStore : public SecretStore {
public:
    explicit FileSecretStore(QString filePath);

    Lookup read(const QString& key) override;
    bool write(const QString& key, const QString& value) override;
    bool remove(const QString& key) override;
    QString backendName() const override;

private:
    // The file's secrets: none when the file is missing, no value when it cannot be read.
    std::optional<QJsonObject> load() const;
    bool save(const QJsonObject& secrets) const;

    QString m_filePath;
    QMutex m_mutex; // guards the read-modify-write of the file
};
