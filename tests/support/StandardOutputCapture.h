#pragma once

#include <QByteArray>
#include <QTemporaryFile>

// Standard output, redirected into a file for as long as it lives or until finish().
class StandardOutputCapture {
public:
    StandardOutputCapture();
    ~StandardOutputCapture();
    StandardOutputCapture(const StandardOutputCapture&) = delete;
    StandardOutputCapture& operator=(const StandardOutputCapture&) = delete;

    // Puts standard output back and returns what was written to it meanwhile.
    QByteArray finish();

private:
    void restore();

    QTemporaryFile m_file;
    int m_saved = -1;
};
