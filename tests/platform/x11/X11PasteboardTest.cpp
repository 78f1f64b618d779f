// The clipboard between clients of the test environment's X server: every target read and put
// back exactly, large ones in INCR chunks both ways, and our content handed over at exit.
#include "platform/x11/X11ClipboardOwner.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11SelectionReader.h"
#include "platform/x11/X11Connection.h"
#include "support/FakeSelectionOwner.h"
#include "support/PrivateXServer.h"
#include "support/TestEnvironment.h"
#include "support/X11TestWindows.h"

#include <QFile>
#include <QProcess>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

using namespace std::chrono_literals;

// Test bytes in which a lost or swapped chunk shows. With i * 7 alone they would repeat every 256
// bytes; i / 251 shifts the later ones, so byte 0 is 0 while byte 256 is 1792 + 1, cut to 1.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// The peak resident memory of this process (VmHWM) is reset to the present level (Linux 4.0 on).
bool resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // QFile buffers the write, so a refusal by the kernel shows only at the flush; without it the
    // function could report success too early.
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1 && clearRefs.flush();
}

// Lays the values out as a property of format 32 holds them, four bytes each in the machine's own
// order: three values give twelve bytes.
QByteArray atoms32(std::initializer_list<uint32_t> values)
{
    QByteArray wire;
    for (const uint32_t value : values)
        wire.append(reinterpret_cast<const char*>(&value), 4);
    return wire;
}

// A clipboard manager on a connection of its own: answers SAVE_TARGETS once it has read the clipboard.
class FakeClipboardManager {
public:
    bool owns() { return m_owner.owns(); }

    // Set after saved has been written, so a test that sees it true may read saved, which is not
    // atomic itself.
    std::atomic<bool> asked = false;
    QByteArray saved; // the UTF8_STRING it read, once asked

private:
    // Declared last on purpose: the callback writes to asked and saved, which therefore exist
    // before the owner can call it and are destroyed after the owner.
    FakeSelectionOwner m_owner{"CLIPBOARD_MANAGER", {{.name = "SAVE_TARGETS"}}, FakeSelectionOwner::Answer::Data,
                               [this](const QByteArray& target) {
                                   // Requests for other targets, such as TARGETS, come through
                                   // here too and are no request to save.
                                   if (target != "SAVE_TARGETS")
                                       return;
                                   X11SelectionReader reader;
                                   // Reads at most 1 MiB. If the read fails, saved stays empty but
                                   // asked is still set, so a test can tell a failed read from a
                                   // request that did not come.
                                   if (const auto item = reader.convert("UTF8_STRING", Pasteboard::Clock::now() + TestEnvironment::Patience, 1 << 20))
                                       saved = item->data;
                                   asked = true; // before the answer, which lets the test go on
                               }};
};

class X11PasteboardTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env"; }
};

} // namespace

TEST_F(X11PasteboardTest, EveryTargetIsReadAndPutBackExactlyLargeOnesInChunks)
{
    // The items differ in what could get lost on the way: a type that is not the target's name,
    // the formats 8, 16 and 32, NUL bytes, and a size past one request. The image has 2 × 262144 +
    // 5 = 524293 bytes, an odd number, so chunks of an even size leave a shorter last one.
    const Pasteboard::Snapshot items{
        {.target = "UTF8_STRING", .type = "UTF8_STRING", .data = QStringLiteral("文字").toUtf8()},
        {.target = "image/png", .type = "image/png", .data = pattern(2 * 256 * 1024 + 5)},
        {.target = "x-special/numbers", .type = "CARDINAL", .format = 32, .data = atoms32({1, 0xffffffffu, 42})},
        {.target = "text/html", .type = "text/html", .format = 16, .data = QByteArray("\x3c\x00\x62\x00", 4)},
    };
    X11ClipboardOwner other;
    ASSERT_TRUE(other.own(items));

    // Half a megabyte in chunks can take past the program's second per answer on a loaded machine.
    const SnapshotTimeouts patient{.perAnswer = TestEnvironment::Patience, .whole = TestEnvironment::Patience};
    X11Pasteboard pasteboard("CLIPBOARD", patient);
    const Pasteboard::Snapshot snapshot = pasteboard.snapshot();
    EXPECT_EQ(snapshot, items) << "TARGETS and TIMESTAMP are not data";

    // Takes the clipboard away from the other owner before the restore. What is read at the end
    // can then come only from the restored content, not from the owner that first offered it.
    ASSERT_TRUE(pasteboard.setString(QStringLiteral("暂时")));
    ASSERT_TRUE(pasteboard.restore(snapshot));
    EXPECT_EQ(X11Pasteboard("CLIPBOARD", patient).snapshot(), items);
}

