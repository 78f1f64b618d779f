/*
 * Runs the live recogniser against a local fake engine and a microphone fed by hand, and checks
 * what it sends, what it reports and how it ends. The fixture builds an environment that points
 * the recogniser at the fakes, and Observed collects its callbacks and the answer of start(). A
 * usual test sets the engine's behaviour, starts, feeds PCM, stops and compares the engine's
 * record of the session with what was observed. Much of it concerns awkward timing: slow
 * handshakes, held permissions, and stops or releases halfway. Settings of the fixture have to be
 * made before the recogniser is created, because the environment copies several of them.
 */
#include "asr/tencent_realtime_v2/TencentRealtimeV2LiveRecognizer.h"

#include "AsrPrinters.h"
#include "FeedableAudioSource.h"
#include "support/FakeRealtimeEngine.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QUrlQuery>

#include <gtest/gtest.h>

using Recognizer = TencentRealtimeV2LiveRecognizer;
using TestEnvironment::spin;
using TestEnvironment::waitUntil;
using namespace std::chrono_literals;

namespace {

// The fake engine is built with this secret key and checks signatures against it, so a test
// provokes a rejection just by signing with another key.
const TencentRealtimeV2Credentials kCredentials("1250000001", "AKIDfake0123456789", "fakeSecretKey42");

// Everything one recogniser told its owner.
struct Observed {
    QStringList states;
    QStringList partials;
    QList<TencentRealtimeV2SessionResult> finals;
    QList<Error> errors;
    QStringList voiceIds;
    // Two levels, because no answer and an answer without error are different things: the outer
    // optional tells whether start() answered, the inner one holds the error if there was one.
    std::optional<std::optional<Error>> started; // set once start() answered

    // The callbacks keep a pointer to this object. The tests therefore declare it before the
    // recogniser, so that it is still there when the recogniser is destroyed.
    Recognizer::Callbacks callbacks()
    {
        return {
            .onStateChange = [this](const QString& state) { states.append(state); },
            .onPartialText = [this](const QString& text) { partials.append(text); },
            .onFinalText = [this](const TencentRealtimeV2SessionResult& result) { finals.append(result); },
            .onError = [this](const Error& error) { errors.append(error); },
            .onVoiceId = [this](const QString& id) { voiceIds.append(id); },
        };
    }
    // A second answer would silently replace the first, so the completion itself checks that none
    // came before.
    Recognizer::StartCompletion completion()
    {
        return [this](const std::optional<Error>& error) {
            EXPECT_FALSE(started) << "start() answered twice";
            started = error;
        };
    }
    bool waitStarted(std::chrono::milliseconds timeout = TestEnvironment::Patience)
    {
        return waitUntil([this] { return started.has_value(); }, timeout);
    }
};

QByteArray pcmPattern(int size)
{
    // The term i / 251 keeps the frames apart. With i * 7 alone the pattern repeats after 256
    // bytes, and as 1280 is 5 * 256, each frame would look the same and a swapped or repeated one
    // would go unnoticed. With it, the first frame starts with 0 and the second with 5.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) % 256);
    return bytes;
}

std::optional<TencentRealtimeV2Error> realtimeError(const std::optional<Error>& error)
{
    // Empty both for no error and for an error of another domain, so a comparison with an expected
    // recogniser error fails in either case.
    return error ? TencentRealtimeV2Error::fromError(*error) : std::nullopt;
}

class LiveRecognizerTest : public ::testing::Test {
public:
    void SetUp() override
    {
        QString problem;
        ASSERT_TRUE(m_engine.listen(&problem)) << problem.toStdString();
    }

    TencentRealtimeV2Environment environment()
    {
        // The two delays are copied here, so changing them affects recognisers made later. The
        // permission and hot word functions read the fixture's members when they are asked, and
        // can be switched after the recogniser exists.
        return {
            .host = m_engine.host(),
            .extraCaCertificates = m_engine.caCertificates(),
            .makeAudioSource = [audio = m_audio] { return std::make_unique<FeedableAudioSource>(audio); },
            .requestMicrophonePermission = [this](std::function<void(bool)> answer) {
                // The held answer takes the value of m_permission at the moment of asking.
                // Changing the member afterwards does not alter what the test will release.
                if (m_holdPermission)
                    m_heldPermission = [answer, granted = m_permission] { answer(granted); };
                else
                    answer(m_permission);
            },
            .hotwordList = [this](std::function<void(std::optional<QString>)> answer) {
                if (m_holdHotwords)
                    m_heldHotwords = [answer, hotwords = m_hotwords] { answer(hotwords); };
                else
                    answer(m_hotwords);
            },
            .tailDelay = m_tailDelay,
            .finalResultTimeout = m_finalResultTimeout,
        };
    }

    std::shared_ptr<Recognizer> make(Observed& seen, const TencentRealtimeV2Credentials& credentials = kCredentials)
    {
        return Recognizer::create(credentials, "16k_zh_en_2.0", seen.callbacks(), environment());
    }

    // Starts and waits until the microphone streams.
    std::shared_ptr<Recognizer> running(Observed& seen)
    {
        auto recognizer = make(seen);
        recognizer->start(seen.completion());
        EXPECT_TRUE(seen.waitStarted());
        // If no answer came, value_or() supplies a made-up error, so the comparison fails with a
        // readable message instead of reading an empty optional.
        EXPECT_EQ(seen.started.value_or(Error{.description = "no answer"}), std::nullopt);
        return recognizer;
    }

