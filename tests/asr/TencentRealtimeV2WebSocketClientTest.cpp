/*
 * Runs the WebSocket client against a local fake engine over TLS and checks what reaches its
 * caller: events, the single end of the stream, and the result of each send. A test connects with
 * a Recorder's functions, makes the engine or the client act, and polls with waitUntil() until the
 * recorder shows the outcome. The callbacks run on the client's thread while the test reads on its
 * own, so the recorder guards its state with a mutex. Besides the normal session, the tests cover
 * server errors, closes, failed connections, calls to close() from awkward places, and sends
 * before or after the connection.
 */
#include "asr/tencent_realtime_v2/TencentRealtimeV2WebSocketClient.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2Session.h"

#include "AsrPrinters.h"
#include "support/FakeRealtimeEngine.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "support/TestTls.h"

#include <QCoreApplication>
#include <QSslServer>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <atomic>

#include <mutex>

using Client = TencentRealtimeV2WebSocketClient;
using TestEnvironment::waitUntil;

namespace {

// The fake engine is given the same secret key, which lets it verify the signature in the URL that
// the session makes.
const TencentRealtimeV2Credentials kCredentials("1250000001", "AKIDfake0123456789", "fakeSecretKey42");

// What a client's stream and sends delivered (on the client's thread).
struct Recorder {
    // Mutable so that the const read() can lock it.
    mutable std::mutex mutex;
    QList<Client::EventKind> events;
    QList<TencentRealtimeV2Message> messages;
    // A count and not a flag, so that a second end would be noticed.
    int ends = 0;
    std::optional<TencentRealtimeV2Error> endError;
    // One entry per completed send, in order of completion; nullopt stands for success.
    QList<std::optional<Error>> sendResults;

    // The returned functions hold a pointer to this recorder, so it has to outlive the client. The
    // tests declare the recorder before the client, which destroys the client first.
    Client::EventStream stream()
    {
        return {
            .onEvent = [this](const Client::Event& event) {
                std::lock_guard lock(mutex);
                events.append(event.kind);
                // Connected and Completed come without a message, so messages can be shorter than
                // events.
                if (event.message)
                    messages.append(*event.message);
            },
            .onEnd = [this](const std::optional<TencentRealtimeV2Error>& error) {
                std::lock_guard lock(mutex);
                ++ends;
                endError = error;
            },
        };
    }
    Client::SendCompletion sendCompletion()
    {
        return [this](const std::optional<Error>& error) {
            std::lock_guard lock(mutex);
            sendResults.append(error);
        };
    }
    // Returns a copy made under the lock, so the caller can inspect it while callbacks go on. Two
    // calls are two separate snapshots. Reading endError after ended() is still sound, because
    // onEnd sets both under one lock.
    template <typename T> T read(T Recorder::*member) const
    {
        std::lock_guard lock(mutex);
        return this->*member;
    }
    bool ended() const { return read(&Recorder::ends) > 0; }
    bool connected() const { return read(&Recorder::events).contains(Client::EventKind::Connected); }
};

// GoogleTest builds a new fixture for each test, so every test starts with its own engine and an
// empty session list. Cases looped over inside one test share that engine.
class TencentRealtimeV2WebSocketClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString problem;
        ASSERT_TRUE(m_engine.listen(&problem)) << problem.toStdString();
    }

    // Builds a client for a freshly signed URL without connecting it. An empty host means the fake
    // engine; with trustTestCa false the engine's CA is left out of the options, so its
    // certificate is not accepted.
    std::unique_ptr<Client> makeClient(bool trustTestCa = true, const QString& host = {})
    {
        TencentRealtimeV2Session session(kCredentials, "16k_zh_en_2.0", {.host = host.isEmpty() ? m_engine.host() : host});
        auto url = session.makeSignedURL("00000000-0000-4000-8000-000000000000", std::nullopt);
        EXPECT_TRUE(url.ok());
        Client::Options options;
        if (trustTestCa)
            options.extraCaCertificates = m_engine.caCertificates();
        return std::make_unique<Client>(url.value(), options);
    }

    // Connects and waits for the engine's first message.
    std::unique_ptr<Client> connected(Recorder& recorder)
    {
        auto client = makeClient();
        client->connect(recorder.stream());
        // Also stops waiting when the stream ends, so a failed connection shows at once and not
        // after the time-out. The client is returned in either case.
        EXPECT_TRUE(waitUntil([&] { return !recorder.read(&Recorder::messages).isEmpty() || recorder.ended(); }));
        return client;
    }

    FakeRealtimeEngine m_engine{kCredentials.secretKey};
};

} // namespace

