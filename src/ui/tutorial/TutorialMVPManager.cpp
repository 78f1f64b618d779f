/*
 * Shows and dismisses the tutorial, holding its page and window as a pair. showTutorial creates
 * the page first, then the window on top of it, and counts the showing at the end. The page's
 * dismissRequested signal leads back to dismissTutorial, which hides the window at once but leaves
 * destruction to a later main-thread step. The windows factory has to be installed before the
 * shared manager is created, because the manager copies the pointer at that moment.
 */
#include "TutorialMVPManager.h"

#include "platform/system/MemoryRelease.h"
#include "ui/overlay/FloatingWindowController.h"
#include "ui/overlay/QtOverlayScreens.h"
#include "ui/tutorial/TutorialWindows.h"
#include "util/Console.h"
#include "util/LogText.h"
#include "util/SettingsManager.h"

#include <QPointer>

namespace {

// A function-local static is constructed on first use, so installing does not depend on the
// initialisation order of other globals.
std::unique_ptr<TutorialWindows>& installedWindows()
{
    static std::unique_ptr<TutorialWindows> windows;
    return windows;
}

} // namespace

TutorialMVPManager::Dependencies TutorialMVPManager::Dependencies::standard()
{
    // Static, because the manager keeps a pointer to it for the life of the process.
    static const QtOverlayScreens screens;
    return {
        .windows = installedWindows().get(),
        .screens = &screens,
        .raiseOverlay = [] { FloatingWindowController::shared().ensureWindowVisible(); },
        .view = TutorialViewModel::Dependencies::standard(),
        .print = &Console::printLine,
    };
}

TutorialMVPManager& TutorialMVPManager::shared()
{
    // Never deleted, so no destructor runs during static destruction at exit.
    static TutorialMVPManager* manager = new TutorialMVPManager(Dependencies::standard());
    return *manager;
}

void TutorialMVPManager::installWindows(std::unique_ptr<TutorialWindows> windows)
{
    installedWindows() = std::move(windows);
}

TutorialMVPManager::TutorialMVPManager(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
}

// Defined here because the header only forward-declares the window type, and destroying the
// unique_ptr needs the complete type.
TutorialMVPManager::~TutorialMVPManager() = default;

void TutorialMVPManager::showTutorial(bool showNeverAgainButton)
{
    const auto print = m_dependencies.print;
    print(QStringLiteral("🔵 [Manager] showTutorial called"));
    // A repeat call ignores its argument; the open page keeps the button choice it was built with.
    if (m_window) {
        print(QStringLiteral("🔵 [Manager] Tutorial already showing, bringing it to the front"));
        m_window->showInFront();
        m_dependencies.raiseOverlay();
        return;
    }
    if (m_showNeverAgainButton != showNeverAgainButton) {
        m_showNeverAgainButton = showNeverAgainButton;
        Q_EMIT showNeverAgainButtonChanged();
    }
    // Absent screens are treated like an absent main screen. Returning here leaves the count and
    // isShowing untouched.
    const std::optional<OverlayScreen> screen = m_dependencies.screens ? m_dependencies.screens->mainScreen() : std::nullopt;
    if (!screen || !m_dependencies.windows) {
        print(QStringLiteral("🔵 [Manager] No main screen, returning"));
        return;
    }

    print(QStringLiteral("🔵 [Manager] Creating tutorial view..."));
    m_view = std::make_unique<TutorialViewModel>(showNeverAgainButton, screen->frame, m_dependencies.view);
    // The slot runs inside the page's own signal. The guarded pointer and the separate copy of
    // print let the closing trace run without touching the manager.
    connect(m_view.get(), &TutorialViewModel::dismissRequested, this, [self = QPointer(this), print](bool neverShowAgain) {
        print(QStringLiteral("🔵 [Manager] onDismiss closure called from contentView"));
        if (self)
            self->dismissTutorial(neverShowAgain);
        print(QStringLiteral("🔵 [Manager] onDismiss closure returning"));
    });
    print(QStringLiteral("🔵 [Manager] Creating window..."));
    // The window refers to the page, so the page must exist first and outlive it.
    m_window = m_dependencies.windows->makeWindow(screen->frame, *m_view);
    print(QStringLiteral("🔵 [Manager] Showing window..."));
    m_window->showInFront();
    // Raised after the tutorial's window, since the one brought up last ends on top.
    m_dependencies.raiseOverlay();
    print(QStringLiteral("🔵 [Manager] Window shown"));
    setShowing(true);

    SettingsStore& settings = SettingsManager::defaults();
    // Counted only once the window is up. The first showing takes the count from 0 to 1, after
    // which isFirstShowingDue answers false.
    SettingsManager::set(SettingsStore::Value(settings.integer(ShownCountKey) + 1), ShownCountKey);
    print(QStringLiteral("🔵 [Manager] showTutorial completed"));
}

bool TutorialMVPManager::isFirstShowingDue(const SettingsStore& settings)
{
    return !settings.boolean(DisabledKey) && settings.integer(ShownCountKey) == 0;
}

// The choice never to show again is stored even when no window is open. Repeated calls are
// harmless to the state, as setShowing signals only a change.
void TutorialMVPManager::dismissTutorial(bool neverShowAgain)
{
    const auto print = m_dependencies.print;
    print(QStringLiteral("🔵 [Manager] dismissTutorial called, neverShowAgain: ") + LogText::boolean(neverShowAgain));
    if (neverShowAgain) {
        print(QStringLiteral("🔵 [Manager] Saving tutorial disabled setting..."));
        SettingsManager::set(SettingsStore::Value(true), DisabledKey);
        print(QStringLiteral("🔵 [Manager] Tutorial disabled setting saved"));
    }
    if (m_window) {
        print(QStringLiteral("🔵 [Manager] Hiding window..."));
        m_window->orderOut();
        // The page is present whenever the window is, because showTutorial makes both and this
        // method releases both.
        m_view->teardown();
        // The page may be in the middle of the key press or click that dismissed it.
        Dispatch::mainAsync([window = std::shared_ptr<TutorialWindow>(std::move(m_window)),
                             view = std::shared_ptr<TutorialViewModel>(std::move(m_view))]() mutable {
            // The window goes first because it still refers to the page. The shared pointers make
            // the closure copyable, which moved-in unique pointers would not.
            window.reset();
            view.reset();
            // Nobody dictates into a closed tutorial: what its window and engine used goes back.
            MemoryRelease::releaseWithFontsSoon();
        });
        print(QStringLiteral("🔵 [Manager] Window hidden and released"));
    } else {
        print(QStringLiteral("🔵 [Manager] Window is nil, nothing to hide"));
    }
    // After the move above both members are already null, so a showTutorial call made before the
    // delayed release builds a fresh pair.
    m_window.reset();
    m_view.reset();
    setShowing(false);
    print(QStringLiteral("🔵 [Manager] dismissTutorial completed"));
}

void TutorialMVPManager::setShowing(bool showing)
{
    if (m_isShowing == showing)
        return;
    m_isShowing = showing;
    Q_EMIT isShowingChanged();
}
