#pragma once

#include <QString>

// The lines the shared logger writes to this month's log file from construction on.
class LogCapture {
public:
    LogCapture();
    // Waits for the logger, then returns what was appended since construction.
    QString text() const;

private:
    QString m_path;
    qint64 m_start = 0;
};
