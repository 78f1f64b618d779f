#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

typedef struct _XDisplay Display;

// A bare X client with a focused window that pastes the clipboard on Control+V as told: it asks
// for the list of targets first when `asksTargets`, then for UTF8_STRING `textDelay` later (never
// without one), and again `againAfter` after that read when told (as Chromium reads one paste
// twice), on a connection and thread of its own.
class PastingClient {
public:
    struct Script {
        bool asksTargets = true;
        std::optional<std::chrono::milliseconds> textDelay;
        std::optional<std::chrono::milliseconds> againAfter;
    };

    // Maps its window and gives it the keyboard focus.
    explicit PastingClient(Script script);
    ~PastingClient();
    PastingClient(const PastingClient&) = delete;
    PastingClient& operator=(const PastingClient&) = delete;

    bool isReady() const { return m_ready; }
    // What it pasted, once it has (waiting at most `timeout`); nothing when it read no text.
    std::optional<QString> waitForPaste(std::chrono::milliseconds timeout);
    // What each read of the text got, once it has read that many times (waiting at most `timeout`).
    QList<QString> waitForReads(qsizetype count, std::chrono::milliseconds timeout);

private:
    void serve();
    void paste(unsigned long time);
    // The owner's answer for the target, read from the window's property; nothing when refused.
    std::optional<QByteArray> convert(const char* target, unsigned long time);

    const Script m_script;
    Display* m_display = nullptr;
    unsigned long m_window = 0;
    bool m_ready = false;
    std::mutex m_mutex; // guards m_reads
    QList<QString> m_reads;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};
