// The paste path: targets off the accessibility bus get the text through the clipboard, and the
// user's clipboard comes back.
#include "support/FakeSelectionOwner.h"
#include "support/LogCapture.h"
#include "support/XTestInput.h"
#include "textinput/x11/PastingClient.h"
#include "textinput/x11/TextInputX11Fixture.h"
#include "util/SettingsManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <signal.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

const QString kDictated = QStringLiteral("听写的文字 ok");

// A poster whose X server never takes a key.
class FailingPoster : public KeyEventPoster {
public:
    using KeyEventPoster::KeyEventPoster;
    std::optional<Error> post(const QList<KeyStroke>&) override
    {
        // The strokes are not looked at: whatever chord is asked for, the caller gets an error
        // value back and has to deal with it.
        return Error{.domain = ErrorDomain, .code = int(ErrorCode::NoSyntheticInput), .description = "refused"};
    }
};

// Waits on a connection of its own until the clipboard's owner is no longer `from`.
bool waitForOwnerChange(Display* display, Window from, std::chrono::milliseconds timeout)
{
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The owner is polled every 2 ms. An owner of None differs from a real window and so counts as
    // a change as well.
    while (XGetSelectionOwner(display, clipboard) == from) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Qt stamps its claim on a selection with the time of the last event it saw, and a claim stamped
// before another client's is refused. Input to our window gives it a current time in real use;
// here a property change on a window of ours does, once Qt has read it.
bool copyInThisProcess(const QString& text, const QString& html, X11Pasteboard& pasteboard)
{
    // The window is created but not shown; it only lends its id to the property change.
    QWindow window;
    window.create();
    Display* display = XOpenDisplay(nullptr);
    const Atom nudge = XInternAtom(display, "VORLIN_TEST_NUDGE", False);
    const bool copied = TestEnvironment::waitUntil([&] {
        // Replacing the property with zero bytes still makes the server send a PropertyNotify, and
        // that event carries the server time Qt needs.
        XChangeProperty(display, Window(window.winId()), nudge, XA_STRING, 8, PropModeReplace, nullptr, 0);
        // The server has to have handled the change before the event loop runs, or the 50 ms could
        // pass with no event to read.
        XSync(display, False);
        TestEnvironment::spin(std::chrono::milliseconds(50));
        // The clipboard takes ownership of the data, so each try needs an object of its own.
        auto* data = new QMimeData;
        data->setText(text);
        data->setHtml(html);
        QGuiApplication::clipboard()->setMimeData(data);
        // ownsClipboard() is Qt's own view of the claim; reading the text back through the
        // pasteboard shows that the server agrees. If either fails, the next try nudges and claims
        // again.
        return QGuiApplication::clipboard()->ownsClipboard() && pasteboard.string(std::chrono::seconds(5)) == text;
    });
    XCloseDisplay(display);
    return copied;
}

// Returns an empty string on success and what setxkbmap printed on failure, so comparing with
// QString() puts the tool's message into the test's output. The layout belongs to the X server and
// outlives the call: the caller sets it back.
QString setKeyboardLayout(const QStringList& arguments)
{
    QString output;
    return TestEnvironment::run(QStringLiteral("setxkbmap"), arguments, &output) == 0 ? QString() : output;
}

} // namespace

