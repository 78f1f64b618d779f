// The settings page's state on a settings store of its own: what it shows for each stored value,
// what the user's changes write and re-register, and that opening the page writes nothing.
#include "platform/system/LoginItem.h"
#include "ui/settings/EngineSettingsViewModel.h"
#include "ui/settings/GeneralSettingsViewModel.h"
#include "ui/settings/SettingsFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

namespace {

// The keys used by several tests are named here; a key that only one or two tests need is spelled
// out in place.
const QString kStart = QStringLiteral("/vorlin/hotkey/start");
const QString kAssistant = QStringLiteral("/vorlin/hotkey/assistant_mode");
const QString kRecording = QStringLiteral("/vorlin/hotkey/recording_mode");
const QString kMiddle = QStringLiteral("/vorlin/hotkey/general_mouse_middle_trigger");
const QString kLaunch = QStringLiteral("/vorlin/launch_at_login");

class SettingsStateTest : public SettingsFixture {};

// What both cards show, as one text per value.
QStringList shown(const SettingsContentViewModel& page)
{
    // References keep the list below short; they stay valid as long as the page the caller passes
    // in.
    const GeneralSettingsViewModel& general = *page.general();
    const EngineSettingsViewModel& engine = *page.engine();
    // Every switch becomes a word with a prefix, such as "sound on", so a failed list comparison
    // tells which switch differs.
    const auto flag = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    // The order is part of the contract with the first test, which replaces entries by index: 0 is
    // the position, 3 the middle button, 6 the long press, 7 the sound, 9 over-over. A new value
    // belongs at the end, or those indices have to move with it.
    return {
        general.floatingWindowPosition(),
        engine.recognitionLanguage(),
        general.selectedHotkey(),
        QStringLiteral("middle ") + flag(general.enableMouseMiddleTrigger()),
        general.selectedRecordingModeHotkey(),
        general.selectedAssistantHotkey(),
        QString::number(general.longPressDuration()),
        QStringLiteral("sound ") + flag(general.enableSoundEffects()),
        engine.outputLanguage(),
        QStringLiteral("over ") + flag(engine.enableOverOver()),
        engine.overOverKeyType(),
        QStringLiteral("login ") + flag(general.launchAtLogin()),
        QStringLiteral("claude ") + flag(general.enableClaudeCodeEnhancement()),
        QStringLiteral("local ") + flag(engine.useLocalASR()),
    };
}

} // namespace

