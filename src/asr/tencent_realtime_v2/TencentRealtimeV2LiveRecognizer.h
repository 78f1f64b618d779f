#pragma once

#include "asr/tencent_realtime_v2/TencentRealtimeV2Credentials.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2Environment.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2SentenceAssembler.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2SessionResult.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2WebSocketClient.h"
#include "base/Error.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LiveAudioSource;
class TencentRealtimeV2LiveSendQueue;

// One live dictation session with the cloud engine at a time: starts the microphone, asks for
// it once it runs (the check is the sound server's and slow on a loaded machine: the first words
// do not wait for it), opens the signed WebSocket once the microphone runs and is allowed, waits at most 5 s for the socket and
// 5 s more for the engine's first message, streams the microphone as 16 kHz 16-bit mono PCM in
// 1280-byte frames, reports the partial text and, after stop(), the final result.
//
// The microphone may start before the session (startCapture(), at the key press): what it
// captures is kept on this machine, and goes to the engine, from the first word and at the pace
// the engine takes it (TencentRealtimeV2LiveSendQueue), once the session has started. Nothing
// leaves the machine before start(); a teardown before it drops what was kept.
//
// Threads: made and used on the main thread only; every callback and every start completion
// runs there, after the call that caused it has returned. The socket lives on its client's
// thread and the audio on its capture thread; neither ever blocks the main thread.
//
// Errors reach the owner once: a failed start() through its completion (the session is torn
// down first), a failure of a running session through onError (then torn down). Errors are
// TencentRealtimeV2Error::toError() values, or platform errors (audio start, socket send) as
// they came.
//
// A session whose final result never comes (the engine closes normally first, or keeps silent
// for finalResultTimeout after the end message went out) ends with the text last shown: the
// finished sentences and the one still being spoken. The log says that it is incomplete.
//
// Ownership: held by a shared_ptr (create()). Dropping the last one ends the session without
// callbacks (a start() still waiting is answered with sessionClosed); a stop that is under way
// keeps the recogniser alive until the end message is out.
class TencentRealtimeV2LiveRecognizer : public std::enable_shared_from_this<TencentRealtimeV2LiveRecognizer> {
public:
    struct Callbacks {
        std::function<void(const QString& state)> onStateChange;
        std::function<void(const QString& text)> onPartialText;
        std::function<void(const TencentRealtimeV2SessionResult& result)> onFinalText;
        std::function<void(const Error& error)> onError;
        std::function<void(const QString& voiceId)> onVoiceId;
    };
    // none: the microphone is streaming.
    using StartCompletion = std::function<void(const std::optional<Error>& error)>;

    static constexpr std::chrono::milliseconds SocketWait{5000};
    static constexpr std::chrono::milliseconds HandshakeWait{5000};

    static std::shared_ptr<TencentRealtimeV2LiveRecognizer> create(
        TencentRealtimeV2Credentials credentials, QString engineModelType, Callbacks callbacks,
        TencentRealtimeV2Environment environment = TencentRealtimeV2Environment::standard());
    ~TencentRealtimeV2LiveRecognizer();

    // Starts the microphone for the session to come, keeping its audio; nothing when it runs
    // already. A capture that fails fails the start() that follows.
    void startCapture();
    // Starts the capture unless startCapture() did, and the session once the microphone runs.
    void start(StartCompletion completion);
    // Returns at once; the final result comes later through onFinalText. Once per session. A stop
    // while start() is still under way takes effect as soon as the session runs.
    void stop();
    // Ends everything the session holds, without callbacks; a pending start() fails with
    // sessionClosed. With resetRunning false, isRunning() keeps its value.
    void teardown(bool resetRunning);

    bool isRunning() const;
    QString voiceId() const { return m_voiceId; }

private:
    TencentRealtimeV2LiveRecognizer(TencentRealtimeV2Credentials credentials, QString engineModelType,
                                    Callbacks callbacks, TencentRealtimeV2Environment environment);

