/*
 * Derives the strip's text and its pulsing state from one partial text, signalling only real
 * changes.
 */
#include "LiveRecordingView.h"

void LiveRecordingView::setText(const QString& text)
{
    const QString shown = text.isEmpty() ? placeholderText() : text;
    if (m_text != shown) {
        m_text = shown;
        Q_EMIT textChanged();
    }
    // Tests the argument, not m_text, so a partial that happens to equal the placeholder does not
    // pulse.
    const bool pulsing = text.isEmpty();
    if (m_isPulsing != pulsing) {
        m_isPulsing = pulsing;
        Q_EMIT isPulsingChanged();
    }
}

void LiveRecordingView::setAppIcon(const QPixmap& icon)
{
    m_appIcon->setIcon(icon);
}
