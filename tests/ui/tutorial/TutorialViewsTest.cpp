// The tutorial's page offscreen over its model on a manual clock and a stepped animation clock:
// the spotlight's hole, the card, its dots and buttons, the keys, the celebration.
#include "shortcut/SharedHotkeyRegistry.h"
#include "support/ManualScheduler.h"
#include "support/MappedFiles.h"
#include "support/QtPrinters.h"
#include "support/SteppedAnimationDriver.h"
#include "support/TemporarySettings.h"
#include "support/pages/PageHarness.h"
#include "app/OverlayPosition.h"
#include "ui/tutorial/TutorialViewModel.h"
#include "util/SettingsManager.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QRectF kScreen(0, 0, 1280, 800);

// Loads the real page over a real model and moves time by hand. load() does not call start(): the
// page starts its model itself, so the tests only load, advance and look. Phases come from the
// manual clock and movement from the animation driver, which is why both have to advance together.
class TutorialViewsTest : public ::testing::Test {
protected:
    // Declared first, so it is destroyed last and outlives the models and pages that show the hot
    // key.
    const SharedHotkeyRegistry machine{true}; // Fn can be read: the default Fn+Shift is in effect
    // Builds a new model and a page over it, replacing the pair before. The result has to be
    // checked before use, and a spy or pointer on the earlier model does not follow to the new
    // one, so tests attach their spies after loading.
    QQuickItem* load(std::optional<QRectF> overlay = QRectF(590, 5, 100, 36), bool showNeverAgainButton = true,
                     bool compositing = true)
    {
        overlayFrame = overlay;
        // The page before goes first: it still shows the model before.
        auto next = std::make_unique<TutorialViewModel>(showNeverAgainButton, kScreen,
                                                    TutorialViewModel::Dependencies{
                                                        .scheduleOnMain = clock.scheduler(),
                                                        .overlayFrame = [this] { return overlayFrame; },
                                                        .highlightOverlay = [] {},
                                                        .print = [](const QString&) {},
                                                        .random = &random,
                                                    });
        // The page gets a plain pointer; the fixture keeps ownership. The model therefore has to
        // stay alive for as long as this page is loaded.
        QQuickItem* root = page.load("TutorialMVPView.qml", {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(next.get())},
                                                             {QStringLiteral("compositing"), compositing}});
        model = std::move(next);
        return root;
    }

    // Both clocks together.
    void advance(std::chrono::milliseconds time)
    {
        // Time moves in steps of at most 50 ms, so an animation started by a phase gets its frames
        // within the same call; 110 ms becomes 50, 50 and 10. In each step the phases fire first
        // and the animations follow. One large step would give a late phase's animation the whole
        // time.
        for (auto left = time; left > 0ms; left -= 50ms) {
            const auto step = std::min(left, std::chrono::milliseconds(50));
            clock.advance(step);
            animations.advance(step);
        }
        page.settle();
    }

    // The animations of the page that are running: their object names, else their types.
    static QStringList runningAnimations(const QQuickItem* root)
    {
        QStringList running;
        for (const QObject* object : root->findChildren<QObject*>()) {
            // The animation base class is not part of Qt's public C++ headers, so it is recognised
            // by its class name and its running property read by name.
            if (object->inherits("QQuickAbstractAnimation") && object->property("running").toBool())
                running.append(object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                               : object->objectName());
        }
        return running;
    }

    int lightness(const QImage& image, QPointF at) { return image.pixelColor(at.toPoint()).lightness(); }
    // Grey, white and black have equal channels, so a margin of 20 between blue and red tells the
    // drawn accent from the dimmed or plain background.
    static bool bluish(const QImage& image, QPointF at)
    {
        const QColor pixel = image.pixelColor(at.toPoint());
        return pixel.blue() > pixel.red() + 20;
    }

    QColor colour(const char* objectName) { return page.item(QString::fromLatin1(objectName))->property("color").value<QColor>(); }

    // Destruction runs from the bottom up: the page goes first, then the model it shows, then the
    // generator, the animation driver and the clock they used. Moving page above model would leave
    // it showing a destroyed model.
    TemporarySettings settings;
    ManualScheduler clock;
    SteppedAnimationDriver animations;
    QRandomGenerator random{11};
    std::optional<QRectF> overlayFrame;
    std::unique_ptr<TutorialViewModel> model;
    PageHarness page{QSize(1280, 800)};
};

} // namespace

