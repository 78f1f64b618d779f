/*
 * Drives QASRService against the fake server and checks both its calls: the audio upload, down to
 * the bytes of its multipart body, and the JSON report on how a text was put in. A test first sets
 * the server's reply for the path, then makes the call, waits for its outcome and reads back what
 * the server received or what was logged. Failures are told apart by error domain and code, with
 * the service's own domains on one side and client errors passed through on the other.
 */
#include "api/APIError.h"
#include "api/APIResponseError.h"
#include "api/QASRService.h"
#include "api/ServiceErrors.h"
#include "api/URLError.h"
#include "support/ApiTestFixture.h"

#include <QRegularExpression>

using namespace std::chrono_literals;

namespace {

class QASRServiceTest : public ApiTestFixture {
protected:
    // Passes appID as the name too, so app_id and app_name are present or absent together, and
    // fixes overOver at true and enableCustomPrompt at false.
    const Result<RecognizeAudioFileResponse>& recognize(const std::optional<QString>& appID, const std::optional<QString>& outLanguage,
                                                        const QByteArray& audio)
    {
        // Outcomes live on the heap and are kept by the fixture, so a returned reference stays
        // valid when a later call makes the vector grow.
        m_outcomes.push_back(std::make_unique<Outcome<Result<RecognizeAudioFileResponse>>>());
        QASRService::shared().recognizeAudioFile(QStringLiteral("m4a"), appID, appID, QStringLiteral("macos"), outLanguage, true, false,
                                                 audio, m_outcomes.back()->callback());
        return m_outcomes.back()->wait();
    }

    // An absent id is the only thing that varies here; the other arguments are fixed and reappear
    // in the JSON expected below.
    const Result<bool>& report(const std::optional<QString>& id)
    {
        m_reports.push_back(std::make_unique<Outcome<Result<bool>>>());
        QASRService::shared().updateRecognizeRecord(id, QStringLiteral("org.kde.kate"), QStringLiteral("Kate"), QStringLiteral("accessibility"),
                                                    QStringLiteral("macos"), QStringLiteral("SenseVoice"), 12, m_reports.back()->callback());
        return m_reports.back()->wait();
    }

    std::vector<std::unique_ptr<Outcome<Result<RecognizeAudioFileResponse>>>> m_outcomes;
    std::vector<std::unique_ptr<Outcome<Result<bool>>>> m_reports;
};

} // namespace

TEST_F(QASRServiceTest, TheUploadIsAByteExactMultipartBody)
{
    server().setReply("POST", QStringLiteral("qasr/recognize"), FakeApiServer::json(R"({"code":0,"data":{"text":"你好","id":"r1"}})"));
    const Result<RecognizeAudioFileResponse>& result = recognize(QStringLiteral("com.example.editor"), QStringLiteral("en"), "\x01\x02");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().text, QStringLiteral("你好"));
    // The request sends over_over as true, but the reply does not mention it, so the response must
    // not take the value from the request.
    EXPECT_FALSE(result.value().over_over);

    const FakeApiServer::Request sent = server().requests().value(0);
    const QByteArray boundary = sent.boundary();
    // The boundary is random, so only its form is checked here: Boundary- and an uppercase UUID.
    // The expected body below is then built from the boundary that was really sent.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Boundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(QString::fromLatin1(boundary))
                    .hasMatch())
        << boundary.toStdString();
    EXPECT_EQ(sent.header("Content-Type"), "multipart/form-data; boundary=" + boundary);
    EXPECT_FALSE(sent.hasHeader("Authorization"));
    QByteArray expected;
    // The order counts, since the bodies are compared as bytes. out_language stands between
    // os_type and version and drops out when it is absent.
    const std::pair<const char*, const char*> parts[] = {
        {"file_type", "m4a"}, {"app_id", "com.example.editor"}, {"app_name", "com.example.editor"}, {"os_type", "macos"},
        {"out_language", "en"}, {"version", "v2"}, {"over_over", "true"}, {"enable_custom_prompt", "false"}};
    for (const auto& [name, value] : parts)
        expected += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    // The file comes last, with its name and type both formed from the file type m4a. The two
    // audio bytes go in raw, and the boundary with two trailing dashes closes the body.
    expected += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"audio.m4a\"\r\n"
                "Content-Type: audio/m4a\r\n\r\n\x01\x02\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(sent.body, expected);
}

TEST_F(QASRServiceTest, AbsentPartsAreLeftOutEmptyOnesSent)
{
    server().setReply("POST", QStringLiteral("qasr/recognize"), FakeApiServer::json(R"({"code":0,"data":{}})"));
    // QString() makes an optional that holds an empty string, while std::nullopt holds nothing. So
    // app_id and app_name are sent with empty values and out_language is not sent. The second,
    // equal call is there to compare boundaries.
    ASSERT_TRUE(recognize(QString(), std::nullopt, QByteArray()).ok());
    ASSERT_TRUE(recognize(QString(), std::nullopt, QByteArray()).ok());
    const auto requests = server().requests();
    EXPECT_NE(requests[0].boundary(), requests[1].boundary());
    const auto parts = requests[0].parts();
    QStringList names;
    for (const auto& part : parts)
        names.append(QString::fromLatin1(part.name));
    // Eight parts instead of nine: out_language is gone, while the file part stays although the
    // audio has no bytes.
    EXPECT_EQ(names, QStringList({"file_type", "app_id", "app_name", "os_type", "version", "over_over", "enable_custom_prompt", "file"}));
    EXPECT_EQ(parts[1].value, QByteArray());
    EXPECT_EQ(parts.last().value, QByteArray());
    EXPECT_EQ(parts.last().fileName, QByteArray("audio.m4a"));
}