// Each case fills a fresh store, builds a page and compares all fourteen shown values at once, so
// a stored text that disturbs an unrelated value fails too.
TEST_F(SettingsStateTest, InitialStateFollowsTheStoreWithThePagesFallbacks)
{
    // A key that is not in storedTexts stays absent from the store, which is different from a key
    // stored with an empty text.
    struct Case {
        const char* name;
        QList<std::pair<QString, QString>> storedTexts;
        QStringList expected;
    };
    // What the page shows when no key is stored. Sound and login fall back to on, the other
    // switches to off.
    const QStringList empty{"bottom_center", "16k_zh_en_2.0", "fn_shift", "middle off", "right_command", "ctrl_shift",
                            "3", "sound on", "default", "over off", "enter", "login on", "claude off", "local off"};
    // Copies the fallback list and replaces only the given entries: with({{6, "2.5"}}) is the
    // empty store's list with "2.5" as its long press.
    const auto with = [&empty](QList<std::pair<int, QString>> changes) {
        QStringList list = empty;
        for (const auto& [index, text] : changes)
            list[index] = text;
        return list;
    };
    // A switch leaves its fallback only for the exact lower-case text: sound is on until "false"
    // is stored, so "" and "FALSE" keep it on, and over-over is off until "true" is stored, so
    // "TRUE" keeps it off. "mouse_middle" under the start key shows as the fallback hotkey with
    // the middle button on. An unknown position is shown as stored. The last case leaves long
    // press, sound and over-over unstored, so these three still show their fallbacks.
    const QList<Case> cases{
        {"empty store", {}, empty},
        {"mouse_middle", {{kStart, "mouse_middle"}}, with({{3, "middle on"}})},
        {"sound empty", {{"/audio/enable_sound_effects", ""}}, empty},
        {"sound FALSE", {{"/audio/enable_sound_effects", "FALSE"}}, empty},
        {"sound false", {{"/audio/enable_sound_effects", "false"}}, with({{7, "sound off"}})},
        {"over-over TRUE", {{"/vorlin/over_over/enable", "TRUE"}}, empty},
        {"over-over true", {{"/vorlin/over_over/enable", "true"}}, with({{9, "over on"}})},
        {"long press blank", {{"/vorlin/hotkey/long_press_duration", " 3"}}, empty},
        {"long press unit", {{"/vorlin/hotkey/long_press_duration", "3s"}}, empty},
        {"long press decimal", {{"/vorlin/hotkey/long_press_duration", "2.5"}}, with({{6, "2.5"}})},
        {"unknown position", {{"/vorlin/floating_window/position", "middle"}}, with({{0, "middle"}})},
        {"stored values",
         {{"/vorlin/floating_window/position", "top_left"},
          {"/vorlin/current_qasr_type", "16k_en"},
          {kStart, "left_option"},
          {kMiddle, "true"},
          {kRecording, "fn"},
          {kAssistant, "right_control"},
          {"/vorlin/output/language", "en"},
          {"/vorlin/over_over/key_type", "ctrl_enter"},
          {kLaunch, "false"},
          {"/vorlin/textinput/claude_code_enhancement", "true"},
          {"/vorlin/local_asr/enabled", "true"}},
         {"top_left", "16k_en", "left_option", "middle on", "fn", "right_control", "3", "sound on", "en", "over off",
          "ctrl_enter", "login off", "claude on", "local on"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, keys from the case before would still be stored and this case would
        // not start from the fallbacks.
        resetStore();
        for (const auto& [key, text] : c.storedTexts)
            store(key, text);
        // The page is made after the texts are stored, and pageAppeared is not called, so the
        // values compared are those read while the page is built.
        const auto page = makePage();
        EXPECT_EQ(shown(*page), c.expected);
    }
    // A Boolean true is not the text "true": the page reads texts only.
    settings().setBool(QStringLiteral("/vorlin/over_over/enable"), true);
    // The temporary page lives until the end of the full expression, so the engine it owns can
    // still be read here.
    EXPECT_FALSE(makePage()->engine()->enableOverOver());
    // The unknown position moves the overlay to the bottom centre when chosen.
    EXPECT_EQ(anchorPointForPosition(QStringLiteral("middle")), AnchorPoint::BottomCenter);
}

TEST_F(SettingsStateTest, OpeningThePageAndItsAppearStepsLeaveTheSettingsFileByteIdentical)
{
    // "mouse_middle" is a value the page shows in another form, as fn_shift with the middle button
    // on. Writing the shown form back would change the file, so it is a good probe for unwanted
    // writes.
    store(kStart, QStringLiteral("mouse_middle"));
    store(QStringLiteral("/vorlin/local_asr/enabled"), QStringLiteral("true"));
    store(kLaunch, QStringLiteral("true"));
    // The permission check records its answer itself; here it is the one already stored.
    settings().setBool(QStringLiteral("PermissionManager.accessibilityPermission"), false);
    // Taken after all the preparation and before the page exists, so any difference later comes
    // from the page.
    const QByteArray before = settingsFile();
    // Two empty files would also compare equal, and the test would then prove nothing.
    ASSERT_FALSE(before.isEmpty());

    // The system says off while the store says true. The page has to show the system's answer
    // without copying it into the store.
    effects.loginItemEnabled = false;
    const auto page = makePage();
    page->pageAppeared();
    // Runs the work that the page put off for up to three seconds, so that a delayed write would
    // be caught too.
    clock.advance(std::chrono::seconds(3));
    TestEnvironment::waitUntil([&] { return !page->version()->isCheckingUpdate(); });
    page->pageDisappeared();
    // The permission reads have to be finished before the file is compared, or a late one could
    // still write to it.
    ASSERT_TRUE(waitForPermissionReads());

    // Compared as text so that a failure prints readable settings.
    EXPECT_EQ(QString::fromUtf8(settingsFile()), QString::fromUtf8(before));
    EXPECT_EQ(stored(kStart), QStringLiteral("mouse_middle"));
    EXPECT_FALSE(page->general()->launchAtLogin()); // the system's status, shown but not stored
    EXPECT_EQ(effects.hotkeyRegistrations, 0);
    EXPECT_EQ(effects.menuRebuilds, 0);
    EXPECT_TRUE(effects.loginItemRequests.isEmpty());
    // The local engine is stored as enabled, yet opening the page must neither load nor drop its
    // model; a sum of zero covers both counters.
    EXPECT_EQ(effects.preloads + effects.unloads, 0);
}

TEST_F(SettingsStateTest, AppearReadsTheEngineAndEnhancementAgainAndSetsAppear)
{
    const auto page = makePage();
    // The spy has to be connected before pageAppeared, or it would miss the first change.
    QSignalSpy appear(page.get(), &SettingsContentViewModel::appearChanged);
    // Stored after the page was built, so the true values below can only come from reading again
    // in pageAppeared.
    store(QStringLiteral("/vorlin/local_asr/enabled"), QStringLiteral("true"));
    store(QStringLiteral("/vorlin/textinput/claude_code_enhancement"), QStringLiteral("true"));
    page->pageAppeared();
    EXPECT_TRUE(page->engine()->useLocalASR());
    EXPECT_TRUE(page->general()->enableClaudeCodeEnhancement());
    EXPECT_TRUE(page->appear());
    page->pageDisappeared();
    EXPECT_FALSE(page->appear());
    // One change to true and one back to false.
    EXPECT_EQ(appear.count(), 2);
}

// A key that loses its place moves to the first option that is not the one just taken: fn, or
// fn_shift when fn itself was chosen. When the dictation or assistant key moves, its own menu
// action runs as well, which gives a second registration; a moved recording key adds none.
TEST_F(SettingsStateTest, HotkeyConflictsMoveTheOtherKeyAndRunItsMenuOnce)
{
    struct Case {
        const char* name;
        bool assistantMenu; // the choice is made in the assistant menu, else in the dictation menu
        QString choice;
        QString start, assistant, recording; // stored before
        // The start and assistant values are expected both on the page and in the store; the
        // recording key is checked in the store only.
        QString shownStart, shownAssistant, storedRecording;
        // Also the expected number of menu rebuilds, since each run of a hotkey menu does both
        // once.
        int registrations;
    };
    // In the cascade case the assistant takes left_option, so dictation moves from left_option to
    // fn. The recording key holds fn and has to move to fn_shift. That makes two registrations,
    // one for the assistant and one for dictation. The check against the recording key belongs to
    // the dictation menu alone, so in the last case assistant and recording both end on
    // right_command.
    const QList<Case> cases{
        {"dictation takes the assistant's", false, "ctrl_shift", "fn_shift", "ctrl_shift", "right_command",
         "ctrl_shift", "fn", "right_command", 2},
        {"dictation fn takes the assistant's fn", false, "fn", "fn_shift", "fn", "right_command", "fn", "fn_shift",
         "right_command", 2},
        {"dictation takes the recording key", false, "right_command", "fn_shift", "ctrl_shift", "right_command",
         "right_command", "ctrl_shift", "fn", 1},
        {"no conflict", false, "left_control", "fn_shift", "ctrl_shift", "right_command", "left_control", "ctrl_shift",
         "right_command", 1},
        {"assistant takes the dictation's", true, "fn_shift", "fn_shift", "ctrl_shift", "right_command", "fn",
         "fn_shift", "right_command", 2},
        {"assistant fn takes dictation fn", true, "fn", "fn", "ctrl_shift", "right_command", "fn_shift", "fn",
         "right_command", 2},
        // The moved dictation key runs its own menu, which moves the recording key too.
        {"assistant move cascades to the recording key", true, "left_option", "left_option", "ctrl_shift", "fn", "fn",
         "left_option", "fn_shift", 2},
        {"the assistant ignores the recording key", true, "right_command", "fn_shift", "ctrl_shift", "right_command",
         "fn_shift", "right_command", "right_command", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetStore();
        store(kStart, c.start);
        store(kAssistant, c.assistant);
        store(kRecording, c.recording);
        // The counters are cleared for each case, because the expected registrations are totals
        // that start from zero.
        effects = {};
        const auto page = makePage();
        GeneralSettingsViewModel& general = *page->general();
        // The menu used decides which key gives way: the one chosen here keeps the choice, the
        // other one moves.
        if (c.assistantMenu)
            general.chooseAssistantHotkey(c.choice);
        else
            general.chooseGeneralHotkey(c.choice);
        EXPECT_EQ(general.selectedHotkey(), c.shownStart);
        EXPECT_EQ(general.selectedAssistantHotkey(), c.shownAssistant);
        EXPECT_EQ(stored(kStart), c.shownStart);
        EXPECT_EQ(stored(kAssistant), c.shownAssistant);
        EXPECT_EQ(stored(kRecording), c.storedRecording);
        EXPECT_EQ(effects.hotkeyRegistrations, c.registrations);
        EXPECT_EQ(effects.menuRebuilds, c.registrations);
        // Whatever the case, dictation and assistant must never end on the same key.
        EXPECT_NE(general.selectedHotkey(), general.selectedAssistantHotkey());
    }
}

TEST_F(SettingsStateTest, WithoutAReadableFnThePageShowsTheKeyInEffectAndNeverOffersFnKeys)
{
    // Set before any page is made; from here on the options that need Fn count as unable to fire.
    hotkeyMachine.monitor.functionKeyAvailable = false;
    const QString reason = QStringLiteral("读不到 Fn 键，需要加入 input 用户组并重新登录");
    // The first round stores nothing, which would otherwise show fn_shift, and the second stores
    // "fn". Neither can fire here, so both have to show the replacement key.
    for (const std::optional<QString>& storedStart : {std::optional<QString>(), std::optional<QString>("fn")}) {
        resetStore();
        if (storedStart)
            store(kStart, *storedStart);
        const auto page = makePage();
        GeneralSettingsViewModel& general = *page->general();
        EXPECT_EQ(general.selectedHotkey(), QStringLiteral("right_control"));
        QStringList options;
        for (const QVariant& option : general.hotkeyOptions()) {
            // Each option becomes one line of text: its value, its label and, when it is disabled,
            // a cross with the reason.
            const QVariantMap map = option.toMap();
            options.append(map.value("value").toString() + " " + map.value("label").toString()
                           + (map.value("enabled").toBool() ? QString() : " ✗ " + map.value("reason").toString()));
        }
        // The Fn options stay in the list at their usual places, but disabled and with the reason,
        // so the comparison covers order, labels and state together.
        EXPECT_EQ(options, (QStringList{"fn Fn ✗ " + reason, "fn_shift Fn+Shift ✗ " + reason, "ctrl_shift Ctrl+Shift",
                                        "left_option Left Alt", "right_command Right Super",
                                        "left_control Left Control", "right_control Right Control"}));
        general.chooseGeneralHotkey(QStringLiteral("right_control")); // the one shown: nothing is stored
        // Compares optionals: in the first round the key must still be absent, in the second it
        // must still be "fn". Showing a replacement key never overwrites the user's own choice.
        EXPECT_EQ(stored(kStart), storedStart);
        EXPECT_EQ(effects.hotkeyRegistrations, 0);
    }

    // A key that has to make way moves to the first one that can fire here.
    resetStore();
    // With an empty store the assistant holds ctrl_shift. When dictation takes it, fn and fn_shift
    // cannot fire and ctrl_shift is gone, so the assistant gets left_option. When the assistant
    // then takes ctrl_shift back, left_option is free again and goes to dictation.
    const auto page = makePage();
    page->general()->chooseGeneralHotkey(QStringLiteral("ctrl_shift"));
    EXPECT_EQ(stored(kAssistant), QStringLiteral("left_option"));
    page->general()->chooseAssistantHotkey(QStringLiteral("ctrl_shift"));
    EXPECT_EQ(stored(kStart), QStringLiteral("left_option"));
}

TEST_F(SettingsStateTest, TheValueAlreadyShownChangesNothing)
{
    // Besides this key nothing is stored, so most calls below choose a fallback that is shown but
    // absent from the store.
    store(kStart, QStringLiteral("mouse_middle"));
    const auto page = makePage();
    // Taken after the page is built, so the comparison below covers the choices alone.
    const QByteArray before = settingsFile();
    GeneralSettingsViewModel& general = *page->general();
    EngineSettingsViewModel& engine = *page->engine();
    general.chooseGeneralHotkey(QStringLiteral("fn_shift")); // what "mouse_middle" shows
    general.chooseAssistantHotkey(QStringLiteral("ctrl_shift"));
    // The switch is already on because of "mouse_middle", although its own key is not stored. The
    // call must not add that key.
    general.setMouseMiddleTrigger(true);
    general.chooseOverlayPosition(QStringLiteral("bottom_center"));
    general.setSoundEffects(true);
    general.setLaunchAtLogin(true);
    general.setClaudeCodeEnhancement(false);
    engine.chooseRecognitionLanguage(QStringLiteral("16k_zh_en_2.0"));
    engine.chooseOutputLanguage(QStringLiteral("default"));
    engine.setOverOver(false);
    engine.chooseOverOverKeyType(QStringLiteral("enter"));
    // An equal file also means that no fallback was written out as an explicit value.
    EXPECT_EQ(settingsFile(), before);
    EXPECT_EQ(effects.hotkeyRegistrations, 0);
    EXPECT_EQ(effects.menuRebuilds, 0);
    EXPECT_TRUE(effects.overlayPositions.isEmpty());
    EXPECT_TRUE(effects.loginItemRequests.isEmpty());
}

TEST_F(SettingsStateTest, EachControlWritesItsTextAndAppliesItsEffect)
{
    const auto page = makePage();
    GeneralSettingsViewModel& general = *page->general();
    EngineSettingsViewModel& engine = *page->engine();

    // Both start from an empty store, where the switch is off, so this is a real change. It
    // affects what the hotkeys listen to, hence one registration and one menu rebuild.
    general.setMouseMiddleTrigger(true);
    EXPECT_EQ(stored(kMiddle), QStringLiteral("true"));
    EXPECT_EQ(effects.hotkeyRegistrations, 1);
    EXPECT_EQ(effects.menuRebuilds, 1);

    general.chooseOverlayPosition(QStringLiteral("top_right"));
    EXPECT_EQ(stored(QStringLiteral("/vorlin/floating_window/position")), QStringLiteral("top_right"));
    // The overlay is moved at once and exactly one time, not only when the settings are read
    // again.
    EXPECT_EQ(effects.overlayPositions, QList<AnchorPoint>{AnchorPoint::TopRight});

    general.setSoundEffects(false);
    general.setClaudeCodeEnhancement(true);
    // Switches are stored as the texts "true" and "false", because the page does not accept a
    // stored Boolean when it reads them back.
    EXPECT_EQ(stored(QStringLiteral("/audio/enable_sound_effects")), QStringLiteral("false"));
    EXPECT_EQ(stored(QStringLiteral("/vorlin/textinput/claude_code_enhancement")), QStringLiteral("true"));

    engine.setOverOver(true);
    engine.chooseOverOverKeyType(QStringLiteral("shift_enter"));
    engine.chooseRecognitionLanguage(QStringLiteral("16k_en"));
    engine.chooseOutputLanguage(QStringLiteral("ja"));
    EXPECT_EQ(stored(QStringLiteral("/vorlin/over_over/enable")), QStringLiteral("true"));
    EXPECT_EQ(stored(QStringLiteral("/vorlin/over_over/key_type")), QStringLiteral("shift_enter"));
    EXPECT_EQ(stored(QStringLiteral("/vorlin/current_qasr_type")), QStringLiteral("16k_en"));
    EXPECT_EQ(stored(QStringLiteral("/vorlin/output/language")), QStringLiteral("ja"));
    // Still the single registration and rebuild from the middle button: none of the seven changes
    // after it may touch the hotkeys or the menu.
    EXPECT_EQ(effects.hotkeyRegistrations, 1);
    EXPECT_EQ(effects.menuRebuilds, 1);
}

TEST_F(SettingsStateTest, EngineTabsStoreLoadOrDropTheModelAndRebuildTheMenuEveryPress)
{
    const auto page = makePage();
    EngineSettingsViewModel& engine = *page->engine();
    engine.selectLocalEngine();
    // Unlike the other controls, the engine tabs do not skip a value that is already shown, so the
    // model is loaded a second time.
    engine.selectLocalEngine(); // already chosen: runs again
    EXPECT_TRUE(engine.useLocalASR());
    EXPECT_EQ(stored(QStringLiteral("/vorlin/local_asr/enabled")), QStringLiteral("true"));
    EXPECT_EQ(effects.preloads, 2);
    engine.selectCloudEngine();
    EXPECT_FALSE(engine.useLocalASR());
    EXPECT_EQ(stored(QStringLiteral("/vorlin/local_asr/enabled")), QStringLiteral("false"));
    EXPECT_EQ(effects.unloads, 1);
    // Two presses on the local tab and one on the cloud tab, each with its own rebuild.
    EXPECT_EQ(effects.menuRebuilds, 3);
}

TEST_F(SettingsStateTest, OutputLanguagesStartWithTheDefaultOnce)
{
    const auto page = makePage();
    const QVariantList options = page->engine()->outputLanguageOptions();
    // Asserted before first() is called, which needs a list that is not empty. Two entries mean
    // the default and at least one language.
    ASSERT_GE(options.size(), 2);
    EXPECT_EQ(options.first().toMap().value("label").toString(), QStringLiteral("默认语言"));
    int defaults = 0;
    // Counts over the whole list, so a second "default" further down is found as well.
    for (const QVariant& option : options)
        defaults += option.toMap().value("value").toString() == QLatin1String("default") ? 1 : 0;
    EXPECT_EQ(defaults, 1);
}

TEST_F(SettingsStateTest, LaunchAtLoginRegistersThenReadsTheStatusBackAfterHalfASecond)
{
    effects.loginItemEnabled = true;
    const auto page = makePage();
    GeneralSettingsViewModel& general = *page->general();
    // The status arrives through the clock's queue, so it takes an advance of zero to deliver it.
    // The test then starts from a switch known to be on.
    general.refreshLaunchAtLoginStatus();
    clock.advance(std::chrono::milliseconds(0));
    ASSERT_TRUE(general.launchAtLogin());

    general.setLaunchAtLogin(false);
    // The key is written and the system asked within the call itself, before the clock moves.
    EXPECT_EQ(stored(kLaunch), QStringLiteral("false"));
    EXPECT_EQ(effects.loginItemRequests, QList<bool>{false});
    EXPECT_EQ(effects.printed, QStringList{QStringLiteral("Successfully disabled launch at login")});
    // Set after the request, so that the later read gives an answer that differs from the user's
    // choice.
    effects.loginItemEnabled = true; // the system holds it for approval, say
    // One millisecond before the half second is over the switch still shows the choice; the next
    // advance reaches 500 and the read takes place.
    clock.advance(std::chrono::milliseconds(499));
    EXPECT_FALSE(general.launchAtLogin());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(general.launchAtLogin()); // the status read shows what the system says
    // The read back only corrects what is shown. It neither asks the system again nor rewrites the
    // stored choice.
    EXPECT_EQ(effects.loginItemRequests.size(), 1);
    EXPECT_EQ(stored(kLaunch), QStringLiteral("false"));
}

TEST_F(SettingsStateTest, AFailedRegistrationShowsTheSwitchAsBeforeAndKeepsTheKeyAsWritten)
{
    // A regular file where the autostart folder belongs: the entry cannot be written.
    const QString folder = TestEnvironment::home() + QStringLiteral("/blocked-config/autostart");
    // Only the parent folder is created, so that the last part of the path is free for the file
    // that blocks it.
    QDir().mkpath(QFileInfo(folder).path());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const LoginItem item({.autostartFolder = folder, .executablePath = QStringLiteral("/usr/bin/vorlin"),
                          .displayName = QStringLiteral("Vorlin")});
    // The switch has to start as off, since setting the value already shown would do nothing.
    store(kLaunch, QStringLiteral("false"));
    // A copy in which only the two login functions are replaced; the clock and the recorded
    // effects remain the fixture's.
    SettingsDependencies withItem = dependencies();
    int requests = 0;
    // The functions hold references to item and requests. Both are declared before the page, so
    // they are destroyed after it.
    withItem.isLoginItemEnabled = [&item] { return item.isEnabled(); };
    withItem.setLoginItemEnabled = [&](bool on) {
        ++requests;
        return on ? item.registerItem() : item.unregisterItem();
    };
    SettingsContentViewModel page(withItem);
    GeneralSettingsViewModel& general = *page.general();

    general.setLaunchAtLogin(true);
    EXPECT_TRUE(general.launchAtLogin()); // until the main queue's next turn
    // Runs what is due now, without reaching the half-second read; the failure alone turns the
    // switch back.
    clock.advance(std::chrono::milliseconds(0));
    EXPECT_FALSE(general.launchAtLogin());
    // The key keeps what the user asked for although the switch shows off again, so the two differ
    // on purpose after a failure.
    EXPECT_EQ(stored(kLaunch), QStringLiteral("true"));
    ASSERT_EQ(effects.printed.size(), 1);
    EXPECT_TRUE(effects.printed.first().startsWith(QStringLiteral("Failed to enable launch at login: ")));
    // Goes past the half second at which a status read would be due. After it there is no second
    // attempt, no waiting work and no change to the switch.
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(clock.pendingCount(), 0);
    EXPECT_FALSE(general.launchAtLogin());
}