TEST_F(X11PasteboardTest, TextIsOfferedAsEveryTextTargetAndLatin1OnlyWhereItFits)
{
    X11Pasteboard pasteboard;
    ASSERT_TRUE(pasteboard.setString(QStringLiteral("café")));
    X11Pasteboard reader;
    EXPECT_EQ(reader.string(TestEnvironment::Patience), QStringLiteral("café"));
    QList<QByteArray> targets;
    for (const Pasteboard::Item& item : reader.snapshot())
        targets.append(item.target);
    // The order is checked as well as the names, since the lists are compared whole.
    EXPECT_EQ(targets, (QList<QByteArray>{"UTF8_STRING", "text/plain;charset=utf-8", "TEXT", "STRING"}));
    // In Latin-1 the é is the single byte 0xE9, so the text has four bytes where UTF-8 has five.
    EXPECT_EQ(X11SelectionReader().convert("STRING", Pasteboard::Clock::now() + TestEnvironment::Patience, 100)->data, QByteArray("caf\xe9"));

    ASSERT_TRUE(pasteboard.setString(QStringLiteral("咖啡")));
    // Latin-1 has no Chinese characters, so STRING is not answered at all rather than with
    // question marks; the UTF-8 text below is still whole.
    EXPECT_FALSE(X11SelectionReader().convert("STRING", Pasteboard::Clock::now() + 1s, 100));
    EXPECT_EQ(reader.string(TestEnvironment::Patience), QStringLiteral("咖啡"));
}

TEST_F(X11PasteboardTest, OnlyTransientContentAsksClipboardManagersToKeepItOutOfTheirHistory)
{
    const Pasteboard::Item hint{.target = "x-kde-passwordManagerHint", .type = "x-kde-passwordManagerHint", .data = "secret"};
    X11Pasteboard pasteboard;
    ASSERT_TRUE(pasteboard.setTransientString(QStringLiteral("听写")));
    // The hint is expected last, after the same items an ordinary string would have.
    EXPECT_EQ(X11Pasteboard().snapshot(), X11Pasteboard::itemsForString(QStringLiteral("听写")) << hint);
    ASSERT_TRUE(pasteboard.clear());
    // Clearing does not give the clipboard up: it stays owned and offers the hint alone.
    EXPECT_EQ(X11Pasteboard().snapshot(), Pasteboard::Snapshot{hint});
    ASSERT_TRUE(pasteboard.setString(QStringLiteral("用户复制的"))); // the user's own copy belongs in the history
    EXPECT_EQ(X11Pasteboard().snapshot(), X11Pasteboard::itemsForString(QStringLiteral("用户复制的")));
}

