/*
 * Holds the overlay's style, corner radius and content, and announces changes through signals for
 * the look to follow. At most one content view exists at a time: the live strip, the
 * long-recording box or the flip view. storeStyle() sets the mode flags and setupContentView()
 * chooses the view by them, so the style has to be stored first and the old view removed before a
 * new one is made.
 */
#include "FloatingWindowView.h"

#include "ui/overlay/CustomContentView.h"
#include "ui/overlay/LiveRecordingView.h"
#include "ui/overlay/LongRecordingView.h"
#include "util/Console.h"

FloatingWindowView::Dependencies FloatingWindowView::Dependencies::standard()
{
    return {.waveform = AudioWaveformViewModel::Dependencies::standard(), .print = &Console::printLine};
}

FloatingWindowView::FloatingWindowView(const WindowStyle& style, Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
{
    // Signals sent from here reach nobody, as nothing can be connected yet; the look has to read
    // the first values itself.
    applyStyle(style);
}

FloatingWindowView::~FloatingWindowView()
{
    // The view would be deleted as a child in any case; this also stops the waveform and tells
    // listeners to let go first.
    removeContentViews();
}

QString FloatingWindowView::contentKind() const
{
    if (m_liveRecordingView)
        return QStringLiteral("liveRecording");
    if (m_longRecordingView)
        return QStringLiteral("longRecording");
    if (m_customContentView)
        return QStringLiteral("flip");
    return {};
}

QObject* FloatingWindowView::content() const
{
    if (m_liveRecordingView)
        return m_liveRecordingView;
    if (m_longRecordingView)
        return m_longRecordingView;
    return m_customContentView;
}

// Rebuilds the content even when the mode is the same, so text and state start afresh.
void FloatingWindowView::applyStyle(const WindowStyle& style)
{
    storeStyle(style, 0);
    setCornerRadius(style.cornerRadius);
    removeContentViews();
    if (style.showCustomView)
        setupContentView();
}

void FloatingWindowView::applyStyleAnimated(const WindowStyle& style)
{
    // Compared before storeStyle() overwrites the flags with the new ones.
    const bool flagsChanged = style.isLongRecordingMode != m_isLongRecordingMode
        || style.isLiveRecordingMode != m_isLiveRecordingMode;
    const bool hasContent = content() != nullptr;
    storeStyle(style, OverlayAnimation{.duration = style.animationDuration}.milliseconds());
    if (style.showCustomView) {
        // Same mode, so the view stays and keeps its text, icon and state while the panel changes
        // size around it.
        if (hasContent && !flagsChanged)
            return;
        removeContentViews();
        setupContentView();
    } else if (hasContent || flagsChanged) {
        removeContentViews();
    }
}

void FloatingWindowView::setCornerRadius(double radius, const OverlayAnimation& animation)
{
    // Starts from the last target, not from what is on screen: a call halfway through a move from
    // 10 to 20 starts at 20.
    animateCornerRadius(m_cornerRadius, radius, animation);
}

void FloatingWindowView::animateCornerRadius(double from, double to, const OverlayAnimation& animation)
{
    // Set before the signal, so a listener reads the start and the new target together.
    // m_cornerRadius holds the target from the beginning.
    m_cornerRadiusAnimation = {.from = from, .animation = animation};
    m_cornerRadius = to;
    Q_EMIT cornerRadiusChanged();
}

void FloatingWindowView::setAppIcon(const QPixmap& icon)
{
    if (m_isLiveRecordingMode) {
        if (m_liveRecordingView)
            m_liveRecordingView->setAppIcon(icon);
    } else if (!m_isLongRecordingMode && m_customContentView) {
        // The long-recording box takes no icon, so in that mode the call has no effect.
        m_customContentView->setAppIcon(icon);
    }
}

void FloatingWindowView::updateLongRecordingStatus(bool isPaused, double durationSeconds)
{
    using Status = LongRecordingView::LongRecordingStatus;
    if (m_isLongRecordingMode && m_longRecordingView) {
        m_longRecordingView->update(isPaused ? Status::Paused : Status::Recording, durationSeconds);
        return;
    }
    if (m_customContentView) {
        const QString status = isPaused ? QStringLiteral("⏸️ 暂停") : QStringLiteral("🔴 录制中");
        m_customContentView->setBackLabelText(status + QLatin1Char(' ') + LongRecordingView::timeText(durationSeconds));
        // Done only while the front shows; later status updates change the label without setting
        // the state again.
        if (m_customContentView->showingFront())
            m_customContentView->setState(ViewState::Recognizing);
    }
}

void FloatingWindowView::storeStyle(const WindowStyle& style, int animationMs)
{
    // All fields change before the one signal, so no listener sees a new style with old flags.
    m_style = style;
    m_styleAnimationMs = animationMs;
    m_isLongRecordingMode = style.isLongRecordingMode;
    m_isLiveRecordingMode = style.isLiveRecordingMode;
    Q_EMIT styleChanged();
}

void FloatingWindowView::removeContentViews()
{
    QObject* removed = content();
    if (!removed)
        return;
    // Needs the pointer that is cleared just below, so it comes first.
    if (m_customContentView)
        m_customContentView->waveformViewModel()->stopAnimating();
    m_customContentView = nullptr;
    m_longRecordingView = nullptr;
    m_liveRecordingView = nullptr;
    // The look lets go of the view first; its deletion is queued after that.
    Q_EMIT contentChanged();
    removed->deleteLater();
}

// The live flag wins if both are set. Callers clear the old view first; otherwise it would live on
// as a child of this object.
void FloatingWindowView::setupContentView()
{
    if (m_isLiveRecordingMode)
        m_liveRecordingView = new LiveRecordingView(this);
    else if (m_isLongRecordingMode)
        m_longRecordingView = new LongRecordingView(m_dependencies.print, this);
    else
        m_customContentView = new CustomContentView(m_dependencies.waveform, this);
    Q_EMIT contentChanged();
}
