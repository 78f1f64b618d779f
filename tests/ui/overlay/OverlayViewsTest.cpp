// The overlay's Qt Quick views on a stepped animation clock, and every state, toast and
// long-recording status drawn in both looks for people to look at.
#include "qml/overlay/QuickOverlayWindows.h"
#include "support/ManualScheduler.h"
#include "support/SteppedAnimationDriver.h"
#include "support/pages/PageHarness.h"
#include "ui/overlay/CustomContentView.h"
#include "ui/overlay/FloatingWindowView.h"
#include "ui/overlay/LiveRecordingView.h"
#include "ui/overlay/LongRecordingView.h"
#include "ui/overlay/ToastWindow.h"

#include <QCoreApplication>
#include <QImage>

#include <array>
#include <cmath>
#include <string_view>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Gives each test two separate clocks, one for the models' timers and one for the Qt Quick
// animations. The tests make the view before the page, so that the page, which points to the view,
// is destroyed first.
class OverlayViewsTest : public ::testing::Test {
protected:
    FloatingWindowView::Dependencies dependencies()
    {
        // A constant level keeps the pictures the same from run to run, and the printed lines are
        // dropped.
        return {.waveform = {.scheduleOnMain = clock.scheduler(), .random = [] { return 0.6; }},
                .print = [](const QString&) {}};
    }

    // The panel's look around the model, in a window of the style's size.
    QQuickItem* loadPanel(PageHarness& page, FloatingWindowView& view, bool compositing)
    {
        // The window takes the style's size before loading, so the first layout already has its
        // final dimensions.
        page.resize(view.style().size.toSize());
        return page.load("FloatingWindowView.qml", {{"view", QVariant::fromValue<QObject*>(&view)},
                                                     {"compositing", compositing}});
    }

    QQuickItem* content(PageHarness& page) { return page.item("overlayContent")->property("item").value<QQuickItem*>(); }

    double property(QQuickItem* item, const char* name) { return item->property(name).toDouble(); }

    // Moves the animations only; the timers on the ManualScheduler stay where they are.
    void step(PageHarness& page, std::chrono::milliseconds duration)
    {
        animations.advance(duration);
        page.settle();
    }

    // No test here advances it, so a waveform started by its page gets no random levels and keeps
    // its samples until update() sets them.
    ManualScheduler clock;
    // Animations move only by the time a test hands to it, which makes values in the middle of a
    // fade or a push repeatable.
    SteppedAnimationDriver animations;
};

// Used in the traces and in the screenshot names alike, so another word here renames the pictures.
QString lookName(bool compositing)
{
    return compositing ? QStringLiteral("composited") : QStringLiteral("opaque");
}

} // namespace

