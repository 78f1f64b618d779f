#pragma once

#include "platform/store/SecretStore.h"

// Secrets in the desktop's Secret Service (GNOME Keyring, KWallet, KeePassXC) through libsecret.
// Every call is a synchronous D-Bus round trip; callers keep their own cache.
class LibsecretSecretStore : public SecretStore {
public:
    // scope: an attribute that keeps the secrets of one configuration folder apart from another's.
    explicit LibsecretSecretStore(QString scope);

    // True when a Secret Service owns its name on the session bus and answers a lookup.
    // Never starts a service by D-Bus activation.
    static bool isAvailable();

    Lookup read(const QString& key) override;
    bool write(const QString& key, const QString& value) override;
    bool remove(const QString& key) override;
    QString backendName() const override;

private:
    QString m_scope;
};
