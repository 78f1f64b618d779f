/*
 * Checks the state behind the overlay's views without drawing anything: waveform levels, recording
 * times and statuses, placeholders, the side of the flip view and the choice of content by style.
 * Model timers run on a ManualScheduler, so a test moves time itself and can count what is still
 * pending. Printed lines go to a list that the test owns. Several tests repeat a call with an
 * equal value and count signals or lines to show that the repeat changes nothing.
 */
#include "support/ManualScheduler.h"
#include "ui/overlay/AudioWaveformViewModel.h"
#include "ui/overlay/CustomContentView.h"
#include "ui/overlay/FloatingWindowView.h"
#include "ui/overlay/LiveRecordingView.h"
#include "ui/overlay/LongRecordingView.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;

namespace {

// Random levels that count up, so every tick is told apart from the last.
struct CountingRandom {
    double next = 0;
    // The values run 0.01, 0.02, 0.03 and so on; fmod takes them back to the start near 1, so they
    // stay in the range of a level.
    double operator()() { return next = std::fmod(next + 0.01, 1.0); }
};

// Each call brings a fresh CountingRandom, so every model begins its count again, while models
// made on one clock share its timers.
AudioWaveformViewModel::Dependencies waveformOn(ManualScheduler& clock)
{
    return {.scheduleOnMain = clock.scheduler(), .random = CountingRandom()};
}

FloatingWindowView::Dependencies viewOn(ManualScheduler& clock, QStringList* printed)
{
    // The lambda keeps the raw pointer, so the list has to outlive the view. The tests declare it
    // first for that reason.
    return {.waveform = waveformOn(clock), .print = [printed](const QString& line) { printed->append(line); }};
}

} // namespace

TEST(AudioWaveformViewModel, OutsideLevelsBecomeFiveClampedSamples)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One level fills all five samples, while three are padded with zeros. From five levels up,
    // the positions match a step of the count divided by five, rounded down: seven gives 1, so the
    // last two levels are dropped, and twelve gives 2.
    const struct {
        const char* name;
        QList<double> levels;
        QList<double> samples;
    } rows[] = {
        {"none", {}, {0, 0, 0, 0, 0}},
        {"one", {0.5}, {0.5, 0.5, 0.5, 0.5, 0.5}},
        {"out of range and not a number", {2, -1, nan}, {1, 0, 0, 0, 0}},
        {"five", {0.1, 0.2, 0.3, 0.4, 0.5}, {0.1, 0.2, 0.3, 0.4, 0.5}},
        {"seven: positions 0 to 4", {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, {0, 0.1, 0.2, 0.3, 0.4}},
        {"twelve: positions 0, 2, 4, 6, 8", {0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09, 0.1, 0.11},
         {0, 0.02, 0.04, 0.06, 0.08}},
    };
    ManualScheduler clock;
    for (const auto& row : rows) {
        AudioWaveformViewModel model(waveformOn(clock));
        model.update(row.levels);
        EXPECT_EQ(model.samples(), row.samples) << row.name;
        // The "none" row counts too: an empty list yields zeros and still switches the model to
        // outside levels.
        EXPECT_TRUE(model.useExternalSamples()) << row.name;
        EXPECT_FALSE(model.isAnimating()) << "updating does not start the animation";
    }
}

TEST(AudioWaveformViewModel, RandomTicksStopForOutsideLevelsUntilTheAnimationStops)
{
    ManualScheduler clock;
    AudioWaveformViewModel model(waveformOn(clock));
    QSignalSpy animating(&model, &AudioWaveformViewModel::isAnimatingChanged);
    model.startAnimating();
    model.startAnimating();
    EXPECT_EQ(animating.count(), 1) << "a second start does nothing";
    EXPECT_EQ(clock.pendingCount(), 1) << "one timer";
    EXPECT_DOUBLE_EQ(model.hue(), 1);
    EXPECT_EQ(model.samples(), QList<double>(5, 0.0));
    // Stopping one millisecond short and then adding it pins the first tick to 500 ms, and shows
    // that starting alone draws no levels.
    clock.advance(499ms);
    EXPECT_EQ(model.samples(), QList<double>(5, 0.0));
    clock.advance(1ms);
    const QList<double> first = model.samples();
    EXPECT_NE(first, QList<double>(5, 0.0));
    clock.advance(500ms);
    EXPECT_NE(model.samples(), first) << "new levels every half second";

    model.update({0.7});
    // Four tick periods pass here, so a tick that still wrote random levels would show.
    clock.advance(2000ms);
    EXPECT_EQ(model.samples(), QList<double>(5, 0.7)) << "ticks leave outside levels alone";

    // Stopping resets everything at once: samples and hue go to 0, the outside levels are
    // forgotten and the timer is no longer pending.
    model.stopAnimating();
    model.stopAnimating();
    EXPECT_EQ(animating.count(), 2) << "a second stop does nothing";
    EXPECT_EQ(model.samples(), QList<double>(5, 0.0));
    EXPECT_DOUBLE_EQ(model.hue(), 0);
    EXPECT_FALSE(model.useExternalSamples());
    EXPECT_EQ(clock.pendingCount(), 0);

    // Had the switch to outside levels survived the stop, this tick would leave the zeros in
    // place.
    model.startAnimating();
    clock.advance(500ms);
    EXPECT_NE(model.samples(), QList<double>(5, 0.0)) << "random levels resume";
}

