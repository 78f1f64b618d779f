#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

// A FIFO where a file is expected (a desktop entry, an icon). Opening it for reading waits for
// a writer for ever, so a test that must not block wraps its call in a Watch: once the bound has
// passed, the watch opens the FIFO for writing and closes it again, which lets a stuck reader
// go, and says that it had to.
class FifoFixture {
public:
    // Makes the FIFO (mode 0600) at the path; ok() tells whether it exists.
    explicit FifoFixture(QString path);
    ~FifoFixture();
    FifoFixture(const FifoFixture&) = delete;
    FifoFixture& operator=(const FifoFixture&) = delete;

    bool ok() const { return m_ok; }
    const QString& path() const { return m_path; }

    class Watch {
    public:
        explicit Watch(const FifoFixture& fifo, std::chrono::milliseconds bound = std::chrono::seconds(30));
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

        // Whether a reader was stuck on the FIFO past the bound (so far).
        bool freedAReader() const { return m_freed; }

    private:
        std::atomic<bool> m_done = false;
        std::atomic<bool> m_freed = false;
        std::thread m_thread;
    };

private:
    QString m_path;
    bool m_ok = false;
};