TEST_F(X11PasteboardTest, OwnershipIsFollowedAndAnEmptyRestoreLeavesNoOwner)
{
    X11Pasteboard pasteboard;
    ASSERT_TRUE(pasteboard.setString(QStringLiteral("ours")));
    // Kept as the state already known, against which waitForActivity() below looks for a change.
    const Pasteboard::Activity ours = pasteboard.activity();
    EXPECT_TRUE(ours.owned);

    X11ClipboardOwner other;
    ASSERT_TRUE(other.own({{.target = "UTF8_STRING", .type = "UTF8_STRING", .data = "theirs"}}));
    const Pasteboard::Activity after = pasteboard.waitForActivity(ours, Pasteboard::Clock::now() + TestEnvironment::Patience);
    EXPECT_FALSE(after.owned);
    // Losing the selection to another client changes owned but leaves the generation as it was.
    EXPECT_EQ(after.generation, ours.generation);

    // The other client owns the clipboard at this point, and restoring an empty snapshot must
    // still end with no owner at all.
    ASSERT_TRUE(pasteboard.restore({}));
    X11SelectionReader reader;
    EXPECT_FALSE(reader.hasOwner());
    EXPECT_EQ(pasteboard.snapshot(), Pasteboard::Snapshot());
    EXPECT_EQ(pasteboard.string(200ms), std::nullopt);
}

TEST_F(X11PasteboardTest, OurContentGoesToTheClipboardManagerAtExit)
{
    FakeClipboardManager manager;
    ASSERT_TRUE(manager.owns());
    {
        X11Pasteboard primary("PRIMARY"); // a selection, which no clipboard manager keeps
        ASSERT_TRUE(primary.setString(QStringLiteral("选中的")));
    }
    EXPECT_FALSE(manager.asked);
    {
        // The block ends the pasteboard's life, which is when its content is handed over.
        X11Pasteboard pasteboard;
        ASSERT_TRUE(pasteboard.setString(QStringLiteral("留下来")));
    }
    // There is no wait here, so the destructor must not return before the manager has answered.
    // The manager sets asked before it answers, which makes this check free of a race.
    EXPECT_TRUE(manager.asked);
    EXPECT_EQ(manager.saved, QStringLiteral("留下来").toUtf8());
}

TEST_F(X11PasteboardTest, AnAnswerPastTheCapIsRefusedBeforeItIsRead)
{
    constexpr qsizetype mebibyte = 1024 * 1024;
    constexpr qsizetype cap = 6 * mebibyte;
    const QByteArray block = pattern(mebibyte);
    // One property each, never INCR: an answer read whole, and one twice the cap.
    FakeSelectionOwner owner("CLIPBOARD", {{.name = "text/plain", .data = block, .copies = 5},
                                           {.name = "image/png", .data = block, .copies = 12}});
    ASSERT_TRUE(owner.owns());
    X11SelectionReader reader;
    // Five blocks make 5 MiB, under the cap of 6, so the whole answer must arrive.
    const std::optional<Pasteboard::Item> fits = reader.convert("text/plain", Pasteboard::Clock::now() + 30s, cap);
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->data, block.repeated(5));

    // Reset after the read that fits, whose 5 MiB would otherwise count towards the peak and hide
    // what the refused read takes.
    ASSERT_TRUE(resetPeakMemory());
    const qint64 before = TestEnvironment::processStatusKiB("VmHWM");
    // Starts as a value the test does not expect, so TooLarge can only have been set by the call.
    X11SelectionReader::Failure failure = X11SelectionReader::Failure::Invalid;
    EXPECT_EQ(reader.convert("image/png", Pasteboard::Clock::now() + 30s, cap, &failure), std::nullopt);
    EXPECT_EQ(failure, X11SelectionReader::Failure::TooLarge);
    // The status is in KiB, so the bound is 2048, or 2 MiB of growth; holding the 12 MiB answer
    // would go well past it.
    EXPECT_LT(TestEnvironment::processStatusKiB("VmHWM") - before, 2 * mebibyte / 1024) << "the answer was read before it was refused";
}

