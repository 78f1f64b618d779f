#pragma once

#include "api/RecognizeAudioFileResponse.h"
#include "app/EnterKeyPress.h"
#include "base/Dispatch.h"

#include <chrono>
#include <functional>
#include <memory>

// The Enter, Shift+Enter or Control+Enter that follows a typed text 0.8 s later, when
// "/vorlin/over_over/enable" is "true" and the result's over_over says so (EnterKeyPress: the
// keys, and when nothing is pressed).
//
// Threads: main thread, which it never holds: what had the focus when the text was typed is read
// and the key pressed on the typing thread (over that thread's own workspace, poster and lock
// check), each after what was handed to that thread before; the 0.8 s pass on the main queue.
class AutomaticEnter {
public:
    using Keys = EnterKeyPress::Keys;
    // Runs the job on the typing thread, with that thread's keys, after the jobs and typings
    // handed to it before.
    using OnTypingThread = std::function<void(std::function<void(const Keys& keys)> job)>;

    struct Dependencies {
        MainScheduler scheduleOnMain;
        OnTypingThread onTypingThread;
    };

    static constexpr std::chrono::milliseconds Delay{800};

    explicit AutomaticEnter(Dependencies dependencies);
    ~AutomaticEnter();

    // "/vorlin/over_over/enable" is exactly "true": the server is asked to say over_over, and
    // the press may follow.
    static bool isEnabled();

    // Right after the response's text was typed. `finished` runs once on the main thread when the
    // press is over or left out (inside the call when none follows): what is typed next goes
    // after it.
    void handleOverOverIfNeeded(const RecognizeAudioFileResponse& response, std::function<void()> finished = {});

private:
    void pressLater(const EnterKeyPress::Focus& remembered, std::function<void()> finished);

    Dependencies m_dependencies;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // delayed steps hold it weakly
};
