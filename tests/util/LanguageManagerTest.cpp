/*
 * Checks the list of speech recognition types that LanguageManager loads from a JSON file, and
 * what it falls back to. Most cases write a qasr.json into a temporary folder, build a manager on
 * its path and compare its languages. The log is read as well, because every failure ends in the
 * same default list and just the message tells the reasons apart. The last test loads the list
 * bundled with the program through the shared instance.
 */
#include "util/LanguageManager.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Languages = QList<LanguageManager::Language>;

// Replaces the file of the case before. It is closed and flushed when the function returns, before
// the manager opens it.
QString write(const QTemporaryDir& folder, const QByteArray& contents)
{
    const QString path = folder.filePath(QStringLiteral("qasr.json"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
    return path;
}

} // namespace

TEST(LanguageManager, UsableContentsGiveTheirListInOrder)
{
    QTemporaryDir folder(TestEnvironment::home() + QStringLiteral("/qasr-XXXXXX"));
    // An empty list is a valid result and does not bring in the default. Order and duplicates are
    // kept, unknown keys are ignored, and a missing name or value becomes an empty text.
    const std::pair<QByteArray, Languages> cases[] = {
        {R"({"eng_vice_types": []})", {}},
        {R"({"eng_vice_types": [{"value": "b", "name": "B"}, {"name": "A", "value": "a", "x": "y"}],
            "other": 1})",
         {{"b", "B"}, {"a", "A"}}},
        {R"({"eng_vice_types": [{"value": "v"}, {}, {"value": "v"}]})", {{"v", ""}, {"", ""}, {"v", ""}}},
    };
    for (const auto& [contents, expected] : cases) {
        // Starts before the manager is built, so that messages from its loading are caught.
        LogCapture log;
        EXPECT_EQ(LanguageManager(write(folder, contents)).languages(), expected) << contents.toStdString();
        EXPECT_TRUE(log.text().contains(QStringLiteral("成功加载%1个语音识别类型").arg(expected.size())));
    }
}

TEST(LanguageManager, EveryFailureGivesTheDefaultAndNamesTheReason)
{
    QTemporaryDir folder(TestEnvironment::home() + QStringLiteral("/qasr-XXXXXX"));
    // One entry of the wrong type spoils the whole list: the number 16 as a value fails, although
    // a missing value is accepted above.
    const std::pair<QByteArray, const char*> cases[] = {
        {"{not json", "读取配置文件失败: "},
        {"[1, 2]", "JSON解析失败"},
        {R"({"types": []})", "未找到eng_vice_types字段或格式错误"},
        {R"({"eng_vice_types": {"value": "a"}})", "未找到eng_vice_types字段或格式错误"},
        {R"({"eng_vice_types": [{"value": 16, "name": "n"}]})", "未找到eng_vice_types字段或格式错误"},
        {R"({"eng_vice_types": ["16k_zh"]})", "未找到eng_vice_types字段或格式错误"},
    };
    for (const auto& [contents, reason] : cases) {
        LogCapture log;
        EXPECT_EQ(LanguageManager(write(folder, contents)).languages(), LanguageManager::defaultLanguages());
        EXPECT_TRUE(log.text().contains(QStringLiteral("[ERROR] LanguageManager.cpp:")));
        EXPECT_TRUE(log.text().contains(QString::fromUtf8(reason))) << reason;
    }

    // A path that does not exist is reported as not found, which is a different message from a
    // file that fails to read.
    LogCapture log;
    EXPECT_EQ(LanguageManager(folder.filePath(QStringLiteral("missing.json"))).languages(),
              (Languages{{"16k_zh_en_2.0", "中英粤大模型(2.0)"}}));
    EXPECT_TRUE(log.text().contains(QStringLiteral("配置文件路径: 未找到路径")));
    EXPECT_TRUE(log.text().contains(QStringLiteral("未能找到qasr.json配置文件")));

    // Found, but not readable as a file.
    const QString folderPath = folder.filePath(QStringLiteral("folder.json"));
    // A folder passes the check that the path exists and then fails on reading. Its path is
    // logged, but the message about contents read must not appear.
    ASSERT_TRUE(QDir().mkpath(folderPath));
    LogCapture unreadable;
    EXPECT_EQ(LanguageManager(folderPath).languages(), LanguageManager::defaultLanguages());
    EXPECT_TRUE(unreadable.text().contains(QStringLiteral("配置文件路径: ") + folderPath));
    EXPECT_TRUE(unreadable.text().contains(QStringLiteral("[ERROR] LanguageManager.cpp:")));
    EXPECT_TRUE(unreadable.text().contains(QStringLiteral(" - 读取配置文件失败: ")));
    EXPECT_FALSE(unreadable.text().contains(QStringLiteral("成功读取配置文件内容")));
}

TEST(LanguageManager, TheBundledResourceLoads)
{
    const Languages& languages = LanguageManager::shared().languages();
    // The fallback list has one entry, which equals the first bundled one. The size is therefore
    // what shows that the resource was really loaded.
    ASSERT_GT(languages.size(), 1);
    EXPECT_EQ(languages.first(), LanguageManager::defaultLanguages().first());
}
