// The tutorial page's model on a manual clock: the opening phases, the keys, the steps, the
// celebration and the dismissals; and the geometry and particles it draws with.
#include "shortcut/SharedHotkeyRegistry.h"
#include "support/ManualScheduler.h"
#include "support/TemporarySettings.h"
#include "ui/tutorial/CelebrationParticle.h"
#include "ui/tutorial/TutorialGeometry.h"
#include "ui/tutorial/TutorialViewModel.h"

#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QRectF kScreen(0, 0, 1280, 800); // the overlay's coordinates
// Overlay frames count y upwards from the bottom of the screen, so y 5 lies just above the bottom
// edge. The view counts y downwards, which puts the same frame's top at 800 - 5 - 36 = 759.
const QRectF kOverlayAtBottom(590, 5, 100, 36);

// Holds the model's surroundings: a clock that moves when a test advances it, a seeded generator,
// and callbacks that record into the fixture. A test calls make(), then start(), then advances the
// clock and reads the view's state, the traces and dismissed().
class TutorialViewModelTest : public ::testing::Test {
protected:
    // The returned reference is good until the next make() or model.reset(), since either destroys
    // the model behind it. The clock, the highlight count and the traces carry over from one model
    // to the next, so a test with several models clears what it wants to count afresh.
    TutorialViewModel& make(bool showNeverAgainButton = true, std::optional<QRectF> overlay = kOverlayAtBottom,
                            std::optional<QRectF> screen = kScreen)
    {
        overlayFrame = overlay;
        model = std::make_unique<TutorialViewModel>(showNeverAgainButton, screen,
                                                    TutorialViewModel::Dependencies{
                                                        .scheduleOnMain = clock.scheduler(),
                                                        .overlayFrame = [this] { return overlayFrame; },
                                                        .highlightOverlay = [this] { ++highlights; },
                                                        .print = [this](const QString& line) { traces.append(line); },
                                                        .random = &random,
                                                    });
        // A spy listens to one sender, so each new model needs its own. Replacing it also empties
        // the list that dismissed() reads.
        dismissals = std::make_unique<QSignalSpy>(model.get(), &TutorialViewModel::dismissRequested);
        return *model;
    }

    // Turns each recorded emission into its one argument, the never-show-again mark. Comparing the
    // whole list checks the number of dismissals and their marks together: {false} means exactly
    // one, without the mark.
    QList<bool> dismissed() const
    {
        QList<bool> values;
        for (const QList<QVariant>& call : *dismissals)
            values.append(call.at(0).toBool());
        return values;
    }

    // Members are destroyed in reverse order. The spy and the model go first, while the clock, the
    // generator and the fields their callbacks touch still exist; keep the model declared below
    // them.
    TemporarySettings settings;
    ManualScheduler clock;
    QRandomGenerator random{20240611};
    std::optional<QRectF> overlayFrame;
    int highlights = 0;
    QStringList traces;
    std::unique_ptr<TutorialViewModel> model;
    std::unique_ptr<QSignalSpy> dismissals;
};

} // namespace

