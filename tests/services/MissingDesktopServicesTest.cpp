// Which missing desktop services the user is told of, and what each changes.
#include "services/MissingDesktopServices.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using Service = MissingDesktopServices::Service;

TEST(MissingDesktopServices, NamesOnlyWhatIsMissingWithItsConsequence)
{
    const Service noSecretService{QStringLiteral("未检测到密钥服务（Secret Service）"),
                                  QStringLiteral("登录令牌保存在 ~/.config/vorlin/secrets.json，仅当前用户可读")};
    const Service noAccessibilityBus{QStringLiteral("未检测到辅助功能总线（AT-SPI）"), QStringLiteral("文字只能通过粘贴输入到其他应用")};
    struct Case {
        const char* name;
        QString backend;
        bool accessibilityBus;
        QString home;
        QList<Service> missing;
    };
    const QList<Case> cases{
        {"everything there", "secret-service", true, "/home/li", {}},
        // Before the first use of the secret store nothing is known about the Secret Service.
        {"secret store not used yet", "undecided", true, "/home/li", {}},
        {"secrets in a file", "file", true, "/home/li", {noSecretService}},
        {"no accessibility bus", "secret-service", false, "/home/li", {noAccessibilityBus}},
        {"neither", "file", false, "/home/li", {noSecretService, noAccessibilityBus}},
        // A home that only begins the same is not the file's folder.
        {"file outside the home", "file", true, "/home/l",
         {{noSecretService.title, QStringLiteral("登录令牌保存在 /home/li/.config/vorlin/secrets.json，仅当前用户可读")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MissingDesktopServices::Sources sources{
            .secretBackendName = [&c] { return c.backend; },
            .hasAccessibilityBus = [&c] { return c.accessibilityBus; },
            .secretsFile = QStringLiteral("/home/li/.config/vorlin/secrets.json"),
            .home = c.home,
        };
        const QList<Service> found = MissingDesktopServices::find(sources);
        ASSERT_EQ(found.size(), c.missing.size());
        for (qsizetype i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].title, c.missing[i].title);
            EXPECT_EQ(found[i].consequence, c.missing[i].consequence);
        }
    }
}
