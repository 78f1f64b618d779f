#pragma once

#include "localASR/ModelDownloadManager.h"
#include "platform/audio/MicrophoneAccess.h"
#include "platform/input/KeyboardDevices.h"
#include "services/AudioInputManager.h"
#include "services/PermissionManager.h"
#include "shortcut/HIDEventMonitor.h"
#include "shortcut/KeyboardManager.h"
#include "shortcut/SharedHotkeyRegistry.h"
#include "support/FakeAudioDeviceBackend.h"
#include "support/FakeInputMonitor.h"
#include "support/KeyboardFixture.h"
#include "support/ManualScheduler.h"
#include "support/TestEnvironment.h"
#include "ui/settings/ModelDownloadState.h"
#include "ui/settings/SettingsContentViewModel.h"
#include "util/SettingsManager.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// What the settings page did outside itself.
struct SettingsEffects {
    int hotkeyRegistrations = 0;
    int menuRebuilds = 0;
    QList<AnchorPoint> overlayPositions;
    int preloads = 0;
    int unloads = 0;
    bool localModelInstalled = false; // what the model check reports
    QList<bool> loginItemRequests;
    bool loginItemEnabled = false;        // what the system reports
    std::optional<Error> loginItemError; // the next requests fail with it
    QList<QUrl> openedUrls;
    QStringList clipboard;
    QStringList printed;
};

// A microphone status that the test sets.
class FixedMicrophone final : public MicrophoneAccess {
public:
    std::atomic<int> status = Denied;
    int authorizationStatus() override { return status; }
    void requestAccess(std::function<void(bool)> answer) override { answer(status == Authorized); }
};