    bool engineSawDisconnect()
    {
        // Looks at the latest session and waits for it, because the engine learns of a closed
        // socket a little after the recogniser closed it.
        return waitUntil([this] { return !m_engine.sessions().isEmpty() && m_engine.sessions().last().disconnected; });
    }

    FakeRealtimeEngine m_engine{kCredentials.secretKey};
    // Shared with the audio sources the environment makes, so the test can feed and inspect the
    // microphone after a recogniser has taken or destroyed its source.
    std::shared_ptr<FeedableAudioSource::State> m_audio = std::make_shared<FeedableAudioSource::State>();
    bool m_permission = true;
    bool m_holdPermission = false; // answered when the test calls m_heldPermission
    std::function<void()> m_heldPermission;
    std::optional<QString> m_hotwords;
    bool m_holdHotwords = false; // answered when the test calls m_heldHotwords
    std::function<void()> m_heldHotwords;
    std::chrono::milliseconds m_tailDelay = 300ms;
    std::chrono::milliseconds m_finalResultTimeout = 10s;
};

} // namespace

TEST_F(LiveRecognizerTest, SessionStreamsFramesInOrderAndAssemblesTheResult)
{
    m_engine.handshakeDelay = 200ms; // audio sent before the engine spoke would show up
    m_hotwords = QStringLiteral("腾讯|10");
    // The second argument tells whether the sentence is finished. Sentence 1 comes first as the
    // unfinished "世" and then as "世界。", which must replace it and not be added to it. The last
    // reply also marks the result as final.
    m_engine.repliesAfterEnd = {m_engine.sentenceReply(0, 1, "你好，"), m_engine.sentenceReply(1, 0, "世"),
                                m_engine.sentenceReply(1, 1, "世界。", true)};
    Observed seen;
    auto recognizer = make(seen);
    recognizer->start(seen.completion());
    // The socket is open but the engine has not spoken: the microphone runs, nothing is sent.
    ASSERT_TRUE(waitUntil([&] { return seen.states.contains("WebSocket 已连接"); }));
    EXPECT_TRUE(m_audio->isRunning());
    EXPECT_FALSE(seen.started);
    ASSERT_TRUE(seen.waitStarted());
    ASSERT_EQ(*seen.started, std::nullopt);
    EXPECT_TRUE(m_audio->isRunning());
    EXPECT_EQ(seen.states, (QStringList{"连接实时识别服务...", "WebSocket 已连接", "正在实时录制..."}));
    ASSERT_EQ(m_engine.sessions().size(), 1);
    const QUrlQuery query(m_engine.sessions()[0].requestUrl);
    EXPECT_TRUE(m_engine.sessions()[0].signatureValid);
    // Read fully decoded, because the separator in the list may be percent-encoded in the URL.
    EXPECT_EQ(query.queryItemValue("hotword_list", QUrl::FullyDecoded), "腾讯|10");
    ASSERT_EQ(seen.voiceIds.size(), 1);
    EXPECT_EQ(seen.voiceIds[0], query.queryItemValue("voice_id"));
    EXPECT_EQ(seen.voiceIds[0].size(), 36);
    EXPECT_EQ(seen.voiceIds[0], seen.voiceIds[0].toLower());

    // 4340 bytes are fed in pieces of 1000, which do not line up with the 1280-byte frames. The
    // recogniser has to cut them anew: three full frames make 3840 bytes, and 500 stay behind
    // until the stop.
    const QByteArray pcm = pcmPattern(3 * 1280 + 500);
    for (qsizetype offset = 0; offset < pcm.size(); offset += 1000)
        ASSERT_TRUE(m_audio->feed(pcm.mid(offset, 1000)));
    // Exactly three frames may leave before the stop. Waiting for them here makes the 500-byte
    // rest the tail that stop() has to send.
    ASSERT_TRUE(waitUntil([&] { return m_engine.sessions()[0].binaryFrames.size() == 3; }));
    recognizer->stop();
    ASSERT_TRUE(waitUntil([&] { return !seen.finals.isEmpty(); }));

    const auto& session = m_engine.sessions()[0];
    // The handshake was delayed by 200 ms while the microphone was already running, so audio sent
    // on the mere opening of the socket would be counted here.
    EXPECT_EQ(session.binaryFramesBeforeFirstReply, 0);
    QList<qsizetype> sizes;
    for (const QByteArray& frame : session.binaryFrames)
        sizes.append(frame.size());
    EXPECT_EQ(sizes, (QList<qsizetype>{1280, 1280, 1280, 500}));
    EXPECT_EQ(session.pcm(), pcm);
    EXPECT_EQ(session.textFrames, QStringList{R"({"type":"end"})"});
    EXPECT_EQ(seen.states, (QStringList{"连接实时识别服务...", "WebSocket 已连接", "正在实时录制...",
                                        "已停止录音，收集尾音...", "等待最终识别结果..."}));
    // Each partial text is the finished sentences followed by the current one, so the user sees
    // the whole text grow and not just its last piece.
    EXPECT_EQ(seen.partials, (QStringList{"你好，", "你好，世", "你好，世界。"}));
    ASSERT_EQ(seen.finals.size(), 1);
    EXPECT_EQ(seen.finals[0].finalText, "你好，世界。");
    EXPECT_EQ(seen.finals[0].voiceId, seen.voiceIds[0]);
    EXPECT_EQ(seen.finals[0].stableSentences.size(), 2);
    EXPECT_TRUE(seen.errors.isEmpty());
    EXPECT_FALSE(recognizer->isRunning());
    EXPECT_FALSE(m_audio->isRunning());
    EXPECT_TRUE(engineSawDisconnect());
    EXPECT_EQ(m_engine.sessions()[0].clientCloseCode, QWebSocketProtocol::CloseCodeNormal);

    // The recogniser can run again, with a new voice id.
    Observed again;
    auto second = running(again);
    EXPECT_NE(again.voiceIds.value(0), seen.voiceIds[0]);
    second->teardown(true);
}