TEST_F(TencentRealtimeV2WebSocketClientTest, SessionFromConnectToCompleted)
{
    // The third reply comes after the one with final 1, which completes the stream. It must not be
    // delivered, so the event list below ends with Completed after three messages.
    m_engine.repliesAfterEnd = {m_engine.reply(R"("final":0,"result":{"slice_type":2,"index":0,"start_time":0,)"
                                               R"("end_time":40,"voice_text_str":"你好"})"),
                                m_engine.reply(R"("final":1)"), m_engine.reply(R"("final":0)")};
    Recorder recorder;
    auto client = connected(recorder);
    ASSERT_EQ(m_engine.sessions().size(), 1);
    EXPECT_TRUE(m_engine.sessions()[0].signatureValid);
    EXPECT_EQ(recorder.read(&Recorder::events), (QList{Client::EventKind::Connected, Client::EventKind::Message}));

    // The odd 7-byte tail shows that frames arrive as they were sent, neither padded nor merged.
    const QByteArray first(1280, 'a'), second(1280, 'b'), tail(7, 'c');
    for (const QByteArray& frame : {first, second, tail})
        client->send(frame, recorder.sendCompletion());
    client->sendEnd(recorder.sendCompletion());
    ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }));

    // Three audio frames and the end message make four completions, all without an error.
    EXPECT_EQ(recorder.read(&Recorder::sendResults), (QList<std::optional<Error>>(4, std::nullopt)));
    const auto& session = m_engine.sessions()[0];
    EXPECT_EQ(session.binaryFrames, (QList{first, second, tail}));
    EXPECT_EQ(session.textFrames, QStringList{R"({"type":"end"})"});
    EXPECT_EQ(recorder.read(&Recorder::events),
              (QList{Client::EventKind::Connected, Client::EventKind::Message, Client::EventKind::Message,
                     Client::EventKind::Message, Client::EventKind::Completed}));
    // Index 0 is the engine's first message after connecting, so the first reply is at 1.
    EXPECT_EQ(recorder.read(&Recorder::messages)[1].result->voiceTextStr, "你好");
    EXPECT_FALSE(recorder.read(&Recorder::endError));
    EXPECT_EQ(recorder.read(&Recorder::ends), 1);
}

TEST_F(TencentRealtimeV2WebSocketClientTest, HowTheStreamEnds)
{
    namespace Q = QWebSocketProtocol;
    struct Case {
        const char* name;
        std::function<void(FakeRealtimeEngine&)> act;
        // Empty when the stream is expected to end without an error.
        std::optional<TencentRealtimeV2Error> error;
        // Includes the first message that connected() waited for. A 1 therefore means that the
        // case delivered nothing more, as with a server error, which arrives as the end's error
        // and not as a message.
        int messages;
    };
    const QList<Case> cases{
        {"server error with text", [](auto& e) { e.sendText(R"({"code":4002,"message":"鉴权失败"})"); },
         TencentRealtimeV2Error::server(4002, "鉴权失败"), 1},
        {"server error without text", [](auto& e) { e.sendText(R"({"code":4007})"); },
         TencentRealtimeV2Error::server(4007, "未知错误"), 1},
        {"binary JSON like text", [](auto& e) { e.sendBinary(e.reply(R"("final":1)")); }, std::nullopt, 2},
        {"binary, not UTF-8", [](auto& e) { e.sendBinary("\xff\xfe"); },
         TencentRealtimeV2Error::invalidResponse("无法将二进制消息解析为 UTF-8"), 1},
        {"normal close", [](auto& e) { e.closeSession(Q::CloseCodeNormal); }, std::nullopt, 1},
        {"abnormal close", [](auto& e) { e.closeSession(Q::CloseCodeDatatypeNotSupported); },
         TencentRealtimeV2Error::network("WebSocket 非正常关闭: 1003"), 1},
        {"server's own close code", [](auto& e) { e.closeSession(Q::CloseCode(4000)); },
         TencentRealtimeV2Error::network("WebSocket 非正常关闭: 4000"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        auto client = connected(recorder);
        c.act(m_engine);
        ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }));
        EXPECT_EQ(recorder.read(&Recorder::endError), c.error);
        EXPECT_EQ(recorder.read(&Recorder::messages).size(), c.messages);
        // A normal close ends the stream without an error too, but it is not a completed session:
        // Completed may appear only where the final message came, the case with 2 messages.
        EXPECT_FALSE(recorder.read(&Recorder::events).contains(Client::EventKind::Completed) && c.messages == 1);
        // Gives a wrongly repeated end time to arrive before the count is checked.
        TestEnvironment::spin(std::chrono::milliseconds(20));
        EXPECT_EQ(recorder.read(&Recorder::ends), 1);
    }
}

