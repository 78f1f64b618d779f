/*
 * Makes a FIFO and runs a watchdog thread that frees readers blocked on it. The thread polls until
 * the watch is destroyed, so several stuck readers can be freed one after another.
 */
#include "support/FifoFixture.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FifoFixture::FifoFixture(QString path) : m_path(std::move(path))
{
    QFile::remove(m_path);
    m_ok = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
}

FifoFixture::~FifoFixture()
{
    QFile::remove(m_path);
}

// The thread starts in the initializer list and uses m_done and m_freed at once; both are declared
// before m_thread, so they are already initialised.
FifoFixture::Watch::Watch(const FifoFixture& fifo, std::chrono::milliseconds bound)
    : m_thread([this, path = QFile::encodeName(fifo.path()), bound] {
          const auto deadline = std::chrono::steady_clock::now() + bound;
          while (!m_done) {
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
              if (std::chrono::steady_clock::now() < deadline)
                  continue;
              // Succeeds only while a reader has the FIFO open (or waits to).
              const int writer = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              // Without a reader, a non-blocking open for writing fails at once (ENXIO).
              if (writer >= 0) {
                  m_freed = true;
                  ::close(writer);
              }
          }
      })
{
}

FifoFixture::Watch::~Watch()
{
    m_done = true;
    m_thread.join();
}
