// Which of an application's focused elements takes the text.
#include "platform/accessibility/FocusedMatch.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

// Equality covers both fields, which lets the result, an optional, be compared directly with the
// expected match.
struct Match {
    QString role;
    bool editable = false;
    bool operator==(const Match&) const = default;
};

} // namespace

// Matches are listed from the outermost inwards, so the last editable one wins, even with a
// non-editable button after it. Without an editable one the last of all is taken, and an empty
// list gives nothing.
TEST(FocusedMatchTest, TheDeepestEditableMatchElseTheDeepest)
{
    const Match panel{QStringLiteral("panel")};
    const Match paragraph{QStringLiteral("paragraph"), true};
    const Match button{QStringLiteral("push button")};
    const auto editable = [](const Match& match) { return match.editable; };
    EXPECT_EQ(deepestFocusedMatch(QList{panel, paragraph}, editable), paragraph) << "the panel that holds it comes first";
    EXPECT_EQ(deepestFocusedMatch(QList{paragraph, button}, editable), paragraph);
    EXPECT_EQ(deepestFocusedMatch(QList{panel, button}, editable), button);
    EXPECT_EQ(deepestFocusedMatch(QList<Match>{}, editable), std::nullopt);
}
