// The installed desktop entry, metainfo and icons, as the desktop's tools and menus read them.
#include "Installation.h"

#include "platform/system/DesktopEntry.h"
#include "platform/system/LoginItem.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "util/ProductName.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

const QString kEnglishName = QStringLiteral("Vorlin");
// The namespace that XML binds the prefix "xml" to. The stream reader resolves prefixes, so
// xml:lang is looked up by this name and "lang".
const QString kXmlNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");

// What the tests compare of a metainfo file. The other fields count only when `error` is empty,
// since a parse error midway leaves those read before it filled in.
struct Metainfo {
    QString type;
    QString id;
    QString launchable; // the desktop-id
    QHash<QString, QString> names; // by xml:lang, "" for the untranslated one
    QString error;
};

Metainfo readMetainfo(const QString& path)
{
    Metainfo metainfo;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {.error = file.errorString()};
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != u"component")
        return {.error = QStringLiteral("no component")};
    metainfo.type = xml.attributes().value("type").toString();
    // Visits the direct children of the component and ends at its end tag or at a parse error.
    // Each branch must read its element to the end, or the next call would go on inside it.
    while (xml.readNextStartElement()) {
        // Taken before readElementText() moves the reader on to the end tag, which has no
        // attributes.
        const QString language = xml.attributes().value(kXmlNamespace, "lang").toString();
        if (xml.name() == u"id") {
            metainfo.id = xml.readElementText();
        } else if (xml.name() == u"launchable" && xml.attributes().value("type") == u"desktop-id") {
            metainfo.launchable = xml.readElementText();
        } else if (xml.name() == u"name") {
            metainfo.names.insert(language, xml.readElementText());
        } else {
            // Skips the whole subtree, so a name nested in another element, such as a developer's,
            // is not taken for the program's.
            xml.skipCurrentElement();
        }
    }
    // Empty after a complete read; the loop alone can't tell the end of the component from broken
    // XML.
    metainfo.error = xml.errorString();
    return metainfo;
}

} // namespace

TEST(InstalledFiles, PassTheDesktopsValidators)
{
    const Installation& installation = Installation::shared();
    ASSERT_FALSE(installation.prefix().isEmpty()) << installation.installLog().toStdString();
    QString output;
    EXPECT_EQ(TestEnvironment::run("desktop-file-validate", {installation.desktopEntryPath()}, &output), 0);
    // The validator exits with 0 even when it prints warnings or hints, so its output is checked
    // as well.
    EXPECT_EQ(output.trimmed(), QString()) << "not even a hint";
    EXPECT_EQ(TestEnvironment::run("appstreamcli", {"validate", "--no-net", installation.metainfoPath()}, &output), 0)
        << output.toStdString();
}

TEST(InstalledFiles, TheDesktopEntryStartsTheInstalledProgramUnderTheProductsNames)
{
    const Installation& installation = Installation::shared();
    ASSERT_FALSE(installation.prefix().isEmpty()) << installation.installLog().toStdString();
    const auto group = DesktopEntry::readMainGroup(installation.desktopEntryPath());
    ASSERT_TRUE(group);
    // The prefix holds a space and a "%": Exec must quote them so that a launcher starts this file.
    const QStringList exec = LoginItem::execArguments(group->value("Exec"));
    // One argument is expected, ending in "/pre fix 100%/bin/vorlin". Without quotes the space
    // would split it in two, and a literal "%" has to be written "%%".
    ASSERT_EQ(exec, QStringList{installation.prefix() + "/bin/vorlin"}) << group->value("Exec").toStdString();
    EXPECT_TRUE(QFileInfo(exec.first()).isExecutable());
    // A bare name without folder or suffix, which launchers look up in the icon theme. The icon
    // files are named after the same id.
    EXPECT_EQ(group->value("Icon"), VORLIN_APP_ID);
    EXPECT_FALSE(group->value("Comment").isEmpty());
    EXPECT_FALSE(group->value("Comment[en]").isEmpty());

    // "C" expects the same name as Chinese: the untranslated name is the product's display name,
    // and English is the translation.
    const struct {
        const char* locale;
        QString name;
    } names[] = {{"zh_CN.UTF-8", ProductDisplayName}, {"en_US.UTF-8", kEnglishName}, {"C", ProductDisplayName}};
    for (const auto& [locale, name] : names) {
        const auto entry = DesktopEntry::read(installation.desktopEntryPath(), VORLIN_APP_ID, locale);
        ASSERT_TRUE(entry) << locale;
        EXPECT_EQ(entry->name, name) << locale;
    }
}

TEST(InstalledFiles, TheIconIsInTheHicolorThemeScalableAndAtTheUsualSizes)
{
    const Installation& installation = Installation::shared();
    ASSERT_FALSE(installation.prefix().isEmpty()) << installation.installLog().toStdString();
    const QString theme = installation.prefix() + "/share/icons/hicolor/";
    EXPECT_FALSE(QImage(theme + "scalable/apps/" VORLIN_APP_ID ".svg").isNull());
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        // arg() fills both places, so 48 gives "48x48/apps/…". It applies to the literal alone,
        // before the theme's path with its "%" is put in front.
        const QString path = theme + QStringLiteral("%1x%1/apps/" VORLIN_APP_ID ".png").arg(size);
        const QImage icon(path);
        // A missing or unreadable file gives a null image of size 0x0, so this also checks that
        // the icon exists.
        EXPECT_EQ(icon.size(), QSize(size, size)) << path.toStdString();
        EXPECT_TRUE(icon.hasAlphaChannel()) << path.toStdString();
    }
}

TEST(InstalledFiles, TheMetainfoDescribesTheInstalledDesktopEntry)
{
    const Installation& installation = Installation::shared();
    ASSERT_FALSE(installation.prefix().isEmpty()) << installation.installLog().toStdString();
    const Metainfo metainfo = readMetainfo(installation.metainfoPath());
    ASSERT_EQ(metainfo.error, QString());
    EXPECT_EQ(metainfo.type, "desktop-application");
    EXPECT_EQ(metainfo.id, VORLIN_APP_ID);
    // The desktop-id is the entry's file name with its ".desktop" suffix, which ties the metainfo
    // to the entry installed beside it.
    EXPECT_EQ(metainfo.launchable, QFileInfo(installation.desktopEntryPath()).fileName());
    EXPECT_EQ(metainfo.names.value(""), ProductDisplayName);
    EXPECT_EQ(metainfo.names.value("en"), kEnglishName);
}

TEST(InstalledFiles, TheWebViewProgramIsWhereTheInstalledProgramLooksForIt)
{
    const Installation& installation = Installation::shared();
    ASSERT_FALSE(installation.prefix().isEmpty()) << installation.installLog().toStdString();
    // The macro is a path relative to the program's bin folder, so the check holds under whatever
    // prefix was installed to. A missing file is not executable either.
    EXPECT_TRUE(QFileInfo(installation.prefix() + "/bin/" VORLIN_BIN_TO_WEBVIEW "/vorlin-webview").isExecutable())
        << VORLIN_BIN_TO_WEBVIEW;
}
