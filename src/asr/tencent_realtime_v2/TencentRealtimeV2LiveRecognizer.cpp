/*
 * Runs one dictation at a time from microphone to final text. Capture starts first and fills a
 * send queue; once it runs and permission is given, the session announces its voice id, fetches
 * the hot words and opens a signed socket, and the engine's first message releases the queue.
 * stop() collects a tail, flushes the queue, sends the end message and waits for the result.
 * Delayed work carries the number of the session it was made for and is dropped when m_session has
 * moved on.
 */
#include "TencentRealtimeV2LiveRecognizer.h"

#include "asr/LiveAudioSource.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2LiveSendQueue.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2Session.h"
#include "base/Dispatch.h"
#include "util/Logger.h"

#include <QUuid>

// The object must be owned by a shared_ptr, since weak_from_this() and shared_from_this() are used
// throughout.
std::shared_ptr<TencentRealtimeV2LiveRecognizer> TencentRealtimeV2LiveRecognizer::create(
    TencentRealtimeV2Credentials credentials, QString engineModelType, Callbacks callbacks,
    TencentRealtimeV2Environment environment)
{
    return std::shared_ptr<TencentRealtimeV2LiveRecognizer>(new TencentRealtimeV2LiveRecognizer(
        std::move(credentials), std::move(engineModelType), std::move(callbacks), std::move(environment)));
}

TencentRealtimeV2LiveRecognizer::TencentRealtimeV2LiveRecognizer(TencentRealtimeV2Credentials credentials,
                                                                 QString engineModelType, Callbacks callbacks,
                                                                 TencentRealtimeV2Environment environment)
    : m_credentials(std::move(credentials)), m_engineModelType(std::move(engineModelType)),
      m_callbacks(std::move(callbacks)), m_environment(std::move(environment))
{
}

TencentRealtimeV2LiveRecognizer::~TencentRealtimeV2LiveRecognizer()
{
    dropAudio();
    if (m_sendQueue)
        m_sendQueue->close();
    if (m_webSocketClient)
        m_webSocketClient->close();
    // A start still waiting gets its answer even now. It is queued with the completion alone, so
    // nothing refers to the object being destroyed.
    if (m_start) {
        const Error closed = TencentRealtimeV2Error::sessionClosed().toError();
        Dispatch::mainAsync([completion = std::move(m_start->completion), closed] { completion(closed); });
    }
}

// Waiting for the microphone does not count as running. start() therefore also looks at m_start,
// and audioFailed() uses the difference to choose between onError and the start's completion.
bool TencentRealtimeV2LiveRecognizer::isRunning() const
{
    switch (m_phase) {
    case Phase::Connecting:
    case Phase::Streaming:
    case Phase::CollectingTail:
    case Phase::Ending:
        return true;
    case Phase::Idle:
    case Phase::AwaitingMicrophone:
    case Phase::StopAwaitingMicrophone:
    case Phase::Finished:
    case Phase::Invalid:
        break;
    }
    return false;
}

// Can run ahead of start(), so that speech is kept in the queue while the session is still being
// set up. It does nothing while a capture is starting, running or has failed with its error not
// yet reported.
void TencentRealtimeV2LiveRecognizer::startCapture()
{
    // A source still starting from a finished session is replaced.
    if ((m_capture != Capture::Off && m_capture != Capture::StoppingWhenStarted) || isRunning())
        return;
    // The new number is taken before the callbacks below copy it, and it cuts off whatever the
    // previous session left under way.
    const quint64 session = ++m_session;
    // An answer given for an earlier capture must not let this one connect.
    m_permitted.reset();
    m_captureError.reset();
    std::weak_ptr<TencentRealtimeV2LiveRecognizer> weak = weak_from_this();
    m_sendQueue = std::make_shared<TencentRealtimeV2LiveSendQueue>([weak, session](const Error& error) {
        Dispatch::mainAsync([weak, session, error] {
            auto self = weak.lock();
            if (self && self->sameSession(session) && self->m_phase != Phase::Finished)
                self->fail(error);
        });
    });
    // The queue has to exist by now, because startAudio() gives the source a weak reference to it.
    startAudio();
}

