// What config.json keeps from the user, as the dashboard, the sign-in sheet and a failed start say it.
#include "app/ConfigurationStatus.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2Credentials.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ConfigurationStatus, NamesTheFileAndTheKeyOfTheFirstCredentialThatStopsDictation)
{
    // Built from the home directory of whoever runs the test, while the expected messages use the
    // "~" form, so the home part has to be shortened in the text.
    const QString path = QDir::homePath() + u"/.config/vorlin/config.json"_s;
    const QString file = u"~/.config/vorlin/config.json"_s;
    struct Case {
        const char* name;
        TencentRealtimeV2Credentials credentials;
        std::optional<Error> fileError;
        // No value means that nothing stops dictation.
        std::optional<QString> problem;
    };
    const Error malformed{.domain = u"AppConfig"_s, .code = 1, .description = u"配置文件 … 无效: 第 3 行"_s};
    // The credentials are listed as app id, secret id and secret key, and only the first faulty
    // one is reported: with all three empty, the message names "realtime_app_id" alone. A secret
    // id of a single space counts as missing. The malformed file has the same empty credentials as
    // "none there", so only the file error can account for the different message.
    const Case cases[] = {
        {"all there", {u"1250000000"_s, u"AKIDabc"_s, u"key123"_s}, std::nullopt, std::nullopt},
        {"none there", {{}, {}, {}}, std::nullopt, u"配置文件 %1 中缺少云端引擎的 \"realtime_app_id\""_s.arg(file)},
        {"an id with letters", {u"12a"_s, u"AKIDabc"_s, u"key123"_s}, std::nullopt,
         u"配置文件 %1 中的 \"realtime_app_id\" 只能包含数字"_s.arg(file)},
        {"no secret id", {u"1"_s, u" "_s, u"key123"_s}, std::nullopt, u"配置文件 %1 中缺少云端引擎的 \"realtime_secret_id\""_s.arg(file)},
        {"a key with a dash", {u"1"_s, u"AKIDabc"_s, u"key-1"_s}, std::nullopt,
         u"配置文件 %1 中的 \"realtime_secret_key\" 只能包含字母和数字"_s.arg(file)},
        // A file that could not be read explains the missing credentials itself.
        {"a malformed file", {{}, {}, {}}, malformed, malformed.description},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConfigurationStatus::dictationProblem(c.credentials, c.fileError, path), c.problem);
    }
}
