/*
 * Swaps the descriptor beneath stdout for a temporary file, so writes that bypass C stdio are
 * caught too, and swaps it back once.
 */
#include "StandardOutputCapture.h"

#include <cstdio>

#include <unistd.h>

StandardOutputCapture::StandardOutputCapture()
{
    m_file.open();
    // Text buffered earlier belongs to the old target; unflushed, it would end up in the capture.
    std::fflush(stdout);
    m_saved = ::dup(STDOUT_FILENO);
    ::dup2(m_file.handle(), STDOUT_FILENO);
}

StandardOutputCapture::~StandardOutputCapture()
{
    restore();
}

QByteArray StandardOutputCapture::finish()
{
    restore();
    m_file.seek(0);
    return m_file.readAll();
}

void StandardOutputCapture::restore()
{
    if (m_saved < 0)
        return;
    std::fflush(stdout);
    ::dup2(m_saved, STDOUT_FILENO);
    ::close(m_saved);
    // Marks the work as done, so the destructor after finish() changes nothing.
    m_saved = -1;
}
