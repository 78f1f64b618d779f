// The settings page offscreen over its view models on fake effects: each card's texts,
// visibility and enablement, and screenshots of its main states in both palettes.
#include "platform/audio/MicrophoneAccess.h"
#include "support/FakeApiServer.h"
#include "support/pages/PageHarness.h"
#include "ui/settings/EngineSettingsViewModel.h"
#include "ui/settings/ModelSettingsViewModel.h"
#include "ui/settings/PermissionSettingsViewModel.h"
#include "ui/settings/VersionSettingsViewModel.h"
#include "ui/settings/SettingsFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// Loads the real QML view over a view model from the fixture and finds its items by object name. A
// test first sets the store, devices and fake answers, then calls open(), acts by click or through
// viewModel(), settles, and reads texts and visibility back.
class SettingsPageTest : public SettingsFixture {
protected:
    void TearDown() override
    {
        // The view holds a plain pointer to the view model, so it goes first. Both go before the
        // base TearDown puts the former backends and store back.
        m_harness.reset();
        m_viewModel.reset();
        SettingsFixture::TearDown();
    }

    // The page in the dark or the light scheme of the palette; it must look the same in both.
    PageHarness& open(bool darkPalette = true)
    {
        // The old window must be gone before the next line replaces the view model it is bound to.
        // The managers stay, since the fixture makes them once per test.
        m_harness.reset();
        m_viewModel = makePage();
        m_harness = std::make_unique<PageHarness>(QSize(820, 2600));
        // The wrapper sets forceDark in both cases, false included, so a light page does not
        // inherit the dark scheme of a page opened before it.
        const QByteArray qml = QByteArrayLiteral("import QtQuick\nimport Vorlin.Ui\nSettingsContentView {\n"
                                                 "    Component.onCompleted: SystemSettingsPalette.forceDark = ") +
                               (darkPalette ? "true" : "false") + "\n}\n";
        // Ownership stays with m_viewModel; the view just gets the pointer.
        EXPECT_TRUE(m_harness->loadText(qml, {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(m_viewModel.get())}}));
        settle();
        return *m_harness;
    }
    // The steps follow the way a result travels: the pool finishes its reads, the event loop
    // delivers the answers, work scheduled without delay runs, and the view then lays itself out.
    // Advancing the clock by zero leaves timed states, such as the copied line, as they are.
    void settle()
    {
        waitForPermissionReads();
        TestEnvironment::spin(std::chrono::milliseconds(20));
        clock.advance(std::chrono::milliseconds(0));
        m_harness->settle();
    }
    // Values are compared as text. A property that the item does not have also reads as an empty
    // string, so check the spelling before expecting an empty one.
    QString property(const QString& objectName, const char* name) const
    {
        return m_harness->item(objectName)->property(name).toString();
    }
    // Opens a new page for each palette, so m_prepare runs twice, each time on a fresh view model.
    // The name "local" gives settings-local-dark and settings-local-light. The light page stays
    // open afterwards.
    void shoot(const QString& name)
    {
        for (const bool dark : {true, false}) {
            PageHarness& page = open(dark);
            m_prepare(*m_viewModel);
            settle();
            page.screenshot(QStringLiteral("settings-%1-%2").arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }

    SettingsContentViewModel& viewModel() { return *m_viewModel; }
    // Clicks the middle of an item, wherever other items share its name.
    void click(QQuickItem* item)
    {
        // Leaves this helper but not the calling test, which goes on with the failure recorded.
        ASSERT_TRUE(item);
        // Mouse events take window coordinates: an unscaled item of 100 by 40 at (20, 300) is
        // clicked at (70, 320).
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_harness->window(), Qt::LeftButton, {}, centre.toPoint());
    }

    // Declared before the harness, so that the view is destroyed first by default as well.
    std::unique_ptr<SettingsContentViewModel> m_viewModel;
    std::unique_ptr<PageHarness> m_harness;
    FakeApiServer m_server;
    // What shoot() does to a page before its picture; nothing unless a test sets it.
    std::function<void(SettingsContentViewModel&)> m_prepare = [](SettingsContentViewModel&) {};
};