TEST_F(TextInputX11Test, BothToolkitsTakeThePasteAndTheClipboardComesBackByteForByte)
{
    QTemporaryDir folder;
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30, 128));
    const QString png = folder.filePath(QStringLiteral("clip.png"));
    ASSERT_TRUE(image.save(png));
    QFile pngFile(png);
    ASSERT_TRUE(pngFile.open(QIODevice::ReadOnly));
    // The bytes are read back from the file because the comparison is of the encoded PNG, not of
    // pixels: an image decoded and encoded again on its way through the clipboard could look the
    // same and still fail.
    const QByteArray pngBytes = pngFile.readAll();

    for (const TextTarget::Toolkit toolkit : {TextTarget::Toolkit::Qt, TextTarget::Toolkit::Gtk}) {
        SCOPED_TRACE(toolkit == TextTarget::Toolkit::Qt ? "Qt" : "GTK");
        // The target itself owns the clipboard with a text and an image.
        TextTarget::Options owning = inaccessible({.toolkit = toolkit, .text = QStringLiteral("旧")});
        owning.clipboardText = QStringLiteral("剪贴板上的旧文字");
        owning.clipboardPng = png;
        TextTarget target(owning);
        ASSERT_TRUE(target.isReady());
        // Taken while the target owns the clipboard, this is what the restored clipboard is
        // compared with as a whole, beyond the two formats checked by name.
        const Pasteboard::Snapshot before = clipboardNow();
        // A format that is missing gives an empty array, which fails the assertions below, since
        // both expect real data.
        const auto item = [](const Pasteboard::Snapshot& s, const QByteArray& target) {
            const auto found = std::find_if(s.cbegin(), s.cend(), [&](const Pasteboard::Item& i) { return i.target == target; });
            return found == s.cend() ? QByteArray() : found->data;
        };
        ASSERT_EQ(item(before, "image/png"), pngBytes);
        ASSERT_EQ(item(before, "UTF8_STRING"), QStringLiteral("剪贴板上的旧文字").toUtf8());

        const TextInputMgr::InputResult result = m_manager->inputTextToFocusedField(kDictated);
        EXPECT_EQ(result.method, QLatin1String(TextInputMgr::ClipboardMethod));
        EXPECT_TRUE(target.waitForText(QStringLiteral("旧") + kDictated)) << target.field().text.toStdString();
        EXPECT_EQ(clipboardNow(), before);
        m_pasteboard = std::make_unique<X11Pasteboard>(); // the next target starts from its own clipboard
        m_manager = std::make_unique<TextInputMgr>(managerOptions());
    }
}

TEST_F(TextInputX11Test, WhatThisProcessCopiedComesBackToo)
{
    // A copy in one of our own windows: Qt answers for it only from the main thread, which the paste blocks.
    ASSERT_TRUE(copyInThisProcess(QStringLiteral("本程序里复制的"), QStringLiteral("<b>本程序</b>"), *m_pasteboard));
    // The target is made after the copy and stays off the bus, so its text has to take the
    // clipboard away from this very process.
    TextTarget target(inaccessible(gtk(QString())));
    ASSERT_TRUE(target.isReady());

    EXPECT_EQ(m_manager->inputTextToFocusedField(kDictated).method, QLatin1String(TextInputMgr::ClipboardMethod));
    EXPECT_TRUE(target.waitForText(kDictated)) << target.field().text.toStdString();
    const Pasteboard::Snapshot after = std::async(std::launch::async, [this] { return clipboardNow(); }).get(); // as another client
    // A missing format gives nullopt here, which keeps it apart from one that came back empty.
    const auto data = [&after](const QByteArray& target) {
        const auto found = std::find_if(after.cbegin(), after.cend(), [&](const Pasteboard::Item& i) { return i.target == target; });
        return found == after.cend() ? std::nullopt : std::optional(found->data);
    };
    EXPECT_EQ(data("UTF8_STRING"), QStringLiteral("本程序里复制的").toUtf8());
    EXPECT_EQ(data("text/html"), QStringLiteral("<b>本程序</b>").toUtf8());
}

TEST_F(TextInputX11Test, ATargetReadingLateGetsTheTextThenTheOldClipboardReturns)
{
    holdUserClipboard();
    TextTarget::Options options = inaccessible(gtk(QString()));
    // The target asks for the text 300 ms after the chord. Were the old clipboard back before
    // that, the field would get the user's text instead of the dictated one.
    options.pasteDelayMs = 300;
    TextTarget target(options);
    ASSERT_TRUE(target.isReady());
    EXPECT_EQ(m_manager->inputTextToFocusedField(kDictated).method, QLatin1String(TextInputMgr::ClipboardMethod));
    EXPECT_TRUE(target.waitForText(kDictated)) << target.field().text.toStdString();
    EXPECT_EQ(clipboardNow(), userClipboardItems());
}

