/*
 * Writes small JSON files and checks what AppConfig makes of them: the values and defaults of a
 * good or missing file, and the error text of a bad one. The fixture gives each test its own
 * temporary folder, where write() puts config.json and returns its path for AppConfig::load() or
 * AppConfig::read(). load() yields either a configuration or an error, while read() yields a
 * configuration together with an optional problem, so what remains usable after a failure can be
 * checked too. Loading also has a side effect on disk, the tightening of the file's permissions.
 */
#include "util/AppConfig.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AppConfigTest : public ::testing::Test {
protected:
    // The name is the same each time, so a further call in one test replaces the earlier file. By
    // default the owner alone may read and write it.
    QString write(const QByteArray& contents, QFileDevice::Permissions permissions = QFileDevice::ReadOwner
                                                                               | QFileDevice::WriteOwner)
    {
        const QString path = m_folder.filePath(QStringLiteral("config.json"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        file.close();
        // Set explicitly after closing, so the mode does not depend on the umask the tests run
        // under.
        QFile::setPermissions(path, permissions);
        return path;
    }

    // Lies below the test's home folder, which the error test needs in order to see its path
    // shortened to "~". The X's are replaced by a unique suffix, and the folder is removed with
    // the fixture.
    QTemporaryDir m_folder{TestEnvironment::home() + QStringLiteral("/config-XXXXXX")};
};

} // namespace

TEST_F(AppConfigTest, AMissingFileGivesTheAddressDefaultsAndNoCredentials)
{
    // Nothing has been written at this path. A missing file is not an error: the addresses get
    // defaults and the credentials stay empty.
    auto config = AppConfig::load(m_folder.filePath(QStringLiteral("config.json")));
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(config->apiBaseUrl.scheme(), QStringLiteral("https"));
    EXPECT_TRUE(config->apiBaseUrl.toString().endsWith(QLatin1Char('/')));
    EXPECT_EQ(config->realtimeHost, QStringLiteral("asr.cloud.tencent.com"));
    EXPECT_TRUE(config->realtimeAppId.isEmpty());
    EXPECT_TRUE(config->realtimeSecretId.isEmpty());
    EXPECT_TRUE(config->realtimeSecretKey.isEmpty());
}

TEST_F(AppConfigTest, ReadsEveryValue)
{
    const QString path = write(R"({"api_base_url": "http://127.0.0.1:8123/api/", "web_site_url": "https://example.org",
        "realtime_host": "127.0.0.1:9443", "realtime_app_id": " 1250000000 ",
        "realtime_secret_id": "AKIDabc", "realtime_secret_key": "key123"})");
    auto config = AppConfig::load(path);
    ASSERT_TRUE(config.ok()) << config.error().description.toStdString();
    EXPECT_EQ(config->apiBaseUrl, QUrl(QStringLiteral("http://127.0.0.1:8123/api/")));
    EXPECT_EQ(config->webSiteUrl, QUrl(QStringLiteral("https://example.org")));
    EXPECT_EQ(config->realtimeHost, QStringLiteral("127.0.0.1:9443"));
    EXPECT_EQ(config->realtimeAppId, QStringLiteral("1250000000"));
    EXPECT_EQ(config->realtimeSecretId, QStringLiteral("AKIDabc"));
    EXPECT_EQ(config->realtimeSecretKey, QStringLiteral("key123"));
}

TEST_F(AppConfigTest, BadFilesAreErrorsThatNameTheFileAndTheProblem)
{
    struct Case {
        QByteArray contents;
        const char* problem;
    };
    const Case cases[] = {
        {"{not json", "第 1 行"},
        // A trailing comma (found at the brace that follows it), a comma left out, a word without quotes.
        {"{\n  \"realtime_app_id\": \"1\",\n}\n", "第 3 行: 缺少键（最后一项后不能有逗号）"},
        {"{\n  \"realtime_app_id\": \"1\"\n  \"realtime_secret_id\": \"2\"\n}", "第 3 行: 对象没有结束"},
        {"{\"realtime_app_id\": 应用}", "第 1 行: 无法识别的值"},
        {"[1, 2]", "不是 JSON 对象"},
        {R"({"api_base_url": "http://api.example.com/"})", "必须使用 https"},
        {R"({"api_base_url": "https://api.example.com/v1"})", "必须以 \"/\" 结尾"},
        {R"({"api_base_url": "api.example.com/"})", "不是完整的地址"},
        {R"({"web_site_url": "ftp://example.com"})", "必须使用 https"},
        {R"({"realtime_host": "wss://host/path"})", "必须是主机名"},
        {R"({"realtime_app_id": 125})", "必须是文本"},
        {R"({"realtime_secret_kye": "x"})", "未知的键 \"realtime_secret_kye\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents.toStdString());
        const QString path = write(c.contents);
        auto config = AppConfig::load(path);
        // Stops the test here, because error() is read next and exists only after a failure.
        ASSERT_FALSE(config.ok());
        // As the user reads it, from the home folder.
        const QString shown = QLatin1Char('~') + path.mid(QDir::homePath().size());
        EXPECT_TRUE(config.error().description.startsWith(QStringLiteral("配置文件 %1 无效: ").arg(shown)))
            << config.error().description.toStdString();
        EXPECT_TRUE(config.error().description.contains(QString::fromUtf8(c.problem)))
            << config.error().description.toStdString();
    }
}

TEST_F(AppConfigTest, AMalformedFileNamesNoServerAndNoCredential)
{
    // Both values are well formed and stand before the stray comma, yet neither may be taken from
    // a file that does not parse as a whole.
    const QString path = write(R"({"api_base_url": "https://api.example.com/", "realtime_app_id": "1",})");
    const AppConfig::Reading reading = AppConfig::read(path);
    ASSERT_TRUE(reading.problem);
    EXPECT_EQ(reading.problem->domain, AppConfig::ErrorDomain);
    // Empty and not the default, unlike with a missing file: a broken file must not silently send
    // the user to a server other than the one they meant. The web site, checked below, does keep
    // its default.
    EXPECT_TRUE(reading.config.apiBaseUrl.isEmpty());
    EXPECT_TRUE(reading.config.realtimeHost.isEmpty());
    EXPECT_TRUE(reading.config.realtimeAppId.isEmpty());
    EXPECT_EQ(reading.config.webSiteUrl, AppConfig::defaults().webSiteUrl);

    // A file that parses replaces just the keys it names; the API address keeps its default.
    const AppConfig::Reading good = AppConfig::read(write(R"({"realtime_app_id": "1"})"));
    EXPECT_FALSE(good.problem);
    EXPECT_EQ(good.config.apiBaseUrl, AppConfig::defaults().apiBaseUrl);
    EXPECT_EQ(good.config.realtimeAppId, QStringLiteral("1"));
}

TEST_F(AppConfigTest, AFileReadableByOthersIsTightenedTo0600)
{
    const QString path = write(R"({"realtime_secret_key": "k"})",
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                   | QFileDevice::ReadOther);
    // load() itself corrects the mode. The open permissions are no reason to refuse the file.
    ASSERT_TRUE(AppConfig::load(path).ok());
    EXPECT_FALSE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
}
