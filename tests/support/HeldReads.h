#pragma once

#include "support/TestEnvironment.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// A slow system check as a test drives it: each read takes the answer of the moment it starts
// and returns it only when the test lets that read go, so answers can arrive in any order. Until
// hold() is called reads return at once. Any thread.
class HeldReads {
public:
    explicit HeldReads(bool answer = false) : m_answer(answer) {}
    ~HeldReads() { releaseAll(); }

    void set(bool answer)
    {
        std::lock_guard lock(m_mutex);
        m_answer = answer;
    }
    // Reads from now on wait for their release.
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_holding = true;
    }

    bool read()
    {
        std::unique_lock lock(m_mutex);
        const bool answer = m_answer;
        const std::size_t index = m_released.size();
        m_released.push_back(!m_holding);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released[index]; });
        return answer;
    }

    // How many reads have started.
    int started()
    {
        std::lock_guard lock(m_mutex);
        return int(m_released.size());
    }
    // Waits (bounded) until that many reads have started; whether they did.
    bool waitForStarted(int count, std::chrono::milliseconds bound = TestEnvironment::Patience)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, bound, [&] { return int(m_released.size()) >= count; });
    }
    // Lets the read with that index (from 0, in the order they started) return.
    void release(int index)
    {
        std::lock_guard lock(m_mutex);
        m_released.at(std::size_t(index)) = true;
        m_changed.notify_all();
    }
    // Lets every read return, and those to come at once.
    void releaseAll()
    {
        std::lock_guard lock(m_mutex);
        m_holding = false;
        for (auto&& released : m_released)
            released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_answer;
    bool m_holding = false;
    std::vector<bool> m_released; // one per read, in the order they started
};
