/*
 * Drives FloatingWindowController through fakes for the windows, screens, workspace and clock,
 * then reads back what the panel and toasts recorded. Most tests build the controller with make(),
 * call it as the application would, advance the manual clock to run delayed work, and compare
 * frames, raises, content and log text. Coordinates grow upward, so a top anchor has the larger y,
 * and frames keep 5 points from the visible frame's edges. The anchor is read from a settings
 * store that is swapped in for each test, so a stored position must be written before the
 * controller is built if it is to affect the first placement.
 */
#include "ui/overlay/FloatingWindowController.h"

#include "OverlayFakes.h"
#include "app/OverlayPosition.h"
#include "support/FakeWorkspace.h"
#include "support/LogCapture.h"
#include "support/ManualScheduler.h"
#include "support/TestEnvironment.h"
#include "ui/overlay/CustomContentView.h"
#include "ui/overlay/LiveRecordingView.h"
#include "ui/overlay/LongRecordingView.h"
#include "util/SettingsManager.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace std::chrono_literals;
using State = FloatingWindowController::OverlayState;

namespace {

// The Part's example screen: a visible frame at (0, 25) of 1440 x 875 points.
const OverlayScreen exampleScreen{.frame = QRectF(0, 0, 1440, 900), .visibleFrame = QRectF(0, 25, 1440, 875)};

// Owns the fakes and the one controller under test. The fakes are handed over as raw pointers and
// lambdas that capture the fixture, so the controller must not outlive it.
class FloatingWindowControllerTest : public ::testing::Test {
protected:
    // Settings are swapped before a test can build a controller, because the first placement
    // already reads the stored anchor.
    void SetUp() override
    {
        // Deleting the file makes each test start with no stored position; otherwise an anchor
        // written by setPosition or a space change in one test would move the panel in the next.
        const QString file = TestEnvironment::home() + QStringLiteral("/overlay-settings.json");
        QFile::remove(file);
        m_previousSettings =
            SettingsManager::replaceDefaultsForTesting(std::make_shared<SettingsStore>(SettingsStore::Options{.filePath = file}));
        // One screen serves both as the whole list and as the mouse's screen, so a test about
        // having no screen has to clear both.
        screens.all = {exampleScreen};
        screens.mouse = exampleScreen;
    }
    void TearDown() override
    {
        // The controller goes first, while the test's own settings are still the defaults and the
        // fakes are still alive.
        controller.reset();
        SettingsManager::replaceDefaultsForTesting(m_previousSettings);
    }

    // Builds a controller on the shared fakes and keeps it in the fixture. When one exists
    // already, the new one is built before the assignment destroys the old, so both exist for a
    // moment; a test that needs the old one gone first resets it itself.
    FloatingWindowController& make()
    {
        // Icon and lock state are read through the fixture at call time, so a test can change them
        // after building. The lock observer only keeps the handler for announceLock to call, and
        // the constant random value makes the waveform repeatable.
        controller = std::make_unique<FloatingWindowController>(FloatingWindowController::Dependencies{
            .windows = &windows,
            .screens = &screens,
            .workspace = &workspace,
            .scheduleOnMain = clock.scheduler(),
            .frontmostAppIcon = [this] { return icon; },
            .isScreenLocked = [this] { return locked; },
            .observeLock = [this](QObject*, std::function<void(bool)> handler) { lockChanged = std::move(handler); },
            .view = {.waveform = {.scheduleOnMain = clock.scheduler(), .random = [] { return 0.5; }},
                     .print = [this](const QString& line) { printed.append(line); }},
        });
        return *controller;
    }

    // Valid only once a controller with windows has been built: neither this nor view() checks its
    // pointer before dereferencing it.
    FakePanel& panel() { return *windows.panel; }
    FloatingWindowView& view() { return *controller->contentView(); }
    void storePosition(const QString& name) { SettingsManager::set(SettingsStore::Value(name), OverlayPosition::Key); }
    std::optional<QString> storedPosition() const
    {
        return SettingsManager::defaults().string(OverlayPosition::Key);
    }
    // The screen locks or unlocks, as the controller hears of it.
    void announceLock(bool value)
    {
        // Set before the handler runs, so a controller that asks isScreenLocked from inside it
        // gets the same answer as the argument.
        locked = value;
        // Calling an empty std::function would throw. A failed ASSERT returns from this helper
        // only, not from the test that called it.
        ASSERT_TRUE(lockChanged);
        lockChanged(value);
    }
    // The panel's moves from now on.
    size_t movesSoFar() const { return windows.panel->moves.size(); }

    // Delayed work runs only when a test advances this clock, which is what lets the tests check
    // the millisecond before and the millisecond of a deadline.
    ManualScheduler clock;
    FakeScreens screens;
    FakeWindows windows;
    FakeWorkspace workspace;
    QPixmap icon;
    bool locked = false;
    std::function<void(bool)> lockChanged; // what the controller asked to hear of a lock or unlock
    QStringList printed;
    // Declared after the fakes it points to, so that even without the reset in TearDown it would
    // be destroyed before them.
    std::unique_ptr<FloatingWindowController> controller;

private:
    std::shared_ptr<SettingsStore> m_previousSettings;
};

} // namespace