// Handed straight to handleUpdateResponse(), so no request is sent. The version card's test cuts
// the description out by its exact text, so the two have to change together.
const QByteArray kUpdate = R"({"code":0,"msg":"","data":{"is_need_update":true,"focus_update":false,)"
                           R"("update_url":"https://vorlin.example/d","update_desc":"新增本地模型","update_version":"2.4.0"}})";

} // namespace

TEST_F(SettingsPageTest, TheVersionCardShowsTheVersionAndTheBannerOnlyForANewerOne)
{
    PageHarness& page = open();
    EXPECT_EQ(page.text("pageTitle"), QStringLiteral("设置"));
    EXPECT_EQ(page.text("versionText"), QStringLiteral("当前版本: 2.3.4"));
    EXPECT_FALSE(page.isVisible("updateBanner"));
    EXPECT_TRUE(page.isEnabled("refreshButton"));

    viewModel().version()->handleUpdateResponse(kUpdate, std::nullopt);
    page.settle();
    EXPECT_TRUE(page.isVisible("updateBanner"));
    EXPECT_EQ(page.text("updateVersionText"), QStringLiteral("发现新版本: 2.4.0"));
    EXPECT_EQ(page.text("updateDescription"), QStringLiteral("新增本地模型"));
    page.click("updateButton");
    EXPECT_EQ(effects.openedUrls, QList<QUrl>{QUrl(QStringLiteral("https://vorlin.example/d"))});

    // A copy, because kUpdate also serves the banner's screenshots. Cutting the text leaves
    // update_desc present but empty: the banner stays and its description line goes.
    QByteArray noDescription = kUpdate;
    noDescription.replace("新增本地模型", "");
    viewModel().version()->handleUpdateResponse(noDescription, std::nullopt);
    page.settle();
    EXPECT_TRUE(page.isVisible("updateBanner"));
    EXPECT_FALSE(page.isVisible("updateDescription"));
}

TEST_F(SettingsPageTest, TheGeneralCardShowsTheStoredChoicesAndFollowsAConflictMove)
{
    // Stored before open(), so the page finds both values when it is made. The middle mouse button
    // is not an entry of the hot-key menu: it shows as the switch, while the menu shows Fn+Shift.
    store(QStringLiteral("/vorlin/hotkey/start"), QStringLiteral("mouse_middle"));
    store(QStringLiteral("/vorlin/floating_window/position"), QStringLiteral("top_right"));
    PageHarness& page = open();
    EXPECT_EQ(property("hotkeyMenu", "displayText"), QStringLiteral("Fn+Shift"));
    EXPECT_EQ(property("assistantHotkeyMenu", "displayText"), QStringLiteral("Ctrl+Shift"));
    EXPECT_EQ(property("positionMenu", "displayText"), QStringLiteral("右上角"));
    EXPECT_EQ(page.item("mouseMiddleSwitch")->property("checked").toBool(), true);
    EXPECT_EQ(page.item("soundCheckBox")->property("checked").toBool(), true);

    // The assistant holds Ctrl+Shift at this point. Giving that key to the general hot key moves
    // the assistant to Fn, not to the Fn+Shift that has just become free.
    viewModel().general()->chooseGeneralHotkey(QStringLiteral("ctrl_shift"));
    page.settle();
    EXPECT_EQ(property("hotkeyMenu", "displayText"), QStringLiteral("Ctrl+Shift"));
    EXPECT_EQ(property("assistantHotkeyMenu", "displayText"), QStringLiteral("Fn"));

    // A flip the login item refuses shows the former state again.
    effects.loginItemError = Error{.description = QStringLiteral("refused")};
    // Read rather than assumed, as the expected message depends on it: a switch that was off must
    // report a failed "enable". The fake setter returns the error and leaves its own state alone.
    const bool before = page.item("launchAtLoginSwitch")->property("checked").toBool();
    page.click("launchAtLoginSwitch");
    // Runs what the click scheduled on the manual clock, which does not move by itself.
    clock.advance(std::chrono::milliseconds(0));
    page.settle();
    EXPECT_EQ(page.item("launchAtLoginSwitch")->property("checked").toBool(), before);
    EXPECT_EQ(effects.printed.last(), QStringLiteral("Failed to %1 launch at login: refused")
                                          .arg(before ? QStringLiteral("disable") : QStringLiteral("enable")));
}