TEST_F(OverlayViewsTest, EveryStateDrawsInBothLooks)
{
    struct Shot {
        const char* name;
        std::function<WindowStyle()> style;
        // Runs after the page has loaded, so the page has to follow a change in the model and
        // cannot just draw its starting state.
        std::function<void(FloatingWindowView&)> prepare;
    };
    const Shot shots[] = {
        {"idle", [] { return WindowStyle::small(); }, [](FloatingWindowView&) {}},
        {"listening", [] { return WindowStyle::liveRecording(180); },
         [](FloatingWindowView& view) { view.liveRecordingView()->setText(""); }},
        {"live-text", [] { return WindowStyle::liveRecording(180); },
         [](FloatingWindowView& view) { view.liveRecordingView()->setText("今天天气不错我们一起去公园散步吧然后吃饭"); }},
        {"awaiting-result", [] { return WindowStyle::liveRecording(180); },
         [](FloatingWindowView& view) {
             // The empty text brings up a placeholder, and the waiting flag then selects the one
             // for awaiting the result.
             view.liveRecordingView()->setText("");
             view.liveRecordingView()->setWaiting(true);
         }},
        {"recording", [] { return WindowStyle::large(); }, [](FloatingWindowView&) {}},
        {"recognizing", [] { return WindowStyle::large(); },
         [](FloatingWindowView& view) { view.customContentView()->setState(ViewState::Recognizing); }},
        {"long-recording", [] { return WindowStyle::longRecording(); },
         [](FloatingWindowView& view) { view.updateLongRecordingStatus(false, 75); }},
        {"long-paused", [] { return WindowStyle::longRecording(); },
         [](FloatingWindowView& view) { view.updateLongRecordingStatus(true, 75); }},
        {"long-processing", [] { return WindowStyle::longRecording(); },
         [](FloatingWindowView& view) {
             // updateLongRecordingStatus() can only say paused or recording, so this status is set
             // on the box itself. 3725 seconds also puts a time beyond one hour, 62:05, in the
             // picture.
             view.longRecordingView()->update(LongRecordingView::LongRecordingStatus::Processing, 3725);
         }},
    };
    QPixmap icon(18, 18);
    // A plain fill gives the icon a colour that is easy to find in the pictures.
    icon.fill(QColor(0x30, 0x90, 0xff));
    for (const bool compositing : {true, false}) {
        for (const Shot& shot : shots) {
            SCOPED_TRACE(std::string(shot.name) + " " + lookName(compositing).toStdString());
            FloatingWindowView view(shot.style(), dependencies()); // outlives the page that shows it
            PageHarness page;
            view.setAppIcon(icon);
            ASSERT_TRUE(loadPanel(page, view, compositing));
            shot.prepare(view);
            // A full second takes the page past the short transitions that the change of state
            // starts.
            step(page, 1000ms);
            // Composited over a white desktop; opaque over the window's own grey.
            const double below = compositing ? 1.0 : 128 / 255.0;
            page.window()->setColor(QColor::fromRgbF(below, below, below));
            const QImage image = page.screenshot(QStringLiteral("overlay-%1-%2").arg(shot.name, lookName(compositing)));
            // The image is in device pixels, so the style's size is multiplied by the ratio before
            // comparing.
            ASSERT_EQ(image.size(), view.style().size.toSize() * image.devicePixelRatio());
            // The middle of the bottom edge is the background: black at the style's opacity (at
            // rest, the middle of the pill: its edge is drawn apart, below).
            const bool resting = std::string_view(shot.name) == "idle";
            const QColor edge = image.pixelColor(image.width() / 2, resting ? image.height() / 2 : image.height() - 1);
            // Black adds no light, so what remains is the colour below times the uncovered share.
            // At an opacity of 0.3 white gives 0.7, and the grey of 128 / 255 gives about 0.35.
            // One channel is enough because both backgrounds are neutral.
            EXPECT_NEAR(edge.redF(), below * (1 - view.alphaValue()), 0.02);
        }
    }
}

// The pill at rest is faint; its edge still stands out at least 3:1 from a white desktop and from
// a black one, with a compositor (blended over the desktop) and without (drawn opaque).
TEST_F(OverlayViewsTest, ThePillAtRestIsFoundOnALightAndADarkDesktop)
{
    // Relative luminance as WCAG defines it: each channel is made linear before weighting, which
    // puts black at 0 and white at 1.
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    // The lighter colour goes on top, so the order of arguments does not matter; black against
    // white gives 1.05 / 0.05 = 21. To reach 3, a pixel needs a luminance of at most 0.30 on white
    // and at least 0.10 on black.
    const auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    for (const bool compositing : {true, false}) {
        for (const QColor desktop : {QColor(Qt::white), QColor(Qt::black)}) {
            SCOPED_TRACE(lookName(compositing).toStdString() + " on " + desktop.name().toStdString());
            FloatingWindowView view(WindowStyle::small(), dependencies());
            PageHarness page;
            ASSERT_TRUE(loadPanel(page, view, compositing));
            step(page, 1000ms);
            // Without a compositor the window is shaped to the pill and drawn over its own grey.
            page.window()->setColor(compositing ? desktop : QColor(128, 128, 128));
            const QImage image = page.screenshot(QStringLiteral("overlay-resting-%1-on-%2")
                                                     .arg(lookName(compositing), desktop == Qt::white ? "white" : "black"));
            double best = 0;
            // The column down the middle crosses the pill's top and bottom edges. Keeping the best
            // pixel means that one clear edge is enough and the faint inside does not count
            // against it.
            for (int y = 0; y < image.height(); ++y)
                best = std::max(best, contrast(image.pixelColor(image.width() / 2, y), desktop));
            EXPECT_GE(best, 3.0);
        }
    }
}

