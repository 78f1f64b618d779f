/*
 * Drives LongAudioService against a fake HTTP server and checks the requests it sends, the results
 * it reports and the lines it logs. A test first registers a reply under a method and path, then
 * starts an operation through run(), which waits for the completion and hands back its Result. The
 * table-driven tests compare that Result with an expected record or Failure. Replies, settings and
 * the service belong to the fixture, so a loop changes them before each call, while requests and
 * log lines pile up and are examined after the loop.
 */
#include "api/URLError.h"
#include "services/LongAudioService.h"
#include "support/ApiTestFixture.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>

#include <sys/stat.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

const QString kUpload = QStringLiteral("qasr/recognize_long");

// Transport and decoding failures are expected with an empty description, which pins only domain
// and code; failures from the service itself give their text as well.
struct Failure {
    QString domain;
    int code;
    QString description; // empty: not compared
};

void expectFailure(const Error& error, const Failure& expected)
{
    EXPECT_EQ(error.domain, expected.domain);
    EXPECT_EQ(error.code, expected.code);
    if (!expected.description.isEmpty()) {
        EXPECT_EQ(error.description, expected.description);
    }
}

// The record when one is expected, else the failure.
template <typename T>
void expectOutcome(const Result<T>& result, const std::optional<T>& record, const std::optional<Failure>& failure)
{
    // A case must fill at least one of the two optionals: without a record, the failure is
    // dereferenced unchecked.
    if (record) {
        // ASSERT_ leaves this helper only, not the calling test, so a table loop goes on with its
        // next case. It also keeps value() from being read on a failed result.
        ASSERT_TRUE(result.ok()) << result.error().description.toStdString();
        EXPECT_EQ(result.value(), *record);
    } else {
        ASSERT_FALSE(result.ok());
        expectFailure(result.error(), *failure);
    }
}

// The code is the server's own code, the HTTP status where the reply has no code, or -1 when the
// service itself rejects the input or the reply.
Failure serviceFailure(int code, const QString& description)
{
    return {LongAudioService::ErrorDomain, code, description};
}

Failure decodingFailure()
{
    return {QStringLiteral("DecodingError"), 1, {}};
}

class LongAudioServiceTest : public ApiTestFixture {
protected:
    // Runs one operation and waits for its one completion, which must not run on the main thread.
    template <typename T, typename Call>
    Result<T> run(Call call)
    {
        // T cannot be deduced from a lambda, so callers name it explicitly, while Call is deduced
        // and may be a generic lambda.
        auto outcome = std::make_shared<Outcome<Result<T>>>();
        call(m_service, outcome->callback());
        Result<T> result = outcome->wait();
        // Read after wait() has returned, so a completion that has been called twice by then fails
        // here.
        EXPECT_EQ(outcome->calls(), 1);
        EXPECT_FALSE(outcome->ranOnMainThread());
        return result;
    }

    // An upload of the file (one holding "AUDIO" by default) with the given optional parts; counts
    // the progress calls.
    Result<RecognizeLongAudioFileResponse> upload(const std::optional<QString>& qviceType = QStringLiteral("16k_zh"),
                                                  const std::optional<QString>& appID = std::nullopt,
                                                  const std::optional<QString>& appName = std::nullopt,
                                                  std::optional<QString> path = std::nullopt)
    {
        // Without a path the default file is written anew, which replaces whatever an earlier
        // audioFile() call left under the same name.
        if (!path)
            path = audioFile("AUDIO");
        // The progress callback gets its own share of the counter, so it stays valid however long
        // the service keeps the callback, and it needs no access to the fixture. The count is
        // atomic because the callback need not run on the test's thread.
        auto progress = m_progress;
        return run<RecognizeLongAudioFileResponse>([&](const LongAudioService& service, auto completion) {
            service.recognizeLongAudioFile(*path, QStringLiteral("m4a"), qviceType, appID, appName, QStringLiteral("macos"),
                                           [progress](double value) {
                                               // Progress is expected as one final 1.0 and no
                                               // fractions. Tests compare the sum over their
                                               // uploads, so a missing or doubled call shows up
                                               // there.
                                               progress->fetch_add(1);
                                               EXPECT_EQ(value, 1.0);
                                           },
                                           completion);
        });
    }