// Pins down what counts as the paste having happened: the text itself being read, and by the
// focused client. A question for the list of targets or a read by somebody else must not bring the
// user's clipboard back early.
TEST_F(TextInputX11Test, TheUsersClipboardReturnsOnlyOnceTheFocusedClientReadTheText)
{
    using Script = PastingClient::Script;
    struct Case {
        const char* name;
        // A script without a textDelay asks for the targets and never for the text, which is how
        // the last row plays a client that does not paste.
        Script script;
        bool otherClientReads; // a client of another process reads the text right after the keys
        bool pasted;
    };
    // In the second row the other process reads about 150 ms after the clipboard changes hands and
    // the focused client 600 ms after the key. If the first read were taken for the paste, the
    // focused client would find the user's items some 450 ms later.
    const Case cases[] = {
        {"the list of targets first, the text late", {.asksTargets = true, .textDelay = 400ms}, false, true},
        {"another client reads first", {.asksTargets = false, .textDelay = 600ms}, true, true},
        {"the list of targets only", {.asksTargets = true}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        holdUserClipboard();
        PastingClient client(c.script);
        ASSERT_TRUE(client.isReady());
        std::thread other;
        std::unique_ptr<QProcess> otherProcess; // not this process, all of whose clients are the target's
        if (c.otherClientReads) {
            otherProcess = std::make_unique<QProcess>();
            otherProcess->start(QStringLiteral(CLIPBOARD_READER), {});
            // The reader has to report itself ready before it may be signalled: SIGUSR1 ends a
            // process that has not set up a handler for it.
            ASSERT_TRUE(otherProcess->waitForReadyRead(TestEnvironment::PatienceMs));
            ASSERT_EQ(otherProcess->readLine().trimmed(), "ready");
            Display* display = XOpenDisplay(nullptr);
            // The owner is noted before the paste begins, so the thread can tell the user's claim
            // from the one that replaces it. After this line the connection belongs to the thread,
            // which also closes it.
            const Window user = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
            other = std::thread([display, user, pid = pid_t(otherProcess->processId())] {
                if (waitForOwnerChange(display, user, TestEnvironment::Patience)) {
                    std::this_thread::sleep_for(150ms); // the keys have gone out
                    ::kill(pid, SIGUSR1);
                }
                XCloseDisplay(display);
            });
        }
        const TextInputMgr::InputResult result = m_manager->inputTextToFocusedField(kDictated);
        // The join comes before the assertions below: leaving the test with the thread still
        // joinable would end the whole process.
        if (other.joinable())
            other.join();
        if (otherProcess) {
            ASSERT_TRUE(otherProcess->waitForFinished(TestEnvironment::PatienceMs));
            EXPECT_EQ(QString::fromUtf8(otherProcess->readAllStandardOutput()).trimmed(), kDictated) << "it read first";
        }
        if (c.pasted) {
            EXPECT_EQ(result.method, QLatin1String(TextInputMgr::ClipboardMethod));
            EXPECT_FALSE(result.leftOnClipboard);
            EXPECT_EQ(client.waitForPaste(TestEnvironment::Patience), kDictated);
            EXPECT_EQ(clipboardNow(), userClipboardItems());
        } else {
            // Asking for the targets alone is no proof of a paste, so the method stays unknown and
            // the dictated text stays on the clipboard for the user to paste.
            EXPECT_EQ(result.method, QLatin1String(TextInputMgr::UnknownMethod));
            EXPECT_TRUE(result.leftOnClipboard);
            EXPECT_EQ(X11Pasteboard().string(TestEnvironment::Patience), kDictated);
            const Pasteboard::Snapshot left = clipboardNow();
            EXPECT_TRUE(left.contains(Pasteboard::Item{.target = "x-kde-passwordManagerHint",
                                                       .type = "x-kde-passwordManagerHint", .data = "secret"}))
                << "kept out of clipboard managers' history";
        }
    }
}

TEST_F(TextInputX11Test, ATargetReadingOnePasteTwiceGetsTheTextBothTimes)
{
    // The client reads 20 ms after the key and again 200 or 400 ms later. A clipboard given back
    // right after the first read would hand the user's text to the second.
    for (const std::chrono::milliseconds gap : {200ms, 400ms}) {
        SCOPED_TRACE(gap.count());
        holdUserClipboard();
        PastingClient client({.asksTargets = false, .textDelay = 20ms, .againAfter = gap});
        ASSERT_TRUE(client.isReady());
        const TextInputMgr::InputResult result = m_manager->inputTextToFocusedField(kDictated);
        EXPECT_EQ(result.method, QLatin1String(TextInputMgr::ClipboardMethod));
        // On a timeout waitForReads returns what has come in so far, so a missing second read
        // fails the comparison instead of hanging the test.
        EXPECT_EQ(client.waitForReads(2, TestEnvironment::Patience), QList<QString>(2, kDictated));
        EXPECT_EQ(clipboardNow(), userClipboardItems());
    }
}

TEST_F(TextInputX11Test, AReadAfterTheUserWasToldStillTypesAndGivesTheClipboardBack)
{
    // A promise takes one value, so a second follow-up would throw in set_value: the handler is
    // expected to be called once.
    std::promise<ClipboardTool::FollowUp> told;
    m_manager->setPasteFollowUpHandler([&told](ClipboardTool::FollowUp followUp) { told.set_value(followUp); });
    holdUserClipboard();
    // The targets are asked for at once but the text only after 2.5 s, which is longer than the
    // call waits. It returns with the text still on the clipboard, and the read comes while the
    // follow-up is being awaited.
    PastingClient client({.asksTargets = true, .textDelay = 2500ms});
    ASSERT_TRUE(client.isReady());
    const TextInputMgr::InputResult result = m_manager->inputTextToFocusedField(kDictated);
    EXPECT_TRUE(result.leftOnClipboard) << "no read yet: the user is told to paste by hand";
    std::future<ClipboardTool::FollowUp> followUp = told.get_future();
    // This blocks the main thread without running its event loop, so the follow-up has to be
    // delivered from another thread.
    ASSERT_EQ(followUp.wait_for(TestEnvironment::Patience), std::future_status::ready);
    EXPECT_EQ(followUp.get(), ClipboardTool::FollowUp::LateRead);
    EXPECT_EQ(client.waitForPaste(TestEnvironment::Patience), kDictated);
    EXPECT_EQ(clipboardNow(), userClipboardItems());
}

// Three clients take turns: the paste claims the clipboard, the third client claims it 200 ms
// later, and the target asks only 1000 ms after the chord, so it finds the third client's data and
// our text is never read.
TEST_F(TextInputX11Test, AClientTakingTheClipboardMeanwhileKeepsItAndTheUserIsTold)
{
    std::promise<ClipboardTool::FollowUp> told;
    m_manager->setPasteFollowUpHandler([&told](ClipboardTool::FollowUp followUp) { told.set_value(followUp); });
    holdUserClipboard();
    TextTarget::Options options = inaccessible(qt(QString()));
    options.pasteDelayMs = 1000; // our text stays on the clipboard until it reads
    TextTarget target(options);
    ASSERT_TRUE(target.isReady());
    const Pasteboard::Snapshot third{{.target = "UTF8_STRING", .type = "UTF8_STRING", .data = "third"}};
    X11ClipboardOwner thirdClient;
    std::atomic<bool> took = false;
    // The owner is read before the paste starts: a thread started late would see our own window.
    Display* display = XOpenDisplay(nullptr);
    const Window user = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
    // The thread works on this test's locals by reference, so it is joined straight after the
    // call, before an assertion could leave the test and destroy them.
    std::thread taker([&] {
        if (waitForOwnerChange(display, user, TestEnvironment::Patience)) {
            std::this_thread::sleep_for(200ms); // the paste has gone out, the target not read yet
            took = thirdClient.own(third);
        }
        XCloseDisplay(display);
    });
    const TextInputMgr::InputResult result = m_manager->inputTextToFocusedField(kDictated);
    taker.join();
    ASSERT_TRUE(took);
    EXPECT_EQ(result.method, QLatin1String(TextInputMgr::UnknownMethod)) << "no read of ours says it was typed";
    EXPECT_FALSE(result.leftOnClipboard);
    std::future<ClipboardTool::FollowUp> followUp = told.get_future();
    ASSERT_EQ(followUp.wait_for(TestEnvironment::Patience), std::future_status::ready);
    EXPECT_EQ(followUp.get(), ClipboardTool::FollowUp::ClipboardTaken);
    // The third client's copy is newer than the user's old items, so putting those back would
    // destroy it.
    EXPECT_EQ(clipboardNow(), third);
}

TEST_F(TextInputX11Test, AnEmptyClipboardIsEmptyAgain)
{
    TextTarget target(inaccessible(qt(QString())));
    ASSERT_TRUE(target.isReady());
    // No user clipboard is held in this test; the case rests on the clipboard being empty at the
    // start. An empty clipboard was read in full and can be restored, unlike one whose owner did
    // not answer.
    ASSERT_EQ(clipboardNow(), Pasteboard::Snapshot());
    EXPECT_EQ(m_manager->inputTextToFocusedField(kDictated).method, QLatin1String(TextInputMgr::ClipboardMethod));
    EXPECT_TRUE(target.waitForText(kDictated));
    EXPECT_EQ(clipboardNow(), Pasteboard::Snapshot());
}

TEST_F(TextInputX11Test, OtherLayoutsStillPaste)
{
    // In dvorak the v is on another key than in us, and in ru,us the active first group has
    // Cyrillic letters with the Latin v only in the second. A fixed keycode or a look at the first
    // group alone would miss the paste chord.
    for (const QStringList& layout : {QStringList{QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-variant"), QStringLiteral("dvorak")},
                                      QStringList{QStringLiteral("-layout"), QStringLiteral("ru,us")}}) {
        SCOPED_TRACE(layout.join(QLatin1Char(' ')).toStdString());
        ASSERT_EQ(setKeyboardLayout(layout), QString());
        for (const TextTarget::Toolkit toolkit : {TextTarget::Toolkit::Qt, TextTarget::Toolkit::Gtk}) {
            TextTarget target(inaccessible({.toolkit = toolkit}));
            ASSERT_TRUE(target.isReady());
            EXPECT_EQ(m_manager->inputTextToFocusedField(kDictated).method, QLatin1String(TextInputMgr::ClipboardMethod));
            EXPECT_TRUE(target.waitForText(kDictated)) << (toolkit == TextTarget::Toolkit::Qt ? "Qt" : "GTK");
        }
    }
    // The layout is the server's and outlasts the clients of this test, so it goes back to us for
    // whatever runs next.
    EXPECT_EQ(setKeyboardLayout({QStringLiteral("-layout"), QStringLiteral("us")}), QString());
}

TEST_F(TextInputX11Test, ATerminalGetsControlShiftV)
{
    TextTarget::Options options = qt(QStringLiteral("$ "));
    // The window class is what makes this ordinary Qt field pass for a terminal; nothing else
    // about the target differs from a plain one.
    options.windowClass = QStringLiteral("Gnome-terminal");
    TextTarget target(options); // on the bus, which a terminal is not asked
    ASSERT_TRUE(target.isReady());
    EXPECT_EQ(m_manager->inputTextToFocusedField(kDictated).method, QLatin1String(TextInputMgr::ClipboardMethod));
    EXPECT_TRUE(target.waitForText(QStringLiteral("$ ") + kDictated));
    EXPECT_TRUE(target.keys().contains(QStringLiteral("press v control+shift"))) << target.keys().join(',').toStdString();
}

TEST_F(TextInputX11Test, AShiftStillHeldIsWaitedOut)
{
    TextTarget target(inaccessible(gtk(QString())));
    ASSERT_TRUE(target.isReady());
    XTestInput user;
    const int shift = user.keycode(XK_Shift_L);
    // Shift goes down before the call and comes up 200 ms into it. A chord sent at once would
    // reach the field as Control+Shift+V.
    user.key(shift, true);
    std::thread release([&] {
        std::this_thread::sleep_for(200ms);
        XTestInput(/* a connection of its own */).key(shift, false);
    });
    EXPECT_EQ(m_manager->inputTextToFocusedField(kDictated).method, QLatin1String(TextInputMgr::ClipboardMethod));
    release.join();
    EXPECT_TRUE(target.waitForText(kDictated));
    const QStringList keys = target.keys();
    // contains() compares whole entries, so a press recorded with control+shift would not match.
    EXPECT_TRUE(keys.contains(QStringLiteral("press v control"))) << keys.join(',').toStdString();
}

TEST_F(TextInputX11Test, AFailingPosterGivesUnknownAndLeavesTheTextOnTheClipboard)
{
    holdUserClipboard();
    // The poster is declared before the manager that holds a pointer to it, so it is destroyed
    // after it.
    FailingPoster poster(m_monitor);
    TextInputMgr::Options failing = managerOptions();
    failing.poster = &poster;
    TextInputMgr manager(failing);
    TextTarget target(inaccessible(qt(QStringLiteral("不变"))));
    ASSERT_TRUE(target.isReady());
    // No paste went out: the text is not lost, it waits on the clipboard and the caller is told.
    const TextInputMgr::InputResult result = manager.inputTextToFocusedField(kDictated);
    EXPECT_EQ(result.method, QLatin1String(TextInputMgr::UnknownMethod));
    EXPECT_TRUE(result.leftOnClipboard);
    EXPECT_EQ(X11Pasteboard().string(TestEnvironment::Patience), kDictated);
    EXPECT_EQ(target.field().text, QStringLiteral("不变"));
}

TEST_F(TextInputX11Test, WithoutAnApplicationThePasteStillRuns)
{
    struct NoApplication : Workspace {
        std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
        std::optional<RunningApplication> currentApplication() override { return std::nullopt; }
        QList<RunningApplication> runningApplications() override { return {}; }
        NotificationCenter& notificationCenter() override { return Workspace::shared().notificationCenter(); }
    } none;
    TextInputMgr::Options withoutApplication = managerOptions();
    withoutApplication.workspace = &none;
    TextInputMgr manager(withoutApplication);
    // The target is on the bus, yet the text is expected through the clipboard: with no
    // application to go by, the paste is the way left.
    TextTarget target(qt(QString()));
    ASSERT_TRUE(target.isReady());
    const TextInputMgr::InputResult result = manager.inputTextToFocusedField(kDictated);
    EXPECT_EQ(result.application, TextInputMgr::ApplicationDescription());
    EXPECT_EQ(result.method, QLatin1String(TextInputMgr::ClipboardMethod));
    EXPECT_TRUE(target.waitForText(kDictated));
}

TEST_F(TextInputX11Test, TheEnhancementSettingKeepsTheTextOnTheClipboardForASecond)
{
    holdUserClipboard();
    // The setting sits in the shared defaults, not in this manager, so it is removed again below
    // before the last checks.
    SettingsManager::defaults().setString(QLatin1String(ClipboardTool::EnhancementKey), QStringLiteral("true"));
    TextTarget target(inaccessible(qt(QString())));
    ASSERT_TRUE(target.isReady());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_manager->inputTextToFocusedField(kDictated).method, QLatin1String(TextInputMgr::ClipboardMethod));
    // Only the lower bound is checked: the call itself has to last the full second, while a slow
    // machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1000ms);
    SettingsManager::defaults().remove(QLatin1String(ClipboardTool::EnhancementKey));
    EXPECT_TRUE(target.waitForText(kDictated));
    EXPECT_EQ(clipboardNow(), userClipboardItems());
}

TEST_F(TextInputX11Test, AnOwnerThatNeverListsItsTargetsDoesNotLeaveTheClipboardEmpty)
{
    // The capture starts before both blocks, as each is expected to add a line of its own to the
    // log.
    LogCapture capture;
    {
        // Restoring the nothing that was read would give the clipboard up: our text stays on it.
        FakeSelectionOwner stalled("CLIPBOARD", {{.name = "UTF8_STRING", .data = "用户的"}},
                                   FakeSelectionOwner::Answer::Silence);
        ASSERT_TRUE(stalled.owns());
        TextTarget target(inaccessible(gtk(QString())));
        ASSERT_TRUE(target.isReady());
        EXPECT_EQ(m_manager->inputTextToFocusedField(kDictated).method, QLatin1String(TextInputMgr::ClipboardMethod));
        EXPECT_TRUE(target.waitForText(kDictated));
        // The user's items could not be read, so there is nothing whole to put back, and the
        // dictated text is still there after a paste that worked.
        EXPECT_EQ(X11Pasteboard().string(TestEnvironment::Patience), kDictated);
    }
    {
        // The copy that would have to give it back is not sent: the owner keeps the clipboard.
        FakeSelectionOwner stalled("CLIPBOARD", {{.name = "UTF8_STRING", .data = "用户的"}},
                                   FakeSelectionOwner::Answer::Silence);
        ASSERT_TRUE(stalled.owns());
        // The field has a selection, so a copy would have had something to fetch; the empty answer
        // comes from the clipboard that could not be saved.
        TextTarget target({.toolkit = TextTarget::Toolkit::Qt, .text = QStringLiteral("前 选中 后"), .selection = std::pair(2, 4)});
        ASSERT_TRUE(target.isReady());
        EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), std::nullopt);
        EXPECT_TRUE(stalled.owns());
        // filter() matches parts of an entry, so a press of c is found whatever modifiers went
        // with it.
        EXPECT_TRUE(target.keys().filter(QStringLiteral("press c")).isEmpty()) << target.keys().join(',').toStdString();
    }
    const QString log = capture.text();
    // Both messages are matched word for word; rewording either in the code under test breaks this
    // test.
    EXPECT_TRUE(log.contains(QStringLiteral("原有内容未能完整读取（所有者未及时列出 TARGETS），粘贴后保留输入的文字")));
    EXPECT_TRUE(log.contains(QStringLiteral("[GetSelectedText] 剪贴板内容未能完整读取（所有者未及时列出 TARGETS），不模拟复制")));
}
