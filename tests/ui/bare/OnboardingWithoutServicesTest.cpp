// The onboarding on a desktop with an X server and a session bus but neither an accessibility bus
// nor a sound server, with the real permission reads: each check says what is missing, and the
// user gets through to the end by the sheet's own buttons.
#include "support/SteppedAnimationDriver.h"
#include "support/TemporarySettings.h"
#include "support/pages/PageHarness.h"
#include "ui/onboarding/PermissionOnboardingViewModel.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QByteArray kSheet = R"(
import QtQuick
import Vorlin.Ui
Rectangle {
    id: window
    required property QtObject model
    property bool dismissed: false
    color: "#404040"
    Component.onCompleted: SystemSettingsPalette.forceDark = true
    PermissionOnboardingSheet {
        viewModel: window.model
        visible: true
        onDismissRequested: {
            window.dismissed = true
            close()
        }
    }
}
)";

} // namespace

TEST(OnboardingWithoutServices, EachCheckSaysWhatIsMissingAndTheUserGoesOn)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run with scripts/test-env --with x11,dbus";
    ASSERT_TRUE(qEnvironmentVariableIsEmpty("PULSE_SERVER")) << "no sound server here";
    TemporarySettings settings;
    QStringList outside; // what the flow asked of the process and the tutorial
    PermissionOnboardingViewModel::Dependencies dependencies = PermissionOnboardingViewModel::Dependencies::standard();
    dependencies.startProcess = [&](const QString&, const QStringList&) { return outside << "relaunch", true; };
    dependencies.exitProcess = [&](int) { outside << "exit"; };
    dependencies.showTutorial = [&](bool) { outside << "tutorial"; };
    PermissionOnboardingViewModel model(QStringLiteral("welcome"), dependencies);

    SteppedAnimationDriver animations;
    PageHarness page(QSize(800, 640));
    QQuickItem* root = page.loadText(kSheet, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}});
    ASSERT_TRUE(root);
    const auto settleUntil = [&](const std::function<bool()>& condition) {
        return page.settleUntil([&] {
            animations.advance(50ms);
            return condition();
        });
    };
    // A page fades in while the one before fades out: only what is visible counts.
    const auto shows = [&](const char* name) {
        const QList<QQuickItem*> found = page.items(QString::fromLatin1(name));
        return std::any_of(found.begin(), found.end(), [](QQuickItem* item) { return item->isVisible(); });
    };
    const auto press = [&](const char* name) {
        for (QQuickItem* item : page.items(QString::fromLatin1(name)))
            if (item->isVisible()) {
                QTest::mouseClick(page.window(), Qt::LeftButton, Qt::NoModifier,
                                  item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
                page.settle();
                return;
            }
        ADD_FAILURE() << "nothing visible named " << name;
    };
    const auto visibleText = [&](const char* name) {
        for (QQuickItem* item : page.items(QString::fromLatin1(name)))
            if (item->isVisible())
                return item->property("text").toString();
        return QString();
    };
    const QString noBus = QStringLiteral("未检测到辅助功能总线（AT-SPI），文字只能通过粘贴输入到其他应用");
    const QString noSoundServer = QStringLiteral("未检测到声音服务（PulseAudio 或 PipeWire），无法录音");

    ASSERT_TRUE(settleUntil([&] { return model.accessibilityProblem() == noBus; })) << model.accessibilityProblem().toStdString();
    ASSERT_TRUE(settleUntil([&] { return model.microphoneProblem() == noSoundServer; }));
    page.click("welcomeButton");
    ASSERT_TRUE(settleUntil([&] { return shows("openSettingsButton") && !shows("welcomeButton"); }));

    // The switch has no bus to turn on: the press is answered, not left silent.
    // Without a bus the answer may come within the click itself: the state is watched, not sampled.
    bool enabling = false;
    const QMetaObject::Connection watch = QObject::connect(&model, &PermissionOnboardingViewModel::checkingChanged, [&] {
        enabling = enabling || model.isEnablingAccessibility();
    });
    page.click("openSettingsButton");
    ASSERT_TRUE(settleUntil([&] { return enabling && !model.isEnablingAccessibility(); }));
    QObject::disconnect(watch);
    EXPECT_TRUE(page.isEnabled("openSettingsButton"));
    EXPECT_EQ(visibleText("checkResult"), noBus);
    EXPECT_FALSE(model.hasAccessibilityPermission());
    press("skipButton");
    ASSERT_TRUE(settleUntil([&] { return shows("requestButton") && !shows("openSettingsButton"); }));

    page.click("requestButton");
    ASSERT_TRUE(settleUntil([&] { return !model.isCheckingMicrophone(); }));
    EXPECT_EQ(visibleText("checkResult"), noSoundServer);
    EXPECT_EQ(model.currentStep(), OnboardingStep::Microphone) << "the page stays until the user goes on";
    press("skipButton");
    ASSERT_TRUE(settleUntil([&] { return shows("finishButton") && !shows("requestButton"); }))
        << "no restart: nothing was granted";
    EXPECT_EQ(page.text("completeSubtitle"), QStringLiteral("部分权限尚未开启，可随时在设置中重新检测"));
    page.screenshot("onboarding-without-services-complete");

    page.click("finishButton");
    ASSERT_TRUE(settleUntil([&] { return root->property("dismissed").toBool(); }));
    EXPECT_TRUE(settings.store().boolean(PermissionOnboardingViewModel::OnboardingCompletedKey));
    ASSERT_TRUE(settleUntil([&] { return outside.contains("tutorial"); }));
    EXPECT_EQ(outside, QStringList{"tutorial"});
}
