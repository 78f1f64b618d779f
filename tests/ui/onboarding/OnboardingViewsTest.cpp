// The onboarding sheet and its pages offscreen over a fake view model, and the completion page's
// labels from the settings.
#include "FakeOnboardingViewModel.h"
#include "support/MappedFiles.h"
#include "support/QtPrinters.h"
#include "support/SteppedAnimationDriver.h"
#include "support/TemporarySettings.h"
#include "support/pages/PageHarness.h"
#include "shortcut/SharedHotkeyRegistry.h"
#include "qml/UiModule.h"
#include "ui/onboarding/CompleteViewText.h"
#include "ui/onboarding/PermissionOnboardingViewModel.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThreadPool>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The onboarding as the settings page presents it: loaded from its file alone, its step set
// once it is loaded, closed when it finishes.
const QByteArray kPresenter = R"(
import QtQuick
Rectangle {
    id: presenter
    required property url onboardingSource
    property QtObject model: null
    property bool finished: false
    color: "#202022"
    width: 700
    height: 550
    Loader {
        id: onboarding
        objectName: "onboardingLoader"
        anchors.fill: parent
        source: presenter.onboardingSource
        onLoaded: {
            if (presenter.model)
                item.viewModel = presenter.model
            item.initialStep = "microphone"
        }
    }
    Connections {
        target: onboarding.item
        function onFinished() {
            presenter.finished = true
            onboarding.active = false
        }
    }
}
)";

// The sheet over a window-sized backdrop, opened at once, closed when it asks.
const QByteArray kSheet = R"(
import QtQuick
import Vorlin.Ui
Rectangle {
    id: window
    required property QtObject model
    color: "#404040"
    property bool dismissed: false
    Component.onCompleted: SystemSettingsPalette.forceDark = true
    PermissionOnboardingSheet {
        id: sheet
        objectName: "onboardingSheet"
        viewModel: window.model
        visible: true
        onDismissRequested: {
            window.dismissed = true
            close()
        }
    }
}
)";

// Loads the sheet over the fake model and drives it by hand: a test writes the model's state, lets
// the animations pass, then looks at the items or at the recorded calls.
class OnboardingViewsTest : public ::testing::Test {
protected:
    // The sheet, once it has grown in.
    QQuickItem* load()
    {
        QQuickItem* root = page.loadText(kSheet, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}});
        settle();
        return root;
    }
    // Changes the step without the animated flag, then settles, so the checks that follow see the
    // new page at rest.
    void show(OnboardingStep step)
    {
        model.show(step);
        settle();
    }
    // Moves the animation clock by 600 ms, enough for the sheet to grow in, and then lets the page
    // take in the result.
    void settle()
    {
        animations.advance(std::chrono::milliseconds(600));
        page.settle();
    }
    // Tells whether at least one item of that name is visible. QQuickItem counts an item inside a
    // hidden parent as not visible, and a name that isn't found gives false, so absent and hidden
    // look alike here.
    bool shows(const char* objectName)
    {
        const QList<QQuickItem*> found = page.items(QString::fromLatin1(objectName));
        return std::any_of(found.begin(), found.end(), [](QQuickItem* item) { return item->isVisible(); });
    }

    // Declared before the page, and so destroyed after it: the QML is gone before the model it is
    // bound to.
    FakeOnboardingViewModel model;
    SteppedAnimationDriver animations;
    PageHarness page{QSize(800, 640)};
};

} // namespace

