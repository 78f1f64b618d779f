#pragma once

#include "ui/OverlayIcon.h"

#include <QObject>
#include <QPixmap>
#include <QString>

// The live strip's content: the focused application's icon, the newest partial text on one line
// (LiveRecordingView.qml cuts its head and shows edge fades when it is wider than its room) and a
// red dot that pulses while the text is the listening placeholder. Main thread only.
class LiveRecordingView : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool isPulsing READ isPulsing NOTIFY isPulsingChanged)
    Q_PROPERTY(OverlayIcon* appIcon READ appIcon CONSTANT)

public:
    using QObject::QObject;

    static QString placeholderText() { return QStringLiteral("聆听中..."); }

    QString text() const { return m_text; }
    bool isPulsing() const { return m_isPulsing; }
    OverlayIcon* appIcon() const { return m_appIcon; }

    // A partial text; an empty one shows the placeholder and pulses the dot.
    void setText(const QString& text);
    // Shown from the next turn of the main queue on.
    void setAppIcon(const QPixmap& icon);

Q_SIGNALS:
    void textChanged();
    void isPulsingChanged();

private:
    QString m_text;
    bool m_isPulsing = false;
    OverlayIcon* m_appIcon = new OverlayIcon(this);
};