// Each row gets a fresh controller, is brought to its starting state by the transitions in its
// before list, and then makes the one transition that is checked.
TEST_F(FloatingWindowControllerTest, EachStateHasItsSizeContentAndFlags)
{
    struct Row {
        const char* name;
        std::vector<State> before;
        State state;
        WindowSize size;
        bool resizes;
        QString content; // FloatingWindowView::contentKind
        bool showingFront;
        bool isRecording;
        bool isRecognizing;
    };
    // Whether a row resizes depends on the size, not on the state: recording to recognising keeps
    // the large box and only turns the flip view over, while listening at 180 and then 220 stays
    // one kind of size but still moves the panel.
    const Row rows[] = {
        {"idle to listening", {}, State::liveRecording(180), WindowSize::liveRecording(180), true, "liveRecording", false, true, false},
        {"listening again, same width", {State::liveRecording(180)}, State::liveRecording(180), WindowSize::liveRecording(180), false, "liveRecording", false, true, false},
        {"listening, wider", {State::liveRecording(180)}, State::liveRecording(220), WindowSize::liveRecording(220), true, "liveRecording", false, true, false},
        {"idle to recording", {}, State::largeRecording(), WindowSize::large(), true, "flip", true, true, false},
        {"recording to recognising", {State::largeRecording()}, State::largeRecognizing(), WindowSize::large(), false, "flip", false, false, true},
        {"listening to recognising", {State::liveRecording(180)}, State::largeRecognizing(), WindowSize::large(), true, "flip", false, false, true},
        {"recognising to idle", {State::largeRecognizing()}, State::smallIdle(), WindowSize::small(), true, "", false, false, false},
        {"idle to idle", {}, State::smallIdle(), WindowSize::small(), false, "", false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FloatingWindowController& overlay = make();
        for (const State& state : row.before)
            overlay.transition(state, true);
        // Baselines are taken after the preparing transitions, so the placement and the moves
        // leading up to the row do not count.
        const size_t before = movesSoFar();
        QObject* contentBefore = view().content();
        const int raisesBefore = panel().raises;

        overlay.transition(row.state, true);

        EXPECT_EQ(overlay.currentSize(), row.size);
        // An equal size must add no move at all, as when listening starts again at the same width.
        EXPECT_EQ(movesSoFar() > before, row.resizes);
        EXPECT_EQ(view().contentKind(), row.content);
        // The customContentView pointer is dereferenced here, so the side is looked at only in
        // rows whose content is the flip view.
        if (row.content == "flip") {
            EXPECT_EQ(view().customContentView()->showingFront(), row.showingFront);
        }
        EXPECT_EQ(overlay.isRecording(), row.isRecording);
        EXPECT_EQ(overlay.isRecognizing(), row.isRecognizing);
        EXPECT_GT(panel().raises, raisesBefore) << "every transition raises the panel";
        // Of these rows only the wider listening strip gets in here: it resizes, has a state
        // before it, and goes from one live-recording width to another.
        if (row.resizes && !row.before.empty() && row.before.back().windowSize().kind == row.size.kind) {
            EXPECT_EQ(view().content(), contentBefore) << "a resize within a kind keeps its content view";
        }
        if (row.resizes) {
            const FakePanel::Move& move = panel().moves.back();
            // The move must end where frame() puts that size without an explicit anchor, so the
            // transition and the plain calculation cannot drift apart.
            EXPECT_EQ(move.frame, overlay.frame(row.size));
            EXPECT_DOUBLE_EQ(move.animation.duration, WindowStyle::forSize(row.size).animationDuration);
        }
    }
}

// Passing false must switch off the window move, the style change and the corner radius change
// alike; if one of them still animated, the box would show a mix of old and new looks.
TEST_F(FloatingWindowControllerTest, AnUnanimatedTransitionMovesAndRestylesAtOnce)
{
    FloatingWindowController& overlay = make();
    overlay.transition(State::largeRecording(), false);
    EXPECT_FALSE(panel().moves.back().animation.isAnimated());
    EXPECT_EQ(view().styleAnimationMs(), 0);
    EXPECT_DOUBLE_EQ(view().cornerRadius(), 12);
    EXPECT_EQ(view().cornerRadiusAnimationMs(), 0);
}

// Follows one controller through entering the mode, ignoring ordinary states, showing status and
// duration, and leaving. The steps build on each other: the pending collapse and the flags from
// the opening calls are checked again much later.
TEST_F(FloatingWindowControllerTest, LongRecordingModeIgnoresTransitionsAndCancelsTheCollapse)
{
    FloatingWindowController& overlay = make();
    overlay.startLiveRecording();
    overlay.finishRecognizing(); // a collapse is pending…
    overlay.enterLongRecordingMode(); // …and entering withdraws it
    EXPECT_EQ(overlay.currentSize(), WindowSize::longRecording());
    // The 75 x 25 box is centred on the 1440-point width: 720 - 37.5 = 682.5, with the 5-point
    // margin above the visible frame's bottom at 25.
    EXPECT_EQ(panel().moves.back().frame, QRectF(682.5, 30, 75, 25));
    EXPECT_DOUBLE_EQ(view().cornerRadiusFrom(), 10);
    EXPECT_DOUBLE_EQ(view().cornerRadius(), 12);
    EXPECT_EQ(view().contentKind(), "longRecording");
    // The full 0.3 s of the collapse passes here; a collapse still pending would have run by now.
    clock.advance(300ms);
    EXPECT_EQ(overlay.currentSize(), WindowSize::longRecording()) << "the withdrawn collapse never ran";
    EXPECT_EQ(view().longRecordingView()->timeText(), "00:00");

    // In long-recording mode a transition is only logged; a collapse scheduled now fires and is ignored.
    LogCapture log;
    // Two log lines are expected below: one from this call, one from the collapse that
    // finishRecognizing schedules and the clock then fires.
    overlay.startRecording();
    overlay.finishRecognizing();
    clock.advance(300ms);
    EXPECT_EQ(overlay.currentSize(), WindowSize::longRecording());
    EXPECT_EQ(log.text().count("长录制模式中忽略普通悬浮窗状态切换: "), 2);
    EXPECT_TRUE(overlay.isRecording()) << "the flags keep the last ordinary transition's values";

    // What the long recordings call, through their interface.
    LongRecordingOverlay& recordings = overlay;
    recordings.updateLongRecordingStatus(true, 65);
    EXPECT_EQ(view().longRecordingView()->statusName(), "paused");
    EXPECT_EQ(view().longRecordingView()->timeText(), "01:05");
    // Fractions of a second are dropped: 125.7 gives 2 x 60 + 5, shown as 02:05. Updating the
    // duration also takes the view from paused to processing.
    recordings.setLongRecordingDuration(125.7);
    recordings.updateLongRecordingDuration();
    EXPECT_EQ(view().longRecordingView()->currentStatus(), LongRecordingView::LongRecordingStatus::Processing);
    EXPECT_EQ(view().longRecordingView()->timeText(), "02:05");

    // Leaving: the pill at the nearest anchor, hidden once the move ends, back two seconds later.
    overlay.finishRecognizing();
    // Called with a collapse pending from the line before. The duration goes back to zero, so the
    // next long recording does not start from 125.7.
    overlay.exitLongRecordingMode();
    EXPECT_EQ(overlay.currentSize(), WindowSize::small());
    EXPECT_DOUBLE_EQ(overlay.longRecordingDuration(), 0);
    EXPECT_EQ(panel().moves.back().frame, QRectF(705, 30, 30, 6));
    EXPECT_DOUBLE_EQ(panel().moves.back().animation.duration, 0.2);
    EXPECT_EQ(view().contentKind(), "");
    EXPECT_TRUE(panel().visible);
    // The fake finishes a move only when told to, which shows that hiding waits for the end of the
    // move and not for the start of it.
    panel().completeMove();
    EXPECT_FALSE(panel().visible);
    // Still the state from before the mode, since the transitions asked for in between were
    // ignored.
    EXPECT_EQ(overlay.overlayState().kind, State::Kind::LiveRecording);
    clock.advance(1999ms);
    EXPECT_FALSE(panel().visible);
    clock.advance(1ms);
    EXPECT_TRUE(panel().visible);
    EXPECT_EQ(overlay.currentSize(), WindowSize::small()) << "the collapse scheduled before leaving was withdrawn";
}

// Pins the delay from both sides, 299 ms and 300 ms, and then two ways of disturbing it: a new
// state cancels the collapse, and a second finish starts the wait again.
TEST_F(FloatingWindowControllerTest, TheCollapseComesAfterThreeTenthsUnlessSomethingWithdrawsIt)
{
    FloatingWindowController& overlay = make();
    overlay.startLiveRecording();
    overlay.finishRecognizing();
    clock.advance(299ms);
    EXPECT_TRUE(overlay.currentSize().isLiveRecording());
    clock.advance(1ms);
    EXPECT_EQ(overlay.currentSize(), WindowSize::small());

    // A new state within 0.3 s withdraws it.
    overlay.startLiveRecording();
    overlay.finishRecognizing();
    clock.advance(200ms);
    // Comes 200 ms into the wait. The following second covers the old deadline many times over, so
    // a collapse that survived would show.
    overlay.startLiveRecording();
    clock.advance(1000ms);
    EXPECT_TRUE(overlay.currentSize().isLiveRecording());

    // Twice: one collapse, 0.3 s after the second call.
    overlay.finishRecognizing();
    clock.advance(200ms);
    // Moves the deadline from 300 ms to 500 ms after the first call. The move count then tells one
    // collapse from two, which the size alone could not.
    overlay.finishRecognizing();
    const size_t before = movesSoFar();
    clock.advance(299ms);
    EXPECT_TRUE(overlay.currentSize().isLiveRecording());
    clock.advance(1ms);
    EXPECT_EQ(overlay.currentSize(), WindowSize::small());
    EXPECT_EQ(movesSoFar(), before + 1);
    clock.advance(1000ms);
    EXPECT_LE(movesSoFar(), before + 2) << "at most the frame check's correction follows";
}

// Checks the arithmetic of all six anchors, then where the anchor comes from when the caller gives
// none.
TEST_F(FloatingWindowControllerTest, FramesSitAtTheAnchorsOfTheVisibleFrame)
{
    FloatingWindowController& overlay = make();
    struct Row {
        WindowSize size;
        AnchorPoint anchor;
        QRectF frame;
    };
    // The visible frame spans y 25 to 900. The strip at the top right therefore starts at x 1440 -
    // 5 - 180 = 1255 and y 900 - 5 - 32 = 863.
    const Row rows[] = {
        {WindowSize::small(), AnchorPoint::BottomCenter, {705, 30, 30, 6}},
        {WindowSize::liveRecording(180), AnchorPoint::TopRight, {1255, 863, 180, 32}},
        {WindowSize::large(), AnchorPoint::TopLeft, {5, 870, 75, 25}},
        {WindowSize::large(), AnchorPoint::BottomLeft, {5, 30, 75, 25}},
        {WindowSize::longRecording(), AnchorPoint::BottomRight, {1360, 30, 75, 25}},
        {WindowSize::small(), AnchorPoint::TopCenter, {705, 889, 30, 6}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(overlay.frame(row.size, row.anchor), row.frame) << row.size.description().toStdString();

    // Without an anchor: the stored one; a stored name that is not one of the six means none, and
    // the anchor nearest to the panel serves.
    storePosition("top_left");
    EXPECT_EQ(overlay.frame(WindowSize::small()), QRectF(5, 889, 30, 6));
    storePosition("middle");
    // The centre is at (1315, 803), in the right third and the upper half, so the fallback picks
    // the top right corner.
    panel().currentFrame = QRectF(1300, 800, 30, 6);
    EXPECT_EQ(overlay.frame(WindowSize::small()), QRectF(1405, 889, 30, 6));
}

// Builds the controller twice, once with an unusable stored name and once with a valid one, since
// only building does the first placement.
TEST_F(FloatingWindowControllerTest, TheFirstPlacementUsesTheStoredAnchorOrBottomCentre)
{
    storePosition("middle");
    screens.mouse.reset(); // the main screen serves
    make();
    EXPECT_EQ(panel().frame(), QRectF(705, 30, 30, 6));
    // Destroys the first controller before the setting changes, so only the second one can be
    // answering for the new position.
    controller.reset();
    storePosition("top_right");
    make();
    EXPECT_EQ(panel().frame(), QRectF(1405, 889, 30, 6));
    EXPECT_FALSE(panel().visible) << "the panel is not ordered in when it is built";
}

// The column comes from the thirds of the visible width and the row from half its height, both
// measured at the panel's centre.
TEST_F(FloatingWindowControllerTest, TheNearestAnchorSplitsTheScreenInThirdsAndHalves)
{
    FloatingWindowController& overlay = make();
    // Centres on the edges of the regions of the visible frame (0, 25) 1440 x 875.
    struct Row {
        double centreX;
        double centreY;
        AnchorPoint anchor;
    };
    // The boundaries are 1440 / 3 = 480 and 960 across, and 25 + 875 / 2 = 462.5 up. The x
    // boundaries belong to the column on their right, the y boundary to the row below it.
    const Row rows[] = {
        {479.9, 100, AnchorPoint::BottomLeft},
        {480, 100, AnchorPoint::BottomCenter},    // exactly a third: centre column
        {959.9, 100, AnchorPoint::BottomCenter},
        {960, 100, AnchorPoint::BottomRight},     // exactly two thirds: right column
        {100, 462.5, AnchorPoint::BottomLeft},    // exactly half the height: bottom row
        {100, 462.6, AnchorPoint::TopLeft},
        {720, 899, AnchorPoint::TopCenter},
    };
    for (const Row& row : rows) {
        QRectF frame(0, 0, 30, 6);
        frame.moveCenter(QPointF(row.centreX, row.centreY));
        panel().currentFrame = frame;
        EXPECT_EQ(overlay.currentAnchorPoint(), row.anchor) << row.centreX << ", " << row.centreY;
    }
    // Both sources are emptied, because the mouse's screen would otherwise still serve.
    screens.all.clear();
    screens.mouse.reset();
    EXPECT_EQ(overlay.currentAnchorPoint(), AnchorPoint::BottomCenter) << "no screen";
    EXPECT_TRUE(overlay.visibleFrame().isNull());
}

// Three screens side by side have different visible frames, so the frame returned tells which
// screen was chosen. Each step takes away the source that won before it.
TEST_F(FloatingWindowControllerTest, TheScreenIsThePanelsThenTheOneHoldingItThenTheMousesThenTheMain)
{
    const OverlayScreen left{.frame = QRectF(-1000, 0, 1000, 800), .visibleFrame = QRectF(-1000, 0, 1000, 780)};
    const OverlayScreen right{.frame = QRectF(1440, 0, 800, 600), .visibleFrame = QRectF(1440, 0, 800, 600)};
    screens.all = {exampleScreen, left, right};
    screens.mouse = right;
    FloatingWindowController& overlay = make();
    // Centred on the right screen: 1440 + 400 - 15 = 1825, and its visible frame starts at y 0, so
    // the margin gives 5.
    EXPECT_EQ(panel().frame(), QRectF(1825, 5, 30, 6)) << "built on the mouse's screen";

    panel().currentFrame = QRectF(-500, 400, 30, 6);
    EXPECT_EQ(overlay.visibleFrame(), left.visibleFrame) << "the screen holding the panel's centre";
    EXPECT_EQ(overlay.visibleFrame(QRectF(100, 100, 10, 10)), exampleScreen.visibleFrame) << "or the given frame's";
    // The panel's centre is still on the left screen, so this shows the panel's own screen winning
    // over the geometry.
    panel().ownScreen = right;
    EXPECT_EQ(overlay.visibleFrame(), right.visibleFrame) << "the panel's own screen comes first";
    panel().ownScreen.reset();
    panel().currentFrame = QRectF(5000, 5000, 30, 6);
    EXPECT_EQ(overlay.visibleFrame(), right.visibleFrame) << "off every screen: the mouse's";
    screens.mouse.reset();
    EXPECT_EQ(overlay.visibleFrame(), exampleScreen.visibleFrame) << "then the main one";

    // A point on a shared edge belongs to one screen only: x up to the right edge exclusive.
    panel().currentFrame = QRectF(1425, 400, 30, 6); // centre at x = 1440
    EXPECT_EQ(overlay.visibleFrame(), right.visibleFrame);
}

// The tolerance is inclusive and holds for the origin and the size alike, which keeps rounding by
// the window system from causing endless small corrections.
TEST_F(FloatingWindowControllerTest, ADriftOfMoreThanHalfAPointIsCorrected)
{
    FloatingWindowController& overlay = make();
    // Building schedules a frame check of its own. Letting it run first keeps it out of the move
    // counts below.
    clock.advance(100ms); // the check after building finds nothing to do
    ASSERT_EQ(movesSoFar(), 0u);
    const QRectF expected(705, 30, 30, 6);

    // Both axes are off by exactly the limit, one upwards and one downwards, so the check has to
    // look at the absolute difference.
    panel().currentFrame = expected.translated(0.5, -0.5);
    overlay.forceCorrectWindowSize(WindowSize::small(), std::nullopt);
    EXPECT_EQ(movesSoFar(), 0u) << "exactly 0.5 is left alone";
    panel().currentFrame = QRectF(705, 30, 30.5, 6.5);
    overlay.forceCorrectWindowSize(WindowSize::small(), std::nullopt);
    EXPECT_EQ(movesSoFar(), 0u);

    LogCapture log;
    panel().currentFrame = expected.translated(0.51, 0);
    overlay.forceCorrectWindowSize(WindowSize::small(), std::nullopt);
    ASSERT_EQ(movesSoFar(), 1u);
    EXPECT_EQ(panel().moves.back().frame, expected);
    EXPECT_FALSE(panel().moves.back().animation.isAnimated());
    EXPECT_TRUE(log.text().contains(
        "检测到窗口 frame 异常，强制修正: 目标=small 当前origin=(705.51,30.0) size=(30.0×6.0) -> 正确origin=(705.0,30.0) size=(30.0×6.0)"));

    // The frame is plainly wrong here, so the missing move can only come from the requested size
    // not being the current one.
    panel().currentFrame = QRectF(0, 0, 30, 6);
    overlay.forceCorrectWindowSize(WindowSize::large(), std::nullopt);
    EXPECT_EQ(movesSoFar(), 1u) << "only the current size is checked";

    // Asking for the pill while small checks the frame the same way.
    panel().currentFrame = QRectF(700, 32, 30, 6);
    overlay.transition(State::smallIdle(), true);
    EXPECT_EQ(panel().moves.back().frame, expected);
}

// A check made at the moment of shrinking would miss a frame that goes wrong during the animation,
// so the controller looks again afterwards.
TEST_F(FloatingWindowControllerTest, ShrinkingToThePillRechecksTheFrameFourTenthsLater)
{
    FloatingWindowController& overlay = make();
    clock.advance(100ms); // past the check after building
    overlay.transition(State::largeRecording(), true);
    overlay.transition(State::smallIdle(), true);
    const size_t afterShrink = movesSoFar();
    // Sets the fake's frame directly, without recording a move, so the count changes only if the
    // controller corrects it.
    panel().currentFrame = QRectF(690, 40, 30, 6); // drifted while it animated
    clock.advance(399ms);
    EXPECT_EQ(movesSoFar(), afterShrink);
    clock.advance(1ms);
    ASSERT_EQ(movesSoFar(), afterShrink + 1);
    EXPECT_EQ(panel().moves.back().frame, QRectF(705, 30, 30, 6));
}

// Moving to another anchor keeps size and content: the 180 x 32 strip goes to the top left at y
// 900 - 5 - 32 = 863.
TEST_F(FloatingWindowControllerTest, SetPositionStoresTheAnchorAndMovesTheCurrentSizeAtOnce)
{
    FloatingWindowController& overlay = make();
    overlay.startLiveRecording();
    const int raises = panel().raises;
    overlay.setPosition(AnchorPoint::TopLeft);
    EXPECT_EQ(storedPosition(), "top_left");
    EXPECT_EQ(panel().moves.back().frame, QRectF(5, 863, 180, 32));
    EXPECT_FALSE(panel().moves.back().animation.isAnimated());
    EXPECT_EQ(panel().raises, raises) << "setPosition does not raise";
    EXPECT_EQ(view().contentKind(), "liveRecording");
}

// Toggling resizes about the corner the panel has now and not about the anchor's ideal place, so a
// box that was moved keeps its corner until the later check puts the pill back.
TEST_F(FloatingWindowControllerTest, ToggleSizeKeepsTheAnchorsCornerAndRechecksThePill)
{
    storePosition("bottom_right");
    FloatingWindowController& overlay = make();
    clock.advance(100ms); // past the check after building
    ASSERT_EQ(panel().frame(), QRectF(1405, 30, 30, 6));
    // The pill's right edge is 1405 + 30 = 1435, so the 75-point box starts at 1435 - 75 = 1360.
    overlay.toggleSize();
    EXPECT_EQ(overlay.currentSize(), WindowSize::large());
    EXPECT_EQ(panel().moves.back().frame, QRectF(1360, 30, 75, 25)) << "the pill's bottom-right corner stays";
    EXPECT_DOUBLE_EQ(panel().moves.back().animation.duration, 0.3);
    EXPECT_EQ(view().contentKind(), "flip");

    // The right edge is now 1425, so the pill lands at 1425 - 30 = 1395 and keeps y 40, both off
    // the margins by 10 points.
    panel().currentFrame = QRectF(1350, 40, 75, 25); // the box was moved meanwhile
    overlay.toggleSize();
    EXPECT_EQ(overlay.currentSize(), WindowSize::small());
    EXPECT_EQ(panel().moves.back().frame, QRectF(1395, 40, 30, 6)) << "the box's bottom-right corner stays";
    clock.advance(399ms);
    EXPECT_EQ(panel().moves.back().frame, QRectF(1395, 40, 30, 6));
    clock.advance(1ms);
    EXPECT_EQ(panel().moves.back().frame, QRectF(1405, 30, 30, 6)) << "back on the margins 0.4 s later";
}

// Covers the position, the hand-over from one toast to the next, and what happens without a
// screen. Showing is queued, so each showToast needs the clock advanced by 0 ms before its toast
// exists.
TEST_F(FloatingWindowControllerTest, ToastsSitBesideTheLargeBoxAndReplaceEachOther)
{
    FloatingWindowController& overlay = make();
    // 150 x 32 toasts (FakeWindows), the pill showing at bottom centre: placed as for the box.
    EXPECT_EQ(overlay.toastFrame(AnchorPoint::BottomCenter, {150, 32}), QPointF(645, 60));
    // The box's bottom edge at this anchor is 870, and the 32-point toast hangs 5 points below it:
    // 870 - 5 - 32 = 833. At the bottom it sits above the box instead: 30 + 25 + 5 = 60.
    EXPECT_EQ(overlay.toastFrame(AnchorPoint::TopCenter, {150, 32}), QPointF(645, 833));

    LogCapture log;
    overlay.showToast("你刚才说得有点短，再多说一点试试", 2.5);
    EXPECT_TRUE(windows.toasts.empty()) << "shown on a later turn of the main queue";
    clock.advance(0ms);
    ASSERT_EQ(windows.toasts.size(), 1u);
    // Holding the record keeps it readable after the controller has dropped the toast.
    const std::shared_ptr<ToastRecord> first = windows.toasts[0];
    EXPECT_EQ(first->origin, QPointF(645, 60));
    EXPECT_TRUE(log.text().contains("显示 Toast 提示: 你刚才说得有点短，再多说一点试试"));

    clock.advance(100ms);
    overlay.showToast("你还没登录，先登录再试试", 2.5);
    clock.advance(0ms);
    ASSERT_EQ(windows.toasts.size(), 2u);
    const std::shared_ptr<ToastRecord> second = windows.toasts[1];
    EXPECT_TRUE(first->hidden) << "the first starts to leave";
    EXPECT_FALSE(first->closed);
    // The fake leaves the fade's end to the test, so hiding and closing can be told apart as two
    // steps.
    first->hideCompletion();
    EXPECT_TRUE(first->closed) << "and closes when it has faded";

    // The second toast appeared at 100 ms, so 2500 ms is the first one's deadline and 2600 ms the
    // second's.
    clock.advance(2400ms); // 2.5 s after the first: its timer would fire now
    EXPECT_FALSE(second->hidden) << "the replaced toast's timer never fires";
    clock.advance(100ms);
    EXPECT_TRUE(second->hidden) << "the second stays its full 2.5 s";
    second->hideCompletion();
    EXPECT_TRUE(second->closed);

    // Without a screen there is no toast.
    screens.all.clear();
    screens.mouse.reset();
    overlay.showToast("无屏幕", 2.5);
    clock.advance(0ms);
    // A toast is still made, but it never gets an origin; the log line is the other sign that no
    // place was found.
    EXPECT_FALSE(windows.toasts.back()->origin);
    EXPECT_TRUE(log.text().contains("无法计算 Toast 位置"));
}

// Dismissing goes by the message text, so a caller whose toast has been replaced meanwhile cannot
// take away somebody else's.
TEST_F(FloatingWindowControllerTest, AToastIsTakenBackEarlyOnlyWhileItShowsThatMessage)
{
    FloatingWindowController& overlay = make();
    overlay.showToast("文字已放到剪贴板", 2.5);
    clock.advance(0ms);
    ASSERT_EQ(windows.toasts.size(), 1u);
    overlay.dismissToast("另一条提示");
    clock.advance(0ms);
    EXPECT_FALSE(windows.toasts[0]->hidden) << "another message's toast stays";
    overlay.dismissToast("文字已放到剪贴板");
    EXPECT_FALSE(windows.toasts[0]->hidden) << "on a later turn of the main queue";
    clock.advance(0ms);
    EXPECT_TRUE(windows.toasts[0]->hidden);
}

// A toast is centred on the large box first and then pushed inside the 5-point margins.
TEST_F(FloatingWindowControllerTest, ToastsLieWithinTheVisibleFramesMargins)
{
    FloatingWindowController& overlay = make();
    struct Row {
        AnchorPoint anchor;
        QSizeF toast;
        QPointF origin;
    };
    // For the top right the box's centre is 1360 + 37.5 = 1397.5; the toast is pushed back to 1440
    // - 5 - 150 = 1285. When both margins cannot be kept, the left one wins.
    const Row rows[] = {
        {AnchorPoint::BottomLeft, {150, 32}, {5, 60}},      // centred on the box it would start at -32.5
        {AnchorPoint::TopRight, {150, 32}, {1285, 833}},    // and end past the right edge at 1472.5
        {AnchorPoint::BottomRight, {40, 20}, {1377.5, 60}}, // a narrow one stays centred on the box
        {AnchorPoint::TopCenter, {2000, 32}, {5, 833}},     // too wide for the screen: its start shows
    };
    for (const Row& row : rows)
        EXPECT_EQ(overlay.toastFrame(row.anchor, row.toast), row.origin) << rawValue(row.anchor).toStdString();
}

// Converting NaN, an infinity or 1e300 straight to an integer is undefined in C++, so the duration
// has to be limited before it becomes a timer interval.
TEST_F(FloatingWindowControllerTest, ToastDurationsOutsideATimersRangeAreClamped)
{
    FloatingWindowController& overlay = make();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The largest int in milliseconds, almost 25 days; the manual clock jumps over it at once.
    const std::chrono::milliseconds longest{std::numeric_limits<int>::max()};
    const struct {
        double seconds;
        std::chrono::milliseconds shown;
    } rows[] = {{2.5, 2500ms}, {std::nan(""), 0ms}, {-inf, 0ms}, {-3, 0ms}, {inf, longest}, {1e300, longest}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seconds);
        overlay.showToast(QStringLiteral("提示"), row.seconds);
        clock.advance(0ms);
        const std::shared_ptr<ToastRecord> toast = windows.toasts.back();
        ASSERT_TRUE(toast->origin);
        // With a zero duration the hiding falls due in the same 0 ms advance that shows the toast,
        // so it is already hidden here.
        EXPECT_EQ(toast->hidden, row.shown == 0ms);
        if (row.shown == 0ms)
            continue;
        // Stops one millisecond short, which proves the duration is neither cut down nor hidden
        // early, even at the longest value.
        clock.advance(row.shown - 1ms);
        EXPECT_FALSE(toast->hidden);
        clock.advance(1ms);
        EXPECT_TRUE(toast->hidden);
    }
}

// The screen's frame stays the same and only the visible frame shrinks, so the controller must
// react to the room that is left and not just to a new screen size.
TEST_F(FloatingWindowControllerTest, APanelTakingRoomAtAnEdgeMovesTheOverlayToItsAnchor)
{
    storePosition("top_right");
    FloatingWindowController& overlay = make();
    clock.advance(100ms);
    EXPECT_EQ(panel().frame(), QRectF(1405, 889, 30, 6));

    // A panel along the top edge takes 30 points after the overlay was placed.
    screens.change({{.frame = exampleScreen.frame, .visibleFrame = QRectF(0, 25, 1440, 845)}});
    // The top of the visible frame is now 25 + 845 = 870, so the pill goes to 870 - 5 - 6 = 859.
    ASSERT_EQ(panel().frame(), QRectF(1405, 859, 30, 6));
    EXPECT_FALSE(panel().moves.back().animation.isAnimated());

    // The strip, too, and the toasts beside it.
    overlay.startLiveRecording();
    screens.change({{.frame = exampleScreen.frame, .visibleFrame = QRectF(0, 25, 1400, 875)}});
    // The height is back and the width is 1400: the strip starts at 1400 - 5 - 180 = 1215, and the
    // toast is held to 1400 - 5 - 150 = 1245.
    EXPECT_EQ(panel().frame(), QRectF(1215, 863, 180, 32));
    EXPECT_EQ(overlay.toastFrame(AnchorPoint::TopRight, {150, 32}), QPointF(1245, 833));
}

// Uses the real main-thread dispatch in place of the manual clock, since the hand-over between
// threads is what is being tested.
TEST_F(FloatingWindowControllerTest, AToastMayBeAskedForFromAnyThread)
{
    controller = std::make_unique<FloatingWindowController>(FloatingWindowController::Dependencies{
        .windows = &windows,
        .screens = &screens,
        .scheduleOnMain = &Dispatch::scheduleOnMain,
        .frontmostAppIcon = [] { return QPixmap(); },
        .isScreenLocked = [] { return false; },
    });
    // Joined before the main thread handles any events, so a showToast that waited for the main
    // thread would hang here. It has to queue its work and return.
    std::thread([this] { controller->showToast("已切换到新的麦克风", 3); }).join();
    // The queued work needs the main thread to run events, hence a wait with a condition and not
    // an immediate check.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !windows.toasts.empty(); }));
    EXPECT_TRUE(windows.toastsMadeOnMainThread);
    EXPECT_EQ(windows.toasts[0]->origin, QPointF(645, 60));
}

// Leaves a toast request and other delayed work behind and destroys the controller before the
// clock moves. The callbacks are still in the clock, so each must notice that its controller is
// gone.
TEST_F(FloatingWindowControllerTest, DelayedWorkOfADestroyedControllerDoesNothing)
{
    FloatingWindowController& overlay = make();
    overlay.startLiveRecording();
    overlay.finishRecognizing();
    overlay.showToast("x", 2.5);
    overlay.enterLongRecordingMode();
    controller.reset();
    // Longer than the 0.3 s collapse, the 2 s return of the pill and the 2.5 s toast.
    clock.advance(3000ms);
    EXPECT_TRUE(windows.toasts.empty()) << "the toast asked for before was never made";
}

// Growing and returning are two moves, the second started by the completion of the first.
TEST_F(FloatingWindowControllerTest, HighlightGrowsThePanelAboutItsCentreAndReturns)
{
    FloatingWindowController& overlay = make();
    // Differs from the full opacity used during the highlight, so the test can tell that the old
    // value is restored and not simply left at 1.
    panel().alpha = 0.9;
    overlay.highlightWindow();
    // Copied, because the next move is appended to the same list. The pill grows by a fifth each
    // way: 30 to 36 and 6 to 7.2.
    const FakePanel::Move grow = panel().moves.back();
    EXPECT_DOUBLE_EQ(grow.frame.width(), 36);
    EXPECT_DOUBLE_EQ(grow.frame.height(), 7.2);
    EXPECT_EQ(grow.frame.center(), QRectF(705, 30, 30, 6).center());
    EXPECT_DOUBLE_EQ(grow.animation.duration, 0.4);
    EXPECT_EQ(grow.animation.curve, TimingCurve::EaseOut);
    EXPECT_DOUBLE_EQ(panel().alpha, 1);

    panel().completeMove();
    const FakePanel::Move back = panel().moves.back();
    EXPECT_EQ(back.frame, QRectF(705, 30, 30, 6));
    EXPECT_EQ(back.animation.curve, TimingCurve::EaseIn);
    EXPECT_DOUBLE_EQ(back.animation.duration, 0.4);
    EXPECT_DOUBLE_EQ(panel().alpha, 0.9);
    EXPECT_EQ(overlay.windowFrame(), QRectF(705, 30, 30, 6));
}

// Raises come in pairs 0.1 s apart. The counts are checked at exact times, so the steps depend on
// the clock position the earlier ones left.
TEST_F(FloatingWindowControllerTest, ThePanelIsRaisedWhenCoveredAndWhenAnotherApplicationIsActivated)
{
    workspace.current = RunningApplication{.bundleIdentifier = "vorlin"};
    FloatingWindowController& overlay = make();
    const auto raisesAfter = [&](std::chrono::milliseconds time) {
        clock.advance(time);
        return panel().raises;
    };
    EXPECT_EQ(raisesAfter(10s), 0) << "nothing is checked while nothing happens";
    // No polling timer may stay scheduled while idle; the controller acts on events alone.
    EXPECT_EQ(clock.pendingCount(), 0);

    // A window in front of the panel: raised at once and 0.1 s later; while windows keep coming in
    // front, at most once every two seconds.
    panel().cover();
    EXPECT_EQ(panel().raises, 1);
    EXPECT_EQ(raisesAfter(100ms), 2) << "and again 0.1 s later";
    // Comes 100 ms after the first raise. Both covers share one raise at the 2000 ms mark, 1900 ms
    // from here, followed by its repeat at 2100 ms.
    panel().cover();
    panel().cover();
    EXPECT_EQ(raisesAfter(1899ms), 2);
    EXPECT_EQ(raisesAfter(1ms), 3);
    EXPECT_EQ(raisesAfter(100ms), 4);
    EXPECT_EQ(raisesAfter(10s), 4) << "once the covers stop, so do the raises";

    const int before = panel().raises;
    // Gives two pairs: at 0 and 0.1 s, then at 0.5 and 0.6 s, so a window that comes forward late
    // is covered as well.
    workspace.activate({.bundleIdentifier = "org.example.editor"});
    EXPECT_EQ(panel().raises, before + 1);
    EXPECT_EQ(raisesAfter(100ms), before + 2);
    EXPECT_EQ(raisesAfter(400ms), before + 3) << "0.5 s after the activation";
    EXPECT_EQ(raisesAfter(100ms), before + 4);

    // Activating this application itself changes nothing.
    clock.advance(1500ms); // past everything the activation scheduled
    const int own = panel().raises;
    workspace.activate({.bundleIdentifier = "vorlin"});
    // Longer than the 0.6 s within which another application's activation would have made its last
    // raise.
    clock.advance(700ms);
    EXPECT_EQ(panel().raises, own);
}

// Tries every route that would normally raise or show the panel while locked, then checks that
// unlocking brings back the usual pair of raises.
TEST_F(FloatingWindowControllerTest, TheLockHidesThePanelAndNothingButTheUnlockShowsItAgain)
{
    FloatingWindowController& overlay = make();
    overlay.showWindow();
    // A locker that shows its window before it says the screen is locked has the panel raised over it.
    panel().cover();
    ASSERT_TRUE(panel().visible);
    announceLock(true);
    EXPECT_FALSE(panel().visible) << "hidden when the lock is announced";

    // Taken after the lock, so the raise that the cover scheduled for 0.1 s later is also among
    // those that must not happen.
    const int raises = panel().raises;
    workspace.activate({.bundleIdentifier = "org.example.editor"});
    panel().cover();
    clock.advance(4000ms); // past the raises the covers and the activation scheduled
    overlay.showWindow();
    overlay.startRecording();
    EXPECT_EQ(panel().raises, raises) << "nothing raises the panel over a locked screen";
    EXPECT_FALSE(panel().visible);

    announceLock(false);
    EXPECT_TRUE(panel().visible);
    EXPECT_EQ(panel().raises, raises + 1);
    clock.advance(100ms);
    EXPECT_EQ(panel().raises, raises + 2) << "and again 0.1 s later";
}

// The strip is dragged away by setting the frame directly; the space change then places it by the
// stored anchor, not by the one nearest to where it is.
TEST_F(FloatingWindowControllerTest, ASpaceChangePutsThePanelBackAtItsAnchor)
{
    FloatingWindowController& overlay = make();
    overlay.startLiveRecording();
    panel().currentFrame = QRectF(100, 100, 180, 32);
    workspace.switchSpace();
    EXPECT_EQ(storedPosition(), "bottom_center") << "written when none is stored";
    // Centred at the bottom: 720 - 90 = 630.
    EXPECT_EQ(panel().moves.back().frame, QRectF(630, 30, 180, 32));

    storePosition("top_right");
    const int raises = panel().raises;
    workspace.switchSpace();
    EXPECT_EQ(panel().moves.back().frame, QRectF(1255, 863, 180, 32));
    EXPECT_EQ(panel().raises, raises + 1);
}

// Updates go to whichever view is showing and are dropped, not kept for later, when that view has
// no use for them.
TEST_F(FloatingWindowControllerTest, TextLevelsAndIconReachOnlyTheViewThatShowsThem)
{
    icon = QPixmap(18, 18);
    icon.fill(Qt::green);
    FloatingWindowController& overlay = make();
    // The strip made below starts with its listening text, which shows that this one was not saved
    // up.
    overlay.updateLiveText("被丢掉"); // small: dropped
    overlay.updateAudioLevels({1, 1, 1, 1, 1});

    overlay.startLiveRecording();
    LiveRecordingView* strip = view().liveRecordingView();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->text(), "聆听中...");
    EXPECT_TRUE(strip->isPulsing());
    overlay.updateLiveText("你好");
    EXPECT_EQ(strip->text(), "你好");
    EXPECT_TRUE(strip->appIcon()->image().isNull()) << "the icon shows from the next turn on";
    // Runs the queued event that sets the icon; the plain green pixmap then makes a single pixel
    // enough to recognise it.
    QCoreApplication::processEvents();
    EXPECT_EQ(strip->appIcon()->image().pixelColor(9, 9), QColor(Qt::green));

    // The key is up: the strip waits for the result, and a new press has it listen again.
    overlay.showWaitingForResult();
    EXPECT_TRUE(strip->isWaiting());
    // The clock is not advanced, so the collapse stays pending and the strip is still there for
    // the next start to reuse.
    overlay.finishRecognizing();
    overlay.startLiveRecording();
    ASSERT_EQ(view().liveRecordingView(), strip) << "the same strip, as the width is the same";
    EXPECT_FALSE(strip->isWaiting());
    EXPECT_EQ(strip->text(), "聆听中...");

    overlay.startRecording();
    overlay.showWaitingForResult(); // no strip: nothing
    CustomContentView* flip = view().customContentView();
    ASSERT_TRUE(flip);
    // Goes through the long-recording interface to show that its levels reach the same waveform as
    // updateAudioLevels would.
    static_cast<LongRecordingOverlay&>(overlay).updateLongRecordingLevels({0.2, 0.4});
    // Two levels are stretched to the waveform's five samples by repeating the last one.
    EXPECT_EQ(flip->waveformViewModel()->samples(), (QList<double>{0.2, 0.4, 0.4, 0.4, 0.4}));
    overlay.startRecognizing();
    // A level of 1 differs from every sample shown, so any update that slipped through would be
    // visible.
    overlay.updateAudioLevels({1});
    EXPECT_EQ(flip->waveformViewModel()->samples(), (QList<double>{0.2, 0.4, 0.4, 0.4, 0.4})) << "back side: dropped";
}

// The log text is compared literally, including the width's one decimal and the bare name for a
// size without a width. Rewording a message in the controller breaks this test.
TEST_F(FloatingWindowControllerTest, LogLinesNameStatesAndSizesInTheirCaseForm)
{
    FloatingWindowController& overlay = make();
    LogCapture log;
    overlay.startLiveRecording();
    overlay.finishRecognizing();
    const QString text = log.text();
    EXPECT_TRUE(text.contains("开始实时识别状态"));
    // The size named is the one before the transition, so the line must be logged before the
    // controller changes its size.
    EXPECT_TRUE(text.contains(
        "[UI-Diag] transition() 被调用, 目标 state: liveRecording(width: 180.0), 当前 currentSize: small, isLongRecordingMode: false"));
    EXPECT_TRUE(text.contains("[UI-Diag] finishRecognizing() 被调用, 当前窗口大小: liveRecording(width: 180.0)"));
    EXPECT_TRUE(text.contains("FloatingWindowController.cpp"));
    EXPECT_EQ(overlay.currentSizeDescription(), "liveRecording(width: 180.0)");
}

// Leaves the windows dependency null and runs the calls that normally touch the panel. Neither
// panel() nor view() may be used here.
TEST_F(FloatingWindowControllerTest, WithoutWindowsEveryCallIsSafeAndDoesNothing)
{
    controller = std::make_unique<FloatingWindowController>(FloatingWindowController::Dependencies{
        .screens = &screens,
        .scheduleOnMain = clock.scheduler(),
        .frontmostAppIcon = [] { return QPixmap(); },
        .isScreenLocked = [] { return false; },
    });
    FloatingWindowController& overlay = *controller;
    EXPECT_FALSE(overlay.hasWindow());
    EXPECT_FALSE(overlay.windowFrame());
    overlay.startLiveRecording();
    overlay.updateLiveText("x");
    overlay.highlightWindow();
    overlay.setPosition(AnchorPoint::TopLeft);
    overlay.enterLongRecordingMode();
    overlay.exitLongRecordingMode();
    overlay.showToast("x", 1);
    // Long enough for the collapse, the return after long recording and the one-second toast to
    // fall due without a window.
    clock.advance(5000ms);
    // Storing the position does not depend on a panel. The current anchor does: with no panel to
    // measure it is bottom centre, despite the stored top left.
    EXPECT_EQ(storedPosition(), "top_left");
    EXPECT_EQ(overlay.currentAnchorPoint(), AnchorPoint::BottomCenter);
}

// Two readers of the same names differ on bad input: anchorPointForPosition falls back to bottom
// centre, while anchorPointFromRawValue returns nothing, so its caller can tell a wrong name from
// a real one.
TEST(AnchorPoint, PositionNamesMapToAnchorsAndAnythingElseToBottomCentre)
{
    const std::pair<const char*, AnchorPoint> names[] = {
        {"top_left", AnchorPoint::TopLeft},         {"top_center", AnchorPoint::TopCenter},
        {"top_right", AnchorPoint::TopRight},       {"bottom_left", AnchorPoint::BottomLeft},
        {"bottom_center", AnchorPoint::BottomCenter}, {"bottom_right", AnchorPoint::BottomRight},
    };
    for (const auto& [name, anchor] : names) {
        EXPECT_EQ(anchorPointForPosition(name), anchor) << name;
        EXPECT_EQ(anchorPointFromRawValue(name), anchor) << name;
        EXPECT_EQ(rawValue(anchor), name);
    }
    // The match is exact: a difference in case, a partial name or a trailing space is enough to be
    // rejected.
    for (const char* other : {"", "Top_Left", "center", "bottom_center "}) {
        EXPECT_EQ(anchorPointForPosition(other), AnchorPoint::BottomCenter) << other;
        EXPECT_EQ(anchorPointFromRawValue(other), std::nullopt) << other;
    }
}