TEST_F(OverlayViewsTest, ToastsDrawInBothLooksAndFadeOnlyWithACompositor)
{
    for (const bool compositing : {true, false}) {
        SCOPED_TRACE(lookName(compositing).toStdString());
        // Only a starting size: the window is fitted to the toast once the text has been measured.
        PageHarness page(QSize(300, 40));
        QQuickItem* toast = page.load("ToastView.qml", {{"message", "你刚才说得有点短，再多说一点试试"}, {"compositing", compositing}});
        ASSERT_TRUE(toast);
        const QRectF text = page.geometry("toastText");
        // The text's width is rounded up before the padding is added, so 100.3 would give 101 + 24
        // = 125. The toast's size is thus whole, and the int casts in the resize below lose
        // nothing.
        EXPECT_DOUBLE_EQ(toast->implicitWidth(), std::ceil(text.width()) + 24);
        EXPECT_DOUBLE_EQ(toast->implicitHeight(), std::ceil(text.height()) + 16);
        page.resize(QSize(int(toast->implicitWidth()), int(toast->implicitHeight())));

        // The signal is declared in QML and has no C++ member to point to, so it is named by
        // string; show and hide are invoked by name for the same reason.
        QSignalSpy hidden(toast, SIGNAL(hidden()));
        QMetaObject::invokeMethod(toast, "show");
        // With a compositor the toast starts invisible, is partly faded in at 150 ms and complete
        // by 320 ms. Without one this block is skipped, so the checks after it demand full opacity
        // straight after show.
        if (compositing) {
            EXPECT_DOUBLE_EQ(toast->opacity(), 0);
            step(page, 150ms);
            EXPECT_GT(toast->opacity(), 0.5);
            EXPECT_LT(toast->opacity(), 1);
            step(page, 170ms);
        }
        EXPECT_DOUBLE_EQ(toast->opacity(), 1);
        EXPECT_DOUBLE_EQ(page.item("toastBubble")->scale(), 1);
        page.screenshot(QStringLiteral("toast-%1").arg(lookName(compositing)));

        QMetaObject::invokeMethod(toast, "hide");
        // The fade out must still be running at 200 ms and be over at 300 ms, with the signal sent
        // only at its end.
        if (compositing) {
            step(page, 200ms);
            EXPECT_EQ(hidden.count(), 0);
            EXPECT_LT(toast->opacity(), 0.5);
            step(page, 100ms);
        }
        EXPECT_EQ(hidden.count(), 1) << "hidden once faded (at once without a compositor)";
    }
}

TEST_F(OverlayViewsTest, AToastWindowMayBeDestroyedWhenItHasFaded)
{
    for (const bool compositing : {true, false}) {
        SCOPED_TRACE(lookName(compositing).toStdString());
        QuickOverlayWindows windows([compositing] { return compositing; });
        std::unique_ptr<ToastWindow> toast = windows.makeToast(QStringLiteral("切换到新的麦克风"));
        toast->show(QPointF(0, 0));
        // True only while toast->hide() is on the stack, so the completion can tell whether it was
        // called from inside that function.
        bool hiding = true;
        bool completedDuringHide = false;
        bool completed = false;
        // The controller closes and destroys a faded toast in this completion.
        toast->hide([&] {
            completedDuringHide = hiding;
            completed = true;
            // Destroys the very object whose hide() took this completion. Run from within hide(),
            // it would leave that call working on a deleted window.
            toast.reset();
        });
        hiding = false;
        animations.advance(300ms);
        // Without a compositor there is no fade to wait for, yet the completion must still come
        // after hide() returns; a turn of the event loop gives it that chance. It also has to run
        // within this pass of the loop, since it refers to the locals above.
        QCoreApplication::processEvents();
        EXPECT_TRUE(completed);
        EXPECT_FALSE(completedDuringHide) << "the window's own call is still running then";
        EXPECT_FALSE(toast);
    }
}