TEST_F(SettingsPageTest, EveryHotKeyLabelFitsAndKeysThatCannotFireAreGreyedWithTheirReason)
{
    hotkeyMachine.monitor.functionKeyAvailable = false;
    PageHarness& page = open();
    QQuickItem* menu = page.item("hotkeyMenu");
    // Without Fn, the Fn+Shift shown in the other test cannot fire, so the menu shows Right
    // Control instead.
    EXPECT_EQ(property("hotkeyMenu", "displayText"), QStringLiteral("Right Control"));
    QQuickItem* field = menu->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(field);
    // contentWidth is the width of the text as laid out; a larger value than the field's width
    // would mean a label that is cut off.
    EXPECT_LE(field->property("contentWidth").toReal(), field->width()) << "the value shows whole";

    click(menu);
    page.settle();
    const QList<QQuickItem*> entries = page.items("menuEntry");
    ASSERT_EQ(entries.size(), 7);
    QStringList shown;
    for (QQuickItem* entry : entries) {
        // Each entry has a label and a reason of the same names, so the search is limited to this
        // entry.
        QQuickItem* label = page.item("menuEntryLabel", entry);
        QQuickItem* reason = page.item("menuEntryReason", entry);
        // The implicit width is what the text needs uncut. A label that starts at 12 and needs 60
        // ends at 72, which must lie within the entry.
        const QPointF labelEnd = label->mapToItem(entry, QPointF(label->implicitWidth(), 0));
        EXPECT_LE(labelEnd.x(), entry->width()) << label->property("text").toString().toStdString();
        if (reason->isVisible()) {
            EXPECT_LE(reason->mapToItem(entry, QPointF(reason->implicitWidth(), 0)).x(), entry->width());
        }
        // An entry that can be chosen gives just its label, a greyed one its label, a cross and
        // the reason. The single comparison below thus covers order, enablement and reasons
        // together.
        shown.append(label->property("text").toString() + (entry->isEnabled() ? QString() : QStringLiteral(" ✗ ")
                                                                + reason->property("text").toString()));
    }
    const QString reason = QStringLiteral("读不到 Fn 键，需要加入 input 用户组并重新登录");
    EXPECT_EQ(shown, (QStringList{"Fn ✗ " + reason, "Fn+Shift ✗ " + reason, "Ctrl+Shift", "Left Alt", "Right Super",
                                  "Left Control", "Right Control"}));
    page.screenshot(QStringLiteral("settings-hotkey-menu-without-fn"));
}

TEST_F(SettingsPageTest, TheEngineCardShowsOneContentAndTheKeyTypeRowOnlyWithOverOver)
{
    PageHarness& page = open();
    EXPECT_TRUE(page.isVisible("cloudContent"));
    EXPECT_FALSE(page.isVisible("localContent"));
    EXPECT_EQ(page.text("tabBadge"), QStringLiteral("永久免费")); // the local tab, not chosen
    EXPECT_FALSE(page.isVisible("keyTypeRow"));
    EXPECT_EQ(property("outputLanguageMenu", "displayText"), QStringLiteral("默认语言"));

    // The key type row depends on this setting alone here; the cloud tab is still the chosen one.
    viewModel().engine()->setOverOver(true);
    page.settle();
    EXPECT_TRUE(page.isVisible("keyTypeRow"));
    EXPECT_EQ(property("keyTypeMenu", "displayText"), QStringLiteral("回车"));

    page.click("localTab");
    page.settle();
    EXPECT_TRUE(page.isVisible("localContent"));
    EXPECT_FALSE(page.isVisible("cloudContent"));
    // Chosen but without its model, the on-device engine is not in use.
    EXPECT_EQ(page.text("tabBadge"), QStringLiteral("未安装模型"));
    // Choosing the tab asks for the preload even though no model is installed.
    EXPECT_EQ(effects.preloads, 1);

    // The fake flag announces no change, so the tab is clicked again to make the page look.
    effects.localModelInstalled = true;
    page.click("localTab");
    page.settle();
    EXPECT_EQ(page.text("tabBadge"), QStringLiteral("✓ 使用中"));
}

