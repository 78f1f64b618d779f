/*
 * Both setters only store their input and leave it to show() to derive the text and the pulsing
 * flag, signalling just what changed.
 */
#include "LiveRecordingView.h"

void LiveRecordingView::setText(const QString& text)
{
    m_partialText = text;
    show();
}

void LiveRecordingView::setWaiting(bool waiting)
{
    if (m_isWaiting == waiting)
        return;
    m_isWaiting = waiting;
    Q_EMIT isWaitingChanged();
    show();
}

void LiveRecordingView::show()
{
    const QString shown = !m_partialText.isEmpty() ? m_partialText : m_isWaiting ? waitingText() : placeholderText();
    if (m_text != shown) {
        m_text = shown;
        Q_EMIT textChanged();
    }
    // A partial text ends the pulse while listening, but not while the result is awaited.
    const bool pulsing = m_isWaiting || m_partialText.isEmpty();
    if (m_isPulsing != pulsing) {
        m_isPulsing = pulsing;
        Q_EMIT isPulsingChanged();
    }
}

void LiveRecordingView::setAppIcon(const QPixmap& icon)
{
    m_appIcon->setIcon(icon);
}
