#include "MissingDesktopServices.h"

#include "platform/accessibility/AccessibilityTrust.h"
#include "platform/store/AppPaths.h"
#include "platform/store/SecretStore.h"
#include "util/SettingsManager.h"

#include <QDir>

MissingDesktopServices::Sources MissingDesktopServices::Sources::standard()
{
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
        QString file = sources.secretsFile;
        if (!sources.home.isEmpty() && file.startsWith(sources.home + QLatin1Char('/')))
            file = QLatin1Char('~') + file.mid(sources.home.size());
        missing.append({QStringLiteral("未检测到密钥服务（Secret Service）"),
                        QStringLiteral("登录令牌保存在 %1，仅当前用户可读").arg(file)});
    }
    if (!sources.hasAccessibilityBus())
        missing.append({QStringLiteral("未检测到辅助功能总线（AT-SPI）"), QStringLiteral("文字只能通过粘贴输入到其他应用")});
    return missing;
}
