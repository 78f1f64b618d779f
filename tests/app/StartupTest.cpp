// Start-up: the defaults of the settings store, the delayed set-up and the overlay's first place.
#include "app/ShellFixture.h"

#include "app/StartupDefaults.h"
#include "app/VorlinApp.h"
#include "platform/store/ModelStore.h"

#include <QAction>
#include <QMenu>
#include <QWindow>

using namespace std::chrono_literals;

namespace {

// The app runs here over the fixture's coordinator, overlay and hand-driven scheduler. Its
// callables capture the fixture, so an app must not outlive the test that started it.
class StartupTest : public ShellFixture {
protected:
    // Constructing the app is the whole start-up; nothing else is called on it here. Work it puts
    // off goes to the manual scheduler and runs only when a test advances the clock. Keep the
    // returned pointer for the length of the test, as it is the app's only owner. Without an
    // argument the app gets an empty installer for the settings page's hooks.
    std::unique_ptr<VorlinApp> start(std::function<void(VorlinApp::SettingsHooks)> installSettingsHooks = nullptr)
    {
        return std::make_unique<VorlinApp>(VorlinApp::Dependencies{
            .coordinator = [this]() -> AppSetupHelper& { return coordinator(); },
            .overlay = [this] { return &overlay; },
            .scheduleOnMain = scheduler.scheduler(),
            .openStore = [] {
                Error error;
                return ModelStore::open(TestEnvironment::home() + QStringLiteral("/startup/default.store"), &error);
            },
            .delegate = delegateDependencies(),
            .installSettingsHooks = std::move(installSettingsHooks),
        });
    }
};

} // namespace

TEST_F(StartupTest, AnEmptyStoreGetsEveryDefault)
{
    const auto app = start();
    const QList<QPair<QString, QString>> expected = {
        {"/vorlin/floating_window/position", "bottom_center"}, {"/debug/popup-after-textinput", "true"},
        {"/vorlin/current_qasr_type", "16k_zh_en_2.0"},        {"/audio/enable_sound_effects", "true"},
        {"/vorlin/output/language", "default"},                {"/vorlin/speech/recognition_mode", "traditional"},
        {"/vorlin/speech/realtime_timeout", "5"},              {"/vorlin/over_over/enable", "false"},
        {"/vorlin/over_over/key_type", "enter"},               {"/vorlin/recording/mode", "general"},
        {"/vorlin/hotkey/long_press_duration", "3.0"},         {"/vorlin/hotkey/recording_mode", "right_command"},
        {"/vorlin/local_asr/enabled", "false"},
    };
    // Compared as an ordered list, so a default added, dropped or moved in the table fails here.
    // The loop after it checks that the constructor really wrote each pair to the settings.
    EXPECT_EQ(StartupDefaults::table(), expected);
    for (const auto& [key, value] : expected)
        EXPECT_EQ(settings().string(key), value) << key.toStdString();
    // The delegate is already reachable application-wide after construction, before launch() is
    // called.
    EXPECT_EQ(AppDelegate::application(), &app->appDelegate());
    EXPECT_TRUE(log().contains("UserDefaults file: " + SettingsManager::userFilePath()));
}

TEST_F(StartupTest, PresentValuesStayExceptTheOldEngineType)
{
    struct Case {
        QString stored;
        QString after;
    };
    // Only the exact text "16k_zh" is replaced. "16k_zh_en" starts with the same letters and
    // stays, so a match on the prefix would break the second case. An empty text counts as present
    // and stays empty.
    for (const Case& c : {Case{"16k_zh", "16k_zh_en_2.0"}, Case{"16k_zh_en", "16k_zh_en"}, Case{"", ""}}) {
        settings().setString("/vorlin/current_qasr_type", c.stored);
        settings().setString("/audio/enable_sound_effects", "");
        settings().setBool("/vorlin/over_over/enable", true); // not a text: counts as absent
        // Runs on the same settings in each pass, so all three keys are set again first; otherwise
        // a pass would start from the results of the one before.
        AppSetupHelper::initializeDefaultSettings();
        EXPECT_EQ(settings().string("/vorlin/current_qasr_type"), c.after);
        EXPECT_EQ(settings().string("/audio/enable_sound_effects"), "");
        EXPECT_EQ(settings().string("/vorlin/over_over/enable"), "false");
    }
}

