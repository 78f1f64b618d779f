#pragma once

#include "base/Error.h"
#include "util/DictationLimits.h"

#include <QByteArray>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class TencentRealtimeV2WebSocketClient;

// The one path of a session's audio to its connection: cuts converted PCM into 1280-byte frames
// (40 ms at 16 kHz); at the end, what is left as one shorter frame, then, once that is out, the
// end message. The client's own thread keeps them in the order they were handed over.
//
// Audio captured before the engine is ready (the microphone runs from the key press, the
// connection comes up meanwhile) is kept, at most MaxBacklogBytes, and goes out once open() is
// called. The engine takes audio at the pace it is spoken: from open() on, no frame goes out
// more than Lead ahead of the time since then, so a backlog drains at that pace behind the live
// audio, and the end message waits for it.
//
// Threads: every member may be called from any thread (the capture thread appends, the owner
// opens, finishes and closes); the paced frames go out from the scheduler's thread (the main
// thread in the application). onFailure and the continuations run on the client's thread (or on
// the caller's, or the main queue, where said); a client that completes a send at once runs its
// completion under the queue's lock, where only sendEnd() may be called. Made by make_shared: a pending
// pacing step holds it weakly.
class TencentRealtimeV2LiveSendQueue : public std::enable_shared_from_this<TencentRealtimeV2LiveSendQueue> {
public:
    static constexpr qsizetype ChunkSize = 1280;
    static constexpr qsizetype BytesPerSecond = 32000; // 16 kHz, 16-bit mono
    static constexpr std::chrono::milliseconds Lead{500};
    static constexpr qsizetype MaxBacklogBytes = DictationLimits::RecordingLimit.count() * BytesPerSecond; // the limit's worth

    using FailureHandler = std::function<void(const Error& error)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Runs the block after the delay (Dispatch::mainAfter in the application).
    using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> block)>;

    explicit TencentRealtimeV2LiveSendQueue(FailureHandler onFailure, Clock clock = {}, Scheduler scheduler = {});

    // Dropped after finish() or close(); beyond MaxBacklogBytes waiting, dropped with a log line.
    void appendPcm(const QByteArray& pcm);
    // The engine is ready: what waits goes to the client, paced, and so does everything after it.
    // Once per queue.
    void open(std::shared_ptr<TencentRealtimeV2WebSocketClient> client);
    // Stops taking audio and queues what is left as one shorter frame. tailSent runs once that
    // frame is out (at once, on the caller's thread, when nothing was left and nothing waits; on
    // the main queue when nothing was left and the waiting audio went out first); a
    // failed tail goes to onFailure instead. Returns the tail's size, or none (and nothing runs)
    // when the queue had already finished or closed.
    std::optional<qsizetype> finish(std::function<void()> tailSent);
    // Sends the end message; endSent runs once it is out, a failure goes to onFailure. Only after
    // finish()'s tailSent (the queue is open then).
    void sendEnd(std::function<void()> endSent);
    // Drops what is pending; later audio is dropped silently.
    void close();

    // Bytes of audio waiting for the connection or for their turn.
    qsizetype waitingBytes();

private:
    struct Frame {
        QByteArray bytes;
        std::function<void()> sent; // empty for most
    };

    // Hands over every frame whose turn has come; m_mutex held. Schedules the next turn.
    void pump();
    void send(const Frame& frame);

    const FailureHandler m_onFailure;
    const Clock m_clock;
    const Scheduler m_scheduler;
    std::mutex m_mutex; // guards everything below; held while frames are handed over
    std::shared_ptr<TencentRealtimeV2WebSocketClient> m_client; // set once, by open()
    std::chrono::steady_clock::time_point m_openedAt; // with m_client
    qsizetype m_bytesSent = 0; // since open()
    std::deque<Frame> m_frames; // whole frames (and the tail) not handed over yet
    qsizetype m_framedBytes = 0; // their audio
    QByteArray m_pending; // fewer than ChunkSize bytes between appends
    bool m_accepting = true;
    bool m_closed = false;
    bool m_pumpScheduled = false;
    bool m_droppedAudio = false; // logged once
};
