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

    // Moves the clock forward in frames of at most `frame`: each frame runs the pending events (so
    // animations started meanwhile join), then advances the animations.
    void advance(std::chrono::milliseconds duration, std::chrono::milliseconds frame = std::chrono::milliseconds(16));
    // Since the clock last started: Qt adds this to the time it started at.
    qint64 elapsed() const override { return m_elapsed; }

protected:
    void start() override;

private:
    qint64 m_elapsed = 0;
};