// Speech from the key press on reaches the engine, however long its handshake takes, at the
// pace the engine takes it (the fake refuses audio that runs ahead of real time).
TEST_F(LiveRecognizerTest, EveryWordSpokenWhileTheConnectionComesUpArrives)
{
    // The speech lasts about 3 s. With the 2 s delay the engine answers in the middle of it, and
    // with 4 s after its end, so both a backlog followed by live audio and a pure backlog are
    // covered.
    for (const auto delay : {2000ms, 4000ms}) {
        SCOPED_TRACE(delay.count());
        m_engine.handshakeDelay = delay;
        m_engine.repliesAfterEnd = {m_engine.sentenceReply(0, 1, "都到了。", true)};
        Observed seen;
        auto recognizer = make(seen);
        // Capture begins before start(), so the words spoken between the two calls must be kept as
        // well.
        recognizer->startCapture(); // at the key press
        ASSERT_TRUE(waitUntil([&] { return m_audio->isRunning(); }));
        recognizer->start(seen.completion()); // the press is a dictation
        EXPECT_TRUE(seen.voiceIds.isEmpty() && seen.states.isEmpty()) << "callbacks run after start() has returned";
        // About three seconds of speech, fed as a microphone gives it, from the press on.
        const QByteArray speech = pcmPattern(3 * 32000 + 700);
        QElapsedTimer clock;
        clock.start();
        // At 32 bytes per millisecond a piece of 3200 bytes is 100 ms of sound. The 96700 bytes
        // give thirty such pieces and a last one of 700.
        for (qsizetype offset = 0; offset < speech.size(); offset += 3200) {
            ASSERT_TRUE(m_audio->feed(speech.mid(offset, 3200)));
            // Waits until the clock reaches the end of the piece just fed, for example 200 ms
            // after the second. Counting from the common start keeps small delays from adding up,
            // and a late loop waits 0 ms and catches up.
            spin(std::chrono::milliseconds(qMax<qint64>(0, (offset + 3200) / 32 - clock.elapsed())));
        }
        ASSERT_TRUE(seen.waitStarted(delay + 5s));
        ASSERT_EQ(*seen.started, std::nullopt);
        recognizer->stop();
        // An error ends the wait too, so a failed session is reported by the check below and not
        // by a timeout. The limit is generous because the backlog leaves at the pace of speech:
        // after a 4 s handshake about 3 s of audio are still to be sent.
        ASSERT_TRUE(waitUntil([&] { return !seen.finals.isEmpty() || !seen.errors.isEmpty(); }, 15s));
        const auto& session = m_engine.sessions().last();
        EXPECT_TRUE(seen.errors.isEmpty()) << seen.errors.value(0).description.toStdString();
        EXPECT_FALSE(session.sentAheadOfRealTime);
        EXPECT_EQ(session.binaryFramesBeforeFirstReply, 0);
        EXPECT_EQ(session.audioBytes, speech.size());
        EXPECT_EQ(session.pcm(), speech);
        EXPECT_TRUE(session.receivedEnd());
        EXPECT_EQ(seen.finals.value(0).finalText, "都到了。");
    }
}