void TencentRealtimeV2LiveRecognizer::askPermission()
{
    const quint64 session = m_session;
    std::weak_ptr<TencentRealtimeV2LiveRecognizer> weak = weak_from_this();
    m_environment.requestMicrophonePermission([weak, session](bool granted) {
        // The answer may come before requestMicrophonePermission returns, or on another thread.
        Dispatch::mainAsync([weak, session, granted] {
            auto self = weak.lock();
            // The capture may have failed or been stopped while the user was deciding; the answer
            // then has nothing to continue.
            if (self && self->sameSession(session) && self->m_capture == Capture::Running)
                self->captureAllowed(granted);
        });
    });
}

// Joins a capture that may already be in any state: it begins one, waits for one, goes straight
// on, or reports one that has failed. The completion is kept in m_start until the engine's first
// message or a failure.
void TencentRealtimeV2LiveRecognizer::start(StartCompletion completion)
{
    // Refusals found here are queued, so the caller hears of them after start() has returned.
    auto answer = [completion](const Error& error) { Dispatch::mainAsync([completion, error] { completion(error); }); };
    if (isRunning() || m_start)
        return answer(TencentRealtimeV2Error::invalidRequest(QStringLiteral("实时识别已在运行中")).toError());
    if (auto invalid = m_credentials.validate()) {
        teardown(true); // a capture begun for this session goes with it
        return answer(invalid->toError());
    }
    // The capture failed before there was a start to tell, so the error kept by failCapture() is
    // the answer now.
    if (m_capture == Capture::Failed) {
        // Copied first, because teardown() clears m_captureError.
        const Error error = m_captureError.value_or(TencentRealtimeV2Error::sessionClosed().toError());
        teardown(true);
        return answer(error);
    }
    // Set before the switch: startCapture() may fail at once, and failCapture() reaches the caller
    // through m_start.
    m_start = PendingStart{.completion = std::move(completion)};
    m_phase = Phase::AwaitingMicrophone;
    switch (m_capture) {
    case Capture::Off:
    case Capture::StoppingWhenStarted:
        return startCapture();
    case Capture::Running:
        if (!m_permitted)
            return; // the check's answer goes on
        // The session's callbacks run after start() has returned, as when the microphone answers.
        return Dispatch::mainAsync([weak = weak_from_this(), session = m_session] {
            auto self = weak.lock();
            if (self && self->sameSession(session) && self->isAwaitingMicrophone())
                self->continueStart();
        });
    // The path from here is audioStarted(), askPermission(), captureAllowed() and then
    // continueStart().
    case Capture::Starting:
    case Capture::Failed: // answered above
    case Capture::Invalid:
        return; // the microphone's answer goes on
    }
}

void TencentRealtimeV2LiveRecognizer::captureAllowed(bool granted)
{
    if (!granted)
        return failCapture(TencentRealtimeV2Error::invalidConfiguration(QStringLiteral("麦克风权限未授权")).toError());
    // Remembered because the answer may come before start(), which then finds it set and queues
    // continueStart() itself.
    m_permitted = true;
    // The connection waits for the microphone: a session without one sends nothing.
    if (isAwaitingMicrophone())
        continueStart();
}

void TencentRealtimeV2LiveRecognizer::failCapture(const Error& error)
{
    // Has to come before the next line, since dropAudio() sets the state to Off.
    dropAudio();
    m_capture = Capture::Failed;
    m_captureError = error;
    // With a start pending, failStart() tears everything down and the state returns to Idle and
    // Off. Without one, Failed and its error stay for the next start() to report.
    if (m_start)
        failStart(error);
}

