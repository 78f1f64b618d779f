#pragma once

#include <QObject>
#include <QRectF>
#include <QString>

#include <functional>

// The long-recording box's content: a status dot (breathing while recording, still while paused,
// spinning while processing) and the elapsed time as minutes and seconds. Its look is
// LongRecordingView.qml, which runs the dot's animation for statusName, so an update that keeps
// the status never restarts it. Its "[DEBUG]" lines go to standard output only. Main thread only.
class LongRecordingView : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString statusName READ statusName NOTIFY currentStatusChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY timeTextChanged)

public:
    enum class LongRecordingStatus {
        None = 0, // before the first update
        Recording,
        Paused,
        Processing,
    };

    // Builds the view in the recording state at 00:00; print receives the debug lines.
    explicit LongRecordingView(std::function<void(const QString&)> print, QObject* parent = nullptr);

    LongRecordingStatus currentStatus() const { return m_currentStatus; }
    // "recording", "paused", "processing"; empty before the first update.
    QString statusName() const;
    QString timeText() const { return m_timeText; }

    // Minutes and seconds of the duration in whole seconds, "%02d:%02d" (3725 s read 62:05); NaN and
    // negative durations read 00:00 (OverlayDuration).
    void update(LongRecordingStatus status, double durationSeconds);
    // Where the view laid out its dot and itself (top-left coordinates), for the debug lines that
    // follow construction on the next turn of the main queue.
    Q_INVOKABLE void noteLayout(const QRectF& indicatorFrame, const QRectF& viewFrame);

    static QString timeText(double durationSeconds);

Q_SIGNALS:
    void currentStatusChanged();
    void timeTextChanged();

private:
    void updateAnimation(LongRecordingStatus status);

    std::function<void(const QString&)> m_print;
    LongRecordingStatus m_currentStatus = LongRecordingStatus::None;
    QString m_timeText = QStringLiteral("00:00");
    QRectF m_indicatorFrame;
    QRectF m_viewFrame;
};