TEST_F(LiveRecognizerTest, TheTailIsWhatIsLeftOfTheLastFrame)
{
    // This reply ends the session without any sentence, since the case is about the frames and not
    // the text.
    m_engine.repliesAfterEnd = {m_engine.reply(R"("final":1)")};
    struct Case {
        int bytes;
        QList<qsizetype> frames;
        const char* tailLine; // none: no tail
    };
    // 2560 bytes are two full frames and leave nothing over, 1780 are one frame and a tail of 500,
    // and with 0 bytes there is no audio at all. The last two columns follow from that.
    const Case cases[] = {
        {2560, {1280, 1280}, nullptr},
        {1780, {1280, 500}, "sendEndIfNeeded() flush tail bytes=500"},
        {0, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        LogCapture log;
        Observed seen;
        auto recognizer = running(seen);
        if (c.bytes > 0) {
            ASSERT_TRUE(m_audio->feed(pcmPattern(c.bytes)));
        }
        recognizer->stop();
        ASSERT_TRUE(waitUntil([&] { return !seen.finals.isEmpty(); }));
        QList<qsizetype> sizes;
        for (const QByteArray& frame : m_engine.sessions().last().binaryFrames)
            sizes.append(frame.size());
        EXPECT_EQ(sizes, c.frames);
        const QString lines = log.text();
        // Checked in both directions: a session without a rest must not log a flush, as that would
        // mean an empty frame was attempted.
        EXPECT_EQ(lines.contains("flush tail bytes="), c.tailLine != nullptr);
        if (c.tailLine) {
            EXPECT_TRUE(lines.contains(c.tailLine));
        }
        // The end message goes out in each of the three cases, even when no audio was sent before
        // it.
        EXPECT_TRUE(lines.contains("[TencentRealtimeV2][debug] sendEndIfNeeded() send end for voiceId=" + seen.voiceIds[0]));
        EXPECT_FALSE(lines.contains("signature")) << "the signed URL is never logged";
    }
}

TEST_F(LiveRecognizerTest, BothStartWaitsTimeOutAfterFiveSeconds)
{
    QTcpServer mute; // accepts the connection and never answers the TLS handshake
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    // This engine opens the WebSocket but says nothing, which leaves the recogniser in its second
    // wait. The mute server above keeps another recogniser in the first.
    m_engine.handshake = FakeRealtimeEngine::Handshake::Silence;

    Observed neverOpens, neverSpeaks;
    auto environment = this->environment();
    // Just the host of the copied environment changes. The second recogniser gets a fresh
    // environment that still points to the fake engine.
    environment.host = QStringLiteral("127.0.0.1:%1").arg(mute.serverPort());
    // Each wait counts from its own start and never ends early. The times are taken where the
    // recogniser reports, and only lower bounds are asserted: a loaded machine may make any
    // answer late (the precision of the timer is the dispatch test's).
    QElapsedTimer clock;
    // -1 stands for not reported yet, so the assertions cannot pass on a time that was never
    // taken.
    qint64 openedAfterMs = -1, firstAnsweredMs = -1, secondAnsweredMs = -1;
    Recognizer::Callbacks speaksCallbacks = neverSpeaks.callbacks();
    // Wraps the recording callback. The old one is moved into the capture as a copy before the
    // assignment replaces it, so it still runs after the time has been noted.
    speaksCallbacks.onStateChange = [&, record = speaksCallbacks.onStateChange](const QString& state) {
        if (openedAfterMs < 0 && state == "WebSocket 已连接")
            openedAfterMs = clock.elapsed();
        record(state);
    };
    // Notes the time before passing the answer on, so the moment measured is the recogniser's own
    // and not the one at which waitUntil() looks.
    const auto timed = [&clock](Recognizer::StartCompletion completion, qint64& answeredMs) {
        return [&clock, &answeredMs, completion](const std::optional<Error>& error) {
            answeredMs = clock.elapsed();
            completion(error);
        };
    };
    auto first = Recognizer::create(kCredentials, "16k_zh_en_2.0", neverOpens.callbacks(), environment);
    auto second = Recognizer::create(kCredentials, "16k_zh_en_2.0", speaksCallbacks, this->environment());
    clock.start();
    first->start(timed(neverOpens.completion(), firstAnsweredMs));
    second->start(timed(neverSpeaks.completion(), secondAnsweredMs));
    // Both waits run side by side, so the test takes about one timeout and not two.
    ASSERT_TRUE(waitUntil([&] { return neverOpens.started && neverSpeaks.started; }));
    EXPECT_GE(firstAnsweredMs, 5000);
    ASSERT_GE(openedAfterMs, 0);
    // If the socket opened after 40 ms, an answer before 5035 ms would be too early. The second
    // wait must not be shortened by the time the connection took.
    EXPECT_GE(secondAnsweredMs, openedAfterMs + 5000 - 5); // the timer is set just before the state text
    EXPECT_EQ(realtimeError(*neverOpens.started), TencentRealtimeV2Error::timeout("实时识别连接超时"));
    EXPECT_EQ(realtimeError(*neverSpeaks.started), TencentRealtimeV2Error::timeout("等待腾讯握手确认超时"));
    // Without an answer to the TLS handshake the socket does not open, so the state stays at
    // connecting.
    EXPECT_EQ(neverOpens.states, QStringList{"连接实时识别服务..."});
    EXPECT_EQ(neverSpeaks.states, (QStringList{"连接实时识别服务...", "WebSocket 已连接"}));
    // Torn down before the answer, and reported once.
    EXPECT_FALSE(first->isRunning());
    EXPECT_FALSE(second->isRunning());
    EXPECT_TRUE(engineSawDisconnect());
    // Leaves time for a failure that is wrongly reported a second time through onError.
    spin(100ms);
    EXPECT_TRUE(neverOpens.errors.isEmpty());
    EXPECT_TRUE(neverSpeaks.errors.isEmpty());
}

TEST_F(LiveRecognizerTest, StartFailuresAnswerOnceAndLeaveNothingRunning)
{
    struct Case {
        const char* name;
        std::function<void(LiveRecognizerTest&)> arrange;
        TencentRealtimeV2Credentials credentials;
        std::optional<Error> error;
        // Tells whether the failure needs the engine. If not, the recogniser must fail before it
        // opens a session, reports a state or hands out a voice id.
        bool reachedEngine;
    };
    const Error noSource{.domain = "PulseAudio", .code = 3, .description = "no such source"};
    const QList<Case> cases{
        {"engine rejects the signature", {}, {"1250000001", "AKIDfake0123456789", "wrongKey"},
         TencentRealtimeV2Error::server(4002, "签名校验失败").toError(), true},
        {"microphone refused", [](auto& t) { t.m_permission = false; }, kCredentials,
         TencentRealtimeV2Error::invalidConfiguration("麦克风权限未授权").toError(), false},
        {"empty credential", {}, {"1250000001", "", "k"},
         TencentRealtimeV2Error::invalidConfiguration("QCloudSecretID 为空").toError(), false},
        {"audio does not start", [noSource](auto& t) { t.m_audio->startError = noSource; }, kCredentials, noSource,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The permission and the audio error are put back, since an earlier row may have changed
        // them and would make the next one fail for the wrong reason.
        m_permission = true;
        m_audio->startError.reset();
        const qsizetype sessionsBefore = m_engine.sessions().size();
        if (c.arrange)
            c.arrange(*this);
        Observed seen;
        auto recognizer = make(seen, c.credentials);
        recognizer->start(seen.completion());
        ASSERT_TRUE(seen.waitStarted());
        // The whole Error is compared, so the audio source's own error has to arrive unchanged and
        // not wrapped as a recogniser error.
        EXPECT_EQ(*seen.started, c.error);
        EXPECT_FALSE(recognizer->isRunning());
        EXPECT_FALSE(m_audio->isRunning());
        EXPECT_EQ(m_engine.sessions().size(), sessionsBefore + (c.reachedEngine ? 1 : 0));
        if (c.reachedEngine)
            EXPECT_TRUE(engineSawDisconnect());
        else
            EXPECT_TRUE(seen.states.isEmpty() && seen.voiceIds.isEmpty());
        spin(100ms);
        // The failure was already the answer of start(), so it must not come through onError as
        // well.
        EXPECT_TRUE(seen.errors.isEmpty());
    }
}

TEST_F(LiveRecognizerTest, FailuresOfARunningSessionGoToOnErrorOnce)
{
    const Error conversion{.domain = "Resampler", .code = 3, .description = "conversion failed"};
    struct Case {
        const char* name;
        std::function<void(LiveRecognizerTest&)> act;
        Error error;
    };
    const QList<Case> cases{
        {"server code", [](auto& t) { t.m_engine.sendText(R"({"code":4006,"message":"并发超限"})"); },
         TencentRealtimeV2Error::server(4006, "并发超限").toError()},
        {"abnormal close", [](auto& t) { t.m_engine.closeSession(QWebSocketProtocol::CloseCode(4000)); },
         TencentRealtimeV2Error::network("WebSocket 非正常关闭: 4000").toError()},
        {"audio conversion", [conversion](auto& t) { t.m_audio->reportError(conversion); }, conversion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Observed seen;
        auto recognizer = running(seen);
        // For the audio case the fake source calls the handler while holding its mutex, and its
        // stop() takes the same mutex. The recogniser therefore has to stop the source after the
        // handler has returned, not inside it.
        c.act(*this);
        ASSERT_TRUE(waitUntil([&] { return !seen.errors.isEmpty(); }));
        // Gives a second report time to arrive; the comparison with a list of one error would then
        // fail.
        spin(50ms);
        EXPECT_EQ(seen.errors, QList<Error>{c.error});
        EXPECT_FALSE(recognizer->isRunning());
        EXPECT_FALSE(m_audio->isRunning());
        EXPECT_TRUE(seen.finals.isEmpty());
        EXPECT_TRUE(engineSawDisconnect());
    }
}

TEST_F(LiveRecognizerTest, SessionNeverHangsWithoutTheFinalResult)
{
    // Shortened before running() builds the environment, so that the case with no answer does not
    // wait the usual 10 s.
    m_finalResultTimeout = 300ms;
    struct Case {
        const char* name;
        std::function<void(LiveRecognizerTest&, Recognizer&)> act;
    };
    const QList<Case> cases{
        {"no answer to the end message", [](auto&, Recognizer& r) { r.stop(); }},
        {"normal close before the final result",
         [](auto& t, Recognizer&) { t.m_engine.closeSession(QWebSocketProtocol::CloseCodeNormal); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Observed seen;
        auto recognizer = running(seen);
        m_engine.sendText(m_engine.sentenceReply(0, 1, "完整。"));
        m_engine.sendText(m_engine.sentenceReply(1, 0, "我们一起"));
        // Both texts must have arrived before the act, because the incomplete result is put
        // together from what was received up to then.
        ASSERT_TRUE(waitUntil([&] { return seen.partials.size() == 2; }));
        c.act(*this, *recognizer);
        ASSERT_TRUE(waitUntil([&] { return !seen.finals.isEmpty(); }));
        // The text the user last saw: the finished sentence and the one being spoken.
        EXPECT_EQ(seen.finals[0].finalText, "完整。我们一起");
        // The unfinished sentence is part of the final text but is not counted as stable, so the
        // list holds one sentence while the text shows two.
        EXPECT_EQ(seen.finals[0].stableSentences.size(), 1);
        EXPECT_TRUE(seen.errors.isEmpty());
        EXPECT_FALSE(recognizer->isRunning());
        EXPECT_TRUE(log.text().contains("the result is incomplete")) << log.text().toStdString();
    }
}

TEST_F(LiveRecognizerTest, StartStopAndTeardownRules)
{
    // A second start while the first is under way is refused; the first goes on.
    Observed seen, refused;
    // The early stop() must leave no trace: the start after it has to succeed and go on recording.
    auto recognizer = make(seen);
    recognizer->stop(); // before start: nothing
    recognizer->start(seen.completion());
    recognizer->start(refused.completion());
    ASSERT_TRUE(refused.waitStarted());
    // The refusal goes to the completion of the second call. The first call's answer and its
    // callbacks are not disturbed by it.
    EXPECT_EQ(realtimeError(*refused.started), TencentRealtimeV2Error::invalidRequest("实时识别已在运行中"));
    ASSERT_TRUE(seen.waitStarted());
    // The inner optional is empty, which means the first start() succeeded.
    EXPECT_FALSE(*seen.started);
    EXPECT_TRUE(seen.states.size() == 3 && seen.errors.isEmpty());

    // stop() twice runs the stop sequence once; the end message goes out once.
    recognizer->stop();
    recognizer->stop();
    // The end message follows the tail delay, so it has to be waited for. The pause after it would
    // let a second one through if the repeated stop() had started its own sequence.
    ASSERT_TRUE(waitUntil([&] { return m_engine.sessions().last().receivedEnd(); }));
    spin(100ms);
    EXPECT_EQ(seen.states.count("已停止录音，收集尾音..."), 1);
    EXPECT_EQ(m_engine.sessions().last().textFrames.size(), 1);
    recognizer->teardown(true);
    EXPECT_FALSE(recognizer->isRunning());

    // Teardown while start() waits for the engine: start() fails with sessionClosed, no callback.
    m_engine.handshake = FakeRealtimeEngine::Handshake::Silence;
    Observed waiting;
    auto other = make(waiting);
    other->start(waiting.completion());
    ASSERT_TRUE(waitUntil([&] { return waiting.states.contains("WebSocket 已连接"); }));
    other->teardown(true);
    // Teardown must still answer a pending start(), or its caller would wait for good.
    ASSERT_TRUE(waiting.waitStarted());
    EXPECT_EQ(realtimeError(*waiting.started), TencentRealtimeV2Error::sessionClosed());
    EXPECT_FALSE(other->isRunning());
    EXPECT_TRUE(engineSawDisconnect());
    spin(100ms);
    // Connecting and connected are the two states from before the teardown; nothing may be added
    // after it.
    EXPECT_EQ(waiting.states.size(), 2);
    EXPECT_TRUE(waiting.errors.isEmpty());
}

// Stops, teardowns and releases that come at awkward moments of a session.
TEST_F(LiveRecognizerTest, InterruptionsAtEveryStage)
{
    const Error closed = TencentRealtimeV2Error::sessionClosed().toError();
    using Act = std::function<void(LiveRecognizerTest&, std::shared_ptr<Recognizer>&, Observed&)>;
    // One row is one awkward moment. Its act creates the recogniser through the reference it is
    // given and drives it to that moment, and the other fields state what the common checks after
    // it should find.
    struct Case {
        const char* name;
        Act act;
        std::optional<Error> started; // what start() answered
        // Empty means no final result may come, whereas an empty string means one must come and
        // have no text.
        std::optional<QString> finalText;
        // This and the frame count are compared only when the row opened a session at the engine.
        bool endSent = false;
        qsizetype framesSent = 0;
        bool stillRunning = false;
    };
    const auto waitState = [](Observed& seen, const char* state) {
        // A failed assertion leaves just this lambda, not the act that called it. The loop below
        // looks for fatal failures after the act for that reason.
        ASSERT_TRUE(waitUntil([&] { return seen.states.contains(state); })) << state;
    };
    const QList<Case> cases{
        {"final result during the tail",
         [waitState](auto& t, auto& r, Observed& seen) {
             // A tail long enough for the engine's answer to come first on a loaded machine.
             t.m_tailDelay = 2s;
             // The recogniser is made after the tail delay was set, as the environment copies the
             // delay at that point.
             r = t.running(seen);
             r->stop();
             waitState(seen, "已停止录音，收集尾音...");
             t.m_engine.sendText(t.m_engine.sentenceReply(0, 1, "尾音前。", true));
             ASSERT_TRUE(waitUntil([&] { return !seen.finals.isEmpty(); }));
             // Waits past the end of the tail. If its timer were still alive, it would now send
             // the end message and change the state of a session that is already finished.
             spin(t.m_tailDelay + 100ms);
             EXPECT_FALSE(seen.states.contains("等待最终识别结果..."));
         },
         std::nullopt, "尾音前。"},
        {"teardown during the permission check",
         [](auto& t, auto& r, Observed& seen) {
             t.m_holdPermission = true;
             const qsizetype sessions = t.m_engine.sessions().size();
             r = t.make(seen);
             r->start(seen.completion());
             // Time for the permission to be asked, which is what fills m_heldPermission.
             spin(20ms);
             r->teardown(true);
             // The answer comes after the teardown. It grants the microphone, yet it must not
             // bring the session back to life.
             t.m_heldPermission();
             ASSERT_TRUE(seen.waitStarted());
             spin(100ms);
             EXPECT_TRUE(seen.states.isEmpty() && seen.voiceIds.isEmpty());
             EXPECT_EQ(t.m_engine.sessions().size(), sessions);
         },
         closed},
        {"released mid-session",
         [](auto& t, auto& r, Observed& seen) {
             r = t.running(seen);
             ASSERT_TRUE(t.m_audio->feed(pcmPattern(1280)));
             ASSERT_TRUE(waitUntil([&] { return t.m_engine.sessions().last().binaryFrames.size() == 1; }));
             // Drops the test's reference in the middle of a session. Nothing inside the
             // recogniser may keep it alive, so the engine has to see a normal close without a
             // stop() or a teardown.
             r.reset();
             ASSERT_TRUE(t.engineSawDisconnect());
             EXPECT_EQ(t.m_engine.sessions().last().clientCloseCode, QWebSocketProtocol::CloseCodeNormal);
         },
         std::nullopt, std::nullopt, false, 1},
        {"released while start() waits",
         [waitState](auto& t, auto& r, Observed& seen) {
             t.m_engine.handshake = FakeRealtimeEngine::Handshake::Silence;
             r = t.make(seen);
             r->start(seen.completion());
             waitState(seen, "WebSocket 已连接");
             r.reset();
             // The recogniser is gone, but its start() had not answered yet and must do so with
             // sessionClosed.
             ASSERT_TRUE(seen.waitStarted());
             ASSERT_TRUE(t.engineSawDisconnect());
         },
         closed},
        {"stop() while start() waits",
         [waitState](auto& t, auto& r, Observed& seen) {
             t.m_engine.handshake = FakeRealtimeEngine::Handshake::Silence;
             r = t.make(seen);
             r->start(seen.completion());
             waitState(seen, "WebSocket 已连接");
             ASSERT_TRUE(t.m_audio->feed(pcmPattern(1280))); // spoken before the engine is ready
             r->stop();
             // The local side of the stop runs to its end although the engine is not ready. The
             // kept audio and the end message go on waiting for the engine.
             waitState(seen, "等待最终识别结果...");
             t.m_audio->feed(pcmPattern(1280)); // the microphone is off: this goes nowhere
             spin(100ms);
             EXPECT_FALSE(t.m_engine.sessions().last().receivedEnd()) << "nothing goes before the engine is ready";
             // The first reply makes the engine ready. Now the frame spoken earlier leaves,
             // followed by the end message; the row expects one frame, which also shows that the
             // audio fed after the stop was dropped.
             t.m_engine.sendText(t.m_engine.reply());
             ASSERT_TRUE(seen.waitStarted());
             ASSERT_TRUE(waitUntil([&] { return t.m_engine.sessions().last().receivedEnd(); }));
             t.m_engine.sendText(t.m_engine.sentenceReply(0, 1, "停。", true));
             ASSERT_TRUE(waitUntil([&] { return !seen.finals.isEmpty(); }));
         },
         std::nullopt, "停。", true, 1},
        {"stop() while the permission is asked",
         [waitState](auto& t, auto& r, Observed& seen) {
             t.m_holdPermission = true;
             // The engine ends the session without a sentence, so the expected text is empty but a
             // final result still has to come.
             t.m_engine.repliesAfterEnd = {t.m_engine.reply(R"("final":1)")};
             r = t.make(seen);
             r->start(seen.completion());
             spin(20ms);
             r->stop(); // before the session runs: it stops once it does
             t.m_heldPermission();
             ASSERT_TRUE(seen.waitStarted());
             ASSERT_TRUE(waitUntil([&] { return !seen.finals.isEmpty(); }));
             EXPECT_TRUE(seen.states.contains("已停止录音，收集尾音..."));
         },
         std::nullopt, "", true},
        {"stop() while the hot words load",
         [waitState](auto& t, auto& r, Observed& seen) {
             t.m_holdHotwords = true;
             t.m_engine.repliesAfterEnd = {t.m_engine.reply(R"("final":1)")};
             r = t.make(seen);
             r->start(seen.completion());
             waitState(seen, "连接实时识别服务...");
             r->stop();
             // The stop finishes its tail while the hot words are still loading. The connection is
             // made after they arrive, and the session then goes straight to its end message.
             waitState(seen, "等待最终识别结果...");
             t.m_heldHotwords();
             ASSERT_TRUE(seen.waitStarted());
             ASSERT_TRUE(waitUntil([&] { return !seen.finals.isEmpty(); }));
         },
         std::nullopt, "", true},
        {"the connection waits for the microphone",
         [](auto& t, auto& r, Observed& seen) {
             t.m_audio->holdStarts = true;
             const qsizetype sessions = t.m_engine.sessions().size();
             r = t.make(seen);
             r->start(seen.completion());
             // The source has been asked to start but has not answered, which is the moment the
             // row needs.
             ASSERT_TRUE(waitUntil([&] { return t.m_audio->isStarting(); }));
             spin(200ms);
             EXPECT_EQ(t.m_engine.sessions().size(), sessions) << "no session before the microphone runs";
             t.m_audio->releaseStart();
             ASSERT_TRUE(seen.waitStarted());
             r->stop();
             ASSERT_TRUE(waitUntil([&] { return t.m_engine.sessions().size() == sessions + 1; }));
             // The result arrives during the tail that stop() began, so this row expects a final
             // text but no end message.
             t.m_engine.sendText(t.m_engine.sentenceReply(0, 1, "早。", true));
             ASSERT_TRUE(waitUntil([&] { return !seen.finals.isEmpty(); }));
         },
         std::nullopt, "早。"},
        {"a capture torn down before the session",
         [](auto& t, auto& r, Observed& seen) {
             const qsizetype sessions = t.m_engine.sessions().size();
             r = t.make(seen);
             r->startCapture();
             ASSERT_TRUE(waitUntil([&] { return t.m_audio->isRunning(); }));
             ASSERT_TRUE(t.m_audio->feed(pcmPattern(2560)));
             r->teardown(true);
             // Checked without waiting: teardown has to switch the microphone off before it
             // returns.
             EXPECT_FALSE(t.m_audio->isRunning());
             r.reset();
             spin(200ms);
             EXPECT_EQ(t.m_engine.sessions().size(), sessions) << "nothing left the machine";
             seen.started.emplace(); // no start() to answer
         },
         std::nullopt},
        {"the microphone fails before the session",
         [](auto& t, auto& r, Observed& seen) {
             const qsizetype sessions = t.m_engine.sessions().size();
             r = t.make(seen);
             r->startCapture();
             ASSERT_TRUE(waitUntil([&] { return t.m_audio->isRunning(); }));
             t.m_audio->reportError(Error{.domain = "Microphone", .code = 5, .description = "device gone"});
             // The recogniser stops the failed source on its own, although no session exists that
             // could report the error.
             ASSERT_TRUE(waitUntil([&] { return !t.m_audio->isRunning(); }));
             spin(100ms);
             EXPECT_TRUE(seen.errors.isEmpty()) << "no session to fail yet";
             r->start(seen.completion()); // the failure is the start's
             // The failure is already known here, but the caller gets it after start() has
             // returned, like other answers.
             EXPECT_FALSE(seen.started) << "answered only after start() has returned";
             ASSERT_TRUE(seen.waitStarted());
             EXPECT_EQ(t.m_engine.sessions().size(), sessions);
         },
         Error{.domain = "Microphone", .code = 5, .description = "device gone"}},
        {"teardown(false)",
         [](auto& t, auto& r, Observed& seen) {
             r = t.running(seen);
             r->teardown(false);
             ASSERT_TRUE(t.engineSawDisconnect());
             Observed refused;
             // teardown(false) closes the connection but leaves the recogniser marked as running,
             // so a new start() is refused. The teardown(true) at the end of the loop clears that.
             r->start(refused.completion());
             ASSERT_TRUE(refused.waitStarted());
             EXPECT_EQ(realtimeError(*refused.started), TencentRealtimeV2Error::invalidRequest("实时识别已在运行中"));
         },
         std::nullopt, std::nullopt, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so whatever an earlier act may have changed is put back
        // before the next one.
        m_engine.handshake = FakeRealtimeEngine::Handshake::Acknowledge;
        m_engine.repliesAfterEnd.clear();
        m_holdPermission = m_holdHotwords = m_audio->holdStarts = false;
        m_tailDelay = 300ms;
        const qsizetype sessionsBefore = m_engine.sessions().size();
        Observed seen;
        std::shared_ptr<Recognizer> recognizer;
        c.act(*this, recognizer, seen);
        // A failed act leaves the recogniser in an unknown state, and the checks below would only
        // add misleading failures.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(seen.waitStarted());
        // Late callbacks get a moment to arrive before the lists are compared.
        spin(50ms);
        EXPECT_EQ(*seen.started, c.started);
        EXPECT_TRUE(seen.errors.isEmpty());
        EXPECT_EQ(seen.finals.size(), c.finalText ? 1 : 0);
        if (c.finalText && !seen.finals.isEmpty()) {
            EXPECT_EQ(seen.finals[0].finalText, *c.finalText);
        }
        if (recognizer) {
            EXPECT_EQ(recognizer->isRunning(), c.stillRunning);
        }
        EXPECT_FALSE(m_audio->isRunning());
        // Without a new session the last one belongs to an earlier row and says nothing about this
        // one.
        if (m_engine.sessions().size() > sessionsBefore) {
            const auto& session = m_engine.sessions().last();
            EXPECT_EQ(session.receivedEnd(), c.endSent);
            EXPECT_EQ(session.binaryFrames.size(), c.framesSent);
        }
        if (recognizer)
            recognizer->teardown(true);
    }
}

// The microphone's check asks the sound server, slow on a loaded machine: the microphone runs
// without waiting for it, and nothing is streamed until it answers; a refusal stops it.
TEST_F(LiveRecognizerTest, TheMicrophoneRunsBeforeItsCheckAnswersAndARefusalStopsIt)
{
    for (const bool granted : {true, false}) {
        SCOPED_TRACE(granted);
        m_holdPermission = true;
        m_permission = granted;
        const qsizetype sessions = m_engine.sessions().size();
        Observed seen;
        auto recognizer = make(seen);
        recognizer->startCapture(); // at the key press
        // Both conditions are needed: the microphone is running and the check has been asked but
        // not answered. The test then holds the recogniser exactly between the two.
        ASSERT_TRUE(waitUntil([&] { return m_audio->isRunning() && m_heldPermission; })) << "the microphone waits";
        recognizer->start(seen.completion());
        spin(100ms);
        // Capturing is allowed before the check answers, connecting is not. The count is taken per
        // round because the engine keeps the sessions of the earlier one.
        EXPECT_EQ(m_engine.sessions().size(), sessions) << "nothing goes before the check answers";
        m_heldPermission();
        ASSERT_TRUE(seen.waitStarted());
        if (granted) {
            EXPECT_EQ(*seen.started, std::nullopt);
            EXPECT_EQ(m_engine.sessions().size(), sessions + 1);
        } else {
            // The refusal becomes the answer of start(), and the microphone that was running ahead
            // of it must be off by then.
            EXPECT_EQ(*seen.started, TencentRealtimeV2Error::invalidConfiguration("麦克风权限未授权").toError());
            EXPECT_FALSE(m_audio->isRunning());
            EXPECT_EQ(m_engine.sessions().size(), sessions);
        }
        recognizer->teardown(true);
        // Cleared so that the wait in the next round sees that round's question and not the answer
        // left from this one.
        m_heldPermission = nullptr;
    }
}