    // Where the session is. The stop may come while the connection still comes up: the start's
    // own progress is kept with the start (PendingStart), so that both go on.
    enum class Phase {
        Invalid = 0,
        Idle,                   // no session: before start(), after a teardown
        AwaitingMicrophone,     // start() waits for the microphone
        StopAwaitingMicrophone, // the same, and stop() has come: it runs once the session does
        Connecting,             // running: the socket and the engine's first message are awaited
        Streaming,              // running: the audio goes out
        CollectingTail,         // stop(): the microphone streams a moment longer for the last word
        Ending,                 // the tail and the end message go out; the final result is awaited
        Finished,               // the final result has been delivered
    };
    // A start() that has not answered yet, and how far its connection has come; the engine's
    // first message answers it.
    struct PendingStart {
        enum class Socket { Invalid = 0, Opening, Open };
        StartCompletion completion;
        Socket socket = Socket::Opening;
    };
    // The microphone's source.
    enum class Capture {
        Invalid = 0,
        Off,                // none
        Starting,           // the source has not answered its start yet
        StoppingWhenStarted, // the same, and it is to stop as soon as it runs
        Running,            // m_permitted says whether it may be streamed
        Failed,             // m_captureError says why; the start() to come fails with it
    };

    // start() waits for the microphone to run.
    bool isAwaitingMicrophone() const
    {
        return m_start && (m_phase == Phase::AwaitingMicrophone || m_phase == Phase::StopAwaitingMicrophone);
    }
    // Once the microphone runs: whether it may be streamed.
    void askPermission();
    void captureAllowed(bool granted);
    void continueStart();
    void connectSession(const std::optional<QString>& hotwordList);
    void completeStart(const std::optional<Error>& error);
    void failStart(const Error& error);
    void advanceStart();
    void startAudio();
    void failCapture(const Error& error);
    void audioStarted(const std::optional<Error>& error);
    // The microphone failed: a running session fails, a capture waiting for start() keeps the error for it.
    void audioFailed(const Error& error);
    // Stops the microphone; one still starting is stopped as soon as it runs.
    void stopAudio();
    // Stops the microphone at once, also one still starting; the capture is Off.
    void dropAudio();
    void handleEvent(const TencentRealtimeV2WebSocketClient::Event& event);
    void handleEnd(const std::optional<TencentRealtimeV2Error>& error);
    void handleMessage(const TencentRealtimeV2Message& message);
    void sendEndIfNeeded();
    void sendEndMessage();
    void finishSession(const QString& finalText);
    void finishIncomplete(const QString& reason);
    void fail(const Error& error);
    // Wraps a continuation that arrives on any thread: it runs on the main thread, for this
    // session only, and not once the final result is out.
    std::function<void()> onMainForSession(std::function<void(TencentRealtimeV2LiveRecognizer&)> continuation);
    // Runs block on the main thread later, unless this session has ended or been torn down since.
    void later(std::chrono::milliseconds delay, std::function<void()> block);
    // After a callback: false when the owner tore the session down (or a new one began) inside it.
    bool sameSession(quint64 session) const { return session == m_session; }

    const TencentRealtimeV2Credentials m_credentials;
    const QString m_engineModelType;
    const Callbacks m_callbacks;
    const TencentRealtimeV2Environment m_environment;

    // Main thread only.
    quint64 m_session = 0; // changes at every start and teardown; stale events carry an old one
    Phase m_phase = Phase::Idle;
    std::optional<PendingStart> m_start;
    std::shared_ptr<TencentRealtimeV2WebSocketClient> m_webSocketClient;
    std::shared_ptr<TencentRealtimeV2LiveSendQueue> m_sendQueue;
    std::unique_ptr<LiveAudioSource> m_audioSource;
    Capture m_capture = Capture::Off;
    std::optional<bool> m_permitted; // the microphone check's answer for this capture, once it came
    std::optional<Error> m_captureError; // why the capture failed
    TencentRealtimeV2SentenceAssembler m_assembler;
    QString m_voiceId;
};
