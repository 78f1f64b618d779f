#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A terminal emulator from Debian's packages (xterm, lxterminal) on the test X server, running the
// terminal-reader program: what the terminal passes to its program lands in a file, byte for byte.
class RealTerminal {
public:
    // Starts `program arguments… -e reader file` in a UTF-8 locale and waits until the reader reads
    // and the terminal's window, of that WM_CLASS class, is the active one; for a terminal on the
    // accessibility bus, also until the bus names its focused element.
    RealTerminal(const QString& program, const QStringList& arguments, const QString& windowClass, bool onTheBus);
    ~RealTerminal();
    RealTerminal(const RealTerminal&) = delete;
    RealTerminal& operator=(const RealTerminal&) = delete;

    bool isReady() const { return m_ready; }
    // Waits until the program has read at least that many bytes; all it has read then.
    QByteArray waitForInput(qsizetype bytes);

private:
    QByteArray input() const;

    QTemporaryDir m_folder;
    QString m_file;
    QProcess m_process;
    bool m_ready = false;
};