// Entered once capture runs and permission is given. Each callback here may end the session, so
// the number is checked again before the next step.
void TencentRealtimeV2LiveRecognizer::continueStart()
{
    m_assembler.reset();
    // Read before the phase is overwritten: it records that stop() was called during the wait for
    // the microphone.
    const bool stopWhenRunning = m_phase == Phase::StopAwaitingMicrophone;
    m_phase = Phase::Connecting;
    m_voiceId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    const quint64 session = m_session;

    m_callbacks.onVoiceId(m_voiceId);
    if (!sameSession(session))
        return;
    m_callbacks.onStateChange(QStringLiteral("连接实时识别服务..."));
    if (!sameSession(session))
        return;
    // stop() acts from Connecting, so the early request is repeated now. The connection is still
    // made, so that what was recorded can be recognised.
    if (stopWhenRunning)
        stop();

    if (!m_environment.hotwordList)
        return connectSession(std::nullopt);
    std::weak_ptr<TencentRealtimeV2LiveRecognizer> weak = weak_from_this();
    m_environment.hotwordList([weak, session](std::optional<QString> hotwordList) {
        Dispatch::mainAsync([weak, session, hotwordList] {
            auto self = weak.lock();
            if (self && self->sameSession(session) && self->m_start)
                self->connectSession(hotwordList);
        });
    });
}

// Signs the URL for this voice id and opens the socket. Its events arrive by way of the main
// thread, where all session state is changed.
void TencentRealtimeV2LiveRecognizer::connectSession(const std::optional<QString>& hotwordList)
{
    const quint64 session = m_session;
    const TencentRealtimeV2Session signer(m_credentials, m_engineModelType, {.host = m_environment.host});
    const auto url = signer.makeSignedURL(m_voiceId, hotwordList);
    if (!url.ok())
        return failStart(url.error().toError());

    m_webSocketClient = std::make_shared<TencentRealtimeV2WebSocketClient>(
        url.value(), TencentRealtimeV2WebSocketClient::Options{.extraCaCertificates = m_environment.extraCaCertificates});
    std::weak_ptr<TencentRealtimeV2LiveRecognizer> weak = weak_from_this();
    m_webSocketClient->connect({
        .onEvent = [weak, session](const TencentRealtimeV2WebSocketClient::Event& event) {
            Dispatch::mainAsync([weak, session, event] {
                auto self = weak.lock();
                if (self && self->sameSession(session))
                    self->handleEvent(event);
            });
        },
        .onEnd = [weak, session](const std::optional<TencentRealtimeV2Error>& error) {
            Dispatch::mainAsync([weak, session, error] {
                auto self = weak.lock();
                if (self && self->sameSession(session))
                    self->handleEnd(error);
            });
        },
    });
    // Covers the opening of the socket only; once Connected has been handled, the state is Open
    // and the handshake wait set there takes over.
    later(SocketWait, [this] {
        if (m_start && m_start->socket == PendingStart::Socket::Opening)
            failStart(TencentRealtimeV2Error::timeout(QStringLiteral("实时识别连接超时")).toError());
    });
}

void TencentRealtimeV2LiveRecognizer::completeStart(const std::optional<Error>& error)
{
    if (!m_start)
        return;
    // Moved out and cleared before the call, so the completion finds no start pending and cannot
    // be answered twice.
    const StartCompletion completion = std::move(m_start->completion);
    m_start.reset();
    completion(error);
}

void TencentRealtimeV2LiveRecognizer::failStart(const Error& error)
{
    // Everything the session began goes before the caller hears of the failure, and only the
    // caller hears of it (the stream's own end is dropped with the session).
    auto start = std::exchange(m_start, std::nullopt);
    // m_start is already emptied here; otherwise teardown() would answer it with sessionClosed
    // instead of the real error.
    teardown(true);
    if (start)
        start->completion(error);
}

// Called for every message but acts on the first: completeStart() clears m_start, and later calls
// return at the check.
void TencentRealtimeV2LiveRecognizer::advanceStart()
{
    if (!m_start || m_start->socket != PendingStart::Socket::Open)
        return;
    // The engine has spoken: what the microphone kept goes out now, then the live audio.
    if (m_phase == Phase::Connecting)
        m_phase = Phase::Streaming; // a stop that came meanwhile goes on as it is
    if (m_sendQueue)
        m_sendQueue->open(m_webSocketClient);
    const quint64 session = m_session;
    m_callbacks.onStateChange(QStringLiteral("正在实时录制..."));
    // If the callback tore the session down, teardown() has already answered the start with
    // sessionClosed.
    if (sameSession(session))
        completeStart(std::nullopt);
}

