/*
 * Feeds small property lists to the language list loader and checks the parsed entries, the log
 * lines and the menu actions built from them. Entry texts are assembled by entry(), load() wraps
 * them in a plist file in a temporary folder and constructs a manager on it, and the tests then
 * read languages() or ask for menu items. Log captures are created before the load so that they
 * cover its messages. The last two tests use the bundled list and the icon rule directly.
 */
#include "config/LanguageConfigManager.h"
#include "support/Images.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// NO_ACTION inside extra is a marker, not XML: it leaves out the action key and is then stripped,
// so the result stays well formed. Anything else in extra goes in verbatim before the closing tag.
QByteArray entry(const QByteArray& code, const QByteArray& icon, const QByteArray& extra = {})
{
    QByteArray xml = "<dict><key>code</key><string>" + code + "</string><key>title</key><string>T</string>"
        "<key>icon</key><string>" + icon + "</string><key>description</key><string>D-" + code + "</string>";
    if (!extra.contains("NO_ACTION"))
        xml += "<key>action</key><string>selectLanguage</string>";
    return xml + QByteArray(extra).replace("NO_ACTION", "") + "</dict>";
}

class LanguageConfigManagerTest : public ::testing::Test {
protected:
    LanguageConfigManager load(const QByteArray& body)
    {
        const QString path = m_folder.filePath(QStringLiteral("LanguageConfig.plist"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + body + "</plist>");
        file.close();
        return LanguageConfigManager(path);
    }

    QTemporaryDir m_folder{TestEnvironment::home() + QStringLiteral("/languages-XXXXXX")};
};

// The menu action reaches its target by the method name in the entry, a plain string, so the
// method has to be known to the meta-object system: hence Q_OBJECT, Q_INVOKABLE and the moc
// include at the end of the file.
class Target : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void selectLanguage(QAction* item) { selected = item->data().toString(); }
    QString selected;
};

} // namespace

TEST_F(LanguageConfigManagerTest, EntriesLoadInOrderAndIncompleteOnesAreSkipped)
{
    LogCapture log;
    // Four entries give two configurations: noaction lacks its action and the last has only an
    // integer code, so both are dropped. The separator of ja is the string "true", not a boolean,
    // which keeps the entry but counts as false.
    const auto manager = load("<dict><key>languages</key><array>" + entry("en", "🇺🇸", "<key>separator_after</key><true/>")
                              + entry("noaction", "x", "NO_ACTION") + entry("ja", "globe", "<key>separator_after</key><string>true</string>")
                              + "<dict><key>code</key><integer>3</integer></dict></array></dict>");
    ASSERT_EQ(manager.languages().size(), 2);
    EXPECT_EQ(manager.languages()[0], (LanguageConfig{.code = "en", .title = "T", .icon = "🇺🇸",
                                                      .description = "D-en", .action = "selectLanguage",
                                                      .separatorAfter = true}));
    EXPECT_EQ(manager.languages()[1].code, QStringLiteral("ja"));
    EXPECT_FALSE(manager.languages()[1].separatorAfter);
    EXPECT_TRUE(log.text().contains(QStringLiteral("已加载 2 个语言配置")));
}

TEST_F(LanguageConfigManagerTest, AnUnusableResourceLeavesTheListEmpty)
{
    // In the fourth body one plain string spoils the whole list although en is valid, unlike an
    // incomplete dictionary, which is skipped alone. The last body is cut off before its inner
    // closing tags, so the file is not well-formed XML.
    const QByteArray bodies[] = {
        "<array/>", "<dict/>", "<dict><key>languages</key><dict/></dict>",
        "<dict><key>languages</key><array>" + entry("en", "x") + "<string>fr</string></array></dict>",
        "<dict><key>languages</key><array><dict>",
    };
    for (const QByteArray& body : bodies) {
        LogCapture log;
        EXPECT_TRUE(load(body).languages().isEmpty()) << body.toStdString();
        EXPECT_TRUE(log.text().contains(QStringLiteral("[INFO] LanguageConfigManager.cpp:")));
        EXPECT_TRUE(log.text().contains(QStringLiteral("无法加载语言配置文件")));
    }
    LogCapture log;
    EXPECT_TRUE(LanguageConfigManager(m_folder.filePath(QStringLiteral("missing.plist"))).languages().isEmpty());
    EXPECT_TRUE(log.text().contains(QStringLiteral("无法加载语言配置文件")));
}

