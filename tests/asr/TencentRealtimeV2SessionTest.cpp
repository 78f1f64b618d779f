/*
 * Checks the signed WebSocket URL that a session builds from credentials, engine model, host,
 * clock and nonce. With clock and nonce pinned, makeSignedURL() is compared with complete expected
 * URLs; with the defaults, only ranges and relations are checked. Further tests cover inputs that
 * give an error instead of a URL, and values that need percent-encoding in the URL although the
 * signature is computed over their raw form.
 */
#include "asr/tencent_realtime_v2/TencentRealtimeV2Session.h"

#include "AsrPrinters.h"
#include "support/FakeRealtimeEngine.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// The first value appears in the URL path and the second as secretid; the third is the signing key
// and does not appear in the URL. Changing any of them makes the expected signatures below stale.
const TencentRealtimeV2Credentials kCredentials("1259228442", "AKIDtestSecretId0123456789abcdefABCD",
                                                "testSecretKey0123456789abcdefABC");
const QString kVoiceId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// Pins the two inputs that otherwise change from call to call. The expiry follows from the clock:
// 1700000000 + 3600 = 1700003600.
TencentRealtimeV2Session fixedSession(const TencentRealtimeV2Credentials& credentials = kCredentials)
{
    return TencentRealtimeV2Session(credentials, QStringLiteral("16k_zh_en_2.0"),
                                    {.host = QStringLiteral("asr.cloud.tencent.com"),
                                     .clock = [] { return qint64(1700000000); },
                                     .nonce = [] { return quint32(1234567); }});
}

} // namespace

// The expected URLs were computed outside this code base (HMAC-SHA1 and RFC 3986 encoding of a
// scripting language's standard library) from the signing strings
//   asr.cloud.tencent.com/asr/v2/1259228442?engine_model_type=16k_zh_en_2.0&expired=1700003600
//   [&hotword_list=腾讯|10,语音 识别|5]&nonce=1234567&secretid=AKID…&timestamp=1700000000
//   &voice_format=1&voice_id=0f8fad5b-…
TEST(TencentRealtimeV2Session, SignedUrlMatchesIndependentVectors)
{
    struct Case {
        std::optional<QString> hotwords;
        const char* url;
    };
    const Case cases[] = {
        {std::nullopt,
         "wss://asr.cloud.tencent.com/asr/v2/1259228442?engine_model_type=16k_zh_en_2.0&expired=1700003600"
         "&nonce=1234567&secretid=AKIDtestSecretId0123456789abcdefABCD&signature=IA%2B9csm0QpBSKCcTjkgM29q7guU%3D"
         "&timestamp=1700000000&voice_format=1&voice_id=0f8fad5b-d9cb-469f-a165-70867728950e"},
        {QString(), // given but empty: like none
         "wss://asr.cloud.tencent.com/asr/v2/1259228442?engine_model_type=16k_zh_en_2.0&expired=1700003600"
         "&nonce=1234567&secretid=AKIDtestSecretId0123456789abcdefABCD&signature=IA%2B9csm0QpBSKCcTjkgM29q7guU%3D"
         "&timestamp=1700000000&voice_format=1&voice_id=0f8fad5b-d9cb-469f-a165-70867728950e"},
        {QStringLiteral("腾讯|10,语音 识别|5"),
         "wss://asr.cloud.tencent.com/asr/v2/1259228442?engine_model_type=16k_zh_en_2.0&expired=1700003600"
         "&hotword_list=%E8%85%BE%E8%AE%AF%7C10%2C%E8%AF%AD%E9%9F%B3%20%E8%AF%86%E5%88%AB%7C5&nonce=1234567"
         "&secretid=AKIDtestSecretId0123456789abcdefABCD&signature=DGU1wT5Ra5dIpusXymAs%2BkhJYkE%3D"
         "&timestamp=1700000000&voice_format=1&voice_id=0f8fad5b-d9cb-469f-a165-70867728950e"},
    };
    for (const Case& c : cases) {
        const auto url = fixedSession().makeSignedURL(kVoiceId, c.hotwords);
        ASSERT_TRUE(url.ok()) << url.error().errorDescription().toStdString();
        // Compared fully encoded, since the escapes are part of what is tested: a bare "+" in the
        // signature could be read as a space by a server, so it has to appear as %2B.
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromLatin1(c.url));
    }
}