TEST_F(SettingsPageTest, ModelCardsShowInstalledInUseAndTheRunningDownload)
{
    AvailableModel installed{.id = QStringLiteral("page-installed"), .name = QStringLiteral("小模型"),
                             .description = QStringLiteral("已经装好"), .language = QStringLiteral("中文"), .sizeMb = 80,
                             .accuracy = QStringLiteral("高"),
                             .installPath = QStringLiteral("~/Library/Application Support/vorlin/models/page-installed")};
    // A copy that differs in name, folder and files. Its folder is not created, which makes it the
    // model that is not installed.
    AvailableModel missing = installed;
    missing.id = missing.name = QStringLiteral("page-missing");
    missing.installPath = QStringLiteral("~/Library/Application Support/vorlin/models/page-missing");
    missing.files.push_back({.name = QStringLiteral("model.onnx"), .url = m_server.baseUrl().toString() + QStringLiteral("m"),
                             .required = true, .sha256 = QString(64, QLatin1Char('0'))});
    // The delay keeps the download running while the progress area is checked; the 404 that
    // follows brings the failure alert the test ends with.
    m_server.setReply("GET", QStringLiteral("m"), {.status = 404, .fault = FakeApiServer::Fault::Delay, .delay = std::chrono::milliseconds(300)});
    QDir().mkpath(installed.expandedInstallPath());
    // Opening for writing creates the file, empty, and the temporary closes it at once. The
    // setting stored next names this same file, which makes the model the one in use.
    QFile(installed.expandedInstallPath() + QStringLiteral("/model.onnx")).open(QIODevice::WriteOnly);
    store(QStringLiteral("/vorlin/local_asr/model_path"), installed.expandedInstallPath() + QStringLiteral("/model.onnx"));
    store(QStringLiteral("/vorlin/local_asr/enabled"), QStringLiteral("true"));
    catalogue = {installed, missing};

    PageHarness& page = open();
    // The cards follow the catalogue's order: 0 is the installed model, 1 the missing one.
    const QList<QQuickItem*> cards = page.items(QStringLiteral("modelCard"));
    ASSERT_EQ(cards.size(), 2);
    EXPECT_TRUE(page.item("installedBadge", cards[0])->isVisible());
    EXPECT_TRUE(page.item("currentBadge", cards[0])->isVisible());
    EXPECT_TRUE(page.item("pathRow", cards[0])->isVisible());
    // The card shows the model's folder, although the stored setting names the file inside it.
    EXPECT_EQ(page.item("modelPathText", cards[0])->property("text").toString(), installed.expandedInstallPath());
    EXPECT_EQ(page.item("copyPathButton", cards[0])->property("helpText").toString(), QStringLiteral("复制路径"));
    EXPECT_EQ(page.item("modelSize", cards[0])->property("text").toString(), QStringLiteral("80 MB"));
    EXPECT_FALSE(page.item("currentBadge", cards[1])->isVisible());
    EXPECT_FALSE(page.item("pathRow", cards[1])->isVisible());
    EXPECT_TRUE(page.item("downloadButton", cards[1])->isVisible());
    EXPECT_FALSE(page.item("progressArea", cards[1])->isVisible());

    click(page.item("downloadButton", cards[1]));
    // Checked right after the click, without settling: the download has to count as running before
    // the server's reply can end it.
    ASSERT_TRUE(downloads().isDownloading());
    page.settle();
    EXPECT_TRUE(page.item("progressArea", cards[1])->isVisible());
    EXPECT_FALSE(page.item("downloadButton", cards[1])->isVisible());
    EXPECT_TRUE(page.item("installedBadge", cards[0])->isVisible());
    EXPECT_EQ(page.item("downloadPercent", cards[1])->property("text").toString(), QStringLiteral("0%"));
    page.screenshot(QStringLiteral("settings-running-download"));

    // The failure's alert; closing it reads nothing again.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return viewModel().models()->alertVisible(); }));
    page.settle();
    EXPECT_TRUE(page.isVisible("alertTitle"));
    EXPECT_EQ(page.text("alertTitle"), QStringLiteral("下载失败"));
    page.click("alertOkButton");
    page.settle();
    EXPECT_FALSE(viewModel().models()->alertVisible());
}