TEST_F(TutorialViewModelTest, OpeningPhasesRunAtTheirTimes)
{
    TutorialViewModel& view = make();
    view.start();
    // The second call must change nothing. The exact trace list at the end would show a repeated
    // opening sequence, and the highlight count would reach 2.
    view.start();
    EXPECT_EQ(view.floatingWindowFrame(), QRectF(590, 759, 100, 36));
    EXPECT_TRUE(view.showSpotlight());
    EXPECT_DOUBLE_EQ(view.overlayOpacity(), 0.7);

    // The moments come in pairs, one millisecond before a phase and on it, so a phase that fires
    // early or late fails one of the two. The phases fall at 800, 2000, 2300 and 2800 ms; the last
    // row checks that nothing more happens by 10 s.
    struct Moment {
        std::chrono::milliseconds at;
        double scanning;
        bool revealed;
        int highlights;
        bool card;
    };
    std::chrono::milliseconds now{0};
    for (const Moment m : {Moment{799ms, 0, false, 0, false}, Moment{800ms, 1, false, 0, false},
                           Moment{1999ms, 1, false, 0, false}, Moment{2000ms, 1, true, 0, false},
                           Moment{2299ms, 1, true, 0, false}, Moment{2300ms, 1, true, 1, false},
                           Moment{2799ms, 1, true, 1, false}, Moment{2800ms, 1, true, 1, true},
                           Moment{10000ms, 1, true, 1, true}}) {
        SCOPED_TRACE(m.at.count());
        // The moments are absolute but the clock takes a distance, so the step is the difference
        // from the row before, for example 2000 - 1999 = 1 ms. The rows therefore have to stay in
        // ascending order.
        clock.advance(m.at - now);
        now = m.at;
        // The model's progress goes from 0 to 1 in a single step at 800 ms; it holds no values in
        // between.
        EXPECT_DOUBLE_EQ(view.scanningProgress(), m.scanning);
        EXPECT_EQ(view.spotlightRevealed(), m.revealed);
        EXPECT_EQ(highlights, m.highlights);
        EXPECT_EQ(view.showCard(), m.card);
    }
    EXPECT_EQ(traces, QStringList({
                          QStringLiteral("🟣 [View] TutorialMVPView init called"),
                          QStringLiteral("🟣 [View] onAppear called"),
                          QStringLiteral("🟡 [Animation] startOpeningSequence called"),
                          QStringLiteral("🟡 [Animation] Phase 2: Scanning, isDismissed: false"),
                          QStringLiteral("🟡 [Animation] Phase 3: Lock-on, isDismissed: false"),
                          QStringLiteral("🟡 [Animation] Phase 4: Highlight, isDismissed: false"),
                          QStringLiteral("🟡 [Animation] Phase 5: Card appears, isDismissed: false"),
                      }));
}

// The step moves independently of the opening phases. Two keys at 500 ms take it from the first
// step to Practice, and the card, when its phase comes, shows that step rather than starting over.
TEST_F(TutorialViewModelTest, KeysWorkBeforeTheCardAndTheCardOpensAtTheLaterStep)
{
    TutorialViewModel& view = make();
    view.start();
    clock.advance(500ms);
    EXPECT_TRUE(view.handleKey(Qt::Key_Space));
    EXPECT_EQ(view.currentStep(), TutorialStep::Learn);
    EXPECT_TRUE(view.handleKey(Qt::Key_Return));
    EXPECT_EQ(view.currentStep(), TutorialStep::Practice);
    // False tells the caller that the key was not used. Tab is among these, so the model does not
    // claim it.
    EXPECT_FALSE(view.handleKey(Qt::Key_A));
    EXPECT_FALSE(view.handleKey(Qt::Key_Tab));
    // 500 + 2300 = 2800 ms, the very moment the card is due.
    clock.advance(2300ms);
    EXPECT_TRUE(view.showCard());
    EXPECT_EQ(view.stepTitle(), QStringLiteral("开始练习"));
    EXPECT_EQ(view.nextButtonTitle(), QStringLiteral("完成"));
    EXPECT_TRUE(dismissed().isEmpty());
}

// Dismissing does not cancel the phases still on the clock. They run at their times, find
// isDismissed set, and leave the state alone apart from their traces. Cancelling is what
// teardown() does.
TEST_F(TutorialViewModelTest, EscapeDismissesAtOnceAndLaterPhasesOnlyTrace)
{
    TutorialViewModel& view = make();
    view.start();
    clock.advance(1000ms);
    EXPECT_TRUE(view.handleKey(Qt::Key_Escape));
    EXPECT_EQ(dismissed(), QList<bool>({false}));
    EXPECT_TRUE(view.isDismissed());
    // Drops the traces of the opening and of the key, so that the list below holds what the
    // remaining phases write and nothing else.
    traces.clear();
    clock.advance(5s);
    EXPECT_EQ(highlights, 0);
    EXPECT_FALSE(view.spotlightRevealed());
    EXPECT_FALSE(view.showCard());
    EXPECT_EQ(traces, QStringList({
                          QStringLiteral("🟡 [Animation] Phase 3: Lock-on, isDismissed: true"),
                          QStringLiteral("🟡 [Animation] Phase 3 skipped - dismissed"),
                          QStringLiteral("🟡 [Animation] Phase 4: Highlight, isDismissed: true"),
                          QStringLiteral("🟡 [Animation] Phase 4 skipped - dismissed"),
                          QStringLiteral("🟡 [Animation] Phase 5: Card appears, isDismissed: true"),
                          QStringLiteral("🟡 [Animation] Phase 5 skipped - dismissed"),
                      }));
}