TEST(TencentRealtimeV2Session, FreshClockAndNonceEveryTime)
{
    TencentRealtimeV2Session session(kCredentials, QStringLiteral("16k_zh_en_2.0"),
                                     {.host = QStringLiteral("asr.cloud.tencent.com")});
    // The nonce differs from call to call, so one URL would say little about its range; fifty give
    // the bounds a fair chance to fail.
    for (int i = 0; i < 50; ++i) {
        const auto url = session.makeSignedURL(kVoiceId, std::nullopt);
        ASSERT_TRUE(url.ok());
        const QUrlQuery query(url.value());
        // The eight are engine_model_type, expired, nonce, secretid, signature, timestamp,
        // voice_format and voice_id. A hotword_list would be the ninth.
        EXPECT_EQ(query.queryItems().size(), 8);
        const qlonglong nonce = query.queryItemValue("nonce").toLongLong();
        EXPECT_GE(nonce, 1000000);
        EXPECT_LE(nonce, 9999999);
        // The difference is checked because the absolute times depend on when the test runs.
        EXPECT_EQ(query.queryItemValue("expired").toLongLong() - query.queryItemValue("timestamp").toLongLong(), 3600);
        EXPECT_EQ(query.allQueryItemValues("signature").size(), 1);
        EXPECT_EQ(query.queryItemValue("voice_format"), "1");
    }
}

TEST(TencentRealtimeV2Session, FailuresBeforeAnyUrl)
{
    // An empty secret id is reported as a configuration error, before any URL is built.
    const auto empty = fixedSession({"1259228442", "", "key"}).makeSignedURL(kVoiceId, std::nullopt);
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(), TencentRealtimeV2Error::invalidConfiguration("QCloudSecretID 为空"));

    // The blanks make this an invalid host, so building the URL fails.
    const TencentRealtimeV2Session badHost(kCredentials, "16k_zh_en_2.0", {.host = "bad host name"});
    const auto url = badHost.makeSignedURL(kVoiceId, std::nullopt);
    ASSERT_FALSE(url.ok());
    EXPECT_EQ(url.error(), TencentRealtimeV2Error::invalidRequest("无法创建 URLComponents"));

    // Half of a UTF-16 surrogate pair has no UTF-8 form, so the text to be signed cannot be turned
    // into bytes.
    const QString loneSurrogate(QChar(0xD800));
    const auto unsigned_ = fixedSession().makeSignedURL(kVoiceId, loneSurrogate);
    ASSERT_FALSE(unsigned_.ok());
    EXPECT_EQ(unsigned_.error(), TencentRealtimeV2Error::signatureFailed("无法编码签名输入"));
}

TEST(TencentRealtimeV2Session, OddValuesAreEncodedInTheUrlButSignedRaw)
{
    // Unescaped, the "&" and "=" in the model name would split it into extra query items.
    const TencentRealtimeV2Session session(kCredentials, QStringLiteral("16k zh&en=2.0"),
                                           {.host = QStringLiteral("127.0.0.1:4443")});
    const auto url = session.makeSignedURL(kVoiceId, QStringLiteral("语音|11"));
    ASSERT_TRUE(url.ok());
    const QString query = url->query(QUrl::FullyEncoded);
    EXPECT_TRUE(query.contains("engine_model_type=16k%20zh%26en%3D2.0")) << query.toStdString();
    EXPECT_TRUE(query.contains("hotword_list=%E8%AF%AD%E9%9F%B3%7C11")) << query.toStdString();
    const QString signature = QUrlQuery(url.value()).queryItemValue("signature", QUrl::FullyDecoded);
    // HMAC-SHA1 yields 20 bytes, which Base64 writes as 28 characters including one "=" of
    // padding.
    EXPECT_EQ(signature.size(), 28);
    EXPECT_EQ(signature, FakeRealtimeEngine::expectedSignature("127.0.0.1:4443", url.value(), kCredentials.secretKey));
}