// A missing factory and a factory that returns null are the same failure.
void TencentRealtimeV2LiveRecognizer::startAudio()
{
    std::unique_ptr<LiveAudioSource> source = m_environment.makeAudioSource ? m_environment.makeAudioSource() : nullptr;
    if (!source)
        return failCapture(TencentRealtimeV2Error::invalidConfiguration(QStringLiteral("无法创建音频格式转换器")).toError());
    std::weak_ptr<TencentRealtimeV2LiveRecognizer> weak = weak_from_this();
    const quint64 session = m_session;
    // Held weakly, so buffers that arrive after the queue is gone are discarded. They go into the
    // queue without passing through the main thread.
    std::weak_ptr<TencentRealtimeV2LiveSendQueue> queue = m_sendQueue;
    m_audioSource = std::move(source);
    // Set before the source starts, because its answer moves the state on from here.
    m_capture = Capture::Starting;
    m_audioSource->start(
        {
            .onPcm = [queue](const QByteArray& pcm) {
                if (auto sendQueue = queue.lock())
                    sendQueue->appendPcm(pcm);
            },
            .onError = [weak, session](const Error& error) {
                Dispatch::mainAsync([weak, session, error] {
                    auto self = weak.lock();
                    if (self && self->sameSession(session) && self->m_phase != Phase::Finished)
                        self->audioFailed(error);
                });
            },
        },
        [weak, session](const std::optional<Error>& error) {
            // Unlike onError, this does not test for Finished: a source that finishes starting
            // after the session has ended must still reach audioStarted() to be stopped.
            auto self = weak.lock();
            if (self && self->sameSession(session))
                self->audioStarted(error);
        });
}

void TencentRealtimeV2LiveRecognizer::audioStarted(const std::optional<Error>& error)
{
    if (error)
        return failCapture(*error);
    // stopAudio() was called while the source was starting, and this is the first moment it can be
    // dropped.
    if (m_capture == Capture::StoppingWhenStarted)
        return dropAudio();
    m_capture = Capture::Running;
    askPermission();
}

void TencentRealtimeV2LiveRecognizer::audioFailed(const Error& error)
{
    // Before the session runs there is no one to call back: the start to come fails instead.
    if (isRunning())
        fail(error);
    else
        failCapture(error);
}

// Leaves a source that is still starting in place and only marks it; dropAudio() stops it at once
// whatever its state.
void TencentRealtimeV2LiveRecognizer::stopAudio()
{
    if (m_capture == Capture::Starting || m_capture == Capture::StoppingWhenStarted)
        m_capture = Capture::StoppingWhenStarted;
    else
        dropAudio();
}

// May be called repeatedly: without a source it just sets the state to Off.
void TencentRealtimeV2LiveRecognizer::dropAudio()
{
    m_capture = Capture::Off;
    if (!m_audioSource)
        return;
    m_audioSource->stop();
    m_audioSource.reset();
}

void TencentRealtimeV2LiveRecognizer::handleEvent(const TencentRealtimeV2WebSocketClient::Event& event)
{
    auto keepAlive = shared_from_this(); // a callback may drop the owner's reference
    const quint64 session = m_session;
    switch (event.kind) {
    case TencentRealtimeV2WebSocketClient::EventKind::Connected:
        // Moving from Opening to Open disarms the socket timeout and starts the handshake timeout,
        // which lasts until m_start is cleared.
        if (m_start && m_start->socket == PendingStart::Socket::Opening) {
            m_start->socket = PendingStart::Socket::Open;
            later(HandshakeWait, [this] {
                if (m_start)
                    failStart(TencentRealtimeV2Error::timeout(QStringLiteral("等待腾讯握手确认超时")).toError());
            });
        }
        m_callbacks.onStateChange(QStringLiteral("WebSocket 已连接"));
        break;
    case TencentRealtimeV2WebSocketClient::EventKind::Message:
        // The engine's first message, whatever it holds, confirms the handshake: rejections
        // come as errors that end the stream instead.
        advanceStart();
        // advanceStart() runs callbacks, which may have ended the session the message belongs to.
        if (sameSession(session) && event.message)
            handleMessage(*event.message);
        break;
    case TencentRealtimeV2WebSocketClient::EventKind::Completed:
        // Often the final message has finished the session before this; finishSession() then
        // returns at once.
        finishSession(m_assembler.finalText());
        break;
    case TencentRealtimeV2WebSocketClient::EventKind::Invalid:
        break;
    }
}

