// The program's windows, pages and sheets on the test environment's X server and AT-SPI bus, for
// a test in another process to walk and press: the real main window, pages, sheets and tutorial
// over a fake API server of this program's own and a signed-in store, and a stand-in model only
// where the real one would move on by itself (the onboarding's steps). One command a line on
// standard input; each is answered on standard output with "shown <command>" once it is on
// screen, or "unknown <command>" (the pages print lines of their own there too).
//
//   main                         the main window (the dashboard) with the sidebar
//   select <n>                   the main window's page n (MenuItems numbering), for the pages
//                                the sidebar does not list
//   click <objectName>           a click on the first control of that name that shows
//   onboarding <step> <granted>  the onboarding's sheet in a window of its own at that step
//                                (OnboardingStep numbering), its permissions granted (1) or not
//   setting <key>                prints "setting <key> <value>" first: the stored text, "true" or
//                                "false" for a Boolean, "absent" when there is none
//
// Each onboarding replaces the one before.
#include "FakeOnboardingViewModel.h"

#include "platform/store/FileSecretStore.h"
#include "qml/mainwindow/MainWindowContent.h"
#include "qml/tutorial/QuickTutorialWindows.h"
#include "qml/UiModule.h"
#include "services/UserManager.h"
#include "support/FakeApiServer.h"
#include "support/TestEnvironment.h"
#include "ui/mainwindow/ContentViewModel.h"
#include "ui/onboarding/PermissionOnboardingViewModel.h"
#include "ui/tutorial/TutorialMVPManager.h"
#include "util/AppConfig.h"
#include "util/SettingsManager.h"

#include <QApplication>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtWebEngineQuick>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace {

const QByteArray kUser = R"({"code":0,"data":{"id":"u1","phone":"13800138000","generate_words_total":1200}})";
const QByteArray kGroups = R"({"code":0,"data":[{"id":"g1","name":"邮件","prompt":"写得正式一些","os_type":"macos",)"
                           R"("apps":[{"app_id":"thunderbird","app_name":"Thunderbird","os_type":"macos"}]}]})";
const QByteArray kHotWords = R"({"code":0,"data":[{"id":"w1","text":"澜笺","weight":100}]})";

class Windows {
public:
    // False for a command it does not know.
    bool run(const QStringList& words)
    {
        const QString command = words.value(0);
        if (command == QLatin1String("main"))
            return showMain();
        if (command == QLatin1String("select") && content())
            return select(MenuItem(words.value(1).toInt()));
        if (command == QLatin1String("click"))
            return click(words.value(1));
        if (command == QLatin1String("onboarding"))
            return showOnboarding(OnboardingStep(words.value(1).toInt()), words.value(2) == QLatin1String("1"));
        if (command == QLatin1String("setting") && words.size() == 2)
            return printSetting(words.value(1));
        return false;
    }

private:
    ContentViewModel* content() const
    {
        return m_main ? qobject_cast<ContentViewModel*>(m_main->rootObject()->property("viewModel").value<QObject*>())
                      : nullptr;
    }

    bool showMain()
    {
        m_main = MainWindowContent::create();
        m_main->resize(1100, 760);
        m_main->show();
        m_main->requestActivate(); // the journey's share menu needs a focused window
        return m_main->status() == QQuickView::Ready;
    }

    bool select(MenuItem item)
    {
        content()->select(item, false);
        return true;
    }

