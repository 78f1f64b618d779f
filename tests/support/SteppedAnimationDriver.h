#pragma once

#include <QAnimationDriver>

#include <chrono>

// The animation clock of the thread that makes it, stepped by the test: Qt Quick animations and
// QVariantAnimations advance only when advance() moves the time, so a test can stop anywhere in a
// transition. Installed while it lives.
class SteppedAnimationDriver : public QAnimationDriver {
public:
    SteppedAnimationDriver();
    ~SteppedAnimationDriver() override;

    // Moves the clock forward in frames of at most `frame`, advancing the animations each frame.
    void advance(std::chrono::milliseconds duration, std::chrono::milliseconds frame = std::chrono::milliseconds(16));
    qint64 elapsed() const override { return m_elapsed; }

private:
    qint64 m_elapsed = 0;
};