TEST_F(X11PasteboardTest, AnOwnerThatKeepsSendingIsCutOffByTheDeadlineOrTheCapOfTheWholeTransfer)
{
    using Answer = FakeSelectionOwner::Answer;
    constexpr qsizetype kibibyte = 1024;
    constexpr qsizetype cap = 4 * 1024 * kibibyte;
    struct Case {
        const char* name;
        Answer answer;
        qsizetype chunk;
        X11SelectionReader::Failure failure;
    };
    // The size of the chunks decides which limit is met first. The cap of 4 MiB takes 262144
    // chunks of 16 bytes, too many for one second when each waits for a delete, but only 64 chunks
    // of 64 KiB.
    const Case cases[] = {
        {"small chunks without waiting for the delete", Answer::IncrFlood, 16, X11SelectionReader::Failure::TimedOut},
        {"changes of another property without end", Answer::IncrNoise, 16, X11SelectionReader::Failure::TimedOut},
        {"small chunks, each after the delete", Answer::EndlessIncr, 16, X11SelectionReader::Failure::TimedOut},
        {"large chunks, each after the delete", Answer::EndlessIncr, 64 * kibibyte, X11SelectionReader::Failure::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        X11SelectionReader reader; // its window outlives the owner's sending
        FakeSelectionOwner owner("CLIPBOARD", {{.name = "UTF8_STRING", .answer = c.answer, .data = pattern(c.chunk)}});
        ASSERT_TRUE(owner.owns());
        ASSERT_TRUE(resetPeakMemory());
        const qint64 before = TestEnvironment::processStatusKiB("VmHWM");
        const Pasteboard::Clock::time_point start = Pasteboard::Clock::now();
        X11SelectionReader::Failure failure = X11SelectionReader::Failure::Invalid;
        EXPECT_EQ(reader.convert("UTF8_STRING", start + 1s, cap, &failure), std::nullopt);
        // The deadline is one second; the rest is room for a loaded machine, still far below the
        // time the owner goes on sending.
        EXPECT_LT(Pasteboard::Clock::now() - start, 4s) << "the owner sends for 15 s";
        EXPECT_EQ(failure, c.failure);
        // Four times the cap, in KiB: 16384, or 16 MiB. The memory a read takes is bounded by the
        // cap and not by what the owner sends.
        EXPECT_LT(TestEnvironment::processStatusKiB("VmHWM") - before, 4 * cap / kibibyte);
    }
}

// Completeness is reported apart from the items, so a clipboard that could not be read (no items,
// incomplete) is told from one that holds nothing (no items, complete). What could be read is kept
// even when another target fails.
TEST_F(X11PasteboardTest, AnOwnerThatDoesNotAnswerInTimeOrRefusesLeavesTheSnapshotIncomplete)
{
    using Answer = FakeSelectionOwner::Answer;
    const FakeSelectionOwner::Target text{.name = "UTF8_STRING", .data = "文字"};
    const Pasteboard::Snapshot textOnly{{.target = "UTF8_STRING", .type = "UTF8_STRING", .data = "文字"}};
    struct Case {
        const char* name;
        QList<FakeSelectionOwner::Target> targets;
        Answer targetsAnswer;
        Pasteboard::Snapshot items;
        bool complete;
    };
    const Case cases[] = {
        {"stalled", {text}, Answer::Silence, {}, false},
        {"no TARGETS", {text}, Answer::Refusal, {}, false},
        {"a silent target", {text, {.name = "image/png", .answer = Answer::Silence}}, Answer::Data, textOnly, false},
        {"a refused target", {text, {.name = "image/png", .answer = Answer::Refusal}}, Answer::Data, textOnly, false},
        // Given back, nothing would empty the clipboard.
        {"every target refused", {{.name = "UTF8_STRING", .answer = Answer::Refusal}, {.name = "image/png", .answer = Answer::Refusal}},
         Answer::Data, {}, false},
        {"every target answered", {text}, Answer::Data, textOnly, true},
        // xterm lists them and refuses them: they describe the owner, and no restore needs them.
        {"information and side-effect targets refused",
         {text, {.name = "USER", .answer = Answer::Refusal}, {.name = "HOSTNAME", .answer = Answer::Refusal},
          {.name = "CLIENT_WINDOW", .answer = Answer::Refusal}, {.name = "OWNER_OS", .answer = Answer::Refusal},
          {.name = "LENGTH", .answer = Answer::Refusal}, {.name = "DELETE", .answer = Answer::Refusal}},
         Answer::Data, textOnly, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSelectionOwner owner("CLIPBOARD", c.targets, c.targetsAnswer);
        ASSERT_TRUE(owner.owns());
        const Pasteboard::Contents contents = X11Pasteboard().contents();
        EXPECT_EQ(contents.items, c.items);
        EXPECT_EQ(contents.isComplete(), c.complete) << contents.missing.toStdString();
    }
    // The last owner went away with the loop's last round, so the clipboard has none here.
    EXPECT_TRUE(X11Pasteboard().contents().isComplete()) << "nobody owns it: nothing is missing";
}

TEST_F(X11PasteboardTest, ThePrimarySelectionIsAPasteboardWhoseOwnerIsKnownByItsClient)
{
    FakeSelectionOwner owner("PRIMARY", {{.name = "UTF8_STRING", .data = "选中的"}});
    ASSERT_TRUE(owner.owns());
    X11Pasteboard primary("PRIMARY");
    EXPECT_EQ(primary.string(TestEnvironment::Patience), QStringLiteral("选中的"));
    EXPECT_EQ(X11Pasteboard().string(200ms), std::nullopt) << "CLIPBOARD is another selection";
    EXPECT_TRUE(primary.isHeldByClientOf(owner.window()));
    X11ClipboardOwner otherClient; // a connection of its own
    // An owner may offer no items at all; it still holds the selection and has a window to be
    // compared.
    ASSERT_TRUE(otherClient.own({}));
    // Both owners live in this process, yet the answer is no: here a client is a connection, while
    // areOfOneClient(), tested below, goes by process.
    EXPECT_FALSE(primary.isHeldByClientOf(quint32(X11SelectionReader().owner())));
}

// The top-level window of another process's with that WM_CLASS instance, once it is there; 0 if it is not.
X11Connection::Window windowOfClass(const X11Connection& x, const QByteArray& instance)
{
    // Stays XCB_NONE if the waiting runs out, so the caller has to check for it.
    X11Connection::Window found = XCB_NONE;
    TestEnvironment::waitUntil([&] {
        // xcb hands out replies that the caller must free; the pointer does so on each way out of
        // the lambda.
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), x.root()), nullptr), &std::free);
        // A failed query counts as not found yet, and the waiting goes on.
        if (!tree)
            return false;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            // WM_CLASS holds the instance, a NUL, then the class. With the NUL in the comparison
            // the whole instance must match: "vorlin-other" does not find a window called
            // "vorlin-other2".
            if (x.property(children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).startsWith(instance + '\0'))
                found = children[i];
        }
        return found != XCB_NONE;
    });
    return found;
}

