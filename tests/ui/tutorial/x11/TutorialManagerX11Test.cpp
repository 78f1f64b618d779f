// The tutorial manager with its real windows on the test environment's X server (no window
// manager, no compositor): what it stores, its one window, the card window, the keys.
#include "platform/system/MemoryRelease.h"
#include "qml/tutorial/QuickTutorialWindow.h"
#include "qml/tutorial/QuickTutorialWindows.h"
#include "support/ManualScheduler.h"
#include "support/TemporarySettings.h"
#include "support/TestEnvironment.h"
#include "support/XTestInput.h"
#include "ui/overlay/OverlayScreens.h"
#include "ui/tutorial/TutorialMVPManager.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

#include <X11/keysym.h>

using namespace std::chrono_literals;
using TestEnvironment::waitUntil;

namespace {

// The screens a test names; the primary one by default.
class TestScreens : public OverlayScreens {
public:
    // An empty main gives an empty list, so clearing that one field takes away the main screen,
    // the screen under the mouse and the list together.
    QList<OverlayScreen> screens() const override { return main ? QList<OverlayScreen>{*main} : QList<OverlayScreen>{}; }
    std::optional<OverlayScreen> mainScreen() const override { return main; }
    std::optional<OverlayScreen> screenUnderMouse() const override { return main; }
    // The callback is dropped, so a later change to main is not announced to the manager. A test
    // that needs another screen sets main before it calls make().
    void observeChanges(QObject*, std::function<void()>) const override {}

    std::optional<OverlayScreen> main = OverlayScreen{QRectF(0, 0, 1280, 800), QRectF(0, 0, 1280, 800)};
};

// The tutorial's windows, remembering the last one made.
class RecordingWindows : public QuickTutorialWindows {
public:
    // The answer is copied into the callback, so it stays the same for the life of this object and
    // does not depend on what the X server reports.
    explicit RecordingWindows(bool compositing)
        : QuickTutorialWindows([compositing] { return compositing; })
    {
    }
    // The window comes from the real factory, and its address is noted before ownership goes to
    // the caller. The cast is unchecked: it holds as long as the base class makes a
    // QuickTutorialWindow.
    std::unique_ptr<TutorialWindow> makeWindow(const QRectF& screenFrame, TutorialViewModel& view) override
    {
        std::unique_ptr<TutorialWindow> made = QuickTutorialWindows::makeWindow(screenFrame, view);
        last = static_cast<QuickTutorialWindow*>(made.get());
        ++madeCount;
        return made;
    }
    // Does not own the window and is not reset when the manager lets go of it. Read it while the
    // tutorial is showing; after a dismissal it may point at a deleted window.
    QuickTutorialWindow* last = nullptr;
    int madeCount = 0;
};

class TutorialManagerX11Test : public ::testing::Test {
protected:
    // Call it once per test, after screens has been set up. A second call would replace windows
    // while the earlier manager still holds a pointer to the old one.
    TutorialMVPManager& make(bool compositing = false)
    {
        windows = std::make_unique<RecordingWindows>(compositing);
        // The manager gets plain pointers to windows and screens, and callbacks that write to this
        // fixture, so the fixture has to outlive it. Raises of the overlay are counted and the
        // manager's own traces collected, while the view's prints are discarded.
        manager = std::make_unique<TutorialMVPManager>(TutorialMVPManager::Dependencies{
            .windows = windows.get(),
            .screens = &screens,
            .raiseOverlay = [this] { ++overlayRaises; },
            .view = {.scheduleOnMain = clock.scheduler(),
                     .overlayFrame = [] { return std::optional<QRectF>(QRectF(590, 5, 100, 36)); },
                     .highlightOverlay = [] {},
                     .print = [](const QString&) {},
                     .random = nullptr},
            .print = [this](const QString& line) { traces.append(line); },
        });
        return *manager;
    }
    // Empty when nothing is stored under the key. EXPECT_FALSE on the result therefore checks that
    // the key is absent; a stored false would count as present and fail.
    std::optional<SettingsStore::Value> stored(const QString& key) { return settings.store().object(key); }
    // The released windows go on the next turn of the event loop.
    void settle() { TestEnvironment::spin(50ms); }

