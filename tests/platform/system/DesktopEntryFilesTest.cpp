// The files that desktop entries are read from and that their Icon values name: only regular
// files of bounded size are read, so a FIFO in a file's place neither blocks nor counts.
#include "platform/system/DesktopEntry.h"
#include "platform/system/DesktopEntryIcon.h"
#include "platform/system/IconThemeLookup.h"
#include "platform/system/KeyFile.h"
#include "platform/system/LoginItem.h"
#include "support/FifoFixture.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each test builds its files in a temporary folder of its own and then asks the readers about
// them: DesktopEntry and LoginItem for entries, DesktopEntryIcon for images, IconThemeLookup for
// icons by name. A refusal shows as an empty result, so cases are built to leave one reason for
// it, such as size or file kind. Where a read could block, a watch on the FIFO is set before the
// call and questioned after it. Work done once per file version is checked through static
// counters, compared with a value taken earlier in the same test.
class DesktopEntryFilesTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return m_folder.filePath(relative); }

    // Makes the missing parent folders and replaces a file that is already there. The contents are
    // on disk when this returns, as the local QFile closes on leaving. A failed ASSERT ends only
    // this helper, not the test that called it.
    void write(const QString& relative, const QByteArray& contents) const
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(contents);
    }

    // Encodes in memory, so that a test can add bytes to the image before it is written. The
    // single colour lets a test check a pixel without knowing how the image was scaled.
    static QByteArray png(const QSize& size, Qt::GlobalColor color)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Made anew for each test, since gtest constructs the fixture once per test, and removed with
    // its contents at the end. No test sees the files of another.
    QTemporaryDir m_folder{TestEnvironment::home() + QStringLiteral("/entry-files-XXXXXX")};
};

} // namespace