// The clipboard's reader and the focused window: an application that reads it on a connection of
// its own is still the one that was pasted into; another process is not.
TEST_F(X11PasteboardTest, WindowsAreOfOneClientWhenOneProcessMadeThem)
{
    X11TestWindows first;
    X11TestWindows second; // another connection of this process
    ASSERT_TRUE(first.connected() && second.connected());
    const X11Connection x;
    QProcess other;
    // The -name option sets the instance that windowOfClass() looks for.
    other.start(QStringLiteral("xmessage"), {QStringLiteral("-name"), QStringLiteral("vorlin-other"), QStringLiteral("x")});
    ASSERT_TRUE(other.waitForStarted());
    const X11Connection::Window otherWindow = windowOfClass(x, "vorlin-other");
    ASSERT_NE(otherWindow, XCB_NONE);
    const xcb_window_t window = first.bareWindow();
    // The root belongs to the server and not to a client, and none is no window, so neither may
    // match.
    const struct {
        const char* name;
        X11Connection::Window other;
        bool expected;
    } cases[] = {
        {"one connection", first.bareWindow(), true},
        {"two connections of one process", second.bareWindow(), true},
        {"another process", otherWindow, false},
        {"the server's root", x.root(), false},
        {"none", XCB_NONE, false},
    };
    X11Pasteboard pasteboard;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pasteboard.areOfOneClient(window, c.other), c.expected);
    }
    other.kill();
    // Waits for the process to end. The server notices the closed connection in its own time, so
    // the window's disappearance is awaited separately.
    other.waitForFinished();
    // The server gives the gone client's place to the next connection, here one of this process.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !x.exists(otherWindow); }));
    // A window's id carries its client's place in the server. Once this connection has taken the
    // freed place, the old id looks like one of this process's, so the answer has to depend on
    // whether the window still exists.
    X11TestWindows later;
    ASSERT_TRUE(later.connected());
    EXPECT_FALSE(pasteboard.areOfOneClient(window, otherWindow)) << "a window gone is of no client";
}

