#pragma once

#include "ui/overlay/OverlayIcon.h"

#include <QObject>
#include <QPixmap>
#include <QString>

// The live strip's content: the focused application's icon, the newest partial text on one line
// (LiveRecordingView.qml cuts its head and shows edge fades when it is wider than its room) and a
// dot. While listening the dot is red and pulses while the text is the listening placeholder;
// once the key is up and the result is awaited it is blue and pulses, and an empty text reads
// "识别中...". Main thread only.
class LiveRecordingView : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool isPulsing READ isPulsing NOTIFY isPulsingChanged)
    Q_PROPERTY(bool isWaiting READ isWaiting NOTIFY isWaitingChanged)
    Q_PROPERTY(OverlayIcon* appIcon READ appIcon CONSTANT)

public:
    using QObject::QObject;

    static QString placeholderText() { return QStringLiteral("聆听中..."); }
    static QString waitingText() { return QStringLiteral("识别中..."); }

    QString text() const { return m_text; }
    bool isPulsing() const { return m_isPulsing; }
    bool isWaiting() const { return m_isWaiting; }
    OverlayIcon* appIcon() const { return m_appIcon; }

    // A partial text; an empty one shows the placeholder.
    void setText(const QString& text);
    // Listening (false, as the strip starts) or awaiting the result (true).
    void setWaiting(bool waiting);
    // Shown from the next turn of the main queue on.
    void setAppIcon(const QPixmap& icon);

Q_SIGNALS:
    void textChanged();
    void isPulsingChanged();
    void isWaitingChanged();

private:
    void show();

    QString m_partialText;
    QString m_text;
    bool m_isPulsing = false;
    bool m_isWaiting = false;
    OverlayIcon* m_appIcon = new OverlayIcon(this);
};
