#pragma once

#include <QString>

#include <memory>

// Where secrets (the login token) are kept instead of the plain settings file. Calls may block
// (a keyring may wait for an unlock prompt); callers keep them off the main thread where they
// can and outside their locks.
class SecretStore {
public:
    // What a read found. Failed: the store did not answer (a locked keyring, a time-out, an
    // unreadable file), so nothing is known about the secret, not even that it is absent.
    struct Lookup {
        enum class Outcome { Failed = 0, Absent, Found };
        Outcome outcome = Outcome::Failed;
        QString value; // when found

        static Lookup found(QString value) { return {Outcome::Found, std::move(value)}; }
        static Lookup absent() { return {Outcome::Absent, {}}; }
        static Lookup failed() { return {Outcome::Failed, {}}; }
        bool operator==(const Lookup&) const = default;
    };

    virtual ~SecretStore() = default;

    virtual Lookup read(const QString& key) = 0;
    virtual bool write(const QString& key, const QString& value) = 0;
    // True also when there was nothing to remove.
    virtual bool remove(const QString& key) = 0;
    // A short name of the backend for diagnostics ("secret-service", "file").
    virtual QString backendName() const = 0;

    // The file secrets are kept in where no Secret Service runs.
    static inline const QString FallbackFileName = QStringLiteral("secrets.json");

    // The Secret Service when one is running on the session bus, else a mode-0600 file
    // FallbackFileName in the given folder; a secret left in that file moves into the service, and
    // a removal clears both (FallbackSecretStore). Secrets are scoped to that folder. Returns at
    // once: the bus is asked at the first call that needs the store, not here.
    static std::unique_ptr<SecretStore> createDefault(const QString& configurationFolder);
};