    TemporarySettings settings;
    TestScreens screens;
    // Stands in for the main thread's timer in the view. No test here moves it on, so what they
    // check does not wait for scheduled work.
    ManualScheduler clock;
    std::unique_ptr<RecordingWindows> windows;
    // Declared after windows and screens because members are destroyed in reverse order: the
    // manager goes first, while the objects it points at still exist.
    std::unique_ptr<TutorialMVPManager> manager;
    int overlayRaises = 0;
    QStringList traces;
};

} // namespace

// Two showings take the stored count from 1 to 2. The first ends with a skip and leaves the
// disabled key absent, the second ends with the never-again choice and sets it to true.
TEST_F(TutorialManagerX11Test, EachShowingCountsAndOnlyNeverAgainIsStored)
{
    TutorialMVPManager& tutorial = make();
    tutorial.showTutorial(true);
    ASSERT_TRUE(tutorial.isShowing());
    EXPECT_TRUE(tutorial.showNeverAgainButton());
    // An ASSERT, because the next lines dereference the pointer.
    ASSERT_TRUE(windows->last);
    EXPECT_TRUE(waitUntil([&] { return windows->last->view().isExposed(); }));
    EXPECT_EQ(overlayRaises, 1) << "the overlay stays above it";
    EXPECT_EQ(stored(TutorialMVPManager::ShownCountKey), std::optional<SettingsStore::Value>(qint64(1)));

    tutorial.view()->handleSkip();
    EXPECT_FALSE(tutorial.isShowing());
    EXPECT_FALSE(stored(TutorialMVPManager::DisabledKey)) << "a skip stores nothing";
    // Lets the first window be released before the second showing makes another.
    settle();

    // With false the button is not offered, yet the view's handler still works when called
    // directly, which is what the next step uses.
    tutorial.showTutorial(false);
    EXPECT_FALSE(tutorial.showNeverAgainButton());
    EXPECT_EQ(stored(TutorialMVPManager::ShownCountKey), std::optional<SettingsStore::Value>(qint64(2)));
    tutorial.view()->handleNeverShowAgain();
    EXPECT_EQ(stored(TutorialMVPManager::DisabledKey), std::optional<SettingsStore::Value>(true));
    EXPECT_FALSE(tutorial.isShowing());

    // Cleared so that the line looked for below can come from this dismissal and from no earlier
    // step.
    traces.clear();
    // Nothing is on screen any more. The call has to be harmless, and its false must not undo the
    // never-again choice stored before.
    tutorial.dismissTutorial(false);
    EXPECT_TRUE(traces.contains(QStringLiteral("🔵 [Manager] Window is nil, nothing to hide")));
    EXPECT_FALSE(tutorial.isShowing());
    EXPECT_EQ(stored(TutorialMVPManager::DisabledKey), std::optional<SettingsStore::Value>(true));
    settle();
}

TEST_F(TutorialManagerX11Test, ADismissedTutorialGoesWithItsWindowAndGivesItsMemoryBack)
{
    TutorialMVPManager& tutorial = make();
    tutorial.showTutorial(true);
    ASSERT_TRUE(windows->last);
    // A QPointer turns null when the view is deleted, so it can be asked after the dismissal, when
    // windows->last could no longer be used.
    const QPointer<QQuickView> view(&windows->last->view());
    QObject releaseWatcher;
    int releases = 0;
    MemoryRelease::atRelease(&releaseWatcher, [&] { ++releases; });

    tutorial.view()->handleSkip();
    EXPECT_TRUE(waitUntil([&] { return view.isNull(); })) << "the window and its QML engine stay";
    EXPECT_TRUE(waitUntil([&] { return releases == 1; })) << "its freed memory is not handed back";
}

TEST_F(TutorialManagerX11Test, ASecondCallWhileShowingBringsTheOneWindowToTheFront)
{
    TutorialMVPManager& tutorial = make();
    tutorial.showTutorial(true);
    // The differing argument shows which call wins: the button stays as the first call set it, no
    // second window is made and the count remains 1. The overlay is still raised again, hence 2
    // raises.
    tutorial.showTutorial(false);
    EXPECT_EQ(windows->madeCount, 1);
    EXPECT_EQ(overlayRaises, 2);
    EXPECT_TRUE(tutorial.showNeverAgainButton()) << "the window on screen keeps its button";
    EXPECT_EQ(stored(TutorialMVPManager::ShownCountKey), std::optional<SettingsStore::Value>(qint64(1)));
    tutorial.dismissTutorial(false);
    settle();
}

