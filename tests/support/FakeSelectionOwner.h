#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

typedef struct _XDisplay Display;

// Another client owning an X selection on a connection and thread of its own, answering as told:
// the owners that misbehave in ways a real clipboard owner can (silent, refusing, huge).
class FakeSelectionOwner {
public:
    enum class Answer {
        Invalid = 0,
        Data,    // the data, in one property (never INCR), built by appends when it is large
        Silence, // no answer at all, as a hung owner
        Refusal, // an answer without a property
        // INCR, then without end (until the requestor's window is gone, or 15 s): the data as one
        // chunk after another, each once the requestor deleted the last (EndlessIncr) or without
        // waiting (IncrFlood); or changes of another property of the requestor's window, which
        // it must look at and drop (IncrNoise).
        EndlessIncr,
        IncrFlood,
        IncrNoise,
        // No answer, or the data as Data gives it: then events sent to the requestor's window
        // without end (as above).
        EventFlood,
        DataThenFlood,
    };
    struct Target {
        QByteArray name;
        Answer answer = Answer::Data;
        QByteArray data;     // 8-bit, of the target's own type
        qsizetype copies = 1; // the data that many times over, appended on the X server
    };

    // TARGETS lists the targets and is answered as targetsAnswer says. beforeAnswer runs on the
    // owner's thread with each target asked for, before the answer goes out (a clipboard manager
    // reads the clipboard there before it answers SAVE_TARGETS).
    FakeSelectionOwner(const char* selection, QList<Target> targets, Answer targetsAnswer = Answer::Data,
                       std::function<void(const QByteArray& target)> beforeAnswer = {});
    ~FakeSelectionOwner();
    FakeSelectionOwner(const FakeSelectionOwner&) = delete;
    FakeSelectionOwner& operator=(const FakeSelectionOwner&) = delete;

    // Whether it holds the selection now.
    bool owns();
    unsigned long window() const { return m_window; }
    // The targets asked for so far, TARGETS included, in order.
    QList<QByteArray> requests();

private:
    void serve();
    void answer(const union _XEvent& request);
    // Sends the data in INCR chunks as the answer says, after the reply announcing them.
    void sendEndlessly(const union _XEvent& request, const QByteArray& data, Answer answer);
    void flood(const union _XEvent& request);

    const QList<Target> m_targets;
    const Answer m_targetsAnswer;
    const std::function<void(const QByteArray&)> m_beforeAnswer;
    Display* m_display = nullptr;
    unsigned long m_window = 0;
    unsigned long m_selection = 0;
    std::mutex m_mutex; // guards m_requests
    QList<QByteArray> m_requests;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};
