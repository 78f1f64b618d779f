#pragma once

#include <QString>

#include <memory>
#include <optional>

// Where secrets (the login token) are kept instead of the plain settings file.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    virtual std::optional<QString> read(const QString& key) = 0;
    virtual bool write(const QString& key, const QString& value) = 0;
    virtual bool remove(const QString& key) = 0;
    // A short name of the backend for diagnostics ("secret-service", "file").
    virtual QString backendName() const = 0;

    // The Secret Service when one is running on the session bus, else a mode-0600 file
    // "secrets.json" in the given folder. Secrets are scoped to that folder.
    static std::unique_ptr<SecretStore> createDefault(const QString& configurationFolder);
};