TEST_F(SettingsPageTest, DeviceCardsShowTheChoiceWithItsDetails)
{
    // The USB microphone is listed first on purpose: the refresh must pick the built-in one by its
    // transport and not by its place.
    setSources({FakeAudioDeviceBackend::source(QStringLiteral("alsa_input.usb-mic"), QStringLiteral("USB Mic")),
                FakeAudioDeviceBackend::source(QStringLiteral("alsa_input.pci.analog-stereo"), QStringLiteral("内置麦克风"),
                                               AudioTransport::BuiltIn)});
    PageHarness& page = open();
    EXPECT_FALSE(page.isVisible("audioDetail")); // nothing chosen yet
    page.click("audioRefreshButton");
    page.settle();
    EXPECT_EQ(effects.menuRebuilds, 1);
    EXPECT_EQ(page.text("keyboardSelectedText"), QStringLiteral("当前选中: 内置键盘"));
    EXPECT_FALSE(page.isVisible("keyboardDeviceId"));
    EXPECT_EQ(page.text("keyboardStatus"), QStringLiteral("状态: 已连接"));
    EXPECT_EQ(property("keyboardMenu", "displayText"), QStringLiteral("内置键盘"));
    // The refresh chose the built-in microphone.
    EXPECT_EQ(property("audioMenu", "displayText"), QStringLiteral("内置麦克风"));
    EXPECT_EQ(page.text("audioSelectedText"), QStringLiteral("当前选中: 内置麦克风"));
    EXPECT_EQ(page.text("audioDeviceId"), QStringLiteral("设备ID: alsa_input.pci.analog-stereo"));
    EXPECT_EQ(page.text("audioStatus"), QStringLiteral("状态: 已连接"));

    // An ID that matches no attached keyboard is kept as the selection, but there is nothing to
    // show for it: no detail and an empty menu text.
    keyboards().setSelectedKeyboardID(QStringLiteral("9_9")); // unplugged
    page.settle();
    EXPECT_FALSE(page.isVisible("keyboardDetail"));
    EXPECT_EQ(property("keyboardMenu", "displayText"), QString());
}