    QString audioFile(const QByteArray& contents)
    {
        // The name is fixed because it reappears as the filename in the multipart body that the
        // first test compares.
        const QString path = m_files.filePath(u"audio.m4a"_s);
        // The file is a local, so it is closed and its buffer flushed on return, before an upload
        // reads the path.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(contents), contents.size());
        return path;
    }

    void reply(const QByteArray& method, const QString& path, const QByteArray& body, int status = 200)
    {
        server().setReply(method, path, FakeApiServer::json(body, status));
    }

    // Qt replaces the X's with random characters and deletes the folder with its contents when the
    // fixture goes.
    QTemporaryDir m_files{TestEnvironment::home() + u"/audio-XXXXXX"_s};
    LongAudioService m_service{{.timeout = TestEnvironment::Patience}};
    std::shared_ptr<std::atomic<int>> m_progress = std::make_shared<std::atomic<int>>(0);
};

} // namespace

TEST_F(LongAudioServiceTest, TheUploadIsAMultipartFormWithABareUuidBoundary)
{
    // One registered reply answers all three uploads, which differ only in their optional parts
    // and in the token.
    reply("POST", kUpload, R"({"code":0,"data":{"id":"r1"}})");
    settings().setString(QStringLiteral("/user/jwt"), QStringLiteral("tok-1"));
    ASSERT_TRUE(upload(std::nullopt).ok());
    // The app name is present but null here, unlike the first call, where it is absent. That
    // difference decides between an empty part and no part.
    ASSERT_TRUE(upload(QStringLiteral("16k_zh"), QStringLiteral("org.kde.kate"), QString()).ok());
    // The token is looked up for each request, so the same service object sends the third upload
    // without an Authorization header.
    settings().remove(QStringLiteral("/user/jwt"));
    ASSERT_TRUE(upload(QStringLiteral("16k_zh"), QStringLiteral("org.kde.kate"), QStringLiteral("Kate")).ok());

    const QList<FakeApiServer::Request> sent = server().requests(kUpload);
    ASSERT_EQ(sent.size(), 3);
    // The pattern accepts neither braces nor lower-case digits, which is the form
    // QUuid::toString() gives by default.
    const QRegularExpression uuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    // Expected text parts in the order they are sent. An absent optional leaves its part out, as
    // in the first list; a present empty one is sent with an empty value, as app_name in the
    // second.
    const QList<QList<std::pair<QByteArray, QByteArray>>> parts = {
        {{"file_type", "m4a"}, {"os_type", "macos"}},
        {{"file_type", "m4a"}, {"qvice_type", "16k_zh"}, {"app_id", "org.kde.kate"}, {"app_name", ""}, {"os_type", "macos"}},
        {{"file_type", "m4a"}, {"qvice_type", "16k_zh"}, {"app_id", "org.kde.kate"}, {"app_name", "Kate"}, {"os_type", "macos"}},
    };
    for (int i = 0; i < 3; ++i) {
        const FakeApiServer::Request& request = sent[i];
        const QByteArray boundary = request.boundary();
        EXPECT_EQ(request.method, "POST");
        EXPECT_TRUE(uuid.match(QString::fromLatin1(boundary)).hasMatch()) << boundary.toStdString();
        EXPECT_EQ(request.header("Content-Type"), "multipart/form-data; boundary=" + boundary);
        EXPECT_EQ(request.header("Authorization"), i < 2 ? QByteArray("Bearer tok-1") : QByteArray());
        // Comparing the value alone would not tell an empty header from a missing one.
        EXPECT_EQ(request.hasHeader("Authorization"), i < 2);
        // The body is rebuilt byte for byte with the request's own boundary: each text part is a
        // delimiter line, a disposition header, a blank line and the value. The file part must
        // come last, followed by the closing delimiter with its two extra dashes.
        QByteArray expected;
        for (const auto& [name, value] : parts[i])
            expected += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
        expected += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"audio.m4a\"\r\n"
                    "Content-Type: audio/m4a\r\n\r\nAUDIO\r\n--" + boundary + "--\r\n";
        EXPECT_EQ(request.body, expected) << i;
    }
    // Each upload needs a fresh boundary, so a value cached in the service would fail here.
    EXPECT_NE(sent[0].boundary(), sent[1].boundary());
    EXPECT_NE(sent[1].boundary(), sent[2].boundary());
    EXPECT_EQ(m_progress->load(), 3);
}

