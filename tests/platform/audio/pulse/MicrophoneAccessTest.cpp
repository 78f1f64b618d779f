// Against the test environment's PulseAudio (null sink, FIFO-fed source).
#include "platform/audio/SoundServerMicrophoneAccess.h"

#include <QElapsedTimer>

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

TEST(SoundServerMicrophoneAccess, TheTestServerOffersAnInputSource)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER")) << "run inside scripts/test-env --with pulse";
    SoundServerMicrophoneAccess probe;
    // The count comes back empty when the server can't be asked, so has_value() is checked first
    // and a reachable server without inputs would fail on the next line instead.
    const std::optional<int> inputs = SoundServerMicrophoneAccess::countInputSources();
    ASSERT_TRUE(inputs.has_value());
    EXPECT_GE(*inputs, 1); // vorlin_fifo; the null sink's monitor does not count
    EXPECT_EQ(probe.authorizationStatus(), MicrophoneAccess::Authorized);
    std::optional<bool> granted;
    // The test runs no event loop between this call and the check, so the answer has to arrive
    // before requestAccess returns; otherwise granted is still empty.
    probe.requestAccess([&](bool answer) { granted = answer; });
    EXPECT_EQ(granted, true);
}

TEST(SoundServerMicrophoneAccess, NoServerMeansDeniedWithoutWaitingLong)
{
    // The environment belongs to the whole process, so the value is put back at the end for later
    // tests. The checks in between are EXPECTs, which let a failing run reach that line.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/vorlin/pulse/native");
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(SoundServerMicrophoneAccess::countInputSources(), std::nullopt);
    EXPECT_EQ(MicrophoneAccess::system().authorizationStatus(), MicrophoneAccess::Denied);
    EXPECT_LT(timer.elapsed(), 10000);
    qputenv("PULSE_SERVER", saved);
}
