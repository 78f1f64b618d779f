// A text from a server arrives as text: no key a terminal or a field would act on survives, and
// line breaks are what each target takes as text.
#include "textinput/TypedText.h"

#include <gtest/gtest.h>

using TypedText::Target;

// Each row cleans one input for both targets, so a rule that differs between them shows up as two
// different expected strings in the same row.
TEST(TypedTextTest, ControlCharactersGoAndLineBreaksBecomeWhatTheTargetTakes)
{
    struct Case {
        const char* name;
        QString text;
        // CR and CR LF end up as a single LF here, and a tab stays as it is.
        QString field;
        // One space stands for each break, even the last: "a\nb\n" gives "a b ", so no newline is
        // left to submit a line to a shell.
        QString terminal;
    };
    // Sequences go whole, not just their escape: "\x1b[31m" leaves nothing, and U+009B takes
    // "201~" with it as ESC [ would. An escape before 好 goes alone. Literals such as "\x1b" "cb"
    // are split because a hex escape would otherwise swallow the hex digits after it.
    const Case cases[] = {
        {"plain text", QStringLiteral("你好 ok\t好"), QStringLiteral("你好 ok\t好"), QStringLiteral("你好 ok\t好")},
        {"LF", QStringLiteral("a\nb\n"), QStringLiteral("a\nb\n"), QStringLiteral("a b ")},
        {"CR", QStringLiteral("a\rb"), QStringLiteral("a\nb"), QStringLiteral("a b")},
        {"CR LF is one break", QStringLiteral("a\r\nb"), QStringLiteral("a\nb"), QStringLiteral("a b")},
        {"a command after a break", QStringLiteral("好\ntouch /tmp/x\n"), QStringLiteral("好\ntouch /tmp/x\n"),
         QStringLiteral("好 touch /tmp/x ")},
        {"a colour sequence", QStringLiteral("\x1b[31m红\x1b[0m"), QStringLiteral("红"), QStringLiteral("红")},
        {"the bracketed-paste end marker", QStringLiteral("a\x1b[201~rm -rf ~\n"), QStringLiteral("arm -rf ~\n"),
         QStringLiteral("arm -rf ~ ")},
        {"a two-byte escape", QStringLiteral("a\x1b" "cb"), QStringLiteral("ab"), QStringLiteral("ab")},
        {"a lone escape at the end", QStringLiteral("a\x1b"), QStringLiteral("a"), QStringLiteral("a")},
        {"an escape before a Chinese character", QStringLiteral("a\x1b好"), QStringLiteral("a好"), QStringLiteral("a好")},
        {"C1 CSI", QStringLiteral("a\u009b201~b"), QStringLiteral("ab"), QStringLiteral("ab")},
        {"other C1", QStringLiteral("a\u0085b\u009cc"), QStringLiteral("abc"), QStringLiteral("abc")},
        {"C0 and DEL", QStringLiteral("a\x03\x04\x16\x7f\x08" "b") + QChar(0) + QStringLiteral("c"), QStringLiteral("abc"), QStringLiteral("abc")},
        {"emoji and a non-BMP character", QStringLiteral("👍🏽𠀋"), QStringLiteral("👍🏽𠀋"), QStringLiteral("👍🏽𠀋")},
    };
    for (const Case& c : cases) {
        // Names the row in a failure, since the expectations are shared by all rows.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TypedText::cleaned(c.text, Target::Field), c.field);
        EXPECT_EQ(TypedText::cleaned(c.text, Target::Terminal), c.terminal);
    }
}
