#pragma once

#include "ui/tutorial/TutorialViewModel.h"

#include <QObject>

#include <functional>
#include <memory>

class OverlayScreens;
class SettingsStore;
class TutorialWindow;
class TutorialWindows;

// The one owner of the first-run tutorial's window: builds it over the main screen with a new
// tutorial page, counts each showing under "/vorlin/tutorial/shown_count" (an integer), tears it
// down when the page reports a dismissal, and stores the choice never to see it again as the
// Boolean true under "/vorlin/tutorial/disabled".
//
// A call while the tutorial shows brings it to the front and counts nothing. Without a main screen
// nothing is shown. The page and its window are released after the event that dismissed them.
// Traces go to standard output only. Main thread only.
class TutorialMVPManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isShowing READ isShowing NOTIFY isShowingChanged)
    Q_PROPERTY(bool showNeverAgainButton READ showNeverAgainButton NOTIFY showNeverAgainButtonChanged)

public:
    struct Dependencies {
        TutorialWindows* windows = nullptr;      // not owned; none: nothing can be shown
        const OverlayScreens* screens = nullptr; // not owned
        std::function<void()> raiseOverlay;      // the overlay stays above the tutorial
        TutorialViewModel::Dependencies view;
        std::function<void(const QString& line)> print;

        // The windows installed with installWindows(), the desktop's screens, the shared overlay.
        static Dependencies standard();
    };

    static inline const QString ShownCountKey = QStringLiteral("/vorlin/tutorial/shown_count");
    static inline const QString DisabledKey = QStringLiteral("/vorlin/tutorial/disabled");
    // The first run's tutorial is due: never shown, and not turned off for good.
    static bool isFirstShowingDue(const SettingsStore& settings);

    // Made on first use with the standard dependencies and kept for the life of the process.
    static TutorialMVPManager& shared();
    // The windows the shared manager shows the tutorial in; before its first use.
    static void installWindows(std::unique_ptr<TutorialWindows> windows);

    explicit TutorialMVPManager(Dependencies dependencies, QObject* parent = nullptr);
    ~TutorialMVPManager() override;

    bool isShowing() const { return m_isShowing; }
    bool showNeverAgainButton() const { return m_showNeverAgainButton; }
    // The page of the tutorial on screen; none while idle.
    TutorialViewModel* view() const { return m_view.get(); }

    void showTutorial(bool showNeverAgainButton);
    void dismissTutorial(bool neverShowAgain);

Q_SIGNALS:
    void isShowingChanged();
    void showNeverAgainButtonChanged();

private:
    void setShowing(bool showing);

    Dependencies m_dependencies;
    bool m_isShowing = false;
    bool m_showNeverAgainButton = false;
    std::unique_ptr<TutorialViewModel> m_view;
    std::unique_ptr<TutorialWindow> m_window;
};