TEST_F(TutorialViewModelTest, TheLastStepOpensTheCelebrationWhichOnlyItsButtonOrEscapeEnds)
{
    TutorialViewModel& view = make();
    view.start();
    clock.advance(3s);
    view.handleNext();
    view.handleNext();
    EXPECT_EQ(view.currentStep(), TutorialStep::Practice);
    // The third call finds the model already at Practice. It swaps the card for the celebration
    // and leaves currentStep where it is, which is why the loop below still expects Practice.
    view.handleNext();
    EXPECT_TRUE(view.showCelebration());
    EXPECT_FALSE(view.showCard());
    EXPECT_EQ(view.particleList().size(), CelebrationParticle::count);
    EXPECT_TRUE(dismissed().isEmpty()) << "the last step's button does not close the tutorial";

    // During the celebration both keys still return true, so they count as handled, but they
    // neither advance, nor close it, nor bring the card back.
    for (const int key : {Qt::Key_Space, Qt::Key_Return}) {
        EXPECT_TRUE(view.handleKey(key));
        EXPECT_EQ(view.currentStep(), TutorialStep::Practice);
        EXPECT_TRUE(view.showCelebration());
        EXPECT_FALSE(view.showCard());
    }
    // The button is due 1000 ms after the celebration opens, counted from the third handleNext()
    // and not from start().
    clock.advance(999ms);
    EXPECT_FALSE(view.celebrationButtonShown());
    clock.advance(1ms);
    EXPECT_TRUE(view.celebrationButtonShown());

    view.completeCelebration();
    // A second press must not emit again: dismissed() below holds one entry, not two.
    view.completeCelebration();
    EXPECT_EQ(dismissed(), QList<bool>({false}));
    EXPECT_TRUE(traces.contains(QStringLiteral("🟢 [Celebration] onComplete callback called")));
}

TEST_F(TutorialViewModelTest, EachWayOutReportsItsMark)
{
    // One way of leaving, with the mark it must report and the trace it must write first. Escape
    // in the celebration shares handleSkip() with the skip button, hence the same trace and the
    // mark false.
    struct Way {
        const char* what;
        std::function<void(TutorialViewModel&)> act;
        bool neverShowAgain;
        QString firstTrace;
    };
    for (const Way& way : {Way{"skip", [](TutorialViewModel& v) { v.handleSkip(); }, false,
                               QStringLiteral("🔴 [Tutorial] handleSkip() called")},
                           Way{"never again", [](TutorialViewModel& v) { v.handleNeverShowAgain(); }, true,
                               QStringLiteral("🔴 [Tutorial] handleNeverShowAgain() called")},
                           Way{"escape in the celebration",
                               [](TutorialViewModel& v) {
                                   v.handleNext();
                                   v.handleNext();
                                   v.handleNext();
                                   v.handleKey(Qt::Key_Escape);
                               },
                               false, QStringLiteral("🔴 [Tutorial] handleSkip() called")}}) {
        SCOPED_TRACE(way.what);
        TutorialViewModel& view = make();
        view.start();
        clock.advance(3s);
        // With the opening's traces gone, entry 0 belongs to the action. For the celebration row
        // this also means that the three handleNext() calls write no trace ahead of handleSkip().
        traces.clear();
        way.act(view);
        EXPECT_EQ(dismissed(), QList<bool>({way.neverShowAgain}));
        // value(0) gives an empty string when there is no trace, so a silent action fails the
        // comparison instead of stopping the run on a bad index.
        EXPECT_EQ(traces.value(0), way.firstTrace);
    }
}

TEST_F(TutorialViewModelTest, TeardownLeavesNothingDue)
{
    TutorialViewModel& view = make();
    view.start();
    clock.advance(1s);
    // One second in, the phases at 2000, 2300 and 2800 ms are still waiting. teardown() must take
    // them off the clock, so advancing past them writes no trace, not even a skipped one.
    view.teardown();
    EXPECT_EQ(clock.pendingCount(), 0);
    traces.clear();
    clock.advance(5s);
    EXPECT_TRUE(traces.isEmpty());

    // This replaces the model that view refers to, so the test goes through the model member from
    // here on.
    make().start();
    clock.advance(3s);
    model->handleNext();
    model->handleNext();
    model->handleNext();
    // No time has passed since the celebration opened, so its button reveal is still pending.
    // Destroying the model without calling teardown() first must withdraw it too.
    model.reset();
    dismissals.reset();
    EXPECT_EQ(clock.pendingCount(), 0) << "the button reveal goes with the page";
}