// An answer that Xlib read from the socket while flushing, just before the reader slept, used to be
// seen only at the deadline: about one read in a thousand took all of its time.
TEST_F(X11PasteboardTest, EveryAnswerOfAQuickSuccessionIsSeenWhenItComes)
{
    X11ClipboardOwner other;
    ASSERT_TRUE(other.own({{.target = "UTF8_STRING", .type = "UTF8_STRING", .data = "x"}}));
    X11SelectionReader reader;
    int late = 0;
    // With a miss in about a thousand reads, 2000 of them give it some two chances to show.
    for (int i = 0; i < 2000; ++i) {
        const Pasteboard::Clock::time_point deadline = Pasteboard::Clock::now() + 10s;
        const std::optional<Pasteboard::Item> item = reader.convert("UTF8_STRING", deadline, 100);
        ASSERT_TRUE(item);
        // An answer counts as late if it came at the deadline or after it, even though the read
        // itself succeeded; a quick read is done long before the ten seconds.
        late += Pasteboard::Clock::now() >= deadline ? 1 : 0;
    }
    EXPECT_EQ(late, 0) << "answered only when the wait ran out";
}

// A failed connection stays readable for ever: the owner thread that went on watching it would
// spin until the program ends.
TEST(ClipboardOwnerOnAGoneServer, SleepsUntilItHasWork)
{
    // A server of its own, because the test stops it, which would end the shared one for the other
    // tests. It is started before the owner, which then connects to it.
    PrivateXServer server;
    ASSERT_TRUE(server.isRunning());
    X11ClipboardOwner owner;
    ASSERT_TRUE(owner.own({{.target = "UTF8_STRING", .type = "UTF8_STRING", .data = "x"}}));
    // Taken before the stop, so the wait below can tell that the owner thread has woken for the
    // lost connection.
    const int before = owner.wakeups();
    server.stop();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return owner.wakeups() > before; })) << "the end went unseen";
    // Lets the thread finish with the failure. The count is taken after this pause and must then
    // stand still for half a second; a thread that spins would raise it at once.
    TestEnvironment::spin(300ms);
    const int wakeups = owner.wakeups();
    TestEnvironment::spin(500ms);
    EXPECT_EQ(owner.wakeups(), wakeups) << "the failed connection still wakes the owner thread";
    EXPECT_FALSE(owner.activity().owned) << "the selection went with the server";
    EXPECT_FALSE(owner.own({})) << "nothing can be owned on it";
}

// The names differ by their number, from x-vorlin/target-0 on, so none can be answered from one
// already known. The targets carry no data.
QList<FakeSelectionOwner::Target> manyTargets(int count)
{
    QList<FakeSelectionOwner::Target> targets;
    for (int i = 0; i < count; ++i)
        targets.append({.name = "x-vorlin/target-" + QByteArray::number(i)});
    return targets;
}