    // Clicks the first item of that name shown in any window, as a press of the mouse would.
    static bool click(const QString& objectName)
    {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            auto* quick = qobject_cast<QQuickWindow*>(window);
            if (QQuickItem* item = quick && quick->isVisible() ? shown(quick->contentItem(), objectName) : nullptr)
                return QMetaObject::invokeMethod(item, "clicked");
        }
        return false;
    }

    static QQuickItem* shown(QQuickItem* item, const QString& objectName)
    {
        if (!item->isVisible())
            return nullptr;
        if (item->objectName() == objectName)
            return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = shown(child, objectName))
                return found;
        }
        return nullptr;
    }

    bool showOnboarding(OnboardingStep step, bool granted)
    {
        m_extra.reset();
        m_onboarding = std::make_unique<FakeOnboardingViewModel>();
        m_onboarding->setPermissions(granted, granted);
        m_onboarding->show(step);
        m_extra = std::make_unique<QQuickView>();
        UiModule::prepare(*m_extra->engine());
        m_extra->setInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(m_onboarding.get())}});
        m_extra->setResizeMode(QQuickView::SizeRootObjectToView);
        m_extra->setSource(onboardingHost());
        m_extra->resize(900, 640);
        m_extra->show();
        m_extra->requestActivate();
        return m_extra->status() == QQuickView::Ready;
    }

    // The onboarding as the main window shows it: in its sheet, opened.
    QUrl onboardingHost()
    {
        const QString path = m_folder.filePath(QStringLiteral("OnboardingHost.qml"));
        QFile file(path);
        if (!file.exists() && file.open(QIODevice::WriteOnly)) {
            file.write("import QtQuick\nimport Vorlin.Ui\n"
                       "Item {\n"
                       "    id: host\n"
                       "    required property QtObject viewModel\n"
                       "    PermissionOnboardingSheet { viewModel: host.viewModel; Component.onCompleted: Qt.callLater(open) }\n"
                       "}\n");
        }
        return QUrl::fromLocalFile(path);
    }

    static bool printSetting(const QString& key)
    {
        const std::optional<SettingsStore::Value> value = SettingsManager::defaults().object(key);
        QString text = QStringLiteral("absent");
        if (const auto* string = value ? std::get_if<QString>(&*value) : nullptr)
            text = *string;
        else if (const auto* boolean = value ? std::get_if<bool>(&*value) : nullptr)
            text = *boolean ? QStringLiteral("true") : QStringLiteral("false");
        std::cout << "setting " << key.toStdString() << ' ' << text.toStdString() << std::endl;
        return true;
    }

    QTemporaryDir m_folder;
    std::unique_ptr<QQuickView> m_main;
    std::unique_ptr<FakeOnboardingViewModel> m_onboarding;
    std::unique_ptr<QQuickView> m_extra; // goes before the model it shows
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    UiModule::useBasicStyle();
    QtWebEngineQuick::initialize();
    QApplication app(argc, argv);

    QTemporaryDir folder(TestEnvironment::home() + QStringLiteral("/windows-XXXXXX"));
    SettingsManager::replaceDefaultsForTesting(std::make_shared<SettingsStore>(SettingsStore::Options{
        .filePath = folder.filePath(QStringLiteral("settings.json")),
        .secrets = std::make_unique<FileSecretStore>(folder.filePath(QStringLiteral("secrets.json"))),
        .secretKeys = SettingsManager::secretKeys(),
    }));
    SettingsStore& settings = SettingsManager::defaults();
    settings.setString(UserManager::TokenKey, QStringLiteral("token-1"));
    settings.setString(UserManager::PhoneKey, QStringLiteral("13800138000"));
    settings.setBool(PermissionOnboardingViewModel::OnboardingCompletedKey, true);

    FakeApiServer server;
    AppConfig config = AppConfig::defaults();
    config.apiBaseUrl = server.baseUrl();
    AppConfig::setCurrentForTesting(config);
    server.setReply("GET", QStringLiteral("auth/mev2"), FakeApiServer::json(kUser));
    server.setReply("GET", QStringLiteral("textcorrection/groups/macos"), FakeApiServer::json(kGroups));
    server.setReply("GET", QStringLiteral("qasr/hotwordlist"), FakeApiServer::json(kHotWords));

    // The dashboard's help button opens the tutorial, as a card of its own without a compositor.
    TutorialMVPManager::installWindows(std::make_unique<QuickTutorialWindows>([] { return false; }));
    Windows windows;
    QSocketNotifier input(fileno(stdin), QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            QApplication::quit();
            return;
        }
        const QString command = QString::fromStdString(line).trimmed();
        const bool shown = windows.run(command.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        std::cout << (shown ? "shown " : "unknown ") << command.toStdString() << std::endl;
    });
    std::cout << "ready" << std::endl;
    return QApplication::exec();
}