TEST(AudioWaveformViewModel, ATickAfterTheModelIsGoneDoesNothing)
{
    ManualScheduler clock;
    auto model = std::make_unique<AudioWaveformViewModel>(waveformOn(clock));
    model->startAnimating();
    // The first tick is due at 500 ms, after the model has gone. Advancing 1000 ms passes that
    // moment, and the empty queue afterwards shows that nothing was scheduled again.
    model.reset();
    clock.advance(1000ms);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(LongRecordingView, TimesAreWholeMinutesAndSecondsAndStatusChangesPrintOnce)
{
    // Fractions of a second are cut, not rounded, and minutes run on past an hour: 3725 is 62 * 60
    // + 5. The upper clamp, 9007199254740992 seconds, is 150119987579016 whole minutes and 32
    // seconds.
    const struct {
        double duration;
        const char* text;
    } times[] = {
        {0, "00:00"},
        {59.9, "00:59"},
        {65, "01:05"},
        {3725, "62:05"},
        // Out of the callers' contract: clamped to 0 and to 2^53 seconds.
        {std::nan(""), "00:00"},
        {-std::numeric_limits<double>::infinity(), "00:00"},
        {-65, "00:00"},
        {std::numeric_limits<double>::infinity(), "150119987579016:32"},
        {1e300, "150119987579016:32"},
    };
    for (const auto& row : times)
        EXPECT_EQ(LongRecordingView::timeText(row.duration), row.text) << row.duration;

    QStringList printed;
    LongRecordingView view([&printed](const QString& line) { printed.append(line); });
    EXPECT_EQ(view.statusName(), "recording");
    // Construction already prints five lines, since the initial status is reported as a change
    // from nil and starts its animation.
    EXPECT_EQ(printed, (QStringList{
                           "[DEBUG] statusIndicator 已添加到视图，frame: (0.0, 0.0, 0.0, 0.0)",
                           "[DEBUG] statusIndicator.layer存在: true",
                           "[DEBUG] 状态变化: nil -> recording",
                           "[DEBUG] 启动呼吸动画",
                           "[DEBUG] 呼吸动画已添加，从透明度 0.4 到 1.0，4秒一个呼吸周期",
                       }));
    view.noteLayout(QRectF(10.5, 7.5, 10, 10), QRectF(0, 0, 75, 25));
    // Lets queued calls run before the list is read, so that a line printed from the event loop is
    // counted too.
    QCoreApplication::processEvents();
    // mid(5) skips the construction lines; exactly these two may follow, the indicator's frame
    // first.
    EXPECT_EQ(printed.mid(5), (QStringList{"[DEBUG] 约束激活后 statusIndicator frame: (10.5, 7.5, 10.0, 10.0)",
                                           "[DEBUG] 约束激活后 LongRecordingView frame: (0.0, 0.0, 75.0, 25.0)"}));

    printed.clear();
    QSignalSpy status(&view, &LongRecordingView::currentStatusChanged);
    view.update(LongRecordingView::LongRecordingStatus::Recording, 59.9);
    EXPECT_EQ(view.timeText(), "00:59");
    EXPECT_TRUE(printed.isEmpty()) << "the same status again changes only the time";
    EXPECT_EQ(status.count(), 0);
    view.update(LongRecordingView::LongRecordingStatus::Paused, 60);
    view.update(LongRecordingView::LongRecordingStatus::Processing, 61);
    // A real change prints two lines: the old status, now wrapped in Optional(...) where the first
    // change had nil, and then what the animation does.
    EXPECT_EQ(printed, (QStringList{"[DEBUG] 状态变化: Optional(recording) -> paused", "[DEBUG] 暂停状态，无动画",
                                    "[DEBUG] 状态变化: Optional(paused) -> processing", "[DEBUG] 启动旋转动画"}));
    EXPECT_EQ(view.statusName(), "processing");
}

TEST(LiveRecordingView, AnEmptyTextShowsThePlaceholderOfListeningOrOfAwaitingTheResult)
{
    LiveRecordingView strip;
    // No placeholder shows before the first setText(); even an empty text counts as that call.
    EXPECT_EQ(strip.text(), "");
    strip.setText("");
    EXPECT_EQ(strip.text(), "聆听中...");
    EXPECT_TRUE(strip.isPulsing());
    strip.setText("你好");
    EXPECT_EQ(strip.text(), "你好");
    EXPECT_FALSE(strip.isPulsing());

    // Awaiting the result the dot pulses whatever the text; the placeholder says so.
    QSignalSpy waiting(&strip, &LiveRecordingView::isWaitingChanged);
    strip.setWaiting(true);
    EXPECT_TRUE(strip.isWaiting());
    EXPECT_EQ(strip.text(), "你好");
    EXPECT_TRUE(strip.isPulsing());
    // The same empty text gives another placeholder than above, because the waiting flag is now
    // set.
    strip.setText("");
    EXPECT_EQ(strip.text(), "识别中...");
    // Clearing the flag swaps the placeholder by itself, without another setText().
    strip.setWaiting(false);
    EXPECT_EQ(strip.text(), "聆听中...");
    EXPECT_TRUE(strip.isPulsing());
    EXPECT_EQ(waiting.count(), 2);
}

TEST(CustomContentView, TurnsOnlyWhenTheSideChanges)
{
    ManualScheduler clock;
    CustomContentView flip(waveformOn(clock));
    QSignalSpy turns(&flip, &CustomContentView::showingFrontChanged);
    flip.setState(ViewState::Recording);
    EXPECT_EQ(turns.count(), 0) << "made on its front side";
    flip.setState(ViewState::Recognizing);
    flip.setState(ViewState::Recognizing);
    EXPECT_EQ(turns.count(), 1) << "two equal states turn it once";
    EXPECT_FALSE(flip.showingFront());
    // The view goes back to its front first; coming straight from Recognizing it would already
    // show the back, and the check on the live state would prove nothing.
    flip.setState(ViewState::Recording);
    flip.setState(ViewState::LiveRecording);
    EXPECT_FALSE(flip.showingFront()) << "the live state shows the back side";
    EXPECT_EQ(flip.currentState(), ViewState::LiveRecording);
}

TEST(FloatingWindowView, TheStyleChoosesTheContentView)
{
    ManualScheduler clock;
    QStringList printed;
    FloatingWindowView view(WindowStyle::small(), viewOn(clock, &printed));
    EXPECT_EQ(view.content(), nullptr);
    EXPECT_DOUBLE_EQ(view.cornerRadius(), 3);
    EXPECT_DOUBLE_EQ(view.alphaValue(), 0.3);

    view.setAppIcon(QPixmap(18, 18)); // nothing shows it
    view.applyStyle(WindowStyle::large());
    ASSERT_TRUE(view.customContentView());
    EXPECT_TRUE(view.customContentView()->showingFront());
    EXPECT_EQ(view.styleAnimationMs(), 0);

    // An animated change keeps the content view of the same kind (the live strip and its text).
    view.applyStyleAnimated(WindowStyle::liveRecording(180));
    LiveRecordingView* strip = view.liveRecordingView();
    ASSERT_TRUE(strip);
    EXPECT_EQ(view.customContentView(), nullptr);
    strip->setText("保留");
    // Another width is still the same kind of content, so the pointer and its text must survive.
    view.applyStyleAnimated(WindowStyle::liveRecording(220));
    EXPECT_EQ(view.liveRecordingView(), strip);
    EXPECT_EQ(strip->text(), "保留");
    EXPECT_EQ(view.styleAnimationMs(), 100);

    // Applied at once, even the same kind is rebuilt.
    view.applyStyle(WindowStyle::liveRecording(220));
    // The old strip has been replaced, so from here its address is only compared and never read
    // through.
    EXPECT_NE(view.liveRecordingView(), strip);

    // An animated change keeps content only within one kind; the small style has none, so the
    // strip goes.
    view.applyStyleAnimated(WindowStyle::small());
    EXPECT_EQ(view.content(), nullptr);
    EXPECT_EQ(view.contentKind(), "");
}

TEST(FloatingWindowView, TheLongRecordingStatusGoesToTheBoxOrTurnsTheFlipView)
{
    ManualScheduler clock;
    QStringList printed;
    FloatingWindowView view(WindowStyle::longRecording(), viewOn(clock, &printed));
    ASSERT_TRUE(view.longRecordingView());
    // The flag means paused, and 65 is the duration in seconds.
    view.updateLongRecordingStatus(true, 65);
    EXPECT_EQ(view.longRecordingView()->timeText(), "01:05");
    EXPECT_EQ(view.longRecordingView()->statusName(), "paused");

    view.applyStyle(WindowStyle::large());
    CustomContentView* flip = view.customContentView();
    ASSERT_TRUE(flip);
    // No page is loaded to start the waveform, so the test does it. Otherwise the stop checked at
    // the end would have nothing to signal.
    flip->waveformViewModel()->startAnimating();
    // The large style has no long-recording box, so the same call turns the flip view to its back
    // and writes status and time into the label there.
    view.updateLongRecordingStatus(false, 65);
    EXPECT_FALSE(flip->showingFront());
    EXPECT_EQ(flip->backLabelText(), "🔴 录制中 01:05");
    view.updateLongRecordingStatus(true, 5);
    EXPECT_EQ(flip->backLabelText(), "⏸️ 暂停 00:05");

    // The flip view's front side stops its waveform when it goes.
    QSignalSpy stopped(flip->waveformViewModel(), &AudioWaveformViewModel::isAnimatingChanged);
    view.applyStyle(WindowStyle::small());
    // Only the spy and the clock are read now, because the flip view and its model have been
    // replaced. The empty queue shows that the waveform's timer went with them.
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(clock.pendingCount(), 0);
}
