// Why a permission reads as missing: each cause of its own, each named for the user.
#include "services/PermissionDiagnosis.h"
#include "support/QtPrinters.h"

#include <QList>

#include <gtest/gtest.h>

using Accessibility = PermissionDiagnosis::Accessibility;
using Microphone = PermissionDiagnosis::Microphone;

// Each row fakes the three accessibility probes and checks both the cause and the text shown for
// it. The rows also fix the precedence. Missing synthetic input outranks a missing bus, as the
// last row has both. A missing bus outranks disabled support, as "no bus" also has enabled set to
// false.
TEST(PermissionDiagnosis, TellsTheCausesOfMissingAccessibilityApart)
{
    struct Case {
        const char* name;
        bool bus;
        bool enabled;
        bool xtest;
        Accessibility found;
        QString text;
    };
    const QList<Case> cases{
        {"usable", true, true, true, Accessibility::Usable, {}},
        {"support off", true, false, true, Accessibility::SupportOff,
         QStringLiteral("辅助技术支持尚未开启，也可在系统设置的辅助功能中开启")},
        {"no bus", false, false, true, Accessibility::NoBus,
         QStringLiteral("未检测到辅助功能总线（AT-SPI），文字只能通过粘贴输入到其他应用")},
        // Without XTEST even a paste cannot reach another application, bus or not.
        {"no XTEST", true, true, false, Accessibility::NoSyntheticInput,
         QStringLiteral("X 服务器没有 XTEST 扩展，无法向其他应用输入文字")},
        {"no XTEST and no bus", false, false, false, Accessibility::NoSyntheticInput,
         QStringLiteral("X 服务器没有 XTEST 扩展，无法向其他应用输入文字")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the three accessibility probes are filled in. The input source probe stays empty,
        // so the cause has to be found without it.
        const PermissionDiagnosis::Sources sources{
            .hasAccessibilityBus = [&c] { return c.bus; },
            .isAccessibilityBusEnabled = [&c] { return c.enabled; },
            .hasSyntheticInput = [&c] { return c.xtest; },
            .inputSources = {},
        };
        const Accessibility found = PermissionDiagnosis::accessibility(sources);
        EXPECT_EQ(found, c.found);
        // A usable permission has nothing to explain, so its expected text is empty.
        EXPECT_EQ(PermissionDiagnosis::text(found), c.text);
    }
}

TEST(PermissionDiagnosis, TellsNoSoundServerFromNoInputDevice)
{
    struct Case {
        const char* name;
        // The count has three readings: a number above zero is usable, 0 means the sound server
        // answered but has no input, and nullopt means there was no server to ask.
        std::optional<int> inputs;
        Microphone found;
        QString text;
    };
    const QList<Case> cases{
        {"one input", 1, Microphone::Usable, {}},
        {"no input", 0, Microphone::NoInputDevice, QStringLiteral("声音服务中没有可用的输入设备，请连接麦克风")},
        {"no sound server", std::nullopt, Microphone::NoSoundServer,
         QStringLiteral("未检测到声音服务（PulseAudio 或 PipeWire），无法录音")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Here the accessibility probes are the empty ones, as the microphone verdict has to come
        // from inputSources alone.
        const PermissionDiagnosis::Sources sources{
            .hasAccessibilityBus = {},
            .isAccessibilityBusEnabled = {},
            .hasSyntheticInput = {},
            .inputSources = [&c] { return c.inputs; },
        };
        const Microphone found = PermissionDiagnosis::microphone(sources);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(PermissionDiagnosis::text(found), c.text);
    }
}