TEST_F(SettingsPageTest, PermissionButtonsFollowTheCheckAndOpenTheSheetAtTheirStep)
{
    PageHarness& page = open();
    EXPECT_EQ(page.text("accessibilityButtonText"), QStringLiteral("去授权"));
    EXPECT_EQ(page.text("microphoneButtonText"), QStringLiteral("去授权"));

    // The open page is not told of these changes; its buttons follow at the next re-check.
    accessibilityTrusted = true;
    microphone.status = MicrophoneAccess::Authorized;
    page.click("microphoneButton");
    settle();
    EXPECT_TRUE(page.isVisible("permissionSheet"));
    EXPECT_EQ(viewModel().permissions()->permissionGuideStartStep(), QStringLiteral("microphone"));
    // Closing the sheet with Escape leads to that re-check. Both buttons change, including the
    // accessibility one, whose step was not the one opened.
    QTest::keyClick(page.window(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(viewModel().permissions()->showPermissionGuide());
    EXPECT_EQ(page.text("accessibilityButtonText"), QStringLiteral("已授权"));
    EXPECT_EQ(page.text("microphoneButtonText"), QStringLiteral("已授权"));
}

TEST_F(SettingsPageTest, ThePermissionCardSaysWhichDesktopServicesAreMissingAndWhatThatChanges)
{
    const QList<MissingDesktopServices::Service> missing{
        {QStringLiteral("未检测到密钥服务（Secret Service）"), QStringLiteral("登录令牌保存在 ~/.config/vorlin/secrets.json，仅当前用户可读")},
        {QStringLiteral("未检测到辅助功能总线（AT-SPI）"), QStringLiteral("文字只能通过粘贴输入到其他应用")},
    };
    // Set before open(), so that the page's first check already finds both services missing.
    setMissingServices(missing);
    PageHarness& page = open();
    for (qsizetype i = 0; i < missing.size(); ++i) {
        const QString row = QStringLiteral("missingService%1").arg(i);
        ASSERT_TRUE(page.isVisible(row)) << row.toStdString();
        EXPECT_EQ(property(row, "title"), missing[i].title);
        EXPECT_EQ(property(row, "subtitle"), missing[i].consequence);
    }
    // Two services give rows 0 and 1; a row 2 would mean that one was listed twice.
    EXPECT_TRUE(page.items(QStringLiteral("missingService2")).isEmpty()); // each said once

    // The next check finds the services running: the rows go.
    setMissingServices({});
    viewModel().permissions()->refreshPermissionStatus();
    settle();
    EXPECT_TRUE(page.items(QStringLiteral("missingService0")).isEmpty());
}

TEST_F(SettingsPageTest, TheFolderCardCopiesAndShowsItForTwoSeconds)
{
    PageHarness& page = open();
    EXPECT_EQ(page.text("directoryPathText"), documentsFolder);
    EXPECT_FALSE(page.isVisible("copiedLine"));
    EXPECT_EQ(property("copyDirectoryButton", "helpText"), QStringLiteral("点击复制路径"));
    page.click("copyDirectoryButton");
    page.settle();
    EXPECT_EQ(effects.clipboard, QStringList{documentsFolder});
    EXPECT_TRUE(page.isVisible("copiedLine"));
    EXPECT_EQ(property("copyDirectoryButton", "helpText"), QStringLiteral("已复制到剪贴板"));
    // Uses the view model's own constant, so this test follows a changed duration. The clock is
    // manual, so no real time passes.
    clock.advance(PermissionSettingsViewModel::CopiedIndicatorDuration);
    page.settle();
    EXPECT_FALSE(page.isVisible("copiedLine"));
    page.click("openDirectoryButton");
    EXPECT_EQ(effects.openedUrls, QList<QUrl>{QUrl::fromLocalFile(documentsFolder)});
}

TEST_F(SettingsPageTest, Screenshots)
{
    // The shots share one store, so whatever a preparation saves there still holds in the later
    // ones. That makes their order matter, and the first one chooses the cloud engine itself.
    m_prepare = [](SettingsContentViewModel& model) { model.engine()->selectCloudEngine(); model.engine()->setOverOver(true); };
    shoot(QStringLiteral("cloud-over-over"));
    m_prepare = [](SettingsContentViewModel& model) { model.engine()->selectLocalEngine(); };
    shoot(QStringLiteral("local"));
    m_prepare = [](SettingsContentViewModel& model) { model.version()->handleUpdateResponse(kUpdate, std::nullopt); };
    shoot(QStringLiteral("banner"));
    accessibilityTrusted = true;
    microphone.status = MicrophoneAccess::Authorized;
    // Clears the banner's preparation, which would otherwise run again in these shots.
    m_prepare = [](SettingsContentViewModel&) {};
    shoot(QStringLiteral("permissions-granted"));
    // Reads the light page that shoot() left open.
    EXPECT_EQ(m_harness->text("accessibilityButtonText"), QStringLiteral("已授权"));
}

// The page's appear flag says the page exists, not that its window is on screen.
TEST_F(SettingsPageTest, AppearHoldsFromThePagesMakingToItsDestruction)
{
    open();
    EXPECT_TRUE(viewModel().appear());
    // Hiding destroys nothing, so the flag has to stay; the events are processed first to let a
    // wrong reaction show.
    m_harness->window()->hide();
    QCoreApplication::processEvents();
    EXPECT_TRUE(viewModel().appear()) << "a hidden page still exists";
    // Destroys the view alone. The view model is still alive, so its flag can be read afterwards.
    m_harness.reset();
    EXPECT_FALSE(viewModel().appear());
}