TEST_F(OverlayViewsTest, WaveformBarsFollowTheLevelsOnASpringThatOvershootsAThird)
{
    FloatingWindowView view(WindowStyle::large(), dependencies()); // outlives the page that shows it
    PageHarness page;
    ASSERT_TRUE(loadPanel(page, view, true));
    AudioWaveformViewModel* model = view.customContentView()->waveformViewModel();
    // The test never calls startAnimating(), so the loaded page must have done it.
    EXPECT_TRUE(model->isAnimating()) << "showing the waveform starts its model";
    const QList<QQuickItem*> bars = page.items("waveformBar");
    ASSERT_EQ(bars.size(), 5);
    for (QQuickItem* bar : bars) {
        EXPECT_DOUBLE_EQ(bar->width(), 3);
        EXPECT_DOUBLE_EQ(bar->height(), 2.5) << "10 % of 25 points at level 0";
    }

    // A single level goes to all five samples, so the first bar can speak for the others.
    model->update({1});
    double highest = 0;
    // Steps of 16 ms keep the peak from being jumped over, and 120 of them, 1.92 s in all, leave
    // the spring time to come to rest.
    for (int frame = 0; frame < 120; ++frame) {
        animations.advance(16ms);
        highest = std::max(highest, bars[0]->height());
    }
    EXPECT_NEAR(bars[0]->height(), 12.5, 0.05) << "50 % at level 1";
    // The overshoot is measured as a share of the 10 points travelled. A damping fraction of 0.3
    // gives exp(-pi * 0.3 / sqrt(1 - 0.09)), about 0.37, so the bar peaks near 16.2 before it
    // settles at 12.5.
    EXPECT_NEAR((highest - 12.5) / (12.5 - 2.5), 0.37, 0.03) << "a spring of damping fraction 0.3";

    model->update({0.5, 0, 0.25, 1, 0});
    step(page, 3000ms);
    // A bar rests at 2.5 + 10 * level, so 0.25 gives 5 and 0.5 gives 7.5.
    const double expected[] = {7.5, 2.5, 5, 12.5, 2.5};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(bars[i]->height(), expected[i], 0.05) << i;
}

TEST_F(OverlayViewsTest, TheLiveStripCutsTheHeadOfALongTextAndPulsesOnlyForThePlaceholder)
{
    FloatingWindowView view(WindowStyle::liveRecording(180), dependencies()); // outlives the page that shows it
    PageHarness page;
    ASSERT_TRUE(loadPanel(page, view, true));
    LiveRecordingView* strip = view.liveRecordingView();
    // In a strip 180 wide, the icon ends at 34 and the dot begins at 160; the text gets 106 of the
    // 126 points between. Icon and dot are both centred on y = 16.
    EXPECT_DOUBLE_EQ(page.geometry("liveTextArea").width(), 106);
    EXPECT_EQ(page.geometry("liveIcon"), QRectF(10, 4, 24, 24));
    EXPECT_EQ(page.geometry("recordingIndicator"), QRectF(160, 13, 6, 6));

    strip->setText("");
    page.settle();
    EXPECT_EQ(page.text("liveText"), "聆听中...");
    QQuickItem* dot = page.item("recordingIndicator");
    step(page, 400ms);
    EXPECT_LT(dot->opacity(), 0.6) << "the placeholder's dot pulses";
    EXPECT_FALSE(page.isVisible("leftFade"));

    strip->setText("短句");
    step(page, 400ms);
    // The exact value shows that the pulse was ended and the opacity set, not merely halted at
    // some point of its swing.
    EXPECT_DOUBLE_EQ(dot->opacity(), 0.8) << "the first text stops the pulse at 0.8";
    EXPECT_FALSE(page.isVisible("leftFade"));
    EXPECT_FALSE(page.isVisible("rightFade"));

    const QString longText = QStringLiteral("这是一段很长的实时识别文本它的结尾才是最新的");
    strip->setText(longText);
    page.settle();
    QQuickItem* label = page.item("liveText");
    // Guards the premise of the checks below: the whole text needs more room than the 106 points
    // it has, so something must be cut.
    EXPECT_GT(label->property("implicitWidth").toDouble(), 106);
    EXPECT_TRUE(label->property("truncated").toBool());
    EXPECT_EQ(label->property("elide").toInt(), int(Qt::ElideLeft)) << "the head goes, the newest words stay";
    EXPECT_TRUE(page.isVisible("leftFade"));
    EXPECT_TRUE(page.isVisible("rightFade"));
    step(page, 400ms);
    EXPECT_DOUBLE_EQ(dot->opacity(), 0.8);
    // Taken before the waiting flag is set, for the comparison after it.
    const QColor red = dot->property("color").value<QColor>();

    // Awaiting the result: the text stays, the dot turns from red to blue and pulses.
    strip->setWaiting(true);
    step(page, 400ms);
    EXPECT_EQ(page.text("liveText"), longText);
    EXPECT_LT(dot->opacity(), 0.6);
    const QColor blue = dot->property("color").value<QColor>();
    // Comparing channels proves the turn from red to blue without tying the test to exact shades.
    EXPECT_GT(blue.blueF(), blue.redF());
    EXPECT_GT(red.redF(), red.blueF());
}