// Walks one sheet through the steps and permission states in turn, so each row also checks that
// the page of the row before has made way.
TEST_F(OnboardingViewsTest, EveryStepShowsItsPageInBothStates)
{
    ASSERT_TRUE(load());
    // Loading the sheet must call appear() once and nothing else.
    EXPECT_EQ(model.calls, QStringList({QStringLiteral("appear")}));
    EXPECT_EQ(page.geometry("sheetBackground").size(), QSizeF(700, 550));

    struct Row {
        OnboardingStep step;
        bool granted;
        const char* screenshot;
        QStringList texts;        // objectName=text
        QStringList shown;        // visible
        QStringList hidden;       // absent or hidden
    };
    // The permission steps appear twice, once without and once with the permission, as their page
    // swaps one state for another. The completion row has no permission but still reads that
    // everything is set, because the fake's subtitle is a fixed text.
    const Row rows[] = {
        {OnboardingStep::Welcome, false, "onboarding-welcome",
         {"welcomeTitle=欢迎使用 澜笺输入法", "welcomeSubtitle=让语音成为您的输入方式",
          "welcomeExplanation=为了让应用正常工作，我们需要设置一些必要的权限", "welcomeButton=开始设置"},
         {"accessibilityItem", "microphoneItem"}, {}},
        {OnboardingStep::Accessibility, false, "onboarding-accessibility",
         {"pageTitle=辅助功能权限", "instructionHeading=请按照以下步骤授予权限",
          "openSettingsButton=开启辅助功能", "autoDetectCaption=设置后会自动检测并继续"},
         {"instructionState", "step1", "step2", "step3"}, {"grantedState"}},
        {OnboardingStep::Accessibility, true, "onboarding-accessibility-granted",
         {"pageTitle=辅助功能权限", "successText=权限已成功授予！", "continueButton=继续"},
         {"grantedState"}, {"instructionState"}},
        {OnboardingStep::Microphone, false, "onboarding-microphone",
         {"pageTitle=所需权限", "requestHeading=我们需要麦克风权限来进行语音识别",
          "requestHint=请连接麦克风后点击下方按钮重新检测", "requestButton=检测麦克风"},
         {"requestState"}, {"grantedState"}},
        {OnboardingStep::Microphone, true, "onboarding-microphone-granted",
         {"pageTitle=所需权限", "successText=权限已成功授予！", "continueButton=继续"},
         {"grantedState"}, {"requestState"}},
        {OnboardingStep::Restart, false, "onboarding-restart",
         {"pageTitle=需要重启应用", "noticeHeading=辅助功能权限已设置", "noticeText=重启应用后权限才能生效",
          "restartButton=立即重启"},
         {"noticeCard"}, {}},
        {OnboardingStep::Complete, false, "onboarding-complete",
         {"completeTitle=🎉 设置完成！", "completeSubtitle=所有权限已正确设置", "hotkeyBadgeText=Fn+Shift",
          "positionText=底部中间", "usageStep1=点击任意输入框", "usageStep2=按住 Fn+Shift 开始说话",
          "usageStep3=松开按键完成识别", "tip=💡 热键可在设置中随时修改"},
         {"finishButton"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.screenshot);
        // Set before the step, so that the page is in the right state as soon as it comes up. Both
        // permissions get the same value, since a permission page is checked against its own.
        model.setPermissions(row.granted, row.granted);
        show(row.step);
        for (const QString& pair : row.texts) {
            // Splits at the first equals sign only: "successText=权限已成功授予！" gives the name before
            // it and the expected text after it. A text that holds an equals sign itself would
            // stay whole.
            const QString name = pair.section(QLatin1Char('='), 0, 0);
            const QString expected = pair.section(QLatin1Char('='), 1);
            EXPECT_EQ(page.text(name), expected) << name.toStdString();
        }
        for (const QString& name : row.shown)
            EXPECT_TRUE(shows(name.toLatin1().constData())) << name.toStdString();
        // The state not in use may be missing or just invisible; shows() gives false for both.
        for (const QString& name : row.hidden)
            EXPECT_FALSE(shows(name.toLatin1().constData())) << name.toStdString();
        // Counts visible titles over the three names the pages use. Two would mean that the former
        // page is still showing, none that no page came up.
        int titles = 0;
        for (const char* title : {"pageTitle", "welcomeTitle", "completeTitle"}) {
            for (QQuickItem* item : page.items(QString::fromLatin1(title)))
                titles += item->isVisible() ? 1 : 0;
        }
        EXPECT_EQ(titles, 1) << "one page at a time";
        page.screenshot(QString::fromLatin1(row.screenshot));
    }
}

// On both permission pages the skip button without the permission leads to the same action as the
// continue button with it.
TEST_F(OnboardingViewsTest, ButtonsCallTheirActions)
{
    ASSERT_TRUE(load());
    struct Press {
        OnboardingStep step;
        bool granted;
        const char* button;
        const char* call;
    };
    for (const Press press : {Press{OnboardingStep::Welcome, false, "welcomeButton", "continueFromWelcome"},
                              Press{OnboardingStep::Accessibility, false, "openSettingsButton", "openAccessibilitySettings"},
                              Press{OnboardingStep::Accessibility, true, "continueButton", "continueFromAccessibility"},
                              Press{OnboardingStep::Accessibility, false, "skipButton", "continueFromAccessibility"},
                              Press{OnboardingStep::Microphone, false, "requestButton", "requestMicrophonePermission"},
                              Press{OnboardingStep::Microphone, true, "continueButton", "continueFromMicrophone"},
                              Press{OnboardingStep::Microphone, false, "skipButton", "continueFromMicrophone"},
                              Press{OnboardingStep::Restart, false, "restartButton", "restartApp"},
                              Press{OnboardingStep::Complete, false, "finishButton", "completeOnboarding"}}) {
        SCOPED_TRACE(press.button);
        // The fake doesn't move on when a button is pressed, so every case sets its own
        // permissions and step.
        model.setPermissions(press.granted, press.granted);
        show(press.step);
        // Drops the appear() from loading and the call of the previous case. The comparison below
        // is with the whole list, so a click that called its action twice, or another one besides,
        // would fail.
        model.calls.clear();
        page.click(QString::fromLatin1(press.button));
        EXPECT_EQ(model.calls, QStringList({QString::fromLatin1(press.call)}));
    }
}

// Runs the same sequence on both permission pages: idle, then busy with a problem found, then idle
// again. The completion page's subtitle is checked last.
TEST_F(OnboardingViewsTest, APermissionPageShowsWhatItsCheckFoundAndWhileItChecks)
{
    ASSERT_TRUE(load());
    struct Row {
        OnboardingStep step;
        const char* button;
        QString idle;
        QString busy;
        // Goes through setProperty() and not the field, because that is what emits checkingChanged
        // and lets the button follow.
        void (*setBusy)(FakeOnboardingViewModel&, bool);
        // Points to the field that holds this page's problem text, so one loop body can serve both
        // pages.
        QString FakeOnboardingViewModel::*problem;
    };
    const Row rows[] = {
        {OnboardingStep::Accessibility, "openSettingsButton", QStringLiteral("开启辅助功能"), QStringLiteral("正在开启…"),
         [](FakeOnboardingViewModel& m, bool on) { m.setProperty("isEnablingAccessibility", on); },
         &FakeOnboardingViewModel::accessibilityProblem},
        {OnboardingStep::Microphone, "requestButton", QStringLiteral("检测麦克风"), QStringLiteral("正在检测…"),
         [](FakeOnboardingViewModel& m, bool on) { m.setProperty("isCheckingMicrophone", on); },
         &FakeOnboardingViewModel::microphoneProblem},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        show(row.step);
        EXPECT_FALSE(shows("checkResult")) << "nothing found yet";
        EXPECT_TRUE(shows("skipButton"));
        model.*row.problem = QStringLiteral("未检测到声音服务（PulseAudio 或 PipeWire），无法录音");
        // The problem text was written straight to its field, which emits nothing. This leaves the
        // permissions denied and emits the signals the problem texts share, so the page reads the
        // new text.
        model.setPermissions(false, false);
        row.setBusy(model, true);
        settle();
        EXPECT_TRUE(shows("checkResult"));
        // Kept for the idle checks further down, so the page must change this button's text in
        // place and not replace the button.
        QQuickItem* button = page.item(QString::fromLatin1(row.button));
        EXPECT_EQ(button->property("text").toString(), row.busy);
        EXPECT_FALSE(button->isEnabled()) << "one check at a time";
        page.screenshot(QStringLiteral("onboarding-check-") + QString::fromLatin1(row.button));
        row.setBusy(model, false);
        // Cleared and announced again, so that the page returns to its idle look before the next
        // one is tried.
        model.*row.problem = QString();
        model.setPermissions(false, false);
        settle();
        EXPECT_EQ(button->property("text").toString(), row.idle);
        EXPECT_TRUE(button->isEnabled());
    }

    // Written before the completion step is shown, since writing the field announces nothing by
    // itself.
    model.completionSubtitle = QStringLiteral("部分权限尚未开启，可随时在设置中重新检测");
    show(OnboardingStep::Complete);
    EXPECT_EQ(page.text("completeSubtitle"), model.completionSubtitle);
}

// Tries the usual ways of closing a popup first, none of which may work, and then the model's own
// request, which must.
TEST_F(OnboardingViewsTest, TheSheetStaysUntilTheFlowIsDone)
{
    QQuickItem* root = load();
    ASSERT_TRUE(root);
    QTest::keyClick(page.window(), Qt::Key_Escape);
    page.click("sheetBackground");
    // A sheet of 700 × 550 centred in the 800 × 640 window would start at (50, 45), so this click
    // lands on the backdrop beside it.
    QTest::mouseClick(page.window(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    page.settle();
    EXPECT_TRUE(page.isVisible("sheetBackground"));
    EXPECT_FALSE(model.calls.contains(QStringLiteral("sheetClosed")));

    // The request travels from the model through the sheet to the window, which notes it and
    // closes the sheet. The closing is then reported back to the model as sheetClosed.
    Q_EMIT model.dismissRequested();
    page.settle();
    EXPECT_TRUE(root->property("dismissed").toBool());
    EXPECT_TRUE(model.calls.contains(QStringLiteral("sheetClosed")));
}

TEST_F(OnboardingViewsTest, TheCompletionPageShowsTheLabelsItIsGiven)
{
    // Both labels are set before loading, because the page gets them by a call that has no change
    // signal.
    model.hotkey = QStringLiteral("Right Command");
    model.position = QStringLiteral("右下角");
    ASSERT_TRUE(load());
    show(OnboardingStep::Complete);
    EXPECT_EQ(page.text("hotkeyBadgeText"), QStringLiteral("Right Command"));
    // The label is also placed inside the usage sentence, so that text must follow the key and not
    // name a fixed one.
    EXPECT_EQ(page.text("usageStep2"), QStringLiteral("按住 Right Command 开始说话"));
    EXPECT_EQ(page.text("positionText"), QStringLiteral("右下角"));
    const QRectF sheet = page.geometry("sheetBackground");
    // The button ends 30 above the sheet's lower edge, give or take one pixel.
    EXPECT_NEAR(page.geometry("finishButton").bottom(), sheet.bottom() - 30, 1) << "at the bottom edge";
    EXPECT_EQ(page.geometry("finishButton").size(), QSizeF(180, 44));
}

// Goes through the steps one by one, so a failure names the first step at which such a file was
// found. The look is at the whole process, so files mapped by earlier tests in the same run count
// too.
TEST_F(OnboardingViewsTest, NoStepLoadsAShaderCompilerNorAGraphicsDriver)
{
    ASSERT_TRUE(load());
    for (const OnboardingStep step : {OnboardingStep::Welcome, OnboardingStep::Accessibility, OnboardingStep::Microphone,
                                      OnboardingStep::Restart, OnboardingStep::Complete}) {
        show(step);
        EXPECT_EQ(mappedFilesContaining(ShaderMachinery), QStringList()) << "at step " << int(step);
    }
}

// Compares the pictures pixel for pixel. The sheet is meant to keep its own dark look, whatever
// palette the system has.
TEST_F(OnboardingViewsTest, TheSheetLooksTheSameUnderALightAndADarkSystemPalette)
{
    ASSERT_TRUE(load());
    show(OnboardingStep::Accessibility);
    const QImage underLight = page.screenshot("onboarding-accessibility-light-system");
    EXPECT_EQ(underLight, page.screenshotUnderDarkSystemPalette("onboarding-accessibility-dark-system"));
}

// Checks the labels against stored settings, including values that are missing, unknown or
// unusable on the machine.
TEST(CompleteViewText, LabelsOfTheStoredHotKeyAndPosition)
{
    TemporarySettings settings;
    SettingsStore& store = settings.store();
    struct Hotkey {
        bool functionKeyReadable;
        std::optional<QString> stored;
        std::optional<QString> middleTrigger;
        QString label; // of the key in effect
    };
    // With nothing stored the label is Fn+Shift where the function key can be read and Right
    // Control where it can't. A stored "fn" falls back to Right Control on a machine that can't
    // read it. The middle mouse button gives the default key whether its trigger is on or off, and
    // a name that isn't known is shown as it stands.
    for (const Hotkey& c : {Hotkey{true, std::nullopt, std::nullopt, QStringLiteral("Fn+Shift")},
                            Hotkey{false, std::nullopt, std::nullopt, QStringLiteral("Right Control")},
                            Hotkey{false, QStringLiteral("fn"), std::nullopt, QStringLiteral("Right Control")},
                            Hotkey{true, QStringLiteral("fn"), std::nullopt, QStringLiteral("Fn")},
                            Hotkey{false, QStringLiteral("right_command"), std::nullopt, QStringLiteral("Right Super")},
                            Hotkey{true, QStringLiteral("hyper_key"), std::nullopt, QStringLiteral("hyper_key")},
                            Hotkey{true, QStringLiteral("mouse_middle"), QStringLiteral("true"), QStringLiteral("Fn+Shift")},
                            Hotkey{false, QStringLiteral("mouse_middle"), QStringLiteral("false"),
                                   QStringLiteral("Right Control")}}) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("(none)")).toStdString());
        // The label function is given only the store, so what the machine can read comes from this
        // object. It has to exist before the label is asked for and lasts for one case.
        const SharedHotkeyRegistry machine(c.functionKeyReadable);
        // An empty optional removes the key, so a value stored by the case before can't reach this
        // one.
        store.set(QStringLiteral("/vorlin/hotkey/start"),
                  c.stored ? std::optional<SettingsStore::Value>(*c.stored) : std::nullopt);
        store.set(QStringLiteral("/vorlin/hotkey/general_mouse_middle_trigger"),
                  c.middleTrigger ? std::optional<SettingsStore::Value>(*c.middleTrigger) : std::nullopt);
        EXPECT_EQ(CompleteViewText::hotkeyLabel(store), c.label);
        // A fallback is for display only: where "fn" is shown as Right Control, the setting must
        // still read "fn" afterwards.
        EXPECT_EQ(store.string(QStringLiteral("/vorlin/hotkey/start")), c.stored) << "nothing is written";
    }

    struct Position {
        std::optional<QString> stored;
        QString label;
    };
    // The stored name has to match exactly. An empty one, one with capitals and one with a
    // trailing space all give the default, bottom centre.
    for (const Position& c : {Position{std::nullopt, QStringLiteral("底部中间")},
                              Position{QStringLiteral("top_left"), QStringLiteral("左上角")},
                              Position{QStringLiteral("top_center"), QStringLiteral("顶部中间")},
                              Position{QStringLiteral("top_right"), QStringLiteral("右上角")},
                              Position{QStringLiteral("bottom_left"), QStringLiteral("左下角")},
                              Position{QStringLiteral("bottom_center"), QStringLiteral("底部中间")},
                              Position{QStringLiteral("bottom_right"), QStringLiteral("右下角")},
                              Position{QString(), QStringLiteral("底部中间")},
                              Position{QStringLiteral("Top_Center"), QStringLiteral("底部中间")},
                              Position{QStringLiteral("top_right "), QStringLiteral("底部中间")}}) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("(none)")).toStdString());
        store.set(QStringLiteral("/vorlin/floating_window/position"),
                  c.stored ? std::optional<SettingsStore::Value>(*c.stored) : std::nullopt);
        EXPECT_EQ(CompleteViewText::floatingWindowPositionText(store), c.label);
    }
}