TEST_F(TutorialViewsTest, TheDimmingLeavesAHoleAroundTheOverlay)
{
    struct Case {
        const char* what;
        std::optional<QRectF> overlay;
        QPointF inside;  // undimmed
        QPointF outside; // dimmed
    };
    // Each inside point is the overlay's centre in the view. In the last case the hole around
    // (300, 400) spans 12 to each side and ends at y 412, so the outside point at 414 lies just 2
    // past its edge and pins the hole's size.
    for (const Case& c : {Case{"bottom centre", QRectF(590, 5, 100, 36), QPointF(640, 777), QPointF(640, 23)},
                          Case{"top centre", QRectF(590, 759, 100, 36), QPointF(640, 23), QPointF(640, 777)},
                          Case{"no size", QRectF(300, 400, 0, 0), QPointF(300, 400), QPointF(300, 414)}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load(c.overlay));
        advance(1000ms);
        const QImage image = page.screenshot(QStringLiteral("tutorial-dimming-") + QString::fromLatin1(c.what).replace(' ', '-'));
        EXPECT_GT(lightness(image, c.inside), 240);
        // White under black at 0.7 keeps 0.3 of its lightness: 255 * 0.3 = 76.5, rounded to 77.
        // The margin of 6 allows for rendering differences.
        EXPECT_NEAR(lightness(image, c.outside), 77, 6) << "white under black at 0.7";
    }
    // The model is still the one from the loop's last case, the overlay of no size.
    const QRectF hole = model->spotlightHole();
    EXPECT_EQ(hole.size(), QSizeF(24, 24)) << "a frame of no size still has its hole";

    // This overlay lies wholly to the left of the view, and so does its hole. The dimming has to
    // cover everything, including (5, 682), the spot at the left edge level with the overlay,
    // where the scan's clamped target lies.
    ASSERT_TRUE(load(QRectF(-600, 100, 100, 36)));
    advance(1000ms);
    const QImage everywhere = page.screenshot(QStringLiteral("tutorial-dimming-elsewhere"));
    for (const QPoint at : {QPoint(5, 5), QPoint(640, 400), QPoint(1275, 795), QPoint(5, 682)})
        EXPECT_NEAR(lightness(everywhere, at), 77, 6);

    // Without a frame there is nothing to cut a hole around, so the page drops the dimming
    // altogether. The 3000 ms carry it past the card's phase at 2800.
    ASSERT_TRUE(load(std::nullopt));
    advance(3000ms);
    EXPECT_FALSE(page.isVisible("spotlight"));
    EXPECT_GT(lightness(page.screenshot(QStringLiteral("tutorial-no-overlay")), QPointF(40, 40)), 240);
    EXPECT_TRUE(page.isVisible("stepCard"));
}

TEST_F(TutorialViewsTest, TheScanTravelsToTheOverlayThenRipplesForASecond)
{
    ASSERT_TRUE(load());
    // Stops 10 ms short of the scan's start at 800 ms. The next 110 ms bring it to 900, early
    // enough for the ring to be still near the centre at y 400.
    advance(790ms);
    EXPECT_FALSE(page.isVisible("scanningSpotlight")) << "not before it leaves the centre";
    advance(110ms);
    ASSERT_TRUE(page.isVisible("scanningSpotlight"));
    EXPECT_LT(page.geometry("scanningRing").center().y(), 500) << "near the centre";
    EXPECT_TRUE(bluish(page.screenshot(QStringLiteral("tutorial-scan")), page.geometry("scanningRing").center()))
        << "the disc is drawn";
    // Now at 1950 ms: the ring must have arrived before the lock-on at 2000 replaces it with the
    // glow ring.
    advance(1050ms);
    EXPECT_NEAR(page.geometry("scanningRing").center().y(), 777, 2) << "over the overlay";
    EXPECT_NEAR(page.geometry("scanningRing").center().x(), 640, 2);
    advance(100ms);
    EXPECT_FALSE(page.isVisible("scanningSpotlight"));
    EXPECT_TRUE(page.isVisible("glowRing"));
    EXPECT_EQ(page.items(QStringLiteral("ripple0")).size(), 1);
    const QImage lockOn = page.screenshot(QStringLiteral("tutorial-lock-on"));
    EXPECT_GT(page.geometry("ripple2").width(), 280);
    // The same size as the spotlight's hole: the 100 by 36 overlay with 12 added on each side.
    EXPECT_EQ(page.geometry("glowRingOutline").size(), QSizeF(124, 60));
    const QRectF outline = page.geometry("glowRingOutline");
    // The sample is taken 1.5 inside the left edge, on the stroke itself; the middle of the ring
    // would show the overlay's hole instead.
    EXPECT_TRUE(bluish(lockOn, QPointF(outline.left() + 1.5, outline.center().y()))) << "the glow ring is drawn";
    EXPECT_NEAR(page.geometry("glowRingOutline").center().y(), 777, 0.5);
    // At 3050 ms the ripples' second is over. The check is that the items no longer exist, not
    // merely that they are hidden, while the glow ring stays.
    advance(1000ms);
    EXPECT_TRUE(page.items(QStringLiteral("ripple0")).isEmpty()) << "gone a second after the lock-on";
    EXPECT_TRUE(page.isVisible("glowRing"));
}

