/*
 * Puts text with a CRLF, markup and Chinese on the pasteboard and expects Qt's clipboard to return
 * it unchanged.
 */
#include "platform/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

TEST(Pasteboard, HoldsThePlainTextItWasGiven)
{
    const QString text = QStringLiteral("第一行\r\n<b>second</b> & more\n");
    Pasteboard::general().setString(text);
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Clipboard), text);
}
