#pragma once

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

class TextInputMgr;

// The thread that types. A bus write waits up to 5 s for the target, a paste up to about 5.5 s
// for its read, a copy for the clipboard's new owner: run here, none of them holds the main
// thread, which reads and times the hot keys. Jobs run one at a time, in the order posted.
//
// What they type through is made on this thread and kept for its life: the text-input manager
// with its accessibility focus tracker, a workspace, a lock check and a key poster, each over an
// X connection of its own, none the main thread's. libatspi is bound to this thread
// (AtspiConnection): its calls, and the dispatch of its connections with the focus events, run
// here. No GUI object is touched here: the clipboard is X11Pasteboard's, served from its own
// thread, and our own windows' focused item is asked on the main thread.
//
// Threads: made, posted to and destroyed on the main thread; post() never waits. A job runs on
// the worker and hands its answer back through Dispatch::mainAsync. Destruction runs the jobs
// already posted (each bounded by its own waits, a question of theirs to the main thread answered
// meanwhile), then ends the thread.
class TypingWorker {
public:
    using Job = std::function<void(TextInputMgr& manager)>;
    // Runs on the worker, first: the manager and what it needs, kept until the worker ends.
    using MakeManager = std::function<std::shared_ptr<TextInputMgr>()>;

    explicit TypingWorker(MakeManager makeManager);
    ~TypingWorker();
    TypingWorker(const TypingWorker&) = delete;
    TypingWorker& operator=(const TypingWorker&) = delete;

    void post(Job job);
    // The worker's own thread, for the checks of the promise above.
    const QThread* thread() const { return &m_thread; }

    // On the desktop: the general clipboard and PRIMARY, the accessibility bus, the process's
    // input monitor; made on first use, on the main thread, and ended with the application object.
    static TypingWorker& shared();

private:
    QThread m_thread;
    std::unique_ptr<QObject> m_context; // lives on m_thread: jobs are queued to it
    std::shared_ptr<TextInputMgr> m_manager; // written and read on m_thread only
};
