/*
 * Pins down the error type of the realtime recogniser and the check of its credentials. Each error
 * has two texts, a description that keeps the message as it came and a display text for the user,
 * and it must survive the trip through the general Error type and back. Credentials are trimmed
 * when constructed and then validated field by field, which yields the same kind of error. The
 * texts are compared exactly, so a change of wording has to be made here too.
 */
#include "asr/tencent_realtime_v2/TencentRealtimeV2Credentials.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2Error.h"
#include "AsrPrinters.h"

#include <gtest/gtest.h>

using E = TencentRealtimeV2Error;

TEST(TencentRealtimeV2Error, DescriptionsAndDisplayTexts)
{
    struct Case {
        E error;
        QString description;
        QString display;
    };
    // The server rows show the difference between the two texts. The message "  签名不对 \n" stays
    // untouched in the description, but is trimmed and put in brackets for display; a message that
    // is blank after trimming loses its brackets. Codes with no text of their own, such as 4008
    // and -1, get the general wording with the number.
    const Case cases[] = {
        {E::invalidConfiguration("QCloudAppID 为空"), "配置错误: QCloudAppID 为空", "启动失败: QCloudAppID 为空"},
        {E::invalidRequest("实时识别已在运行中"), "请求错误: 实时识别已在运行中", "启动失败: 实时识别已在运行中"},
        {E::signatureFailed("无法编码签名输入"), "签名失败: 无法编码签名输入", "启动失败: 无法编码签名输入"},
        {E::invalidResponse("x"), "响应错误: x", "识别失败: 响应异常（x）"},
        {E::network("WebSocket 非正常关闭: 1006"), "网络错误: WebSocket 非正常关闭: 1006",
         "识别失败: 网络异常（WebSocket 非正常关闭: 1006）"},
        {E::timeout("实时识别连接超时"), "超时: 实时识别连接超时", "识别失败: 连接超时（实时识别连接超时）"},
        {E::sessionClosed(), "会话已关闭", "识别失败: 会话已关闭"},
        {E::server(4005, ""), "服务端错误(4005): ", "识别失败: 账户欠费 4005"},
        {E::server(4005, " \n"), "服务端错误(4005):  \n", "识别失败: 账户欠费 4005"},
        {E::server(4002, "  签名不对 \n"), "服务端错误(4002):   签名不对 \n", "识别失败: 鉴权失败 4002（签名不对）"},
        {E::server(-1, "boom"), "服务端错误(-1): boom", "识别失败: 服务端错误 -1（boom）"},
        {E::server(4008, ""), "服务端错误(4008): ", "识别失败: 服务端错误 4008"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), c.description);
        EXPECT_EQ(c.error.displayMessage(), c.display);
        // The Error form keeps everything.
        const Error error = c.error.toError();
        EXPECT_EQ(error.description, c.description);
        EXPECT_EQ(E::fromError(error), c.error);
    }
}

TEST(TencentRealtimeV2Error, ServerCodesHaveTheirBaseTexts)
{
    // The position is the mapping: a code's text stands at code - 4001, so 4001 takes the first
    // entry and 4007 the seventh. The order must not change.
    const QString bases[] = {"参数错误", "鉴权失败", "服务未开通", "资源包耗尽", "账户欠费", "超过并发限制", "音频解码失败"};
    for (int code = 4001; code <= 4007; ++code)
        EXPECT_EQ(E::serverDisplayMessage(code, "m"),
                  QStringLiteral("识别失败: %1 %2（m）").arg(bases[code - 4001]).arg(code));
}

TEST(TencentRealtimeV2Error, Equality)
{
    EXPECT_EQ(E::server(4002, "a"), E::server(4002, "a"));
    EXPECT_NE(E::server(4002, "a"), E::server(4003, "a"));
    EXPECT_NE(E::server(4002, "a"), E::server(4002, "b"));
    EXPECT_NE(E::invalidRequest("a"), E::invalidConfiguration("a"));
    // An error from another domain is not converted, even though it carries a code.
    EXPECT_FALSE(E::fromError(Error{.domain = "Other", .code = 1}));
}

TEST(TencentRealtimeV2Credentials, TrimsAndValidatesInOrder)
{
    const TencentRealtimeV2Credentials trimmed("  1259228442\n", "\tAKIDabc123 ", " key456\r\n");
    EXPECT_EQ(trimmed.appId, "1259228442");
    EXPECT_EQ(trimmed.secretId, "AKIDabc123");
    EXPECT_EQ(trimmed.secretKey, "key456");
    // validate() returns the problem, so an empty result means the credentials are usable.
    EXPECT_FALSE(trimmed.validate());

    struct Case {
        TencentRealtimeV2Credentials credentials;
        QString text;
    };
    const Case cases[] = {
        {{"", "", ""}, "QCloudAppID 为空"},
        {{"125", " \n", "key"}, "QCloudSecretID 为空"},
        {{"125", "AKID", "\u3000"}, "QCloudSecretKey 为空"},
        // Only the documented forms: the id stands in the URL path, the secrets in the query/HMAC.
        {{"125/../x", "AKID", "key"}, "QCloudAppID 只能包含数字"},
        {{"١٢٣", "AKID", "key"}, "QCloudAppID 只能包含数字"},
        {{"125", "AKID&x=1", "key"}, "QCloudSecretID 只能包含字母和数字"},
        {{"125", "AKID", "ké"}, "QCloudSecretKey 只能包含字母和数字"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.credentials.validate(), E::invalidConfiguration(c.text)) << c.text.toStdString();
}
