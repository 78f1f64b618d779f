/*
 * Holds what the box shows and signals only when the visible side or the label text changes.
 */
#include "CustomContentView.h"

CustomContentView::CustomContentView(AudioWaveformViewModel::Dependencies waveform, QObject* parent)
    : QObject(parent)
    , m_waveformViewModel(new AudioWaveformViewModel(std::move(waveform), this))
{
}

CustomContentView::~CustomContentView()
{
    // The child is still alive here; QObject's destructor deletes it after this body.
    m_waveformViewModel->stopAnimating();
}

void CustomContentView::setState(ViewState state)
{
    // Stored even when the side stays, as between two states other than Recording, which send no
    // signal.
    m_currentState = state;
    const bool front = state == ViewState::Recording;
    if (m_showingFront == front)
        return;
    m_showingFront = front;
    Q_EMIT showingFrontChanged();
}

void CustomContentView::setAppIcon(const QPixmap& icon)
{
    m_appIcon->setIcon(icon);
}

void CustomContentView::setBackLabelText(const QString& text)
{
    if (m_backLabelText == text)
        return;
    m_backLabelText = text;
    Q_EMIT backLabelTextChanged();
}
