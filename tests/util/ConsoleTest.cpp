/*
 * Checks that Console::printLine() writes a line feed and a direction override inside its text as
 * visible escapes.
 */
#include "util/Console.h"
#include "support/StandardOutputCapture.h"

#include <gtest/gtest.h>

TEST(ConsoleTest, OutsideTextCannotStartALineOfItsOwn)
{
    StandardOutputCapture capture;
    Console::printLine(QStringLiteral("当前焦点应用: x\n[ERROR] logout\u202e"));
    EXPECT_EQ(QString::fromUtf8(capture.finish()), QStringLiteral("当前焦点应用: x\\n[ERROR] logout\\u202e\n"));
}
