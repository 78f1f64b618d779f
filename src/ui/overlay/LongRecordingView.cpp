/*
 * Turns a recording status and a duration into the strings the look binds to, and traces status
 * changes through the print function. The constructor runs the first update itself, so the status
 * has left None by the time it returns. Later updates replace the time text and touch the status
 * only when it differs.
 */
#include "LongRecordingView.h"

#include "ui/overlay/OverlayDuration.h"
#include "util/DoubleText.h"

namespace {

QString nameOf(LongRecordingView::LongRecordingStatus status)
{
    switch (status) {
    case LongRecordingView::LongRecordingStatus::Recording:
        return QStringLiteral("recording");
    case LongRecordingView::LongRecordingStatus::Paused:
        return QStringLiteral("paused");
    case LongRecordingView::LongRecordingStatus::Processing:
        return QStringLiteral("processing");
    case LongRecordingView::LongRecordingStatus::None:
        break;
    }
    return {};
}

// A rectangle as the debug lines print frames: "(x, y, width, height)", origin at the bottom left
// of the enclosing view.
QString frameText(const QRectF& frame, double enclosingHeight)
{
    // Flips y to count from the bottom: a dot at y 10 and 8 high in a view 25 high prints 25 - 10
    // - 8 = 7. A null frame prints 0 rather than the whole enclosing height.
    const double bottomUpY = frame.isNull() ? 0 : enclosingHeight - frame.y() - frame.height();
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(doubleText(frame.x()), doubleText(bottomUpY), doubleText(frame.width()), doubleText(frame.height()));
}

} // namespace

LongRecordingView::LongRecordingView(std::function<void(const QString&)> print, QObject* parent)
    : QObject(parent)
    , m_print(std::move(print))
{
    // print must hold a callable, since an empty std::function throws when called.
    m_print(QStringLiteral("[DEBUG] statusIndicator 已添加到视图，frame: ") + frameText({}, 0));
    m_print(QStringLiteral("[DEBUG] statusIndicator.layer存在: true"));
    // Queued, so noteLayout can store the real frames first; if it has not run by then, zeros are
    // printed. With this object as the context, the call is dropped if the view is destroyed
    // before its turn.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_print(QStringLiteral("[DEBUG] 约束激活后 statusIndicator frame: ")
                    + frameText(m_indicatorFrame, m_viewFrame.height()));
            m_print(QStringLiteral("[DEBUG] 约束激活后 LongRecordingView frame: ")
                    + frameText(QRectF(QPointF(0, 0), m_viewFrame.size()), m_viewFrame.height()));
        },
        Qt::QueuedConnection);
    update(LongRecordingStatus::Recording, 0);
}

QString LongRecordingView::statusName() const
{
    return nameOf(m_currentStatus);
}

QString LongRecordingView::timeText(double durationSeconds)
{
    const long long seconds = OverlayDuration::wholeSeconds(durationSeconds);
    // Minutes are not carried into hours and the field widens when needed: 6000 s read 100:00.
    return QString::asprintf("%02lld:%02lld", seconds / 60, seconds % 60);
}

void LongRecordingView::update(LongRecordingStatus status, double durationSeconds)
{
    m_timeText = timeText(durationSeconds);
    Q_EMIT timeTextChanged();
    // Has to come before m_currentStatus is assigned: updateAnimation compares the old status with
    // the new one and would otherwise return without printing.
    updateAnimation(status);
    if (m_currentStatus != status) {
        m_currentStatus = status;
        Q_EMIT currentStatusChanged();
    }
}

void LongRecordingView::noteLayout(const QRectF& indicatorFrame, const QRectF& viewFrame)
{
    m_indicatorFrame = indicatorFrame;
    m_viewFrame = viewFrame;
}

void LongRecordingView::updateAnimation(LongRecordingStatus status)
{
    if (m_currentStatus == status)
        return;
    // The constructor's update starts from None, so the first change reads "nil -> Optional"-free:
    // nil -> recording.
    const QString previous = m_currentStatus == LongRecordingStatus::None
        ? QStringLiteral("nil")
        : QStringLiteral("Optional(%1)").arg(nameOf(m_currentStatus));
    m_print(QStringLiteral("[DEBUG] 状态变化: %1 -> %2").arg(previous, nameOf(status)));
    switch (status) {
    case LongRecordingStatus::Recording:
        m_print(QStringLiteral("[DEBUG] 启动呼吸动画"));
        m_print(QStringLiteral("[DEBUG] 呼吸动画已添加，从透明度 0.4 到 1.0，4秒一个呼吸周期"));
        break;
    case LongRecordingStatus::Paused:
        m_print(QStringLiteral("[DEBUG] 暂停状态，无动画"));
        break;
    case LongRecordingStatus::Processing:
        m_print(QStringLiteral("[DEBUG] 启动旋转动画"));
        break;
    case LongRecordingStatus::None:
        break;
    }
}
