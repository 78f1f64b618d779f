// The one terminal rule: the window's class first, else its focused element's role; a window
// that nothing describes stays unknown, which is not the same as known to be no terminal.
#include "textinput/TerminalWindows.h"

#include <gtest/gtest.h>

using TerminalWindows::Kind;

TEST(TerminalWindowsTest, TheClassDecidesElseTheRoleElseNothingIsKnown)
{
    struct Case {
        QString windowClass;
        std::optional<QString> role;
        Kind kind;
    };
    const Case cases[] = {
        {"XTerm", std::nullopt, Kind::SelectionTerminal},
        {"URxvt", std::nullopt, Kind::SelectionTerminal},
        {"Lxterminal", std::nullopt, Kind::ChordTerminal},
        {"kitty", QStringLiteral("entry"), Kind::ChordTerminal}, // the class before the role
        {"Mystery", QStringLiteral("terminal"), Kind::SelectionTerminal},
        {"firefox", QStringLiteral("document web"), Kind::NotTerminal},
        {"firefox", std::nullopt, Kind::Unknown},
        {"", std::nullopt, Kind::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowClass.toStdString() + " / " + c.role.value_or("(none)").toStdString());
        EXPECT_EQ(TerminalWindows::kindOf(c.windowClass, c.role), c.kind);
    }
}