// The settings page on a fresh settings store of its own, with fake effects, a hot-key registry
// whose Fn the test can make unreadable, a manual clock,
// keyboards from a sysfs fixture, microphones from a fake sound server and permission answers
// of the test's (none granted until it says so).
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_previousStore = SettingsManager::replaceDefaultsForTesting(nullptr);
        m_previousPermissions = PermissionManager::replaceBackendsForTesting(
            {.microphone = &microphone, .accessibilityTrusted = [this] { return accessibilityTrusted.load(); }});
        resetStore();
    }
    void TearDown() override
    {
        waitForPermissionReads();
        PermissionManager::replaceBackendsForTesting(m_previousPermissions);
        SettingsManager::replaceDefaultsForTesting(m_previousStore);
    }

    // Other permission answers in place of the fixture's, until the test ends.
    static void setPermissionBackends(PermissionManager::Backends backends)
    {
        PermissionManager::replaceBackendsForTesting(std::move(backends));
    }
    // A page's permission reads run on the thread pool and record their answers in the store
    // that is current then: they end before a store goes.
    static bool waitForPermissionReads()
    {
        return TestEnvironment::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; });
    }

    // A fresh, empty settings store in place of the current one.
    void resetStore()
    {
        waitForPermissionReads();
        m_settingsPath = m_folder.filePath(QStringLiteral("settings-%1.json").arg(++m_stores));
        SettingsManager::replaceDefaultsForTesting(
            std::make_shared<SettingsStore>(SettingsStore::Options{.filePath = m_settingsPath}));
    }
    QString settingsPath() const { return m_settingsPath; }
    QByteArray settingsFile() const
    {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static SettingsStore& settings() { return SettingsManager::defaults(); }
    static void store(const QString& key, const QString& value) { settings().setString(key, value); }
    static std::optional<QString> stored(const QString& key) { return settings().string(key); }

    // The devices the managers are made with, by the first call of dependencies(), on a machine
    // with these power supplies.
    void attachKeyboards(const QList<KeyboardFixture::Device>& devices,
                         const QList<KeyboardFixture::PowerSupply>& supplies = {})
    {
        m_keyboardDevices = devices;
        m_powerSupplies = supplies;
    }
    void setSources(QList<AudioSourceInfo> sources, QString defaultSource = {})
    {
        std::lock_guard lock(m_audioState->mutex);
        m_audioState->sources = std::move(sources);
        m_audioState->defaultSource = std::move(defaultSource);
    }

    SettingsDependencies dependencies()
    {
        makeManagers();
        SettingsEffects& fx = effects;
        return {
            .reregisterHotkeys = [&fx] { ++fx.hotkeyRegistrations; },
            .rebuildStatusMenu = [&fx] { ++fx.menuRebuilds; },
            .setOverlayPosition = [&fx](AnchorPoint anchor) { fx.overlayPositions.append(anchor); },
            .preloadLocalModel = [&fx] { ++fx.preloads; },
            .unloadLocalModel = [&fx] { ++fx.unloads; },
            .isLocalModelInstalled = [&fx] { return fx.localModelInstalled; },
            .isLoginItemEnabled = [&fx] { return fx.loginItemEnabled; },
            .setLoginItemEnabled =
                [&fx](bool enabled) {
                    fx.loginItemRequests.append(enabled);
                    if (!fx.loginItemError)
                        fx.loginItemEnabled = enabled;
                    return fx.loginItemError;
                },
            .openUrl = [&fx](const QUrl& url) { fx.openedUrls.append(url); },
            .copyToClipboard = [&fx](const QString& text) { fx.clipboard.append(text); },
            .print = [&fx](const QString& line) { fx.printed.append(line); },
            .loadCatalogue =
                [this] {
                    ++catalogueReads;
                    return catalogue;
                },
            .documentsFolder = [this] { return documentsFolder; },
            .missingDesktopServices =
                [this] {
                    std::lock_guard lock(m_missingServicesMutex);
                    return m_missingServices;
                },
            .applicationVersion = [this] { return applicationVersion; },
            .updateCheckAddress = [this] { return updateCheckAddress; },
            .webSiteUrl = [this] { return webSiteUrl; },
            .scheduleOnMain = clock.scheduler(),
            .keyboards = m_keyboards.get(),
            .audioInputs = m_audioInputs.get(),
            .downloads = m_downloads.get(),
        };
    }

    std::unique_ptr<SettingsContentViewModel> makePage()
    {
        return std::make_unique<SettingsContentViewModel>(dependencies());
    }

    KeyboardManager& keyboards() { return *m_keyboards; }
    AudioInputManager& audioInputs() { return *m_audioInputs; }
    ModelDownloadState& downloads() { return *m_downloads; }
    ModelDownloadManager& downloadManager() { return m_downloadManager; }

    SettingsEffects effects;
    SharedHotkeyRegistry hotkeyMachine{true}; // Fn can be read unless the test says otherwise
    ManualScheduler clock;
    FixedMicrophone microphone;
    std::atomic<bool> accessibilityTrusted = false;
    std::vector<AvailableModel> catalogue;
    int catalogueReads = 0;
    QString documentsFolder = TestEnvironment::home();
    // What the next reads of the missing desktop services find (none until the test says so).
    void setMissingServices(QList<MissingDesktopServices::Service> services)
    {
        std::lock_guard lock(m_missingServicesMutex);
        m_missingServices = std::move(services);
    }
    QString applicationVersion = QStringLiteral("2.3.4");
    QString updateCheckAddress = QStringLiteral("http://127.0.0.1:9/api/app/check");
    QUrl webSiteUrl = QUrl(QStringLiteral("https://vorlin.example/"));

private:
    std::mutex m_missingServicesMutex; // the reads run on the thread pool
    QList<MissingDesktopServices::Service> m_missingServices;
    void makeManagers()
    {
        if (m_keyboards)
            return;
        m_inputMonitor.keyboardList = KeyboardFixture::xKeyboards(m_keyboardDevices);
        m_keyboardDeviceList = std::make_unique<KeyboardDevices>(
            KeyboardDevices::Options{.monitor = &m_inputMonitor, .sysfsRoot = KeyboardFixture::buildSysfs(m_keyboardDevices, m_powerSupplies)});
        m_hid = std::make_unique<HIDEventMonitor>(*m_keyboardDeviceList, [](const QString&) {});
        m_keyboards = std::make_unique<KeyboardManager>(*m_hid, *m_keyboardDeviceList);
        TestEnvironment::waitUntil([this] { return !m_keyboards->availableKeyboards().isEmpty(); });
        m_audioInputs = std::make_unique<AudioInputManager>(std::make_unique<FakeAudioDeviceBackend>(m_audioState));
        m_downloads = std::make_unique<ModelDownloadState>(m_downloadManager);
    }

    QTemporaryDir m_folder{TestEnvironment::home() + QStringLiteral("/settings-XXXXXX")};
    std::shared_ptr<SettingsStore> m_previousStore;
    PermissionManager::Backends m_previousPermissions;
    QString m_settingsPath;
    int m_stores = 0;
    QList<KeyboardFixture::Device> m_keyboardDevices;
    QList<KeyboardFixture::PowerSupply> m_powerSupplies;
    FakeInputMonitor m_inputMonitor;
    std::unique_ptr<KeyboardDevices> m_keyboardDeviceList;
    std::unique_ptr<HIDEventMonitor> m_hid;
    std::unique_ptr<KeyboardManager> m_keyboards;
    std::shared_ptr<FakeAudioDeviceBackend::State> m_audioState = std::make_shared<FakeAudioDeviceBackend::State>();
    std::unique_ptr<AudioInputManager> m_audioInputs;
    ModelDownloadManager m_downloadManager;
    std::unique_ptr<ModelDownloadState> m_downloads;
};
