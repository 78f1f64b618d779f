#pragma once

#include "app/AnchorPoint.h"
#include "app/DictationOverlay.h"
#include "base/Dispatch.h"
#include "history/LongRecordingOverlay.h"
#include "ui/overlay/FloatingWindowView.h"
#include "ui/overlay/OverlayScreens.h"
#include "ui/overlay/OverlayToasts.h"
#include "ui/overlay/PanelPlacement.h"
#include "ui/overlay/ViewState.h"
#include "ui/overlay/WindowSize.h"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class LiveRecordingView;
class OverlayPanel;
class OverlayWindows;
class Workspace;

// The one overlay of the application: a small always-on-top panel at one of six anchors of a
// screen, showing the idle pill, the live-recording strip, the large recording or recognising
// box, or the long-recording timer, and the toasts beside it. It owns the state machine, the
// styles, the checks of the panel's frame and what keeps the panel in front; it finds
// frames through PanelPlacement, leaves the toasts to OverlayToasts, and drives the panel
// through OverlayPanel and the content through FloatingWindowView.
//
// Coordinates are the overlay's (OverlayScreens.h): points, origin bottom left, y up. State
// changes take effect before their animations run, so a call during an animation sees the new
// currentSize. Delayed work holds the controller weakly. Main thread only, except showToast().
class FloatingWindowController : public QObject, public DictationOverlay, public LongRecordingOverlay {
    Q_OBJECT
public:
    using AnchorPoint = ::AnchorPoint;

    // What callers ask the overlay to show.
    struct OverlayState {
        enum class Kind {
            LiveRecording = 1,
            SmallIdle,
            LargeRecording,
            LargeRecognizing,
        };
        Kind kind = Kind::SmallIdle;
        double width = 0; // the live strip's width

        static OverlayState liveRecording(double width) { return {Kind::LiveRecording, width}; }
        static OverlayState smallIdle() { return {Kind::SmallIdle, 0}; }
        static OverlayState largeRecording() { return {Kind::LargeRecording, 0}; }
        static OverlayState largeRecognizing() { return {Kind::LargeRecognizing, 0}; }

        WindowSize windowSize() const;
        ViewState viewState() const;
        // The case form: "smallIdle", "liveRecording(width: 180.0)", …
        QString description() const;
    };

    struct Dependencies {
        OverlayWindows* windows = nullptr;       // not owned; none: the overlay has no window
        const OverlayScreens* screens = nullptr; // not owned
        Workspace* workspace = nullptr;          // not owned; none: no workspace notifications
        MainScheduler scheduleOnMain;
        std::function<QPixmap()> frontmostAppIcon;
        std::function<bool()> isScreenLocked; // nothing raises the overlay while it answers true
        // Calls back, on the main thread, whenever the screen is locked or unlocked; none: never.
        std::function<void(QObject* context, std::function<void(bool locked)> changed)> observeLock;
        FloatingWindowView::Dependencies view;

        // The windows installed with installWindows(), the desktop's screens and workspace.
        static Dependencies standard();
    };

    static constexpr double LiveRecordingWidth = 180;

    // Made on first use with the standard dependencies and kept for the life of the process.
    static FloatingWindowController& shared();
    // The windows the shared overlay shows itself in; before its first use.
    static void installWindows(std::unique_ptr<OverlayWindows> windows);

    // Builds the panel (when there are windows) and starts keeping it in front: it is raised when
    // another window comes in front of it, when another application is activated, when the
    // desktop space changes and when the screen is unlocked. It hides when the screen is locked:
    // a locker may show its window, and have the panel raised over it, before it says so.
    explicit FloatingWindowController(Dependencies dependencies, QObject* parent = nullptr);
    ~FloatingWindowController() override;

    // States.
    void transition(const OverlayState& state, bool animated);
    void scheduleTransition(const OverlayState& state, std::chrono::milliseconds delay);
    void finishRecognizing() override;
    void startLiveRecording() override;
    void startRecording() override;
    void startRecognizing() override;
    void resetToInitialState() override;
    void updateLiveText(const QString& text) override;
    void showWaitingForResult() override;
    // Levels for the large box's waveform, while it shows its front side.
    void updateAudioLevels(const QList<double>& levels);
    void refreshAppIcon();

