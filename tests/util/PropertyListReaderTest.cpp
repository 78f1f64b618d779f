/*
 * Feeds small XML property lists to PropertyListReader::read() and checks the resulting QVariant
 * or error. One test covers the value types, one the inputs that must be refused, and one the
 * wording of errors. The plist() helper wraps a body in the usual header, while inputs about the
 * outer structure are written out in full.
 */
#include "util/PropertyListReader.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

QByteArray plist(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

} // namespace

TEST(PropertyListReader, ReadsEveryValueKind)
{
    const auto result = PropertyListReader::read(plist(
        "<dict><key>s</key><string>中文 &amp; more</string><key>t</key><true/><key>f</key><false/>"
        "<key>i</key><integer>-42</integer><key>r</key><real>2.5</real>"
        "<key>d</key><date>2025-03-15T12:00:00Z</date><key>b</key><data>aGk=</data>"
        "<key>a</key><array><string>x</string><dict/><array/></array><key>e</key><string/></dict>"));
    ASSERT_TRUE(result.ok()) << result.error().description.toStdString();
    const QVariantMap map = result.value().toMap();
    EXPECT_EQ(map.value("s").toString(), QStringLiteral("中文 & more"));
    // The type is checked as well as the value, because QVariant converts freely: a string "true"
    // would also pass toBool().
    EXPECT_EQ(map.value("t").typeId(), QMetaType::Bool);
    EXPECT_TRUE(map.value("t").toBool());
    EXPECT_FALSE(map.value("f").toBool());
    EXPECT_EQ(map.value("i").typeId(), QMetaType::LongLong);
    EXPECT_EQ(map.value("i").toLongLong(), -42);
    EXPECT_DOUBLE_EQ(map.value("r").toDouble(), 2.5);
    EXPECT_EQ(map.value("d").toDateTime(), QDateTime::fromSecsSinceEpoch(1742040000, QTimeZone::utc()));
    // "aGk=" is Base64 for the two bytes "hi".
    EXPECT_EQ(map.value("b").toByteArray(), QByteArray("hi"));
    const QVariantList list = map.value("a").toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1].typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(list[2].typeId(), QMetaType::QVariantList);
    // An empty string element is still a string, not an invalid value.
    EXPECT_EQ(map.value("e").typeId(), QMetaType::QString);
}

TEST(PropertyListReader, MalformedInputIsAnError)
{
    // Covers input that is no XML, a missing plist element, an empty one, a key without a value, a
    // value without a key, unparsable contents, an unknown element, an unclosed one and markup
    // inside a string.
    const QByteArray bad[] = {
        "", "not xml", "<dict></dict>", plist(""), plist("<dict><key>k</key></dict>"),
        plist("<dict><string>x</string></dict>"), plist("<integer>ten</integer>"), plist("<real>x</real>"),
        plist("<date>yesterday</date>"), plist("<data>!!</data>"), plist("<set/>"),
        plist("<dict><key>k</key><string>x</string>"), plist("<string><b>x</b></string>"),
    };
    for (const QByteArray& input : bad)
        EXPECT_FALSE(PropertyListReader::read(input).ok()) << input.toStdString();
}

TEST(PropertyListReader, AnErrorNamesWhatItFoundAsItWasWritten)
{
    // Names are quoted in full, even at 300 characters, and a "%1" in the input must survive the
    // building of the message.
    const std::pair<QByteArray, QString> cases[] = {
        // The reader moves on past the element before the error names it.
        {"<plist><ist><s>", QStringLiteral("unknown element <ist>")},
        {"<plist><" + QByteArray(300, 'n') + "><s>", QStringLiteral("unknown element <") + QString(300, QLatin1Char('n')) + QLatin1Char('>')},
        {plist("<integer>%1</integer>"), QStringLiteral("bad integer \"%1\" (line 2)")},
    };
    for (const auto& [input, description] : cases) {
        const auto result = PropertyListReader::read(input);
        ASSERT_FALSE(result.ok()) << input.toStdString();
        // Only the beginning is compared, since more text may follow the description.
        EXPECT_TRUE(result.error().description.startsWith(description)) << result.error().description.toStdString();
    }
}