TEST_F(TutorialViewModelTest, WithoutAnOverlayTheCardStillComesOverAnUndimmedScreen)
{
    TutorialViewModel& view = make(true, std::nullopt);
    view.start();
    EXPECT_FALSE(view.hasSpotlightFrame());
    clock.advance(3s);
    EXPECT_EQ(highlights, 1) << "the highlight is the overlay's to ignore";
    EXPECT_TRUE(view.showCard());

    // Replaces the first model, so view must not be used below. This time the overlay has a frame
    // but there is no screen to place it on, and that alone is enough to leave no spotlight.
    TutorialViewModel& noScreen = make(true, kOverlayAtBottom, std::nullopt);
    noScreen.start();
    EXPECT_FALSE(noScreen.hasSpotlightFrame());
    noScreen.handleNext();
    noScreen.handleNext();
    noScreen.handleNext();
    // Without a screen the particles still get a usable area. The bounds fit a view of 1000 by
    // 800: x keeps 100 from either side, giving 100 to 900, and y starts 50 below the bottom, at
    // 850.
    for (const CelebrationParticle& particle : noScreen.particleList()) {
        EXPECT_DOUBLE_EQ(particle.y, 850);
        EXPECT_GE(particle.x, 100);
        EXPECT_LE(particle.x, 900);
    }
}

TEST_F(TutorialViewModelTest, TheLearnStepShowsTheHotKeyInEffect)
{
    struct Case {
        bool functionKeyReadable;
        std::optional<QString> stored;
        QString label;
    };
    // With nothing stored, the label depends on whether the function key can be read. A stored
    // fn_shift gives way to Right Control when it cannot, left_option is shown under its Alt name,
    // and f13 is shown just as it was stored.
    for (const Case& c : {Case{true, std::nullopt, QStringLiteral("Fn+Shift")},
                          Case{false, std::nullopt, QStringLiteral("Right Control")},
                          Case{false, QStringLiteral("fn_shift"), QStringLiteral("Right Control")},
                          Case{false, QStringLiteral("left_option"), QStringLiteral("Left Alt")},
                          Case{true, QStringLiteral("f13"), QStringLiteral("f13")}}) {
        // The registry is not passed to the model, yet the first two cases differ in nothing but
        // its argument. It has to be alive while the label is read, so it is built first and lasts
        // to the end of the round.
        const SharedHotkeyRegistry machine(c.functionKeyReadable);
        settings.store().set(QStringLiteral("/vorlin/hotkey/start"),
                             c.stored ? std::optional<SettingsStore::Value>(*c.stored) : std::nullopt);
        EXPECT_EQ(make().hotkeyLabel(), c.label);
    }
    TutorialViewModel& view = make(false);
    EXPECT_FALSE(view.showNeverAgainButton());
    EXPECT_EQ(view.stepDescription(), QStringLiteral("这是澜笺输入法的状态指示器\n它会显示当前的工作状态"));
}