TEST_F(DesktopEntryFilesTest, AFifoInAFilesPlaceIsNoFileAndNothingWaitsOnIt)
{
    FifoFixture fifo(path(QStringLiteral("fifo")));
    ASSERT_TRUE(fifo.ok());
    // The link has an entry's name and is itself no FIFO; only a check that follows it to its
    // target can tell.
    ASSERT_TRUE(QFile::link(fifo.path(), path(QStringLiteral("link.desktop"))));
    QDir().mkpath(path(QStringLiteral("autostart")));
    // The folder has to exist before the FIFO can be made in it. The name is the one under which
    // LoginItem keeps its entry, so isEnabled() comes upon the FIFO.
    FifoFixture autostart(path(QStringLiteral("autostart/vorlin.desktop")));
    ASSERT_TRUE(autostart.ok());
    const LoginItem login({.autostartFolder = path(QStringLiteral("autostart")), .executablePath = QStringLiteral("/usr/bin/vorlin")});

    // The read is held as a function and not as its result, so that it runs inside the loop, after
    // the watch on its FIFO has begun.
    struct Case {
        const char* what;
        const FifoFixture& fifo;
        std::function<bool()> readsAsNothing;
    };
    const Case cases[] = {
        {"an entry", fifo, [&] { return !DesktopEntry::readMainGroup(fifo.path()); }},
        {"an entry through a link", fifo, [&] { return !DesktopEntry::readMainGroup(path(QStringLiteral("link.desktop"))); }},
        {"an icon file", fifo, [&] { return DesktopEntryIcon::load(fifo.path()).isNull(); }},
        {"an icon file through a link", fifo,
         [&] { return DesktopEntryIcon::load(path(QStringLiteral("link.desktop"))).isNull(); }},
        {"the autostart entry", autostart, [&] { return !login.isEnabled(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FifoFixture::Watch watch(c.fifo);
        // Opening a FIFO for reading normally blocks until a writer comes. An empty result alone
        // is therefore not enough: the read could have waited, been let go and then found nothing,
        // which the next check rules out.
        EXPECT_TRUE(c.readsAsNothing());
        EXPECT_FALSE(watch.freedAReader()) << "the read waited on the FIFO";
    }
}

TEST_F(DesktopEntryFilesTest, FilesPastTheirBoundAreNotRead)
{
    // A valid entry of 25 bytes comes first, and the filler after it is one long comment line. The
    // file is thus 25 bytes past the bound, and only its size can be the reason for refusing it.
    write(QStringLiteral("big.desktop"), "[Desktop Entry]\nName=Big\n" + QByteArray(KeyFile::MaxBytes, '#'));
    EXPECT_FALSE(DesktopEntry::readMainGroup(path(QStringLiteral("big.desktop"))));
    // The counterpart within the bound, in the same form, shows that the refusal above is not due
    // to how the entry is written.
    write(QStringLiteral("small.desktop"), "[Desktop Entry]\nName=Small\n");
    EXPECT_EQ(DesktopEntry::readMainGroup(path(QStringLiteral("small.desktop")))->value(QStringLiteral("Name")),
              QStringLiteral("Small"));

    // A valid image padded past the bound.
    write(QStringLiteral("big.png"), png(QSize(4, 4), Qt::red) + QByteArray(DesktopEntryIcon::MaxFileBytes, '\0'));
    // A PNG ends at its own end chunk, so the zero bytes behind it do not spoil the image. The
    // null icon comes from the file's size.
    EXPECT_TRUE(DesktopEntryIcon::fromFile(path(QStringLiteral("big.png"))).isNull());
}

TEST_F(DesktopEntryFilesTest, AnIconFileIsDecodedOnceAndKeptWithinItsSize)
{
    struct Case {
        const char* what;
        QString file;
        QByteArray contents;
        QSize size; // of the icon's one image; empty: no icon
    };
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                           "<rect width='16' height='16' fill='#ff0000'/></svg>";
    // Images are shrunk to fit 64 x 64 with their proportions kept, and never enlarged: 256 x 128
    // is divided by 4 to 64 x 32, while 16 x 16 stays. A drawing loses nothing by scaling, so its
    // 16 x 16 is rendered at 64 x 64.
    const Case cases[] = {
        {"a small image", QStringLiteral("small.png"), png(QSize(16, 16), Qt::red), QSize(16, 16)},
        {"a large image", QStringLiteral("large.png"), png(QSize(256, 128), Qt::red), QSize(64, 32)},
        {"a drawing, at the kept size", QStringLiteral("drawing.svg"), svg, QSize(64, 64)},
        {"no image", QStringLiteral("text.png"), "not an image", QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.file, c.contents);
        const QIcon icon = DesktopEntryIcon::load(path(c.file));
        ASSERT_TRUE(QFile::remove(path(c.file))); // the icon needs the file no more
        if (c.size.isEmpty()) {
            EXPECT_TRUE(icon.isNull());
            continue;
        }
        ASSERT_FALSE(icon.isNull());
        // Exactly one size may be there: the large image must not be kept at 256 x 128 beside its
        // reduced copy.
        EXPECT_EQ(icon.availableSizes(), QList<QSize>{c.size});
        EXPECT_EQ(icon.pixmap(c.size).toImage().pixelColor(c.size.width() / 2, c.size.height() / 2), QColor(Qt::red));
    }
    EXPECT_TRUE(DesktopEntryIcon::load(path(QStringLiteral("missing.png"))).isNull());
}

// A huge image costs seconds and its full size in memory to decode, scaled down or not, and the
// focused application's icon is asked for several times a dictation.
TEST_F(DesktopEntryFilesTest, AnIconFileIsDecodedOnceUntilItChangesAndAHugeOneNever)
{
    struct Case {
        const char* what;
        QSize size;
        QSize kept; // empty: refused
    };
    // The bound is inclusive and holds for each side, not for the area: the second image is only
    // 16 pixels high and is still refused for its width.
    const Case cases[] = {
        {"an image at the bound", QSize(DesktopEntryIcon::MaxImageSidePx, DesktopEntryIcon::MaxImageSidePx), QSize(64, 64)},
        {"an image a pixel wider", QSize(DesktopEntryIcon::MaxImageSidePx + 1, 16), QSize()},
        {"a huge image", QSize(8000, 8000), QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One bit a pixel and all one colour: a file of a few kilobytes.
        QImage image(c.size, QImage::Format_Mono);
        image.fill(0);
        const QString file = path(QStringLiteral("%1x%2.png").arg(c.size.width()).arg(c.size.height()));
        ASSERT_TRUE(image.save(file, "PNG"));
        // Makes sure that the bound on the file's bytes is not what refuses the image, which
        // leaves its dimensions as the reason.
        ASSERT_LT(QFileInfo(file).size(), DesktopEntryIcon::MaxFileBytes);
        const QIcon icon = DesktopEntryIcon::fromFile(file);
        EXPECT_EQ(icon.availableSizes(), c.kept.isEmpty() ? QList<QSize>() : QList<QSize>{c.kept});
    }

    write(QStringLiteral("icon.png"), png(QSize(16, 16), Qt::red));
    // The count is shared by the whole process and earlier loads may have raised it, so only the
    // difference from here on means anything.
    const int decodings = DesktopEntryIcon::decodings();
    EXPECT_EQ(DesktopEntryIcon::load(path(QStringLiteral("icon.png"))).pixmap(16, 16).toImage().pixelColor(8, 8),
              QColor(Qt::red));
    EXPECT_EQ(DesktopEntryIcon::load(path(QStringLiteral("icon.png"))).pixmap(16, 16).toImage().pixelColor(8, 8),
              QColor(Qt::red));
    EXPECT_EQ(DesktopEntryIcon::decodings(), decodings + 1) << "the unchanged file was decoded again";
    // The added bytes change the file's length along with its colour. Two plain PNGs of this size
    // could be equally long and be written within one tick of the file's timestamp.
    write(QStringLiteral("icon.png"), png(QSize(16, 16), Qt::blue) + "more");
    EXPECT_EQ(DesktopEntryIcon::load(path(QStringLiteral("icon.png"))).pixmap(16, 16).toImage().pixelColor(8, 8),
              QColor(Qt::blue));
    EXPECT_EQ(DesktopEntryIcon::decodings(), decodings + 2);
}

TEST_F(DesktopEntryFilesTest, ThemeIconsAreFoundByTheThemeRulesAmongRegularFilesOnly)
{
    write(QStringLiteral("icons/Test/index.theme"),
          "[Icon Theme]\nName=Test\nInherits=Parent\nDirectories=16x16/apps,48x48/apps,scalable/apps,16x16@2/apps\n"
          "[16x16/apps]\nSize=16\nType=Fixed\n[48x48/apps]\nSize=48\nType=Fixed\n"
          "[scalable/apps]\nSize=64\nType=Scalable\nMinSize=8\nMaxSize=512\n"
          "[16x16@2/apps]\nSize=16\nScale=2\nType=Fixed\n");
    // Parent inherits Test, which inherits Parent: the search has to end despite the circle, also
    // for a name that neither has.
    write(QStringLiteral("icons/Parent/index.theme"),
          "[Icon Theme]\nName=Parent\nInherits=Test\nDirectories=48x48/apps\n[48x48/apps]\nSize=48\nType=Fixed\n");
    // Neither theme names hicolor in its Inherits line. It is the fallback that the icon theme
    // specification puts behind every theme.
    write(QStringLiteral("icons/hicolor/index.theme"),
          "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n[48x48/apps]\nSize=48\nType=Threshold\n");
    // The contents are no images; the lookup goes by name, folder and kind of file and leaves
    // decoding to others.
    for (const char* file : {"Test/16x16/apps/small.png", "Test/16x16/apps/both.png", "Test/48x48/apps/both.png",
                             "Test/scalable/apps/drawn.svg", "Test/16x16/apps/drawn.png", "Test/16x16@2/apps/scaled.png",
                             "Test/16x16/apps/stuck.png", "Parent/48x48/apps/inherited.png",
                             "hicolor/48x48/apps/fallback.xpm", "hicolor/48x48/apps/stuck.png"})
        write(QStringLiteral("icons/") + QLatin1String(file), "x");
    write(QStringLiteral("pixmaps/plain.png"), "x");
    // The FIFO takes the place of the best match for size 48, and the link below takes the
    // scalable one. What remains is a 16-pixel file in Test and an exact 48-pixel one in hicolor;
    // the theme's own file wins although its size is further off.
    FifoFixture stuck(path(QStringLiteral("icons/Test/48x48/apps/stuck.png")));
    ASSERT_TRUE(stuck.ok());
    ASSERT_TRUE(QFile::link(stuck.path(), path(QStringLiteral("icons/Test/scalable/apps/stuck.svg"))));

    // The first base does not exist and has to be passed over without ending the search.
    const IconThemeLookup::Folders folders{
        .themeBases = {path(QStringLiteral("missing")), path(QStringLiteral("icons"))},
        .themeName = QStringLiteral("Test"),
        .pixmapFolders = {path(QStringLiteral("pixmaps"))},
    };
    struct Case {
        QString name;
        QString found; // below icons/ or the folder; empty: none
    };
    const Case cases[] = {
        {"small", "icons/Test/16x16/apps/small.png"},     // the closest size
        {"both", "icons/Test/48x48/apps/both.png"},       // the exact size
        {"drawn", "icons/Test/scalable/apps/drawn.svg"},  // a scalable folder that spans it
        {"scaled", ""},                                   // for other screens only
        {"stuck", "icons/Test/16x16/apps/stuck.png"},     // the FIFO and the link to it pass
        {"inherited", "icons/Parent/48x48/apps/inherited.png"},
        {"fallback", "icons/hicolor/48x48/apps/fallback.xpm"},
        {"plain", "pixmaps/plain.png"},
        {"missing", ""},
        {"../Test/48x48/apps/both", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        FifoFixture::Watch watch(stuck);
        // An empty expectation is turned into an empty string here, because path() would make the
        // test folder's own path of it.
        EXPECT_EQ(IconThemeLookup::find(folders, c.name, 48), c.found.isEmpty() ? QString() : path(c.found));
        EXPECT_FALSE(watch.freedAReader());
    }
}

// An index can name any number of folders: the lookup looks in a bounded number of them, and the
// index is read again only once its file has changed.
TEST_F(DesktopEntryFilesTest, AThemeOfManyFoldersIsLookedUpInBoundedFoldersReadOncePerVersion)
{
    // Gives folders d0, d1 and so on, all of size 16. With two folders the list reads "d0,d1",
    // followed by the groups [d0] and [d1]. No folder matches size 48, so no exact match can end
    // the search early.
    const auto index = [](int folders) {
        QByteArray names;
        QByteArray groups;
        for (int i = 0; i < folders; ++i) {
            const QByteArray name = "d" + QByteArray::number(i);
            names += (i ? "," : "") + name;
            groups += "[" + name + "]\nSize=16\n";
        }
        return "[Icon Theme]\nName=Many\nDirectories=" + names + "\n" + groups;
    };
    // One icon lies in the 11th folder and the other in the last of 20000, on either side of the
    // bound.
    write(QStringLiteral("icons/Many/index.theme"), index(20000));
    write(QStringLiteral("icons/Many/d10/near.png"), "x");
    write(QStringLiteral("icons/Many/d19999/far.png"), "x");
    const IconThemeLookup::Folders folders{.themeBases = {path(QStringLiteral("icons"))}, .themeName = QStringLiteral("Many")};

    const int reads = IconThemeLookup::indexReads();
    EXPECT_EQ(IconThemeLookup::find(folders, QStringLiteral("near"), 48), path(QStringLiteral("icons/Many/d10/near.png")));
    EXPECT_EQ(IconThemeLookup::find(folders, QStringLiteral("far"), 48), QString()) << "every folder was looked in";
    EXPECT_EQ(IconThemeLookup::indexReads(), reads + 1) << "the unchanged index was read again";

    // Eleven folders, d0 to d10, are the fewest that still include the one with the icon. The same
    // answer must now come from a second reading.
    write(QStringLiteral("icons/Many/index.theme"), index(11));
    EXPECT_EQ(IconThemeLookup::find(folders, QStringLiteral("near"), 48), path(QStringLiteral("icons/Many/d10/near.png")));
    EXPECT_EQ(IconThemeLookup::indexReads(), reads + 2);
}

// Sizes near the lowest that an index can give, in a folder listed before the one of the size
// asked for: their distance to it is far, never below the exact size's.
TEST_F(DesktopEntryFilesTest, AThemeFolderOfAnExtremeSizeIsFarFromEverySize)
{
    struct Case {
        const char* what;
        QByteArray folder; // the index's group of the folder "extreme/apps"
    };
    // The distances do not fit in 32 bits: 48 - (-2147483600) is 2147483648, one more than the
    // largest int, and would wrap to a negative number that beats the exact size's 0. In the third
    // case the lower limit itself, -2147483600 - 100, lies below the lowest int.
    const Case cases[] = {
        {"a fixed size near the lowest", "Size=-2147483600\nType=Fixed\n"},
        {"a scalable range at the lowest", "Size=64\nType=Scalable\nMinSize=-2147483648\nMaxSize=-2147483648\n"},
        {"a threshold below the lowest", "Size=-2147483600\nType=Threshold\nThreshold=100\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's position in the array gives each case a theme of its own, Extreme-0 to
        // Extreme-2, so that no index read for an earlier case can answer for a later one.
        const QString theme = QStringLiteral("Extreme-%1").arg(&c - cases);
        write(QStringLiteral("icons/%1/index.theme").arg(theme),
              "[Icon Theme]\nName=Extreme\nDirectories=extreme/apps,48x48/apps\n[extreme/apps]\n" + c.folder
                  + "[48x48/apps]\nSize=48\nType=Fixed\n");
        // Both folders hold the icon, so the distance alone decides between them.
        write(QStringLiteral("icons/%1/extreme/apps/editor.png").arg(theme), "x");
        write(QStringLiteral("icons/%1/48x48/apps/editor.png").arg(theme), "x");
        const IconThemeLookup::Folders folders{.themeBases = {path(QStringLiteral("icons"))}, .themeName = theme};
        EXPECT_EQ(IconThemeLookup::find(folders, QStringLiteral("editor"), 48),
                  path(QStringLiteral("icons/%1/48x48/apps/editor.png").arg(theme)));
    }
}