TEST_F(LongAudioServiceTest, UploadReplies)
{
    struct Case {
        const char* name;
        FakeApiServer::Reply reply;
        std::optional<RecognizeLongAudioFileResponse> result;
        std::optional<Failure> failure;
    };
    using R = RecognizeLongAudioFileResponse;
    // The id may sit in data or at the top level. A numeric id such as 7 still confirms the upload
    // but is reported as absent, while an empty or blank one does not confirm it. Only a numeric
    // code counts as a refusal: "5" as text is ignored and the record is returned. On status 500
    // the server's code and msg win if there is a code; otherwise the status becomes the code,
    // even when a msg such as "boom" is present.
    const Case cases[] = {
        {"data", FakeApiServer::json(R"({"code":0,"data":{"id":"r1","text":"你好"}})"), R{u"r1"_s, u"你好"_s}, {}},
        {"top level", FakeApiServer::json(R"({"id":"r2","text":"t"})"), R{u"r2"_s, u"t"_s}, {}},
        {"numeric id", FakeApiServer::json(R"({"code":0,"data":{"id":7,"text":"t"}})"), R{std::nullopt, u"t"_s}, {}},
        {"code as text", FakeApiServer::json(R"({"code":"5","data":{"id":"r3"}})"), R{u"r3"_s, {}}, {}},
        {"created", FakeApiServer::json(R"({"data":{"id":"r4"}})", 201), R{u"r4"_s, {}}, {}},
        {"code", FakeApiServer::json(R"({"code":3,"msg":"额度不足"})"), {}, serviceFailure(3, u"额度不足"_s)},
        {"code without msg", FakeApiServer::json(R"({"code":3,"msg":5})"), {}, serviceFailure(3, u"未知错误"_s)},
        {"server error without code", FakeApiServer::json(R"({"msg":"boom"})", 500), {},
         serviceFailure(500, u"上传失败，状态码: 500"_s)},
        {"server error with code", FakeApiServer::json(R"({"code":2,"msg":"m"})", 500), {}, serviceFailure(2, u"m"_s)},
        // 2xx replies that do not say the file was taken, as a proxy or a captive portal gives them.
        {"empty object", FakeApiServer::json("{}"), {}, serviceFailure(-1, u"服务器未确认收到音频"_s)},
        {"ok", FakeApiServer::json(R"({"ok":true})"), {}, serviceFailure(-1, u"服务器未确认收到音频"_s)},
        {"null data", FakeApiServer::json(R"({"data":null})"), {}, serviceFailure(-1, u"服务器未确认收到音频"_s)},
        {"empty id", FakeApiServer::json(R"({"data":{"id":"","text":"t"}})"), {}, serviceFailure(-1, u"服务器未确认收到音频"_s)},
        {"blank id", FakeApiServer::json(R"({"data":{"id":" \t\n ","text":"t"}})"), {}, serviceFailure(-1, u"服务器未确认收到音频"_s)},
        {"blank top-level id", FakeApiServer::json(R"({"id":"   "})"), {}, serviceFailure(-1, u"服务器未确认收到音频"_s)},
        {"array", FakeApiServer::json("[]"), {}, serviceFailure(-1, u"响应格式错误"_s)},
        {"empty body", FakeApiServer::json(""), {}, decodingFailure()},
        {"not JSON", FakeApiServer::json("<html>"), {}, decodingFailure()},
        {"no answer", FakeApiServer::fault(FakeApiServer::Fault::NeverAnswer), {},
         Failure{URLError::Domain, URLError::TimedOut, {}}},
        {"dropped", FakeApiServer::fault(FakeApiServer::Fault::DropConnection), {},
         Failure{URLError::Domain, URLError::NetworkConnectionLost, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the reply that never comes waits for a time-out.
        m_service = LongAudioService({.timeout = c.reply.fault == FakeApiServer::Fault::NeverAnswer ? kNoAnswerTimeout : TestEnvironment::Patience});
        // This replaces the previous case's reply, since the method and path stay the same.
        server().setReply("POST", kUpload, c.reply);
        const Result<R> result = upload();
        expectOutcome(result, c.result, c.failure);
        // Failures of the service carry the description in userInfo and nothing else; transport
        // and decoding errors are not held to that.
        if (!result.ok() && c.failure->domain == LongAudioService::ErrorDomain) {
            EXPECT_EQ(result.error().userInfo, QVariantMap({{Error::DescriptionKey, c.failure->description}}));
        }
    }
    // Progress is reported once per upload whatever the outcome, so refused, dropped and
    // unanswered uploads count too.
    EXPECT_EQ(m_progress->load(), int(std::size(cases)));
    const QString lines = log();
    EXPECT_TRUE(lines.contains(u"[LongAudioService] 识别成功，ID: r1"_s));
    // This line comes from the numeric id, which succeeds without a usable id.
    EXPECT_TRUE(lines.contains(u"[LongAudioService] 识别成功，ID: nil"_s));
    EXPECT_FALSE(lines.contains(u"识别成功，ID: r2"_s)); // taken from the top level
    EXPECT_TRUE(lines.contains(u"[ERROR]"_s) && lines.contains(u"[LongAudioService] 解析响应失败: DecodingError(1): "_s));
    // The unanswered case is the one that logs this time-out text.
    EXPECT_TRUE(lines.contains(u"[LongAudioService] 识别请求失败: 请求超时。"_s));
}

TEST_F(LongAudioServiceTest, TheFileIsSentAsItIsOnDiskOnlyWhenItIsARegularFile)
{
    reply("POST", kUpload, R"({"code":0,"data":{"id":"r1"}})");
    // Larger than any one read of the body, with every byte value.
    QByteArray audio;
    // The unsigned product wraps around without undefined behaviour. The first bytes are 0x00,
    // then 0xDD (7919 >> 3 = 989) and 0xBB (15838 >> 3 = 1979). The extra 7 bytes keep the size
    // from being a multiple of a power-of-two buffer.
    for (quint32 i = 0; i < 3 * 1024 * 1024 + 7; ++i)
        audio.append(char((i * 7919) >> 3));
    ASSERT_TRUE(upload(std::nullopt, std::nullopt, std::nullopt, audioFile(audio)).ok());
    ASSERT_EQ(server().requests(kUpload).size(), 1);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two arrays of 3 MB each.
    EXPECT_TRUE(server().requests(kUpload)[0].parts().last().value == audio);

    const QString fifo = m_files.filePath(u"fifo.m4a"_s);
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
    // upload must therefore reject it by its type, or run() would not get its completion.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The three paths are a missing file, a FIFO and a directory; all must end in the same
    // failure.
    for (const QString& path : {m_files.filePath(u"missing.m4a"_s), fifo, m_files.path()}) {
        SCOPED_TRACE(path.toStdString());
        const Result<RecognizeLongAudioFileResponse> result = upload(std::nullopt, std::nullopt, std::nullopt, path);
        ASSERT_FALSE(result.ok());
        expectFailure(result.error(), serviceFailure(-1, u"无法读取音频文件"_s));
    }
    // The single request is the successful upload from the start of the test.
    EXPECT_EQ(server().requests(kUpload).size(), 1) << "nothing is sent without the file";
}

TEST_F(LongAudioServiceTest, NoSendableAddressCompletesAtOnceWithoutARequest)
{
    struct Case {
        const char* name;
        std::function<void(const LongAudioService&, std::function<void()>)> call;
    };
    // The operations complete with different Result types. The generic inner lambda accepts any of
    // them and drops it, so one table can hold all the calls.
    auto done = [](std::function<void()> finished) { return [finished](auto) { finished(); }; };
    // Dots are not changed by percent-encoding, and URL resolution removes "." and ".." segments,
    // so such an id would address a different path. An empty id would leave the last segment
    // empty.
    const Case cases[] = {
        {"detail of an empty id", [&](const auto& s, auto f) { s.getLongAudioDetail(QString(), done(f)); }},
        {"detail of .", [&](const auto& s, auto f) { s.getLongAudioDetail(u"."_s, done(f)); }},
        {"delete of ..", [&](const auto& s, auto f) { s.deleteLongAudio(u".."_s, done(f)); }},
        {"AI of ..", [&](const auto& s, auto f) { s.processWithAI(u".."_s, done(f)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        c.call(m_service, [&calls] { ++calls; });
        // Counted without waiting: the completion must have run before the call returned.
        EXPECT_EQ(calls, 1);
    }
    // The error itself, and an upload on a base address that is no http(s) address.
    Outcome<Result<bool>> deletion;
    m_service.deleteLongAudio(u"."_s, deletion.callback());
    // The early failure is delivered on the caller's thread, here the main one. That is the
    // opposite of what run() demands, so this test does not use run().
    EXPECT_TRUE(deletion.ranOnMainThread());
    expectFailure(deletion.wait().error(), serviceFailure(-1, u"无效的URL"_s));

    // The audio file exists and is readable, so the scheme of the base address is the one thing
    // left to stop this upload.
    pointApiAt(QUrl(u"ftp://127.0.0.1/api/"_s));
    Outcome<Result<RecognizeLongAudioFileResponse>> uploaded;
    bool progressed = false;
    m_service.recognizeLongAudioFile(audioFile("A"), u"m4a"_s, {}, {}, {}, u"macos"_s, [&](double) { progressed = true; },
                                     uploaded.callback());
    // Checked before wait(), which would otherwise hide a completion that came later.
    EXPECT_EQ(uploaded.calls(), 1);
    expectFailure(uploaded.wait().error(), serviceFailure(-1, u"无效的URL"_s));
    EXPECT_FALSE(progressed);
    // Gives a request that was started after all the time to reach the server before the list is
    // checked.
    TestEnvironment::spin(50ms);
    EXPECT_TRUE(server().requests().isEmpty());
}

TEST_F(LongAudioServiceTest, ARecordIdIsOnePercentEncodedSegment)
{
    // The reply is registered under the encoded path: the slash becomes %2F and the space %20. A
    // bare slash would split the id into two segments and miss this reply.
    reply("GET", u"qasr/long_audio/a%2Fb%20c"_s, R"({"code":0,"data":{"id":"a/b c","text":"","words_count":0,"created_at":"","audio_duration":1}})");
    const Result<LongAudioDetail> detail = run<LongAudioDetail>([](const auto& s, auto f) { s.getLongAudioDetail(u"a/b c"_s, f); });
    ASSERT_TRUE(detail.ok());
    EXPECT_EQ(detail->id, u"a/b c"_s);
    // The raw path shows the encoding as it went over the wire. value(0) gives an empty request if
    // none arrived, so the comparison fails instead of reading out of bounds.
    EXPECT_EQ(server().requests().value(0).rawPath, "/api/v1/qasr/long_audio/a%2Fb%20c");
}

TEST_F(LongAudioServiceTest, HistoryReplies)
{
    const QByteArray item = R"({"id":"s1","text":"t","words_count":2,"created_at":"2024-05-01 10:00:00","audio_duration":61})";
    struct Case {
        const char* name;
        QByteArray body;
        std::optional<bool> hasMore; // absent: a failure
        qint64 pageCount = 0;
        std::optional<Failure> failure;
    };
    // The page may be wrapped in data or stand at the top level. has_more may be the number 1, and
    // a missing page_count reads as 0, but a missing list is a decoding failure. A body that is
    // valid JSON but not an object is a format error of the service instead.
    const Case cases[] = {
        {"data, has_more as 1", R"({"code":0,"data":{"list":[)" + item + R"(],"has_more":1}})", true, 0, {}},
        {"top level", R"({"list":[],"has_more":false,"page_count":4})", false, 4, {}},
        {"code", R"({"code":5,"msg":"未登录"})", {}, 0, serviceFailure(5, u"未登录"_s)},
        {"no list", R"({"code":0,"data":{"has_more":true}})", {}, 0, decodingFailure()},
        {"array", R"([1])", {}, 0, serviceFailure(-1, u"响应格式错误"_s)},
        {"empty body", "", {}, 0, decodingFailure()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path carries page 2 and size 20, matching the arguments of the call below; swapped
        // arguments would miss the reply.
        reply("GET", u"qasr/long_history/2/20"_s, c.body);
        const Result<LongAudioHistoryResponse> page =
            run<LongAudioHistoryResponse>([](const auto& s, auto f) { s.getLongAudioHistory(2, 20, f); });
        if (c.hasMore) {
            ASSERT_TRUE(page.ok()) << page.error().description.toStdString();
            EXPECT_EQ(page->hasMore, *c.hasMore);
            EXPECT_EQ(page->pageCount, c.pageCount);
        } else {
            ASSERT_FALSE(page.ok());
            expectFailure(page.error(), *c.failure);
        }
    }
    const QString lines = log();
    // The body as parsed, masked and written again.
    EXPECT_TRUE(lines.contains(u"[LongAudioService] 原始响应前500字符: {\"has_more\":false,\"list\":[],\"page_count\":4}..."_s));
    // The keys come out sorted, so audio_duration leads although the item was sent with id first.
    EXPECT_TRUE(lines.contains(u"[LongAudioService] 第一条数据原始内容: {\"audio_duration\":61"_s));
    EXPECT_TRUE(lines.contains(u"[LongAudioService] 获取历史记录成功，数量: 1"_s));
    // The parsed duration is a floating-point value, so the 61 of the body is logged as 61.0.
    EXPECT_TRUE(lines.contains(u"[LongAudioService] 解析后第一条: id=s1, createdAt=2024-05-01 10:00:00, duration=61.0"_s));
    EXPECT_TRUE(lines.contains(u"[LongAudioService] 解析历史记录失败: DecodingError(1): "_s));
    EXPECT_TRUE(lines.contains(u"[LongAudioService] 错误详情: 未能读取数据"_s));
}

TEST_F(LongAudioServiceTest, TheHistoryLogShowsTheFirst500CharactersOfALongBody)
{
    // Each of these characters is one QChar but three bytes in UTF-8, so cutting at 500 bytes
    // would give a visibly shorter text than cutting at 500 characters.
    const QString text = QString(600, QChar(0x4E2D));
    // The body is already compact with its keys in sorted order, so writing it again after parsing
    // leaves it unchanged.
    reply("GET", u"qasr/long_history/1/20"_s, (u"{\"list\":[],\"x\":\""_s + text + u"\"}"_s).toUtf8());
    ASSERT_TRUE(run<LongAudioHistoryResponse>([](const auto& s, auto f) { s.getLongAudioHistory(1, 20, f); }).ok());
    // The prefix before the text takes 16 characters, which leaves 484 of the 600.
    const QString expected = (u"{\"list\":[],\"x\":\""_s + text).left(500) + u"..."_s;
    // The closing newline proves that nothing of the body follows the dots.
    EXPECT_TRUE(log().contains(u"[LongAudioService] 原始响应前500字符: "_s + expected + u"\n"_s));
}

TEST_F(LongAudioServiceTest, DetailReplies)
{
    const QByteArray record = R"({"id":"s1","text":"t","words_count":2,"created_at":"c","audio_duration":1.5,"audio_url":"https://a/b.m4a"})";
    struct Case {
        const char* name;
        QByteArray body;
        std::optional<Failure> failure; // absent: the record
    };
    // Unlike uploads and history, a detail is accepted only inside data: the same record at the
    // top level is a format error. A record lacking words_count fails to decode rather than
    // getting a default.
    const Case cases[] = {
        {"data", R"({"code":0,"data":)" + record + "}", {}},
        {"members at the top level", record, serviceFailure(-1, u"响应格式错误"_s)},
        {"code", R"({"code":404,"msg":"不存在"})", serviceFailure(404, u"不存在"_s)},
        {"item without words_count", R"({"data":{"id":"s1","text":"t","created_at":"c","audio_duration":1}})", decodingFailure()},
        {"empty body", "", decodingFailure()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reply("GET", u"qasr/long_audio/s1"_s, c.body);
        const Result<LongAudioDetail> detail = run<LongAudioDetail>([](const auto& s, auto f) { s.getLongAudioDetail(u"s1"_s, f); });
        if (!c.failure) {
            ASSERT_TRUE(detail.ok()) << detail.error().description.toStdString();
            EXPECT_EQ(detail->audioUrl, u"https://a/b.m4a"_s);
            EXPECT_EQ(detail->audioDuration, 1.5);
        } else {
            ASSERT_FALSE(detail.ok());
            expectFailure(detail.error(), *c.failure);
        }
    }
    EXPECT_TRUE(log().contains(u"[LongAudioService] 获取录音详情成功: s1"_s));
    EXPECT_TRUE(log().contains(u"[LongAudioService] 解析录音详情失败: DecodingError(1): "_s));
}

TEST_F(LongAudioServiceTest, DeletionIsJudgedByTheStatusAlone)
{
    struct Case {
        int status;
        QByteArray body;
        std::optional<Failure> failure;
    };
    // The bodies contradict the status on purpose: 200 with code 1 still succeeds, and 404 with
    // code 0 still fails with the status as its code.
    const Case cases[] = {
        {204, "", {}},
        {200, R"({"code":1})", {}},
        {404, R"({"code":0})", serviceFailure(404, u"删除失败，状态码: 404"_s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        reply("DELETE", u"qasr/long_audio/s1"_s, c.body, c.status);
        const Result<bool> deleted = run<bool>([](const auto& s, auto f) { s.deleteLongAudio(u"s1"_s, f); });
        if (!c.failure) {
            ASSERT_TRUE(deleted.ok());
            EXPECT_TRUE(deleted.value());
        } else {
            expectFailure(deleted.error(), *c.failure);
        }
    }
    EXPECT_EQ(server().requests().value(0).method, "DELETE");
    EXPECT_TRUE(log().contains(u"[LongAudioService] 成功删除录音: s1"_s));
    EXPECT_TRUE(log().contains(u"[LongAudioService] 删除失败，状态码: 404"_s));
}

TEST_F(LongAudioServiceTest, AIProcessingReplies)
{
    using R = LongAudioAIProcessResponse;
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        std::optional<R> result;
        std::optional<Failure> failure;
    };
    // The members are read from the top level, so the wrapped summary is not found and an empty
    // record results. If decoding fails, as with summary 3, a true success lets text stand in for
    // the processed text, here "x", and leaves the other members empty. The number 1 is not
    // accepted as true, so that case stays a decoding failure.
    const Case cases[] = {
        {"record", 200, R"({"processed_text":"p","summary":"s","keywords":["k"],"todos":["t"]})",
         R{u"p"_s, u"s"_s, QStringList{u"k"_s}, QStringList{u"t"_s}}, {}},
        {"envelope", 200, R"({"code":0,"msg":"ok","data":{"summary":"s"}})", R{}, {}},
        {"fallback", 200, R"({"success":true,"text":"x","summary":3})", R{u"x"_s, {}, {}, {}}, {}},
        {"wrong type, no success", 200, R"({"summary":3,"success":1})", {}, decodingFailure()},
        {"keywords as text", 200, R"({"keywords":"a"})", {}, decodingFailure()},
        {"empty body", 200, "", {}, decodingFailure()},
        {"code", 200, R"({"code":7})", {}, serviceFailure(7, u"未知错误"_s)},
        {"server error", 500, R"({})", {}, serviceFailure(500, u"AI处理失败，状态码: 500"_s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reply("POST", u"qasr/long_audio/ai/s1"_s, c.body, c.status);
        expectOutcome(run<R>([](const auto& s, auto f) { s.processWithAI(u"s1"_s, f); }), c.result, c.failure);
    }
    const FakeApiServer::Request sent = server().requests().value(0);
    EXPECT_EQ(sent.method, "POST");
    // The content type is sent although the request has no body.
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_TRUE(sent.body.isEmpty());
    EXPECT_TRUE(log().contains(u"[LongAudioService] AI处理响应: {\"success\":true"_s));
    EXPECT_TRUE(log().contains(u"[LongAudioService] AI处理成功"_s));
    EXPECT_TRUE(log().contains(u"[LongAudioService] AI处理响应解析失败: 未能读取数据"_s));
}

TEST_F(LongAudioServiceTest, TransportFailuresArePassedOnAndTheTokenNeverLogged)
{
    const QString token = u"secret-token-42"_s;
    settings().setString(u"/user/jwt"_s, token);
    // The reply echoes the token, and the history call logs the start of the body, so the token
    // stays out of the log only if it is masked there.
    reply("GET", u"qasr/long_history/1/20"_s, (u"{\"list\":[],\"echo\":\""_s + token + u"\"}"_s).toUtf8());
    ASSERT_TRUE(run<LongAudioHistoryResponse>([](const auto& s, auto f) { s.getLongAudioHistory(1, 20, f); }).ok());
    // Shows that the token really was in use, without which its absence from the log would prove
    // little.
    EXPECT_EQ(server().requests().value(0).header("Authorization"), "Bearer " + token.toUtf8());

    // From here on no connection succeeds, so all five operations must hand on the same transport
    // error.
    pointApiAt(refusingBaseUrl());
    const Failure refused{URLError::Domain, URLError::CannotConnectToHost, {}};
    expectFailure(upload().error(), refused);
    expectFailure(run<LongAudioHistoryResponse>([](const auto& s, auto f) { s.getLongAudioHistory(1, 20, f); }).error(), refused);
    expectFailure(run<LongAudioDetail>([](const auto& s, auto f) { s.getLongAudioDetail(u"s"_s, f); }).error(), refused);
    expectFailure(run<bool>([](const auto& s, auto f) { s.deleteLongAudio(u"s"_s, f); }).error(), refused);
    expectFailure(run<LongAudioAIProcessResponse>([](const auto& s, auto f) { s.processWithAI(u"s"_s, f); }).error(), refused);
    const QString lines = log();
    for (const char* line : {"识别请求失败: ", "获取历史记录失败: ", "获取录音详情失败: ", "删除录音失败: ", "AI处理失败: "})
        EXPECT_TRUE(lines.contains(u"[LongAudioService] "_s + QString::fromUtf8(line) + u"未能连接到服务器 127.0.0.1，请检查网络连接，或稍后重试。"_s)) << line;
    // Covers the echoed body as well as the five failures, since the log spans the whole test.
    EXPECT_FALSE(lines.contains(token));
}

TEST_F(LongAudioServiceTest, ATokenWithAControlCharacterIsNeverSent)
{
    // In a raw request the CR LF would end the Authorization line and turn the rest into a header
    // of its own.
    settings().setString(u"/user/jwt"_s, u"abc\r\nX-Injected: yes"_s);
    reply("GET", u"qasr/long_history/1/20"_s, R"({"list":[]})");
    ASSERT_TRUE(run<LongAudioHistoryResponse>([](const auto& s, auto f) { s.getLongAudioHistory(1, 20, f); }).ok());
    const FakeApiServer::Request sent = server().requests().value(0);
    // The whole token is dropped, not cut at the control character, and the request still goes out
    // without it.
    EXPECT_FALSE(sent.hasHeader("Authorization"));
    EXPECT_FALSE(sent.hasHeader("X-Injected"));
}
