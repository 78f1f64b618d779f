#pragma once

#include "base/Error.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class TencentRealtimeV2WebSocketClient;

// The one path of a session's audio to its connection: cuts converted PCM into 1280-byte frames
// (40 ms at 16 kHz) and hands each to the client as soon as it is complete; at the end, what is
// left as one shorter frame, then, once that is out, the end message. The client's own thread
// keeps them in the order they were handed over.
//
// Threads: every member may be called from any thread (the capture thread appends, the owner
// finishes and closes). onFailure and the continuations run on the client's thread (or on the
// caller's, where said), with no lock of the queue held.
class TencentRealtimeV2LiveSendQueue {
public:
    static constexpr qsizetype ChunkSize = 1280;
    using FailureHandler = std::function<void(const Error& error)>;

    TencentRealtimeV2LiveSendQueue(std::shared_ptr<TencentRealtimeV2WebSocketClient> client, FailureHandler onFailure);

    // Dropped after finish() or close().
    void appendPcm(const QByteArray& pcm);
    // Stops taking audio and sends what is left as one shorter frame. tailSent runs once that
    // frame is out (at once, on the caller's thread, when nothing was left); a failed tail goes to
    // onFailure instead. Returns the tail's size, or none (and nothing runs) when the queue had
    // already finished or closed.
    std::optional<qsizetype> finish(std::function<void()> tailSent);
    // Sends the end message; endSent runs once it is out, a failure goes to onFailure.
    void sendEnd(std::function<void()> endSent);
    // Drops what is pending; later audio is dropped silently.
    void close();

private:
    void send(const QByteArray& frame, std::function<void()> sent = {});

    const std::shared_ptr<TencentRealtimeV2WebSocketClient> m_client;
    const FailureHandler m_onFailure;
    std::mutex m_mutex;        // guards m_pending and m_accepting; held while frames are handed over
    QByteArray m_pending;      // fewer than ChunkSize bytes between appends
    bool m_accepting = true;
};