TEST_F(TutorialViewsTest, TheCardWalksThroughTheStepsWithItsDots)
{
    ASSERT_TRUE(load());
    advance(2700ms);
    EXPECT_FALSE(page.isVisible("stepCard"));
    // The card is due at 2800 ms; stopping at 3700 leaves its entrance time to finish, so the
    // position measured next is the resting one.
    advance(1000ms);
    ASSERT_TRUE(page.isVisible("stepCard"));
    const QRectF card = page.geometry("stepCard");
    EXPECT_DOUBLE_EQ(card.width(), 360);
    EXPECT_NEAR(card.center().x(), 640, 0.5);
    EXPECT_NEAR(card.bottom(), 700, 0.5);
    EXPECT_FALSE(page.isVisible("locationHint")) << "the spotlight shows where the overlay is";

    // The first dot is lit at all three steps, so its colour can serve as the reference for the
    // others.
    const QColor blue = colour("dot0");
    struct Row {
        const char* title;
        const char* next;
        int blueDots;
        bool hotkey;
    };
    const Row rows[] = {{"发现悬浮窗", "下一步", 1, false}, {"学习使用", "下一步", 2, true}, {"开始练习", "完成", 3, false}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(page.text("stepTitle"), QString::fromUtf8(rows[i].title));
        EXPECT_EQ(page.text("nextButtonText"), QString::fromUtf8(rows[i].next));
        // The dots fill up rather than move: at the second step dots 0 and 1 are blue and dot 2 is
        // not.
        for (int dot = 0; dot < 3; ++dot)
            EXPECT_EQ(colour(QStringLiteral("dot%1").arg(dot).toLatin1().constData()) == blue, dot < rows[i].blueDots) << dot;
        EXPECT_EQ(page.isVisible("hotkeyBlock"), rows[i].hotkey);
        if (rows[i].hotkey) {
            EXPECT_EQ(page.text("hotkeyText"), QStringLiteral("Fn+Shift"));
        }
        EXPECT_TRUE(page.isVisible("neverShowAgainButton"));
        page.screenshot(QStringLiteral("tutorial-step-%1").arg(i + 1));
        // The third row is left without a click, so that its checks are done before the click
        // below opens the celebration.
        if (i < 2)
            page.click("nextButton");
    }
    page.click("nextButton");
    // Long enough for the finish button, which the model reveals 1000 ms after the celebration
    // opens.
    advance(1500ms);
    EXPECT_FALSE(page.isVisible("stepCard"));
    EXPECT_TRUE(page.isVisible("celebrationCard"));
    EXPECT_EQ(page.text("celebrationTitle"), QStringLiteral("太棒了！"));
    EXPECT_EQ(page.items(QStringLiteral("particle")).size(), 30);
    EXPECT_TRUE(page.isVisible("celebrationFinishButton"));
    page.screenshot(QStringLiteral("tutorial-celebration"));

    QSignalSpy dismissed(model.get(), &TutorialViewModel::dismissRequested);
    page.click("celebrationFinishButton");
    ASSERT_EQ(dismissed.count(), 1);
    EXPECT_FALSE(dismissed.at(0).at(0).toBool());
}