// An end with an error fails the pending start or the running session. After a finished session
// isRunning() is false, so the close made by finishSession() itself is not reported.
void TencentRealtimeV2LiveRecognizer::handleEnd(const std::optional<TencentRealtimeV2Error>& error)
{
    auto keepAlive = shared_from_this();
    if (m_start) {
        if (error)
            failStart(error->toError());
        return; // a plain close while starting: the running wait reports it
    }
    if (!isRunning())
        return;
    if (error)
        return fail(error->toError());
    finishIncomplete(QStringLiteral("connection closed before the final result"));
}

void TencentRealtimeV2LiveRecognizer::handleMessage(const TencentRealtimeV2Message& message)
{
    const quint64 session = m_session;
    // The texts of a final message are shown as partial results too, before the session finishes.
    for (const QString& text : m_assembler.apply(message)) {
        m_callbacks.onPartialText(text);
        if (!sameSession(session))
            return;
    }
    if (message.isFinal())
        finishSession(m_assembler.finalText());
}

// Moves Connecting or Streaming to CollectingTail, and sendEndIfNeeded() later moves that to
// Ending. The phase changes at once, so a second stop() has no effect; the callbacks come after
// this method has returned.
void TencentRealtimeV2LiveRecognizer::stop()
{
    if (m_phase == Phase::AwaitingMicrophone) {
        m_phase = Phase::StopAwaitingMicrophone; // the permission or the microphone has not answered yet
        return;
    }
    if (m_phase != Phase::Connecting && m_phase != Phase::Streaming)
        return;
    m_phase = Phase::CollectingTail;
    const quint64 session = m_session;
    // The stop sequence holds the recogniser: the tail and the end message go out even when the
    // owner lets go meanwhile.
    auto self = shared_from_this();
    Dispatch::mainAsync([self, session] {
        if (!self->sameSession(session) || self->m_phase == Phase::Finished)
            return;
        self->m_callbacks.onStateChange(QStringLiteral("已停止录音，收集尾音..."));
        // The microphone keeps feeding the queue during this delay, 300 ms by default.
        Dispatch::mainAfter(self->m_environment.tailDelay, [self, session] {
            if (!self->sameSession(session) || self->m_phase == Phase::Finished)
                return;
            self->stopAudio();
            self->m_callbacks.onStateChange(QStringLiteral("等待最终识别结果..."));
            // The state callback may have torn the session down, in which case there is no end
            // message to send.
            if (self->sameSession(session) && self->m_phase != Phase::Finished)
                self->sendEndIfNeeded();
        });
    });
}

void TencentRealtimeV2LiveRecognizer::sendEndIfNeeded()
{
    // Requiring CollectingTail lets the end sequence run once per session.
    if (m_phase != Phase::CollectingTail || !m_sendQueue)
        return;
    m_phase = Phase::Ending;
    // The end message follows the tail only once the tail is out: after a failed tail the session
    // has failed, and nothing more is sent.
    const auto tail = m_sendQueue->finish(onMainForSession([](TencentRealtimeV2LiveRecognizer& self) {
        self.sendEndMessage();
    }));
    if (tail && *tail > 0)
        VLOG_INFO(QStringLiteral("[TencentRealtimeV2][debug] sendEndIfNeeded() flush tail bytes=") + QString::number(*tail));
}

void TencentRealtimeV2LiveRecognizer::sendEndMessage()
{
    VLOG_INFO(QStringLiteral("[TencentRealtimeV2][debug] sendEndIfNeeded() send end for voiceId=") + m_voiceId);
    if (!m_sendQueue)
        return;
    // The wait for the final result counts from the moment the end message is out.
    m_sendQueue->sendEnd(onMainForSession([](TencentRealtimeV2LiveRecognizer& self) {
        // The reference to self stays valid in the block because later() holds the object while it
        // runs the block. With the default wait the reason reads "no final result 10000 ms after
        // the end message".
        self.later(self.m_environment.finalResultTimeout, [&self] {
            self.finishIncomplete(QStringLiteral("no final result ") + QString::number(self.m_environment.finalResultTimeout.count())
                                  + QStringLiteral(" ms after the end message"));
        });
    }));
}

