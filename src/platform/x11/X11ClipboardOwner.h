#pragma once

#include "platform/x11/Pasteboard.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Holds an X selection with content of ours and answers other clients' requests for it, on a
// connection, window and thread of its own: TARGETS, TIMESTAMP and each item's target, large
// items in INCR chunks. Ownership is taken with a server timestamp; losing it to another client
// shows in the activity at once, and so does each answer, an item's with the window that asked.
// On destruction, content we still own on CLIPBOARD is handed to the clipboard manager
// (SAVE_TARGETS) when one runs, within 2 s.
//
// Threads: any; calls block until the owner thread has done them (at most 2 s).
class X11ClipboardOwner {
public:
    explicit X11ClipboardOwner(const char* selection = "CLIPBOARD");
    ~X11ClipboardOwner();
    X11ClipboardOwner(const X11ClipboardOwner&) = delete;
    X11ClipboardOwner& operator=(const X11ClipboardOwner&) = delete;

    // Takes the selection with these items; none offers no data. True once we own it.
    bool own(const Pasteboard::Snapshot& items);
    // Gives the selection up when our content holds it.
    void release();

    Pasteboard::Activity activity();
    // How many times the owner thread has woken from its wait so far.
    int wakeups() const;
    Pasteboard::Activity waitForActivity(const Pasteboard::Activity& seen, Pasteboard::Clock::time_point deadline);

private:
    struct Thread;

    // Runs the work on the owner thread and waits for its answer, at most 2 s.
    bool call(std::function<void(std::function<void(bool)> done)> work);

    std::unique_ptr<Thread> m_state; // used on m_thread, except what m_mutex guards
    std::mutex m_mutex;              // guards m_activity and m_work
    std::condition_variable m_changed;
    Pasteboard::Activity m_activity;
    std::deque<std::function<void()>> m_work;
    std::thread m_thread;
};
