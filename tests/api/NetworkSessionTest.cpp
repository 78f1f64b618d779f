// A body made by a device on the network thread: when it is made, and what its failures do.

#include "api/NetworkSession.h"
#include "support/ApiTestFixture.h"

#include <QBuffer>

#include <atomic>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

class NetworkSessionTest : public ApiTestFixture {
protected:
    using Outcome = ::Outcome<std::pair<std::optional<NetworkSession::Reply>, std::optional<Error>>>;

    // The body is handed over as a function that makes the device, not as a device, so the session
    // can ask for a fresh one whenever it has to send again.
    void post(const QString& path, NetworkSession::BodyDevice body, Outcome& outcome)
    {
        QNetworkRequest request(server().baseUrl().resolved(QUrl(path)));
        // Both paths of the redirect test lie on the fake server, so this policy lets the transfer
        // follow from one to the other.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        NetworkSession::shared().start(request, "POST", std::move(body), 5s,
                                       [callback = outcome.callback()](auto reply, auto error) {
                                           callback({std::move(reply), std::move(error)});
                                       });
    }
};

} // namespace

TEST_F(NetworkSessionTest, ABodyDeviceIsMadeOffTheMainThreadEachTimeItIsSent)
{
    // A 307 keeps the method and the body, so the POST must be sent a second time to the new
    // address.
    FakeApiServer::Reply moved = FakeApiServer::json("", 307);
    moved.headers = {{"Location", server().baseUrl().toEncoded() + "here"}};
    server().setReply("POST", u"there"_s, moved);
    server().setReply("POST", u"here"_s, FakeApiServer::json(R"({"code":0})"));
    // The counters are shared with the lambda, which runs on another thread, so they are atomic
    // and stay alive as long as either side holds them.
    auto made = std::make_shared<std::atomic<int>>(0);
    auto onMain = std::make_shared<std::atomic<bool>>(false);
    Outcome outcome;
    post(u"there"_s, [made, onMain]() -> Result<std::unique_ptr<QIODevice>> {
        ++*made;
        *onMain = *onMain || Dispatch::isMainThread();
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData("BODY");
        buffer->open(QIODevice::ReadOnly);
        return std::unique_ptr<QIODevice>(std::move(buffer));
    }, outcome);
    const auto& [reply, error] = outcome.wait(30s);
    ASSERT_TRUE(reply) << error->description.toStdString();
    EXPECT_EQ(reply->statusCode, 200);
    // One device for the first address and one for the redirect target; a device reused after the
    // first send would already be read to its end.
    EXPECT_EQ(made->load(), 2);
    EXPECT_FALSE(onMain->load());
    EXPECT_EQ(server().requests(u"there"_s).value(0).body, "BODY");
    EXPECT_EQ(server().requests(u"here"_s).value(0).body, "BODY");
}

TEST_F(NetworkSessionTest, ABodyThatCannotBeMadeOrEndsEarlyFailsTheTransfer)
{
    server().setReply("POST", u"upload"_s, FakeApiServer::json(R"({"code":0})"));
    const Error refused{.domain = u"Test"_s, .code = 7, .description = u"无法读取"_s};
    Outcome notMade;
    // The Error converts to a failed Result, so no device exists and the transfer has to end with
    // this same error before a request reaches the server.
    post(u"upload"_s, [refused]() -> Result<std::unique_ptr<QIODevice>> { return refused; }, notMade);
    EXPECT_EQ(notMade.wait(30s).second, refused);
    EXPECT_FALSE(notMade.wait().first);
    EXPECT_TRUE(server().requests(u"upload"_s).isEmpty());

    // A device that says 64 KiB and gives 10 bytes.
    class ShortDevice final : public QIODevice {
    public:
        ShortDevice() { open(QIODevice::ReadOnly); }
        // The device is not sequential, so this size is taken as the length of the body, far more
        // than readData gives.
        qint64 size() const override { return 64 * 1024; }
        bool isSequential() const override { return false; }

    protected:
        qint64 readData(char* data, qint64 maxSize) override
        {
            // With 10 bytes in all, a read of 4096 at position 0 returns 10 and the next one, at
            // position 10, returns -1.
            if (pos() >= 10)
                return -1;
            const qint64 count = std::min<qint64>(maxSize, 10 - pos());
            std::fill(data, data + count, 'x');
            return count;
        }
        qint64 writeData(const char*, qint64) override { return -1; }
    };
    Outcome cutShort;
    post(u"upload"_s, []() -> Result<std::unique_ptr<QIODevice>> { return std::unique_ptr<QIODevice>(new ShortDevice); },
         cutShort);
    // The server has a good answer ready for this path, so the missing reply comes from the body
    // that broke off.
    EXPECT_FALSE(cutShort.wait(30s).first);
    EXPECT_TRUE(cutShort.wait().second);
}