// Loads the onboarding the way a presenter without the sheet does, first with the model it makes
// for itself and then with one handed in.
TEST(OnboardingFromItsFile, OpensAtTheStepItIsGivenAndFinishes)
{
    const QUrl source = UiModule::componentUrl(QStringLiteral("PermissionOnboardingView.qml"));
    {
        SCOPED_TRACE("with a model of its own");
        // Declared before the page, so the settings are still there when the page and its model
        // are destroyed.
        TemporarySettings settings;
        PageHarness page{QSize(700, 550)};
        QQuickItem* root = page.loadText(kPresenter, {{QStringLiteral("onboardingSource"), source}});
        ASSERT_TRUE(root);
        // The presenter sets the step only after the onboarding has loaded, so this waits for the
        // microphone page's title instead of checking at once.
        ASSERT_TRUE(page.settleUntil([&] { return page.visibleTexts(QStringLiteral("pageTitle")).contains(QStringLiteral("所需权限")); }));
        // The presenter has no model here and leaves the property alone, so what is found under
        // the loader's item is the model the onboarding made for itself.
        QObject* made = page.item(QStringLiteral("onboardingLoader"))->property("item").value<QObject*>()->property("viewModel").value<QObject*>();
        ASSERT_TRUE(qobject_cast<PermissionOnboardingViewModel*>(made));
        EXPECT_EQ(qobject_cast<PermissionOnboardingViewModel*>(made)->currentStep(), OnboardingStep::Microphone);
        QPointer<QObject> watched = made;
        // Making the loader inactive destroys its item. The QPointer taken just before shows
        // whether the model was destroyed along with it.
        page.item(QStringLiteral("onboardingLoader"))->setProperty("active", false);
        page.settle();
        EXPECT_TRUE(watched.isNull()) << "the model goes with the onboarding";
        // Its permission read writes to these settings.
        QThreadPool::globalInstance()->waitForDone();
    }
    {
        SCOPED_TRACE("with the presenter's model");
        // Lives outside the page and before it, so the same object can still be asked for its
        // calls after the onboarding has been unloaded.
        FakeOnboardingViewModel model;
        PageHarness page{QSize(700, 550)};
        QQuickItem* root = page.loadText(kPresenter, {{QStringLiteral("onboardingSource"), source},
                                                      {QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}});
        ASSERT_TRUE(root);
        page.settle();
        EXPECT_EQ(model.calls, QStringList({QStringLiteral("appear")}));
        // The onboarding turns this into its finished signal, and the presenter answers by noting
        // it and making the loader inactive.
        Q_EMIT model.dismissRequested();
        page.settle();
        EXPECT_TRUE(root->property("finished").toBool());
        // The full list shows the order as well: one appearance, then one closing, though the
        // onboarding was both finished and unloaded.
        EXPECT_EQ(model.calls, QStringList({QStringLiteral("appear"), QStringLiteral("sheetClosed")}))
            << "the presenter closed it";
    }
}