TEST_F(TutorialViewsTest, KeysReachThePageAndTheButtonsTheirActions)
{
    ASSERT_TRUE(load(QRectF(590, 5, 100, 36), false));
    // A key event goes to the item with active focus, so without this the page would not receive
    // the keys sent to its window.
    page.root()->forceActiveFocus();
    QTest::keyClick(page.window(), Qt::Key_Space);
    EXPECT_EQ(model->currentStep(), TutorialStep::Learn) << "before the card is there";
    advance(3000ms);
    EXPECT_FALSE(page.isVisible("neverShowAgainButton")) << "not offered from the dashboard";
    QSignalSpy dismissed(model.get(), &TutorialViewModel::dismissRequested);
    page.click("skipButton");
    ASSERT_EQ(dismissed.count(), 1);

    ASSERT_TRUE(load());
    page.root()->forceActiveFocus();
    advance(3000ms);
    // The load above made a new model, so the earlier spy would hear nothing of this click.
    QSignalSpy never(model.get(), &TutorialViewModel::dismissRequested);
    page.click("neverShowAgainButton");
    ASSERT_EQ(never.count(), 1);
    EXPECT_TRUE(never.at(0).at(0).toBool());

    ASSERT_TRUE(load());
    page.root()->forceActiveFocus();
    QSignalSpy escaped(model.get(), &TutorialViewModel::dismissRequested);
    // Sent with no time advanced since loading: Escape has to work before any phase has run.
    QTest::keyClick(page.window(), Qt::Key_Escape);
    EXPECT_EQ(escaped.count(), 1);
}

TEST_F(TutorialViewsTest, WithoutACompositorThePageIsTheCardAlone)
{
    // Set before the page is loaded. The overlay frame passed below sits at the bottom centre, yet
    // the hint names the top right, so its wording follows this setting and not the frame.
    SettingsManager::set(SettingsStore::Value(QStringLiteral("top_right")), OverlayPosition::Key);
    QQuickItem* root = load(QRectF(590, 5, 100, 36), true, false);
    ASSERT_TRUE(root);
    // With the card alone, the page's implicit size is the card's, which lets a window shrink to
    // fit it.
    EXPECT_DOUBLE_EQ(root->implicitWidth(), 360);
    EXPECT_GT(root->implicitHeight(), 100);
    advance(4000ms);
    EXPECT_FALSE(page.isVisible("spotlight"));
    EXPECT_TRUE(page.items("dimming").isEmpty()) << "the spotlight's shapes were made to stay hidden";
    EXPECT_EQ(page.geometry("stepCard").topLeft(), QPointF(0, 0));
    // Nothing points at the overlay: the first step says where it is.
    EXPECT_TRUE(page.isVisible("locationHint"));
    EXPECT_EQ(page.text("locationHint"), "它在屏幕的右上角，平时是一条细小的横条");
    page.screenshot("tutorial-card-alone");
    model->handleNext();
    // The step was changed on the model directly, so the page needs to settle before its items are
    // read.
    page.settle();
    EXPECT_FALSE(page.isVisible("locationHint")) << "the later steps have no need of it";
    model->handleNext();
    model->handleNext();
    advance(1500ms);
    EXPECT_TRUE(page.items(QStringLiteral("particle")).isEmpty());
    // The implicit width has to follow the change of card, or a window sized from it would keep
    // the step card's width.
    EXPECT_DOUBLE_EQ(root->implicitWidth(), page.geometry("celebrationCard").width());
}

TEST_F(TutorialViewsTest, NothingAnimatesOnceTheCelebrationHasPlayed)
{
    for (const bool compositing : {true, false}) {
        SCOPED_TRACE(compositing ? "composited" : "the card alone");
        const QQuickItem* root = load(QRectF(590, 5, 100, 36), true, compositing);
        ASSERT_TRUE(root);
        advance(3000ms);
        // The ring's pulse has no end of its own, so it is the one to watch: present at 3000 ms
        // when composited, and absent when the card stands alone.
        EXPECT_EQ(runningAnimations(root).contains("glow"), compositing) << "the ring pulses only where it shows";
        model->handleNext();
        model->handleNext();
        model->handleNext();
        // The thirtieth particle waits 29 * 50 = 1450 ms and flies for at most 3000, which gives
        // the 4.45 s.
        advance(5000ms); // the last flight ends 4.45 s in, the finish button springs in after 1 s
        ASSERT_TRUE(page.isVisible("celebrationFinishButton"));
        // Comparing with an empty list, rather than asking isEmpty(), makes a failure print the
        // names of the animations still running.
        EXPECT_EQ(runningAnimations(root), QStringList());
    }
}

TEST_F(TutorialViewsTest, NeitherLookLoadsAShaderCompilerNorAGraphicsDriver)
{
    for (const bool compositing : {true, false}) {
        SCOPED_TRACE(compositing ? "with a compositor" : "without one");
        ASSERT_TRUE(load(QRectF(590, 5, 100, 36), true, compositing));
        // The check has to follow the opening's effects: a library loaded on first use would not
        // show up right after the page loads.
        advance(3000ms); // the scan, the lock-on and the ring
        EXPECT_TRUE(page.isVisible("stepCard"));
        EXPECT_EQ(mappedFilesContaining(ShaderMachinery), QStringList());
    }
}
