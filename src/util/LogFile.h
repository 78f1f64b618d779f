#pragma once

#include <QByteArray>
#include <QString>

// Appends to the monthly log files "vorlin-yyyy-MM.log" of a folder. Every append opens, writes
// and closes the file, so a file moved or deleted meanwhile is simply created again by the next.
// The folder is made by the first append into it, and again when an open finds it gone, not for
// every append. Not thread-safe: the logger's queue is its one user.
class LogFile {
public:
    // Appends text (whole lines, each ending in a line feed) to the month's file in folder; on a
    // failure the text is lost from the file, and nothing is reported.
    void append(const QString& folder, const QString& month, const QByteArray& text);

private:
    QString m_madeFolder; // the folder last made or found, so known to exist
};