// Ends a session whose final result did not come, after a plain close or a timeout. The owner gets
// onFinalText with the text already on screen, not onError.
void TencentRealtimeV2LiveRecognizer::finishIncomplete(const QString& reason)
{
    VLOG_WARNING(QStringLiteral("[TencentRealtimeV2] ") + reason
                 + QStringLiteral("; the result is incomplete, ending with the text last shown (voiceId=") + m_voiceId
                 + QLatin1Char(')'));
    finishSession(m_assembler.textShown());
}

void TencentRealtimeV2LiveRecognizer::finishSession(const QString& finalText)
{
    if (m_phase == Phase::Finished)
        return;
    // Set first, so that timers and errors still on their way see Finished and do nothing.
    // m_session stays the same, which lets a late audioStarted() through.
    m_phase = Phase::Finished;
    // Collected before the callback, which may begin a new session and so reset the assembler.
    const TencentRealtimeV2SessionResult result{
        .voiceId = m_voiceId,
        .finalText = finalText,
        .stableSentences = m_assembler.stableSentences(),
    };
    stopAudio(); // a next start() begins its own capture
    if (m_sendQueue)
        m_sendQueue->close();
    if (m_webSocketClient)
        m_webSocketClient->close();
    // Comes last: by now audio, queue and socket are shut down, and the callback may start again
    // or release the recogniser.
    m_callbacks.onFinalText(result);
}

void TencentRealtimeV2LiveRecognizer::fail(const Error& error)
{
    // onError may drop the owner's last reference, and members are still used after it.
    auto keepAlive = shared_from_this();
    const quint64 session = m_session;
    m_callbacks.onError(error);
    // If the callback has already torn down or begun another session, that one must be left alone.
    // A start still pending is answered by teardown() with sessionClosed, after onError has given
    // the reason.
    if (sameSession(session))
        teardown(true);
}

void TencentRealtimeV2LiveRecognizer::teardown(bool resetRunning)
{
    // Raised before anything is closed, so that whatever the closing sets off belongs to an old
    // session and is ignored.
    ++m_session;
    dropAudio();
    if (m_sendQueue)
        m_sendQueue->close();
    if (m_webSocketClient)
        m_webSocketClient->close();
    // Emptied before the answer is queued, so a new start() can be accepted before the old
    // completion has run.
    if (auto start = std::exchange(m_start, std::nullopt)) {
        const Error closed = TencentRealtimeV2Error::sessionClosed().toError();
        Dispatch::mainAsync([completion = std::move(start->completion), closed] { completion(closed); });
    }
    m_sendQueue.reset();
    m_webSocketClient.reset();
    m_assembler.reset();
    m_captureError.reset();
    // Without resetRunning a running session counts as running on, with nothing of it left.
    m_phase = resetRunning || !isRunning() ? Phase::Idle : Phase::Streaming;
}

// Runs the block on the main thread after the delay, unless the session has changed or finished by
// then. The object is locked during the call, so blocks may capture this directly.
void TencentRealtimeV2LiveRecognizer::later(std::chrono::milliseconds delay, std::function<void()> block)
{
    std::weak_ptr<TencentRealtimeV2LiveRecognizer> weak = weak_from_this();
    const quint64 session = m_session;
    Dispatch::mainAfter(delay, [weak, session, block = std::move(block)] {
        auto self = weak.lock();
        if (self && self->sameSession(session) && self->m_phase != Phase::Finished)
            block();
    });
}

// Wraps a continuation for the send queue, which may call it from another thread. The session
// number is taken when the wrapper is made, not when it is called, so a late call cannot act on a
// newer session.
std::function<void()> TencentRealtimeV2LiveRecognizer::onMainForSession(
    std::function<void(TencentRealtimeV2LiveRecognizer&)> continuation)
{
    std::weak_ptr<TencentRealtimeV2LiveRecognizer> weak = weak_from_this();
    const quint64 session = m_session;
    return [weak, session, continuation = std::move(continuation)] {
        Dispatch::mainAsync([weak, session, continuation] {
            auto self = weak.lock();
            if (self && self->sameSession(session) && self->m_phase != Phase::Finished)
                continuation(*self);
        });
    };
}