TEST_F(OverlayViewsTest, TheLongRecordingDotBreathesWithoutRestartingAndTakesEachStatusColour)
{
    FloatingWindowView view(WindowStyle::longRecording(), dependencies()); // outlives the page that shows it
    PageHarness page;
    ASSERT_TRUE(loadPanel(page, view, true));
    LongRecordingView* box = view.longRecordingView();
    EXPECT_EQ(page.geometry("statusIndicator"), QRectF(10.5, 7.5, 10, 10));
    QQuickItem* indicator = page.item("statusIndicator");
    QQuickItem* dot = page.item("statusDot");
    EXPECT_EQ(dot->property("color").value<QColor>(), QColor::fromRgbF(1.0, 0.98, 0.9));

    step(page, 1000ms);
    // One second in, the breath is still on its way up, which the comparison after the next update
    // relies on.
    const double midBreath = indicator->opacity();
    EXPECT_GT(midBreath, 0.4);
    EXPECT_LT(midBreath, 1.0);
    // A restarted breath would be only half a second old after the next step and so fainter than
    // midBreath.
    box->update(LongRecordingView::LongRecordingStatus::Recording, 1);
    step(page, 500ms);
    EXPECT_GT(indicator->opacity(), midBreath) << "the same status keeps the one breath going";
    EXPECT_EQ(page.text("timeText"), "00:01");

    box->update(LongRecordingView::LongRecordingStatus::Paused, 2);
    // No animation time passes here, so full opacity cannot be the result of a fade.
    page.settle();
    EXPECT_DOUBLE_EQ(indicator->opacity(), 1) << "paused: the breathing stops at once";
    EXPECT_EQ(dot->property("color").value<QColor>(), QColor("#ff9500"));
    // Half a second more would reveal a breath or a turn that had been left running.
    step(page, 500ms);
    EXPECT_DOUBLE_EQ(indicator->opacity(), 1);
    EXPECT_DOUBLE_EQ(indicator->rotation(), 0);

    box->update(LongRecordingView::LongRecordingStatus::Processing, 3);
    // The rotation is read only once the spin is under way and then compared with itself, so its
    // starting angle does not matter.
    step(page, 100ms);
    EXPECT_EQ(dot->property("color").value<QColor>(), QColor("#007aff"));
    const double turned = indicator->rotation();
    step(page, 375ms);
    // 375 ms is a quarter of 1.5 s, hence 90 degrees. Adding 360 before fmod covers a wrap past
    // the full turn: from 350 to 80 is -270, which becomes 90.
    EXPECT_NEAR(std::fmod(indicator->rotation() - turned + 360, 360), 90, 2) << "a turn every 1.5 s";
    page.screenshot("overlay-long-processing-spinning");
}