// The nine parameter lines, in their order, for each call.
TEST_F(QASRServiceTest, TheParametersAreLoggedInOrder)
{
    server().setReply("POST", QStringLiteral("qasr/recognize"), FakeApiServer::json(R"({"code":0,"data":{}})"));
    struct Case {
        std::optional<QString> appID;
        std::optional<QString> outLanguage;
        bool overOver;
        bool enableCustomPrompt;
        QStringList lines;
    };
    // The two cases swap which optionals are set and flip both flags, so each of these is seen in
    // both its forms; an absent value is logged as nil.
    const Case cases[] = {
        {QStringLiteral("com.example.editor"), std::nullopt, true, false,
         {"[QASR] recognizeAudioFile called with parameters:", "[QASR] - fileType: m4a",
          "[QASR] - appID: com.example.editor", "[QASR] - appName: com.example.editor", "[QASR] - osType: macos",
          "[QASR] - outLanguage: nil", "[QASR] - version: v2", "[QASR] - overOver: true",
          "[QASR] - enableCustomPrompt: false"}},
        {std::nullopt, QStringLiteral("en"), false, true,
         {"[QASR] recognizeAudioFile called with parameters:", "[QASR] - fileType: m4a", "[QASR] - appID: nil",
          "[QASR] - appName: nil", "[QASR] - osType: macos", "[QASR] - outLanguage: en", "[QASR] - version: v2",
          "[QASR] - overOver: false", "[QASR] - enableCustomPrompt: true"}},
    };
    for (const Case& c : cases) {
        // The log keeps growing, so each case looks only at what was added after this point.
        const qsizetype before = log().size();
        Outcome<Result<RecognizeAudioFileResponse>> outcome;
        QASRService::shared().recognizeAudioFile(QStringLiteral("m4a"), c.appID, c.appID, QStringLiteral("macos"),
                                                 c.outLanguage, c.overOver, c.enableCustomPrompt, "x", outcome.callback());
        ASSERT_TRUE(outcome.wait().ok());
        QStringList logged;
        for (const QString& line : log().mid(before).split(QLatin1Char('\n'))) {
            // Log lines carry a prefix that ends in a dash before the tag. Skipping three
            // characters from the match drops the space, dash and space and leaves the text from
            // [QASR] on.
            const qsizetype tag = line.indexOf(QStringLiteral(" - [QASR]"));
            if (tag >= 0)
                logged.append(line.mid(tag + 3));
        }
        // The whole list is compared, so any further [QASR] line from the call would fail the
        // test, not only a missing or misplaced one.
        EXPECT_EQ(logged, c.lines);
    }
}

TEST_F(QASRServiceTest, ACancelledRecognitionIsANetworkError)
{
    // The server takes the request and stays silent, which leaves the transfer open for the
    // cancel.
    server().setReply("POST", QStringLiteral("qasr/recognize"), FakeApiServer::fault(FakeApiServer::Fault::NeverAnswer));
    Outcome<Result<RecognizeAudioFileResponse>> outcome;
    auto task = QASRService::shared().recognizeAudioFile(QStringLiteral("m4a"), {}, {}, {}, {}, false, false, "x", outcome.callback());
    // Waiting for the request to arrive makes sure that the cancel meets a transfer under way and
    // not one still to be sent.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !server().requests().isEmpty(); }));
    task->cancel();
    EXPECT_EQ(outcome.wait().error().domain, QStringLiteral("QASRServiceNetworkErrorDomain"));
    EXPECT_EQ(outcome.wait().error().code, -1);
}

TEST_F(QASRServiceTest, TheInputReport)
{
    server().setReply("POST", QStringLiteral("qasr/recognize/update"), FakeApiServer::json(R"({"code":0,"data":null})"));
    // With code 0, null data counts as recorded and gives true; a false in data, as in the next
    // reply, is handed on as false.
    EXPECT_TRUE(report(std::nullopt).value());
    // The whole object is compared, so this also shows that an absent id leaves no id key behind,
    // not even a null one.
    EXPECT_EQ(server().requests().value(0).json(),
              QJsonObject({{"app_id", "org.kde.kate"}, {"app_name", "Kate"}, {"text_input_method", "accessibility"},
                           {"os_type", "macos"}, {"model_name", "SenseVoice"}, {"words_count", 12}}));
    server().setReply("POST", QStringLiteral("qasr/recognize/update"), FakeApiServer::json(R"({"code":0,"data":false})"));
    EXPECT_FALSE(report(QStringLiteral("r1")).value());
    EXPECT_EQ(server().requests().value(1).json().value(QStringLiteral("id")).toString(), QStringLiteral("r1"));

    // Without a msg the text falls back to Unknown error, and the server's code 9 travels in
    // userInfo.
    server().setReply("POST", QStringLiteral("qasr/recognize/update"), FakeApiServer::json(R"({"code":9})"));
    const Error refused = report(std::nullopt).error();
    EXPECT_EQ(refused.domain, QStringLiteral("QASRServiceErrorDomain"));
    EXPECT_EQ(refused.description, QStringLiteral("API错误: Unknown error"));
    EXPECT_EQ(refused.userInfo.value(ServiceErrors::APIErrorCodeKey).toLongLong(), 9);

    // A failed HTTP status recorded nothing, whatever the envelope says; the client's failure is
    // passed on unchanged.
    server().setReply("POST", QStringLiteral("qasr/recognize/update"), FakeApiServer::json(R"({"code":0,"data":true})", 500));
    // The body alone would read as a success with true, so the status 500 has to be looked at
    // before the envelope.
    EXPECT_TRUE(APIError::is(report(std::nullopt).error(), APIError::FailureStatus));

    pointApiAt(refusingBaseUrl());
    EXPECT_EQ(report(std::nullopt).error().domain, URLError::Domain); // passed on unchanged
}
