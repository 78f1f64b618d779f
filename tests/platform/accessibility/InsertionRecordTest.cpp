// The insertions kept for the paste check: what counts as shown, and what a busy application
// may not push out.
#include "platform/accessibility/InsertionRecord.h"

#include <gtest/gtest.h>

namespace {

// In the form of a bus connection's unique name, by which the record tells applications apart.
const QByteArray kTarget(":1.40");
const QByteArray kTerminal(":1.41");

} // namespace

// Insertions by one application after the mark are joined in order and the text is looked for in
// the result, so "你", "好 wor" and "ld" show "你好 world". Neither text from before the mark nor
// another application's may fill a gap, and an empty text is never shown.
TEST(InsertionRecordTest, OnlyTheApplicationsInsertionsSinceTheMarkTogetherShowTheText)
{
    struct Case {
        const char* name;
        QList<std::pair<QByteArray, QString>> before; // noted before the mark
        QList<std::pair<QByteArray, QString>> after;
        QString asked;
        bool shown;
    };
    const QList<Case> cases = {
        {"whole", {}, {{kTarget, QStringLiteral("你好")}}, QStringLiteral("你好"), true},
        {"in pieces", {}, {{kTarget, QStringLiteral("你")}, {kTarget, QStringLiteral("好 wor")}, {kTarget, QStringLiteral("ld")}},
         QStringLiteral("你好 world"), true},
        {"within a longer insertion", {}, {{kTarget, QStringLiteral("a你好b")}}, QStringLiteral("你好"), true},
        {"before the mark", {{kTarget, QStringLiteral("你好")}}, {}, QStringLiteral("你好"), false},
        {"half before the mark", {{kTarget, QStringLiteral("你")}}, {{kTarget, QStringLiteral("好")}}, QStringLiteral("你好"), false},
        {"another application", {}, {{kTerminal, QStringLiteral("你好")}}, QStringLiteral("你好"), false},
        {"pieces from two applications", {}, {{kTarget, QStringLiteral("你")}, {kTerminal, QStringLiteral("好")}},
         QStringLiteral("你好"), false},
        {"nothing asked", {}, {{kTarget, QStringLiteral("你好")}}, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InsertionRecord record;
        for (const auto& [application, text] : c.before)
            record.note(application, text);
        // Taken between the two batches: only what is noted after it may count.
        const InsertionRecord::Mark since = record.mark();
        for (const auto& [application, text] : c.after)
            record.note(application, text);
        // Asked for the target alone, whichever application made the insertions.
        EXPECT_EQ(record.hasShown(kTarget, since, c.asked), c.shown);
    }
}

// With one limit shared by all applications, 500 terminal lines could drive out the single
// dictated insertion. The busy application's own newest line must also be kept; nothing is asked
// about its older ones.
TEST(InsertionRecordTest, ABusyApplicationDoesNotPushOutAnothersInsertions)
{
    InsertionRecord record;
    const InsertionRecord::Mark since = record.mark();
    record.note(kTarget, QStringLiteral("听写的文字"));
    // A terminal redraws its screen, a line at a time, while the paste is watched.
    for (int line = 0; line < 500; ++line)
        record.note(kTerminal, QStringLiteral("line %1").arg(line));
    EXPECT_TRUE(record.hasShown(kTarget, since, QStringLiteral("听写的文字")));
    EXPECT_TRUE(record.hasShown(kTerminal, since, QStringLiteral("line 499")));
}

TEST(InsertionRecordTest, ApplicationsThatInsertedLongestAgoAreForgotten)
{
    InsertionRecord record;
    const InsertionRecord::Mark since = record.mark();
    // Each application inserts once, so the one with the lowest number is the one that has been
    // silent longest. The record holds fewer than these 1000 applications and lets the oldest go
    // first, which keeps it from growing with each new connection.
    for (int application = 0; application < 1000; ++application)
        record.note(QByteArray(":1.") + QByteArray::number(application), QStringLiteral("text"));
    EXPECT_FALSE(record.hasShown(":1.0", since, QStringLiteral("text")));
    EXPECT_TRUE(record.hasShown(":1.999", since, QStringLiteral("text")));
}