TEST_F(TutorialManagerX11Test, WithoutAMainScreenNothingShows)
{
    screens.main = std::nullopt;
    TutorialMVPManager& tutorial = make();
    tutorial.showTutorial(true);
    EXPECT_FALSE(tutorial.isShowing());
    EXPECT_TRUE(tutorial.showNeverAgainButton()) << "only the argument is taken";
    EXPECT_EQ(windows->madeCount, 0);
    EXPECT_FALSE(stored(TutorialMVPManager::ShownCountKey));
    EXPECT_TRUE(traces.contains(QStringLiteral("🔵 [Manager] No main screen, returning")));
}

TEST_F(TutorialManagerX11Test, WithoutACompositorTheWindowIsTheCardAboveTheBottomEdge)
{
    TutorialMVPManager& tutorial = make(false);
    tutorial.showTutorial(true);
    ASSERT_TRUE(windows->last);
    QQuickView& window = windows->last->view();
    ASSERT_TRUE(waitUntil([&] { return window.isExposed(); }));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred, its bottom 100 above the screen's; the server moves it after it resizes.
    const auto placed = [&] {
        // Worked on a 1280 by 800 screen: a card 360 wide stands at x 460, since 460 + 180 = 640,
        // and its bottom is at 700. The screen's own x and y are left out, so the primary screen
        // has to start at 0,0.
        return window.x() + window.width() / 2 == screen.width() / 2 && window.y() + window.height() == screen.height() - 100;
    };
    EXPECT_EQ(window.width(), 360);
    EXPECT_GT(window.height(), 100);
    EXPECT_TRUE(waitUntil(placed)) << window.x() << "," << window.y();
    // Without a compositor nothing blends a transparent window with what lies behind it, so the
    // card needs a solid background.
    EXPECT_EQ(window.color(), QuickTutorialWindow::opaqueBackground());

    // The celebration's card takes the card's place.
    TutorialViewModel& page = *tutorial.view();
    page.handleNext();
    page.handleNext();
    page.handleNext();
    // The first card already satisfies placed, so the change of width has to be seen first.
    // Otherwise the next check could pass on the old card, before the new one has been positioned.
    ASSERT_TRUE(waitUntil([&] { return window.width() != 360; }));
    EXPECT_TRUE(waitUntil(placed)) << window.x() << "," << window.y();
    tutorial.dismissTutorial(false);
    // The dismissal hides the window at once but releases it on a later turn of the event loop.
    // The reference is still good here and must not be used after settle().
    EXPECT_FALSE(window.isVisible());
    settle();
}

TEST_F(TutorialManagerX11Test, WithACompositorTheWindowCoversTheMainScreen)
{
    TutorialMVPManager& tutorial = make(true);
    tutorial.showTutorial(true);
    ASSERT_TRUE(windows->last);
    // The window takes the whole screen here, where the one without a compositor is as small as
    // its card. The transparent colour lets the desktop show around the card.
    EXPECT_EQ(windows->last->view().geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_EQ(windows->last->view().color(), QColor(Qt::transparent));
    tutorial.dismissTutorial(false);
    settle();
}

TEST_F(TutorialManagerX11Test, TheWindowTakesTheKeys)
{
    XTestInput input;
    ASSERT_TRUE(input.isConnected());
    TutorialMVPManager& tutorial = make(false);
    tutorial.showTutorial(true);
    QQuickView& window = windows->last->view();
    // XTest keys go to whichever window has the focus, so a key sent before the window is active
    // would miss it.
    ASSERT_TRUE(waitUntil([&] { return window.isActive(); })) << "it has the keyboard focus";
    input.tap(input.keycode(XK_space));
    // Waits until Space has moved the tutorial to Learn, so that Escape is tried on a later step
    // and the two keys are checked separately.
    ASSERT_TRUE(waitUntil([&] { return tutorial.view()->currentStep() == TutorialStep::Learn; }));
    input.tap(input.keycode(XK_Escape));
    ASSERT_TRUE(waitUntil([&] { return !tutorial.isShowing(); }));
    // Escape counts as a skip: it closes the tutorial without storing the never-again choice.
    EXPECT_FALSE(stored(TutorialMVPManager::DisabledKey));
    settle();
}