TEST_F(TencentRealtimeV2WebSocketClientTest, UndecodableTextEndsTheStream)
{
    // An array where an object is expected, a code of the wrong type, and text that is no JSON at
    // all.
    for (const char* text : {"[1,2]", R"({"code":"0"})", "not json"}) {
        Recorder recorder;
        auto client = connected(recorder);
        m_engine.sendText(text);
        ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }));
        const auto error = recorder.read(&Recorder::endError);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), TencentRealtimeV2Error::Kind::InvalidResponse);
        // Only the prefix is compared, which leaves the detail after it free to differ between the
        // three inputs.
        EXPECT_TRUE(error->text().startsWith("JSON 解析失败: ")) << error->text().toStdString();
    }
}

// What a person reads when the connection fails; the socket's own wording is in the log only.
TEST_F(TencentRealtimeV2WebSocketClientTest, ConnectionFailuresReadAsShortTexts)
{
    QTcpServer vacated; // a port where nothing listens any more
    ASSERT_TRUE(vacated.listen(QHostAddress::LocalHost));
    // The port has to be read before close(), since a closed QTcpServer reports port 0.
    const QString nobody = QStringLiteral("127.0.0.1:%1").arg(vacated.serverPort());
    vacated.close();
    // A server of the test CA whose certificate is valid only from 2099: a clock far behind.
    QString problem;
    const std::optional<QSslCertificate>& future = TestTls::notYetValid(&problem);
    ASSERT_TRUE(future) << problem.toStdString();
    QSslServer early;
    QSslConfiguration earlyTls = TestTls::shared()->serverConfiguration();
    // Only the certificate is replaced. The private key stays that of the shared configuration, so
    // the future certificate must have been issued for that same key.
    earlyTls.setLocalCertificate(*future);
    early.setSslConfiguration(earlyTls);
    ASSERT_TRUE(early.listen(QHostAddress::LocalHost));
    const QString earlyHost = QStringLiteral("127.0.0.1:%1").arg(early.serverPort());
    struct Case {
        const char* name;
        // Hands the client back so that it stays alive while the loop waits for the end.
        std::function<std::unique_ptr<Client>(Recorder&)> run;
        QString text;
        // Whether Connected is expected before the failure. That holds only where an established
        // session is cut; the other cases fail before the socket opens.
        bool opened = false;
    };
    const QList<Case> cases{
        {"upgrade refused",
         [this](Recorder& r) {
             m_engine.refuseUpgrade = true;
             auto client = makeClient();
             client->connect(r.stream());
             return client;
         },
         "服务器拒绝连接: HTTP 403"},
        {"untrusted certificate",
         [this](Recorder& r) {
             auto client = makeClient(false);
             client->connect(r.stream());
             return client;
         },
         "服务器证书不受信任"},
        {"certificate not yet valid",
         [this, earlyHost](Recorder& r) {
             auto client = makeClient(true, earlyHost);
             client->connect(r.stream());
             return client;
         },
         "系统时间不正确，无法验证服务器证书，请校正时间"},
        {"connection lost",
         [this](Recorder& r) {
             auto client = connected(r);
             m_engine.abortSession();
             return client;
         },
         "连接已断开", true},
        {"nobody listens",
         [this, nobody](Recorder& r) {
             auto client = makeClient(true, nobody);
             client->connect(r.stream());
             return client;
         },
         "无法连接到服务器"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case turns refusal on in the shared engine. Left on, it would make the later
        // "connection lost" case fail with HTTP 403 instead.
        m_engine.refuseUpgrade = false;
        // Set up before the client, so that it is in place when the failure is logged.
        LogCapture log;
        Recorder recorder;
        auto client = c.run(recorder);
        ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }));
        EXPECT_EQ(recorder.read(&Recorder::endError), TencentRealtimeV2Error::network(c.text));
        EXPECT_EQ(recorder.connected(), c.opened);
        EXPECT_TRUE(log.text().contains("[TencentRealtimeV2] WebSocket error ")) << log.text().toStdString();
    }
}

