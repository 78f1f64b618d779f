#pragma once

#include "ui/overlay/AudioWaveformViewModel.h"
#include "ui/overlay/OverlayAnimation.h"
#include "ui/overlay/WindowStyle.h"

#include <QColor>
#include <QObject>
#include <QPixmap>

#include <functional>

class CustomContentView;
class LiveRecordingView;
class LongRecordingView;

// The overlay panel's content: the rounded, tinted background of the current WindowStyle and at
// most one content view, chosen by the style: the live strip (isLiveRecordingMode), else the
// long-recording box (isLongRecordingMode), else the large box's flip view, and none for a style
// without showCustomView (the idle pill). Its look is FloatingWindowView.qml.
//
// A replaced content view is dropped at once (content() no longer names it) and deleted on the
// next turn of the event loop, after the look has let go of it. Main thread only.
class FloatingWindowView : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY styleChanged)
    Q_PROPERTY(double alphaValue READ alphaValue NOTIFY styleChanged)
    // How long the last style change runs in milliseconds (0: at once), ease-in-ease-out.
    Q_PROPERTY(int styleAnimationMs READ styleAnimationMs NOTIFY styleChanged)
    // The corner radius, reached from cornerRadiusFrom over cornerRadiusAnimationMs along the
    // TimingCurve cornerRadiusCurve; the signal comes with every request, equal values included.
    Q_PROPERTY(double cornerRadius READ cornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(double cornerRadiusFrom READ cornerRadiusFrom NOTIFY cornerRadiusChanged)
    Q_PROPERTY(int cornerRadiusAnimationMs READ cornerRadiusAnimationMs NOTIFY cornerRadiusChanged)
    Q_PROPERTY(int cornerRadiusCurve READ cornerRadiusCurve NOTIFY cornerRadiusChanged)
    // "", "flip", "longRecording" or "liveRecording", and that content view.
    Q_PROPERTY(QString contentKind READ contentKind NOTIFY contentChanged)
    Q_PROPERTY(QObject* content READ content NOTIFY contentChanged)

public:
    struct Dependencies {
        AudioWaveformViewModel::Dependencies waveform;
        std::function<void(const QString&)> print; // the long-recording box's debug lines
        static Dependencies standard();
    };

    FloatingWindowView(const WindowStyle& style, Dependencies dependencies, QObject* parent = nullptr);
    ~FloatingWindowView() override;

    const WindowStyle& style() const { return m_style; }
    bool isLongRecordingMode() const { return m_isLongRecordingMode; }
    bool isLiveRecordingMode() const { return m_isLiveRecordingMode; }
    CustomContentView* customContentView() const { return m_customContentView; }
    LongRecordingView* longRecordingView() const { return m_longRecordingView; }
    LiveRecordingView* liveRecordingView() const { return m_liveRecordingView; }

    QColor backgroundColor() const { return m_style.backgroundColor; }
    double alphaValue() const { return m_style.alphaValue; }
    int styleAnimationMs() const { return m_styleAnimationMs; }
    double cornerRadius() const { return m_cornerRadius; }
    double cornerRadiusFrom() const { return m_cornerRadiusAnimation.from; }
    int cornerRadiusAnimationMs() const { return m_cornerRadiusAnimation.animation.milliseconds(); }
    int cornerRadiusCurve() const { return int(m_cornerRadiusAnimation.animation.curve); }
    QString contentKind() const;
    QObject* content() const;

    // Applies a style at once (its corner radius too) and rebuilds the content view.
    void applyStyle(const WindowStyle& style);
    // Applies a style over its animation duration, keeping the content view when its kind stays;
    // the caller animates the corner radius.
    void applyStyleAnimated(const WindowStyle& style);
    // The corner radius from its present value, or from `from`, to `radius`.
    void setCornerRadius(double radius, const OverlayAnimation& animation = {});
    void animateCornerRadius(double from, double to, const OverlayAnimation& animation);

    // Live strip: its icon; long-recording box: nothing; flip view: both sides.
    void setAppIcon(const QPixmap& icon);
    // Long-recording box: the paused or recording status and time. Flip view: the back side's
    // label text, and the back side turns to the front.
    void updateLongRecordingStatus(bool isPaused, double durationSeconds);

Q_SIGNALS:
    void styleChanged();
    void cornerRadiusChanged();
    void contentChanged();

private:
    struct CornerRadiusAnimation {
        double from = 0;
        OverlayAnimation animation;
    };

    void storeStyle(const WindowStyle& style, int animationMs);
    void removeContentViews();
    void setupContentView();

    Dependencies m_dependencies;
    WindowStyle m_style;
    int m_styleAnimationMs = 0;
    double m_cornerRadius = 0;
    CornerRadiusAnimation m_cornerRadiusAnimation;
    bool m_isLongRecordingMode = false;
    bool m_isLiveRecordingMode = false;
    // Children; at most one is set.
    CustomContentView* m_customContentView = nullptr;
    LongRecordingView* m_longRecordingView = nullptr;
    LiveRecordingView* m_liveRecordingView = nullptr;
};
