// The signals around the application's end, in this process: which are taken, what one does, and
// what is given back.
#include "platform/system/ApplicationTermination.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using Handler = void (*)(int);

Handler handlerOf(int number)
{
    struct sigaction action {};
    ::sigaction(number, nullptr, &action);
    return action.sa_handler;
}

// Sets the handling of a signal for the test's length.
class SignalHandling {
public:
    SignalHandling(int number, Handler handler) : m_number(number)
    {
        struct sigaction action {};
        action.sa_handler = handler;
        ::sigaction(number, &action, &m_previous);
    }
    ~SignalHandling() { ::sigaction(m_number, &m_previous, nullptr); }

private:
    int m_number;
    struct sigaction m_previous {};
};

} // namespace

TEST(ApplicationTermination, TakesTheSignalsNotIgnoredOnceAndGivesThemBack)
{
    // As under nohup: SIGHUP ignored, the others at their defaults.
    const SignalHandling term(SIGTERM, SIG_DFL), interrupt(SIGINT, SIG_DFL), hangUp(SIGHUP, SIG_IGN);
    int ends = 0;
    {
        const ApplicationTermination termination([&ends] { ++ends; });
        EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN) << "an ignored signal stays ignored";
        EXPECT_NE(handlerOf(SIGINT), SIG_DFL);
        ASSERT_NE(handlerOf(SIGTERM), SIG_DFL);

        ::raise(SIGTERM);
        ASSERT_TRUE(TestEnvironment::waitUntil([&ends] { return ends > 0; }));
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(handlerOf(SIGTERM), SIG_DFL) << "a second SIGTERM ends the process at once";
        EXPECT_NE(handlerOf(SIGINT), SIG_DFL);
    }
    EXPECT_EQ(handlerOf(SIGINT), SIG_DFL);
    EXPECT_EQ(handlerOf(SIGTERM), SIG_DFL);
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
}
