// Raw input shows every key typed anywhere: nothing of it may reach standard output or the log.
#include "support/LogCapture.h"
#include "support/StandardOutputCapture.h"
#include "shortcut/x11/HotKeysOnXTestFixture.h"
#include "util/Logger.h"

TEST_F(HotKeysOnXTest, ATypedPhraseLeavesNothingOnStandardOutputOrInTheLog)
{
    for (int type = 0; type <= 6; ++type)
        m_stack->registerNoted(type);
    m_stack->noteMiddleButton();
    m_stack->mouse.startMonitoring();
    sync();
    m_stack->printed.clear();

    const LogCapture log;
    StandardOutputCapture output;
    const int shift = key(XK_Shift_L);
    for (const QChar c : QStringLiteral("Correct Horse 42 staple")) {
        const int keycode = key(c.toLower().unicode()); // Latin-1 keysyms are their code points
        ASSERT_NE(keycode, 0) << c.toLatin1();
        if (c.isUpper())
            m_x.key(shift, true);
        m_x.tap(keycode);
        if (c.isUpper())
            m_x.key(shift, false);
    }
    sync();
    Logger::shared().flush();
    const QByteArray printed = output.finish();

    EXPECT_EQ(printed, QByteArray());
    EXPECT_EQ(log.text(), QString());
    EXPECT_EQ(m_stack->printed, QStringList());
    EXPECT_EQ(m_stack->takeCalls(), QStringList());
}
