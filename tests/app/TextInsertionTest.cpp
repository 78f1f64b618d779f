// The rule for reading the selection without a key, on the answers of the bus and of PRIMARY.
#include "app/TextInsertion.h"

#include <gtest/gtest.h>

TEST(TextInsertion, TheSelectionWithoutKeysIsTheBussElsePrimarysAskedOnlyThen)
{
    struct Case {
        const char* name;
        std::optional<QString> bus, primary, selected;
        bool primaryRead;
    };
    // An empty answer from the bus counts the same as none, while blanks count as text. An empty
    // PRIMARY gives no selection rather than an empty one.
    const Case cases[] = {
        {"the bus has text", "总线", "主选择", "总线", false},
        {"blanks are a selection", "  ", "主选择", "  ", false},
        {"the bus has nothing selected", "", "主选择", "主选择", true},
        {"the bus gave no answer", std::nullopt, "主选择", "主选择", true},
        {"PRIMARY is empty", std::nullopt, "", std::nullopt, true},
        {"neither has text", "", std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool primaryRead = false;
        // Notes that it was called, so a needless read of PRIMARY fails the test even when the
        // selected text is right.
        const auto primary = [&] {
            primaryRead = true;
            return c.primary;
        };
        EXPECT_EQ(TextInsertion::selectionWithoutKeys(c.bus, primary), c.selected);
        EXPECT_EQ(primaryRead, c.primaryRead) << "PRIMARY's read may wait for its owner";
    }
}
