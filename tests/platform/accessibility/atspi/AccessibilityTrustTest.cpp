// Against the test environment's X server and AT-SPI bus.
#include "platform/accessibility/AccessibilityTrust.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

// Checks that in the prepared test session the accessibility bus, synthetic input and the bus's
// enabled state are all reported as present, and the process as trusted.
TEST(AccessibilityTrust, TheTestSessionIsTrusted)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run inside scripts/test-env";
    EXPECT_TRUE(AccessibilityTrust::hasAccessibilityBus());
    EXPECT_TRUE(AccessibilityTrust::hasSyntheticInput());
    EXPECT_TRUE(AccessibilityTrust::isAccessibilityBusEnabled());
    EXPECT_TRUE(AccessibilityTrust::isProcessTrusted());
}