// Another client decides how many events come to the reader's window: a read still ends by its
// deadline, the naming of the targets included, and what the flood brings is dropped as it comes.
TEST_F(X11PasteboardTest, AClientThatFloodsTheReadersWindowHoldsNoReadPastItsDeadline)
{
    using Answer = FakeSelectionOwner::Answer;
    // The unit here is the KiB, in which the memory figures come, so 64 of these make 65536 KiB.
    constexpr qint64 mebibyte = 1024;
    // With two flooding targets at up to one second each, the limit for the whole read matters as
    // well as the one per answer.
    const SnapshotTimeouts timeouts{.perAnswer = 1s, .whole = 2s};
    const QList<FakeSelectionOwner::Target> flooding{{.name = "UTF8_STRING", .answer = Answer::EventFlood},
                                                     {.name = "STRING", .answer = Answer::EventFlood}};
    const struct {
        const char* name;
        QList<FakeSelectionOwner::Target> targets;
        Answer targetsAnswer;
        std::function<void(X11Pasteboard&)> read;
    } cases[] = {
        {"the text", flooding, Answer::Data, [](X11Pasteboard& pasteboard) { EXPECT_EQ(pasteboard.string(2s), std::nullopt); }},
        {"every target", flooding, Answer::Data, [](X11Pasteboard& pasteboard) { EXPECT_FALSE(pasteboard.contents().isComplete()); }},
        {"the names of the targets", manyTargets(16000), Answer::DataThenFlood,
         // The flood may come while the names are asked or only after: either way the read ends in time.
         [](X11Pasteboard& pasteboard) { EXPECT_FALSE(pasteboard.contents().isComplete()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSelectionOwner owner("CLIPBOARD", c.targets, c.targetsAnswer);
        ASSERT_TRUE(owner.owns());
        X11Pasteboard pasteboard("CLIPBOARD", timeouts);
        // Comes after the owner and its list of up to 16000 targets have been set up, so their
        // memory is part of the starting level and not of the growth.
        ASSERT_TRUE(resetPeakMemory());
        const qint64 before = TestEnvironment::processStatusKiB("VmHWM");
        const Pasteboard::Clock::time_point start = Pasteboard::Clock::now();
        c.read(pasteboard);
        // The whole read may take two seconds; six leave room for a slow machine and still tell it
        // from a read that lasts as long as the flood.
        EXPECT_LT(Pasteboard::Clock::now() - start, 6s) << "the owner floods for 15 s";
        EXPECT_LT(TestEnvironment::processStatusKiB("VmHWM") - before, 64 * mebibyte);
    }
}

TEST_F(X11PasteboardTest, EveryTargetOfALongListIsNamedWithinTheDeadline)
{
    const QList<FakeSelectionOwner::Target> targets = manyTargets(16000);
    // targets() gives the owner's list as it is, with TARGETS itself in front, while snapshot()
    // leaves that one out. So 16001 names are expected.
    QList<QByteArray> names{"TARGETS"};
    for (const FakeSelectionOwner::Target& target : targets)
        names.append(target.name);
    FakeSelectionOwner owner("CLIPBOARD", targets);
    ASSERT_TRUE(owner.owns());
    X11SelectionReader reader;
    X11SelectionReader::Failure failure = X11SelectionReader::Failure::Invalid;
    // Three seconds for 16000 targets leave less than 0.2 ms for a name, so there is little room
    // to wait for the server's answer to one before asking for the next.
    EXPECT_EQ(reader.targets(Pasteboard::Clock::now() + 3s, &failure), names) << int(failure);
}

// No answer comes on a failed connection: a read there ends at once, not at its deadline.
TEST(SelectionReaderOnAGoneServer, GivesUpAtOnce)
{
    PrivateXServer server;
    ASSERT_TRUE(server.isRunning());
    // Connects while the server still runs; the stop then breaks a connection that had been
    // working.
    X11SelectionReader reader;
    server.stop();
    const Pasteboard::Clock::time_point start = Pasteboard::Clock::now();
    EXPECT_EQ(reader.convert("UTF8_STRING", start + TestEnvironment::Patience, 100), std::nullopt);
    // Waiting for the deadline would take the whole of Patience, so half of it tells the two apart
    // with room to spare.
    EXPECT_LT(Pasteboard::Clock::now() - start, TestEnvironment::Patience / 2) << "it waited for the deadline";
}