TEST_F(OverlayViewsTest, TheFlipPushesOncePerChangeOfSide)
{
    FloatingWindowView view(WindowStyle::large(), dependencies()); // outlives the page that shows it
    PageHarness page;
    ASSERT_TRUE(loadPanel(page, view, true));
    CustomContentView* flip = view.customContentView();
    QQuickItem* front = page.item("frontSide");
    QQuickItem* back = page.item("backSide");
    EXPECT_TRUE(front->isVisible());
    EXPECT_FALSE(back->isVisible());

    flip->setState(ViewState::Recognizing);
    // Caught in the middle of the push; the 200 ms added below take it to 350 ms, by when it must
    // be over.
    step(page, 150ms);
    EXPECT_TRUE(front->isVisible() && back->isVisible()) << "both move during the push";
    EXPECT_GT(back->y(), 0) << "the back side enters at the bottom edge";
    EXPECT_LT(front->y(), 0) << "the front side leaves at the top";
    step(page, 200ms);
    EXPECT_FALSE(front->isVisible());
    EXPECT_DOUBLE_EQ(back->y(), 0);

    flip->setState(ViewState::Recognizing);
    // Long enough for a second push to have moved the back side away from 0, but too short for it
    // to have finished unseen.
    step(page, 50ms);
    EXPECT_DOUBLE_EQ(back->y(), 0) << "the same side again does not push";
    EXPECT_FALSE(front->isVisible());
}

TEST_F(OverlayViewsTest, RippleDotsWaitSmallFaintAndBlurredThenPulseHalfASecondApart)
{
    FloatingWindowView view(WindowStyle::large(), dependencies()); // outlives the page that shows it
    PageHarness page;
    ASSERT_TRUE(loadPanel(page, view, true));
    const QList<QQuickItem*> dots = page.items("rippleDot");
    ASSERT_EQ(dots.size(), 3);
    // The front side shows during these two seconds, so dots that started on loading instead of on
    // being shown would have moved by now.
    step(page, 2000ms);
    for (QQuickItem* dot : dots) {
        EXPECT_DOUBLE_EQ(dot->scale(), 0.7) << "not shown yet";
        EXPECT_DOUBLE_EQ(dot->opacity(), 0.2);
        EXPECT_DOUBLE_EQ(dot->property("softness").toDouble(), 1.5);
    }

    view.customContentView()->setState(ViewState::Recognizing);
    // Reads the dots afresh on each call. Phase 0 is the waiting look, scale 0.7 and opacity 0.2;
    // phase 1 is the peak, scale 1.5 and opacity 1.
    const auto phases = [&] {
        return std::array<double, 3>{dots[0]->property("phase").toDouble(), dots[1]->property("phase").toDouble(),
                                     dots[2]->property("phase").toDouble()};
    };
    // The dots start 0, 0.5 and 1.0 s after the turn and take 0.8 s to their peak. At 0.4 s, then,
    // only the first is moving.
    step(page, 400ms);
    EXPECT_GT(phases()[0], 0);
    EXPECT_DOUBLE_EQ(phases()[1], 0);
    step(page, 400ms); // 0.8 s: the first at its peak, the second under way, the third waiting
    EXPECT_NEAR(phases()[0], 1, 0.05);
    EXPECT_GT(phases()[1], 0);
    EXPECT_DOUBLE_EQ(phases()[2], 0);
    EXPECT_NEAR(dots[0]->scale(), 1.5, 0.05);
    EXPECT_NEAR(dots[0]->opacity(), 1, 0.05);
    // The second dot peaks at 0.5 + 0.8 = 1.3 s, while the third has been moving for 0.3 s.
    step(page, 500ms); // 1.3 s
    EXPECT_NEAR(phases()[1], 1, 0.05);
    EXPECT_GT(phases()[2], 0);
    step(page, 300ms); // 1.6 s
    EXPECT_NEAR(phases()[0], 0, 0.05) << "each dot goes back and forth, 0.8 s each way";
    step(page, 200ms); // 1.8 s
    // The third dot's peak falls at 1.0 + 0.8 = 1.8 s, which confirms its delay of a full second.
    EXPECT_NEAR(phases()[2], 1, 0.05);
}