TEST_F(LanguageConfigManagerTest, MenuItemsCarryTitleCodeStateIconAndSeparators)
{
    // Six entries plus the separator after last make seven actions. The code en occurs twice, so
    // two items end up checked; the bytes after the flag in fe are U+FE0F in UTF-8.
    const auto manager = load("<dict><key>languages</key><array>" + entry("en", "🇺🇸") + entry("xx", "globe")
                              + entry("en", "😀") + entry("fe", "🇺🇸\xEF\xB8\x8F") + entry("empty", "")
                              + entry("last", "globe", "<key>separator_after</key><true/>") + "</array></dict>");
    Target target;
    const QList<QAction*> items = manager.createLanguageMenuItems(QStringLiteral("en"), &target);
    ASSERT_EQ(items.size(), 7);
    EXPECT_TRUE(items[6]->isSeparator());
    const bool checked[] = {true, false, true, false, false, false};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(items[i]->isSeparator());
        EXPECT_EQ(items[i]->isChecked(), checked[i]) << i;
        EXPECT_EQ(items[i]->text(), QStringLiteral("D-") + items[i]->data().toString());
        EXPECT_EQ(items[i]->parent(), &target);
    }
    // Emoji (and an empty icon) are drawn into 16 by 16 images; other texts name theme symbols.
    for (int i : {0, 2, 4})
        EXPECT_EQ(items[i]->icon().availableSizes(), QList<QSize>{QSize(16, 16)}) << i;
    for (int i : {0, 2})
        EXPECT_GT(visiblePixels(items[i]->icon().pixmap(16, 16).toImage()), 16) << i;
    EXPECT_EQ(visiblePixels(items[4]->icon().pixmap(16, 16).toImage()), 0);
    EXPECT_EQ(items[1]->icon().name(), QStringLiteral("preferences-desktop-locale"));
    EXPECT_TRUE(items[3]->icon().isNull()); // the variation selector is no emoji: an unknown symbol

    items[1]->trigger();
    EXPECT_EQ(target.selected, QStringLiteral("xx"));
    const QList<QAction*> unchecked = manager.createLanguageMenuItems(QStringLiteral("none"), &target);
    ASSERT_EQ(unchecked.size(), 7);
    for (const QAction* item : unchecked)
        EXPECT_FALSE(item->isChecked()) << item->data().toString().toStdString();
}

TEST(LanguageConfigManagerResource, TheBundledListLoads)
{
    const QList<LanguageConfig>& languages = LanguageConfigManager::shared().languages();
    ASSERT_GE(languages.size(), 2);
    EXPECT_EQ(languages.first().code, QStringLiteral("default"));
    for (const LanguageConfig& language : languages)
        EXPECT_FALSE(language.description.isEmpty());
}

TEST(LanguageConfigIcons, EmojiOnlyTextsAreDrawn)
{
    // Every character has to be an emoji, which an empty text meets trivially. The variation
    // selector in the last case is none, so that one character is enough to make the whole text a
    // symbol name.
    EXPECT_TRUE(LanguageConfigManager::isDrawnAsText(QString()));
    EXPECT_TRUE(LanguageConfigManager::isDrawnAsText(QStringLiteral("🇯🇵")));
    EXPECT_FALSE(LanguageConfigManager::isDrawnAsText(QStringLiteral("globe")));
    EXPECT_FALSE(LanguageConfigManager::isDrawnAsText(QStringLiteral("😀\uFE0F")));
}

#include "LanguageConfigManagerTest.moc"
