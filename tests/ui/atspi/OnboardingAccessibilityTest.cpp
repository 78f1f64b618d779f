// The onboarding's accessibility step against the test environment's X server and AT-SPI bus,
// with the real permission reads and the real main queue. Turns the bus's switch off for a
// while: every AT-SPI test holds the X lock, so none runs meanwhile.
#include "platform/accessibility/AccessibilityTrust.h"
#include "support/TemporarySettings.h"
#include "support/TestEnvironment.h"
#include "ui/onboarding/PermissionOnboardingViewModel.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusVariant>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Writes the property through the standard Properties interface; false when the call comes back as
// an error.
bool setBusEnabled(bool enabled)
{
    QDBusInterface properties(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                              QStringLiteral("org.freedesktop.DBus.Properties"), QDBusConnection::sessionBus());
    // Set takes its value as a D-Bus variant, so the bool is wrapped in QDBusVariant; a bare bool
    // would give the call another signature.
    const QDBusMessage reply = properties.call(QStringLiteral("Set"), QStringLiteral("org.a11y.Status"),
                                               QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(enabled)));
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Leaves the bus enabled, as the environment started it.
class BusSwitch {
public:
    // Runs on an early return from a failed ASSERT too, so later tests still find the bus enabled.
    ~BusSwitch() { setBusEnabled(true); }
};

} // namespace

TEST(OnboardingAccessibility, TheButtonTurnsTheBusOnAndTheWatchMovesOn)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run inside scripts/test-env";
    TemporarySettings settings;
    // Declared before the bus is switched off, so that each exit from here on restores it, and
    // before the model, which is therefore destroyed first.
    BusSwitch restore;
    ASSERT_TRUE(setBusEnabled(false));
    // The reply to Set is not taken as proof; the model must start only once the program's own
    // read sees the bus off.
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return !AccessibilityTrust::isAccessibilityBusEnabled(); }));

    PermissionOnboardingViewModel::Dependencies dependencies = PermissionOnboardingViewModel::Dependencies::standard();
    // Only the tutorial is replaced; the other dependencies stay the standard ones.
    dependencies.showTutorial = [](bool) {};
    PermissionOnboardingViewModel model(QStringLiteral("accessibility"), dependencies);
    model.appear();
    // The stored key shows that a permission result has been written. Without this wait the checks
    // below could pass before anything was read.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return settings.store().contains(QStringLiteral("PermissionManager.accessibilityPermission")); }));
    // That nothing moves on cannot be waited for, so the event loop gets a short while in which a
    // wrong step change would show.
    TestEnvironment::spin(100ms);
    EXPECT_FALSE(model.hasAccessibilityPermission());
    EXPECT_EQ(model.currentStep(), OnboardingStep::Accessibility);

    model.openAccessibilitySettings();
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return AccessibilityTrust::isAccessibilityBusEnabled(); }))
        << "the switch is turned on";
    // Nothing calls the model between the button and this point: it has to notice the enabled bus
    // through its own watch.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return model.hasAccessibilityPermission(); }));
    EXPECT_TRUE(settings.store().boolean(PermissionOnboardingViewModel::WasAccessibilityJustSetKey));
    // Checked as soon as the permission is seen, before the event loop runs again; the move to the
    // microphone step comes later and is waited for next.
    EXPECT_EQ(model.currentStep(), OnboardingStep::Accessibility) << "the success state first";
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return model.currentStep() == OnboardingStep::Microphone; }));
    // Once the step has moved on, the watch must have ended as well.
    EXPECT_FALSE(model.isWatchingAccessibility());
    EXPECT_TRUE(settings.store().boolean(QStringLiteral("PermissionManager.accessibilityPermission")));
}