// viewFrame() shifts x by the screen's left edge and flips y about its top. For the screen beside
// and above, the top is 200 + 1080 = 1280 and the overlay's is 1235 + 40 = 1275, so the view's y
// is 5. A frame on another screen is not clamped and keeps its negative x.
TEST(TutorialGeometry, TheOverlaysFrameInTheView)
{
    struct Case {
        const char* what;
        QRectF screen;
        QRectF overlay;
        QRectF view;
    };
    for (const Case& c : {
             Case{"bottom centre", kScreen, kOverlayAtBottom, QRectF(590, 759, 100, 36)},
             Case{"top centre", kScreen, QRectF(590, 759, 100, 36), QRectF(590, 5, 100, 36)},
             Case{"a screen beside and above", QRectF(1280, 200, 1920, 1080), QRectF(1285, 1235, 80, 40),
                  QRectF(5, 5, 80, 40)},
             Case{"on another screen", kScreen, QRectF(-600, 100, 100, 36), QRectF(-600, 664, 100, 36)},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TutorialGeometry::viewFrame(c.overlay, c.screen), c.view);
    }

    // The hole is the frame grown by 12 on each side: 590 - 12 = 578 and 100 + 24 = 124. A frame
    // of no size therefore still yields 24 by 24.
    EXPECT_EQ(TutorialGeometry::spotlightHole(QRectF(590, 759, 100, 36)), QRectF(578, 747, 124, 60));
    EXPECT_EQ(TutorialGeometry::spotlightHole(QRectF(300, 200, 0, 0)), QRectF(288, 188, 24, 24));

    const QSizeF view(1280, 800);
    // The target is the frame's centre, held within the view. The second frame's centre is (-550,
    // 682), so x becomes 0 while y stays.
    EXPECT_EQ(TutorialGeometry::target(QRectF(590, 759, 100, 36), view), QPointF(640, 777));
    EXPECT_EQ(TutorialGeometry::target(QRectF(-600, 664, 100, 36), view), QPointF(0, 682)) << "kept inside";
    EXPECT_EQ(TutorialGeometry::target(QRectF(1300, 900, 100, 36), view), QPointF(1280, 800));
    EXPECT_EQ(TutorialGeometry::scanningCentre(0, QRectF(590, 759, 100, 36), view), QPointF(640, 400));
    // The scan moves in a straight line from the view's centre to the target: halfway between 400
    // and 777 is 588.5.
    EXPECT_EQ(TutorialGeometry::scanningCentre(0.5, QRectF(590, 759, 100, 36), view), QPointF(640, 588.5));
    EXPECT_EQ(TutorialGeometry::scanningCentre(1, QRectF(590, 759, 100, 36), view), QPointF(640, 777));
}

TEST(CelebrationParticle, ThirtyParticlesWithinTheirRanges)
{
    QRandomGenerator random(7);
    const QList<CelebrationParticle> particles = CelebrationParticle::make(QSizeF(1280, 800), random);
    // The count must hold before going on, because at(17) further down would be out of range in a
    // shorter list.
    ASSERT_EQ(particles.size(), 30);
    QSet<QString> emojis;
    QSet<QString> ids;
    for (int i = 0; i < particles.size(); ++i) {
        SCOPED_TRACE(i);
        const CelebrationParticle& p = particles.at(i);
        EXPECT_TRUE(CelebrationParticle::emojis.contains(p.emoji));
        emojis.insert(p.emoji);
        ids.insert(p.id);
        EXPECT_GE(p.x, 100);
        EXPECT_LE(p.x, 1180);
        EXPECT_DOUBLE_EQ(p.y, 850);
        EXPECT_GE(p.size, 20);
        EXPECT_LE(p.size, 40);
        EXPECT_DOUBLE_EQ(p.opacity, 1);
        // Particles start 50 ms apart by their place in the list, so the last one waits 29 * 50 =
        // 1450 ms.
        EXPECT_EQ(p.delay, std::chrono::milliseconds(i * 50));
        EXPECT_GE(p.duration, 2000ms);
        EXPECT_LE(p.duration, 3000ms);
        EXPECT_GE(p.targetY, -100);
        EXPECT_LE(p.targetY, 100);
        EXPECT_LE(std::abs(p.targetX - p.x), 50);
    }
    EXPECT_GT(emojis.size(), 1) << "drawn, with repetition";
    EXPECT_EQ(ids.size(), 30);
    EXPECT_EQ(CelebrationParticle::emojis.at(3), QStringLiteral("\u2B50\uFE0F"));

    // A fresh generator with the same seed is needed here, since random has already moved on by
    // the draws for the first thirty.
    QRandomGenerator again(7);
    const QList<CelebrationParticle> same = CelebrationParticle::make(QSizeF(1280, 800), again);
    EXPECT_EQ(same.at(17).x, particles.at(17).x) << "a seeded generator gives the same flights";

    // At a width of 150 the usual range would run from 100 to 50, which is empty. The particles
    // then all start in the middle, at 75.
    for (const CelebrationParticle& narrow : CelebrationParticle::make(QSizeF(150, 300), random))
        EXPECT_DOUBLE_EQ(narrow.x, 75);
}