    // Long-recording mode: the long-recording box, and every ordinary transition ignored.
    void enterLongRecordingMode() override;
    // Back to the pill, then the panel hides for two seconds (unless a raise comes sooner).
    void exitLongRecordingMode() override;
    double longRecordingDuration() const { return m_longRecordingDuration; }
    void setLongRecordingDuration(double seconds) override { m_longRecordingDuration = seconds; }
    // The long-recording box shows longRecordingDuration as processing.
    void updateLongRecordingDuration() override;
    // The content view's status and time of a running recording (FloatingWindowView).
    void updateLongRecordingStatus(bool isPaused, double seconds) override;
    // The recorder's levels for the large box's waveform (updateAudioLevels).
    void updateLongRecordingLevels(const QVector<double>& levels) override;

    // Toasts: one at a time; a new one replaces the current one. A duration that is NaN or negative
    // lasts no time, one beyond a timer's reach the longest a timer waits (OverlayDuration).
    void showToast(const QString& message, double durationSeconds) override;
    void dismissToast(const QString& message) override;
    void dismissToast();
    // The origin of a toast of that size beside the large box at the anchor; none without a screen.
    std::optional<QPointF> toastFrame(AnchorPoint anchor, const QSizeF& toastSize) const;

    // Placement.
    QRectF frame(const WindowSize& size, std::optional<AnchorPoint> anchor = std::nullopt) const;
    AnchorPoint currentAnchorPoint() const;
    // The visible frame of the chosen screen: the panel's, the one holding the centre of
    // `around` (else of the panel), the mouse's, the main one; the zero rectangle without any.
    QRectF visibleFrame(std::optional<QRectF> around = std::nullopt) const;
    // Puts the panel back on its frame when it is off by more than half a point, for the current
    // size only.
    void forceCorrectWindowSize(const WindowSize& size, std::optional<AnchorPoint> anchor);
    // Stores the anchor (OverlayPosition) and moves the panel there at once.
    void setPosition(AnchorPoint anchor) override;
    // Moves the panel to the anchor at its current size, storing nothing.
    void placeAt(AnchorPoint anchor);
    // Between the pill and the large box, keeping the anchor's corner of the present frame.
    void toggleSize(std::optional<AnchorPoint> anchor = std::nullopt);

    // The panel.
    bool hasWindow() const override { return m_panel != nullptr; }
    void showWindow() override;
    // A raise now and another 0.1 s later.
    void ensureWindowVisible();
    // The panel grows to 1.2 times its size about its centre and returns (0.4 s each way).
    void highlightWindow();
    // The panel's frame; none without a panel.
    std::optional<QRectF> windowFrame() const;

    WindowSize currentSize() const { return m_currentSize; }
    QString currentSizeDescription() const override { return m_currentSize.description(); }
    bool isRecording() const override { return m_isRecording; }
    bool isRecognizing() const override { return m_isRecognizing; }
    bool isLongRecordingMode() const { return m_isLongRecordingMode; }
    OverlayState overlayState() const { return m_overlayState; }
    // The panel's content; none without a panel.
    FloatingWindowView* contentView() const { return m_view.get(); }

private:
    void setupWindow();
    void addObservers();
    void keepInFront();
    // Another window came in front of the panel.
    void handleCovered();
    void handleLockChange(bool locked);
    void handleSpaceChange();
    // The visible frames changed: the panel goes back to its anchor for its current size.
    void handleScreenChange();
    void handleAppActivation(const QVariantMap& userInfo);
    void raisePanel();
    void resize(const WindowSize& size, AnchorPoint anchor, bool animated);
    void setContentState(ViewState state);
    // The live strip while the overlay shows it; none otherwise.
    LiveRecordingView* shownLiveStrip() const;
    void cancelPendingCollapse();
    // Into or out of long-recording mode: the box or the pill at the nearest anchor.
    void switchLongRecordingMode(bool on, std::function<void()> completion);
    // Runs the block after the delay on the main queue while this controller exists.
    WorkItemPtr after(std::chrono::milliseconds delay, std::function<void(FloatingWindowController&)> block);

    Dependencies m_dependencies;
    PanelPlacement m_placement;
    std::unique_ptr<FloatingWindowView> m_view; // outlives the panel that shows it
    std::unique_ptr<OverlayPanel> m_panel;
    QMetaObject::Connection m_spaceChangeObserver;
    QMetaObject::Connection m_appActivationObserver;
    WorkItemPtr m_coverPause; // while it waits, covers are only noted
    bool m_coveredDuringPause = false;
    WindowSize m_currentSize = WindowSize::small();
    bool m_isRecording = false;
    bool m_isRecognizing = false;
    bool m_isLongRecordingMode = false;
    double m_longRecordingDuration = 0;
    OverlayState m_overlayState = OverlayState::smallIdle();
    OverlayToasts m_toasts; // after the panel: its windows close first
    WorkItemPtr m_pendingCollapseTask;
};
