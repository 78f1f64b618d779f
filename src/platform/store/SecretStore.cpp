/*
 * Joins the Secret Service store and the file store behind one FallbackSecretStore. The folder is
 * made absolute first, so a later change of the working directory affects neither the scope nor
 * the file path.
 */
#include "SecretStore.h"

#include "platform/store/FallbackSecretStore.h"
#include "platform/store/FileSecretStore.h"
#include "platform/store/LibsecretSecretStore.h"

#include <QDir>

std::unique_ptr<SecretStore> SecretStore::createDefault(const QString& configurationFolder)
{
    const QString scope = QDir(configurationFolder).absolutePath();
    return std::make_unique<FallbackSecretStore>(
        [scope]() -> std::unique_ptr<SecretStore> {
            if (LibsecretSecretStore::isAvailable())
                return std::make_unique<LibsecretSecretStore>(scope);
            return nullptr;
        },
        std::make_unique<FileSecretStore>(scope + QLatin1Char('/') + FallbackFileName));
}
