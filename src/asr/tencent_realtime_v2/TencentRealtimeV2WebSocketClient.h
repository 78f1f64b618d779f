#pragma once

#include "asr/tencent_realtime_v2/TencentRealtimeV2Error.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2Message.h"
#include "base/Error.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// The one WebSocket connection of one real-time session, on a thread of its own. TLS peer
// verification is always on; Options may add CA certificates to the system's (a local engine's
// test CA), for this client only.
//
// What the engine sends becomes an event stream: Connected, Message (code 0 only, in arrival
// order), Completed (right after the message with final 1), then exactly one end: normal, or a
// TencentRealtimeV2Error. Nothing is delivered after the end.
//
// Threads: the public members may be called from any thread (one owner). The stream's functions
// and the send completions run on the client's thread, one at a time, except the normal end that
// close() gives: it runs on close()'s caller, or, when an event is being handed out at that
// moment, on the client's thread as soon as that event's function has returned. No lock of the
// client is held while they run, so they may call the client or wait for another thread; keep
// them short all the same (hop to your own thread). Destroying the client closes it and waits for
// its thread to stop, so the last owner must not let go of it inside a stream function or a
// completion.
//
// Failure texts are short and for people ("服务器拒绝连接: HTTP 403", "连接已断开",
// "服务器证书不受信任", …); the socket's own wording goes to the log.
class TencentRealtimeV2WebSocketClient {
public:
    enum class EventKind { Invalid = 0, Connected, Message, Completed };
    struct Event {
        EventKind kind = EventKind::Invalid;
        std::optional<TencentRealtimeV2Message> message; // for Message
    };
    struct EventStream {
        std::function<void(const Event& event)> onEvent;
        std::function<void(const std::optional<TencentRealtimeV2Error>& error)> onEnd; // none: normal
    };
    // none when the frame was handed to the socket; else the socket's error unchanged, or
    // sessionClosed (as an Error) without a connection.
    using SendCompletion = std::function<void(const std::optional<Error>& error)>;

    struct Options {
        QList<QSslCertificate> extraCaCertificates;
    };

    static constexpr const char* EndMessage = R"({"type":"end"})";

    explicit TencentRealtimeV2WebSocketClient(QUrl url, Options options = {});
    virtual ~TencentRealtimeV2WebSocketClient();
    TencentRealtimeV2WebSocketClient(const TencentRealtimeV2WebSocketClient&) = delete;
    TencentRealtimeV2WebSocketClient& operator=(const TencentRealtimeV2WebSocketClient&) = delete;

    // Opens the socket in the background; events go to the stream. One connect per client.
    void connect(EventStream stream);
    // One binary frame. Frames handed over before the socket opens wait for it, in order.
    // (The two sends are virtual so that a test can stand in for the socket.)
    virtual void send(const QByteArray& frame, SendCompletion completion);
    // The text frame {"type":"end"}, in order with the frames.
    virtual void sendEnd(SendCompletion completion);
    // Ends the stream normally (when it has not ended) and closes the socket with code 1000.
    // Later sends fail with sessionClosed. Idempotent.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