TEST_F(StartupTest, OneSecondLaterTheHotKeysAndTheStatusItemExist)
{
    const auto app = start();
    // One millisecond short of the delay: neither keys nor menu may exist yet. The next step
    // completes 1000 ms and both appear.
    scheduler.advance(999ms);
    EXPECT_TRUE(stack().registry.shortcuts().isEmpty());
    EXPECT_EQ(coordinator().currentStatusMenu(), nullptr);
    scheduler.advance(1ms);
    EXPECT_EQ(stack().registry.shortcuts().size(), 2);
    EXPECT_NE(coordinator().currentStatusMenu(), nullptr);
    EXPECT_TRUE(log().contains("所有热键注册完成"));
}

TEST_F(StartupTest, TheFirstAppearanceShowsTheOverlayAtItsPosition)
{
    // No position has this name. By the end of the launch both the overlay and the stored value
    // have "bottom_center" instead.
    settings().setString("/vorlin/floating_window/position", "middle");
    const auto app = start();
    app->launch();
    // The overlay is shown first and placed second. Taking the calls also empties the record,
    // which is why the check after the second appearance can expect an empty list.
    EXPECT_EQ(overlay.take(), (QStringList{"showWindow", "setPosition bottom_center"}));
    EXPECT_EQ(settings().string("/vorlin/floating_window/position"), "bottom_center");
    ASSERT_NE(app->appDelegate().mainWindow(), nullptr);
    EXPECT_TRUE(app->appDelegate().mainWindow()->isVisible());
    app->contentDidAppear(); // later appearances leave the overlay where it is
    EXPECT_TRUE(overlay.take().isEmpty());
}

TEST_F(StartupTest, TheSettingsPagesHooksRegisterAgainAndRebuildOnlyAnExistingStatusItem)
{
    // Stays empty unless the constructor calls the installer, which the assertion below relies on.
    std::optional<VorlinApp::SettingsHooks> hooks;
    const auto app = start([&](VorlinApp::SettingsHooks installed) { hooks = std::move(installed); });
    ASSERT_TRUE(hooks) << "handed over at start-up";
    hooks->rebuildStatusMenu(); // before the delayed set-up: no status item is made for the page
    EXPECT_EQ(coordinator().statusItem(), nullptr);
    EXPECT_EQ(coordinator().currentStatusMenu(), nullptr);

    scheduler.advance(1s);
    ASSERT_NE(coordinator().currentStatusMenu(), nullptr);
    settings().setString("/vorlin/hotkey/start", "left_option");
    stack().registry.unregisterAll(); // as the page does first
    hooks->registerShortcuts();
    // The registry was emptied just before, so both shortcuts must come from the hook.
    EXPECT_EQ(stack().registry.shortcuts().size(), 2);
    EXPECT_TRUE(log().contains("开始注册一般模式热键...:3"));

    const QMenu* before = coordinator().currentStatusMenu();
    hooks->rebuildStatusMenu();
    const QMenu* after = coordinator().currentStatusMenu();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    const QAction* leftOption = nullptr;
    // The search covers the submenus too and goes by the key name in the row's data, so it depends
    // neither on the displayed title nor on where the row sits.
    for (const QAction* row : after->findChildren<QAction*>()) {
        if (row->data() == QStringLiteral("left_option"))
            leftOption = row;
    }
    ASSERT_NE(leftOption, nullptr);
    EXPECT_TRUE(leftOption->isChecked()) << "the rebuilt menu shows the page's choice";
}