// A stream function may close the client, or wait for the main thread while that thread closes
// it; the end still comes once, after the event's function has returned.
TEST_F(TencentRealtimeV2WebSocketClientTest, StreamFunctionsRunWithoutTheClientsLock)
{
    // In the second round the client's thread sits in the event function until the main thread's
    // event loop runs the empty call, while the main thread is in close(). If close() waited for
    // that function, or for a lock held around it, the two threads would block each other for
    // good.
    for (const bool closeInside : {true, false}) {
        SCOPED_TRACE(closeInside ? "close() inside the function" : "close() while the function waits for main");
        std::unique_ptr<Client> client = makeClient();
        Client* raw = client.get();
        std::atomic<bool> inside = false, returned = false, endedAfterReturn = false;
        std::atomic<int> ends = 0;
        client->connect({
            .onEvent = [&, raw](const Client::Event& event) {
                if (event.kind != Client::EventKind::Connected)
                    return;
                // Tells the main thread that the function is now running, so that close() below
                // really falls in the middle of it.
                inside = true;
                if (closeInside)
                    raw->close();
                else
                    QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::BlockingQueuedConnection);
                returned = true;
            },
            .onEnd = [&](const std::optional<TencentRealtimeV2Error>&) {
                // Copies the flag at the moment of the end. It is false if the end overtook the
                // event function, which sets the flag as its last step.
                endedAfterReturn = returned.load();
                ++ends;
            },
        });
        ASSERT_TRUE(waitUntil([&] { return inside.load(); }));
        if (!closeInside)
            client->close();
        ASSERT_TRUE(waitUntil([&] { return returned.load() && ends.load() > 0; }));
        TestEnvironment::spin(std::chrono::milliseconds(20));
        EXPECT_EQ(ends.load(), 1);
        EXPECT_TRUE(endedAfterReturn);
    }
}

TEST_F(TencentRealtimeV2WebSocketClientTest, SendsWithoutAConnectionAndClose)
{
    Recorder recorder;
    auto client = makeClient();
    // Nothing is connected yet, and the client is closed before it ever is, so this send is
    // answered with sessionClosed.
    client->send("x", recorder.sendCompletion());
    client->close();
    // A second close() must be harmless.
    client->close();
    client->connect(recorder.stream()); // closed: nothing opens
    client->sendEnd(recorder.sendCompletion());
    ASSERT_TRUE(waitUntil([&] { return recorder.read(&Recorder::sendResults).size() == 2; }));
    // Send completions carry the general Error type, so the expected value is converted before
    // comparing.
    const Error closed = TencentRealtimeV2Error::sessionClosed().toError();
    EXPECT_EQ(recorder.read(&Recorder::sendResults), (QList<std::optional<Error>>{closed, closed}));
    // A stream passed to connect() after close() gets no end either, so a caller must not wait for
    // one there.
    EXPECT_EQ(recorder.read(&Recorder::ends), 0);
    EXPECT_TRUE(m_engine.sessions().isEmpty());

    // close() ends an open stream normally, once, and nothing follows.
    Recorder open;
    auto live = connected(open);
    live->close();
    // Checked without waiting: when close() returns here, the end has already been delivered.
    EXPECT_EQ(open.read(&Recorder::ends), 1);
    EXPECT_FALSE(open.read(&Recorder::endError));
    // Sent after the client closed, so it must not reach the stream; the message count below stays
    // at 1.
    m_engine.sendText(m_engine.reply(R"("final":1)"));
    live->send("late", open.sendCompletion());
    ASSERT_TRUE(waitUntil([&] { return open.read(&Recorder::sendResults).size() == 1; }));
    EXPECT_EQ(open.read(&Recorder::sendResults).first(), closed);
    // The engine learns of the close over the network, a little later than the client, so its
    // close code can be read only after this wait.
    ASSERT_TRUE(waitUntil([&] { return m_engine.sessions()[0].disconnected; }));
    EXPECT_EQ(m_engine.sessions()[0].clientCloseCode, QWebSocketProtocol::CloseCodeNormal);
    EXPECT_EQ(open.read(&Recorder::messages).size(), 1);
    EXPECT_EQ(open.read(&Recorder::ends), 1);
}

TEST_F(TencentRealtimeV2WebSocketClientTest, FramesSentBeforeTheSocketOpensWaitForIt)
{
    Recorder recorder;
    auto client = makeClient();
    client->connect(recorder.stream());
    // Sent straight after connect(), without waiting for Connected. The frame has to be held until
    // the handshake is done and not be refused as closed.
    client->send("early", recorder.sendCompletion());
    client->sendEnd(recorder.sendCompletion());
    // The end message was sent last, and a WebSocket keeps the order of messages, so once it has
    // arrived the audio frame must be there too.
    ASSERT_TRUE(waitUntil([&] { return m_engine.sessions().size() == 1 && m_engine.sessions()[0].receivedEnd(); }));
    EXPECT_EQ(m_engine.sessions()[0].binaryFrames, QList<QByteArray>{"early"});
}
