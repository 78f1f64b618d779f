#include "support/SteppedAnimationDriver.h"

#include <QCoreApplication>

#include <algorithm>

SteppedAnimationDriver::SteppedAnimationDriver()
{
    install();
}

SteppedAnimationDriver::~SteppedAnimationDriver()
{
    uninstall();
}

void SteppedAnimationDriver::advance(std::chrono::milliseconds duration, std::chrono::milliseconds frame)
{
    for (qint64 left = duration.count(); left > 0;) {
        const qint64 step = std::min<qint64>(left, frame.count());
        // Animations that were just started join the clock on the event loop's next turn.
        QCoreApplication::processEvents();
        m_elapsed += step;
        left -= step;
        QAnimationDriver::advance();
    }
}

void SteppedAnimationDriver::start()
{
    m_elapsed = 0;
    QAnimationDriver::start();
}
