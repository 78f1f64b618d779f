#include "support/SteppedAnimationDriver.h"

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
        m_elapsed += step;
        left -= step;
        QAnimationDriver::advance();
    }
}
