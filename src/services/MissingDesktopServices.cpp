/*
 * Builds the list of absent desktop services from injected sources. The secret store is tested
 * first and the accessibility bus second, which fixes the order of the entries; an empty list
 * means neither was found missing.
 */
#include "MissingDesktopServices.h"

#include "platform/accessibility/AccessibilityTrust.h"
#include "platform/store/AppPaths.h"
#include "platform/store/SecretStore.h"
#include "services/PermissionDiagnosis.h"
#include "util/HomePath.h"
#include "util/SettingsManager.h"

#include <QDir>

MissingDesktopServices::Sources MissingDesktopServices::Sources::standard()
{
    // The two probes are stored as callables and run when find() is called, while both paths are
    // worked out here, once.
    return {
        .secretBackendName = [] { return SettingsManager::defaults().secretBackendName(); },
        .hasAccessibilityBus = &AccessibilityTrust::hasAccessibilityBus,
        .secretsFile = AppPaths::configuration() + QLatin1Char('/') + SecretStore::FallbackFileName,
        .home = QDir::homePath(),
    };
}

QList<MissingDesktopServices::Service> MissingDesktopServices::find(const Sources& sources)
{
    QList<Service> missing;
    // Only a store that chose the file says the Secret Service is missing; one not used yet
    // ("undecided") says nothing.
    if (sources.secretBackendName() == QLatin1String("file")) {
        missing.append({QStringLiteral("未检测到密钥服务（Secret Service）"),
                        QStringLiteral("登录令牌保存在 %1，仅当前用户可读")
                            .arg(homeRelativePath(sources.secretsFile, sources.home))});
    }
    // Shares its wording with PermissionDiagnosis::text(), which joins the same two strings into
    // one sentence.
    if (!sources.hasAccessibilityBus())
        missing.append({PermissionDiagnosis::NoBusTitle, PermissionDiagnosis::NoBusConsequence});
    return missing;
}
