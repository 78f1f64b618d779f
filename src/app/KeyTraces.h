#pragma once

#include <QString>

#include <functional>

// The coordinator's key traces: standard output only (Console), never the log file; a "%1" in a
// line is the date and time of now.
//
// Main thread, as the coordinator.
class KeyTraces {
public:
    explicit KeyTraces(std::function<QString()> now) : m_now(std::move(now)) {}

    void keyDown(const QString& keyName) const;
    void keyUp(const QString& keyName) const;
    // The press became a shortcut of the focused application, or the screen locked under it.
    void interrupted(const QString& keyName) const;
    void print(const QString& line) const;

private:
    std::function<QString()> m_now;
};
