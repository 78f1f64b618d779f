// The catalog over temporary XDG data folders: every change is in the very next answer, and an
// answer after no change reads no folder.
#include "platform/system/DesktopEntryCatalog.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <sys/stat.h>

namespace {

// Points the catalog at folders under one temporary root by way of the XDG variables. Each test
// has its own root and its own catalog, so the count of readings starts anew with each.
class DesktopEntryCatalogTest : public ::testing::Test {
protected:
    // The variables belong to the whole process. They are saved before the first change so that
    // TearDown can hand them back to the tests that follow.
    void SetUp() override
    {
        m_dataDirs = qgetenv("XDG_DATA_DIRS");
        m_dataHome = qgetenv("XDG_DATA_HOME");
        useDataFolder(m_data.path() + QStringLiteral("/one"));
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_DIRS", m_dataDirs);
        qputenv("XDG_DATA_HOME", m_dataHome);
    }

    // Makes the given folder the only source of entries. XDG_DATA_HOME is pointed at a folder that
    // is never made, since leaving it unset would stand for the default one under the user's home.
    void useDataFolder(const QString& folder)
    {
        qputenv("XDG_DATA_DIRS", QFile::encodeName(folder));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path() + QStringLiteral("/no-home")));
    }

    QString path(const QString& relative) const { return m_data.path() + QLatin1Char('/') + relative; }

    // Makes the parent folders as needed and replaces a file that is already there, so a second
    // write to the same path changes the entry's name. A failed ASSERT leaves this function only;
    // the calling test goes on.
    void write(const QString& relative, const QByteArray& name) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Desktop Entry]\nType=Application\nName=" + name + "\n");
    }

    // "id=Name" of every entry, in the catalog's order.
    QStringList answer()
    {
        QStringList entries;
        for (const DesktopEntry& entry : m_catalog.entries(QStringLiteral("C")))
            entries.append(entry.id + QLatin1Char('=') + entry.name);
        // The expected lists are therefore in string order and say nothing about the order in
        // which the catalog gives its entries.
        entries.sort();
        return entries;
    }

    // Declared before the catalog and so destroyed after it: the folders last as long as the
    // catalog that looks at them.
    QTemporaryDir m_data{TestEnvironment::home() + QStringLiteral("/catalog-XXXXXX")};
    // Constructed before SetUp changes the variables, so the catalog has to look at them when it
    // is asked and not when it is made.
    DesktopEntryCatalog m_catalog;
    QByteArray m_dataDirs;
    QByteArray m_dataHome;
};

} // namespace

TEST_F(DesktopEntryCatalogTest, EachChangeIsInTheNextAnswerAndNoChangeReadsNothing)
{
    write(QStringLiteral("one/applications/editor.desktop"), "Editor");
    // Files in "elsewhere" are in no data folder and count only once they are linked or moved into
    // one.
    write(QStringLiteral("elsewhere/linked.desktop"), "Linked");
    write(QStringLiteral("elsewhere/moved.desktop"), "Moved");
    write(QStringLiteral("two/applications/other.desktop"), "Other");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere/linked.desktop")), path(QStringLiteral("one/applications/linked.desktop"))));
    EXPECT_EQ(answer(), (QStringList{"editor=Editor", "linked=Linked"}));
    EXPECT_EQ(m_catalog.readings(), 1);

    // One step: make changes the disk or the variables, and answer is the whole list expected
    // afterwards. The steps share one catalog and one set of folders and build on each other, so
    // adding or moving a step alters the lists of those after it.
    struct Change {
        const char* what;
        std::function<void()> make;
        QStringList answer;
    };
    // An entry's id is its path below "applications", without the suffix and with slashes turned
    // into dashes: suite/sheet.desktop becomes suite-sheet.
    const Change changes[] = {
        {"an entry added", [&] { write(QStringLiteral("one/applications/viewer.desktop"), "Viewer"); },
         {"editor=Editor", "linked=Linked", "viewer=Viewer"}},
        {"an entry rewritten", [&] { write(QStringLiteral("one/applications/editor.desktop"), "Editor 2"); },
         {"editor=Editor 2", "linked=Linked", "viewer=Viewer"}},
        {"an entry in a new folder", [&] { write(QStringLiteral("one/applications/suite/sheet.desktop"), "Sheet"); },
         {"editor=Editor 2", "linked=Linked", "suite-sheet=Sheet", "viewer=Viewer"}},
        {"another entry in that folder", [&] { write(QStringLiteral("one/applications/suite/slides.desktop"), "Slides"); },
         {"editor=Editor 2", "linked=Linked", "suite-sheet=Sheet", "suite-slides=Slides", "viewer=Viewer"}},
        {"an entry removed", [&] { QFile::remove(path(QStringLiteral("one/applications/viewer.desktop"))); },
         {"editor=Editor 2", "linked=Linked", "suite-sheet=Sheet", "suite-slides=Slides"}},
        {"an entry moved in",
         [&] { QFile::rename(path(QStringLiteral("elsewhere/moved.desktop")), path(QStringLiteral("one/applications/moved.desktop"))); },
         {"editor=Editor 2", "linked=Linked", "moved=Moved", "suite-sheet=Sheet", "suite-slides=Slides"}},
        {"a linked entry's file rewritten", [&] { write(QStringLiteral("elsewhere/linked.desktop"), "Linked 2"); },
         {"editor=Editor 2", "linked=Linked 2", "moved=Moved", "suite-sheet=Sheet", "suite-slides=Slides"}},
        {"other data folders", [&] { useDataFolder(path(QStringLiteral("two"))); }, {"other=Other"}},
        {"a data folder's applications folder made",
         [&] {
             // The folder "three" does not exist when the catalog is asked here, so its later
             // appearance has to be noticed. Asking now also uses up the reading that the changed
             // variable causes, which leaves the write as the only change for the loop to count.
             qputenv("XDG_DATA_DIRS", QFile::encodeName(path(QStringLiteral("two")) + QLatin1Char(':') + path(QStringLiteral("three"))));
             answer();
             write(QStringLiteral("three/applications/late.desktop"), "Late");
         },
         {"late=Late", "other=Other"}},
        {"a data folder reached through a link",
         [&] {
             // Two states of one data folder, which differ by new.desktop, with "profile" as a
             // link to the first.
             write(QStringLiteral("generation1/applications/old.desktop"), "Old");
             write(QStringLiteral("generation2/applications/old.desktop"), "Old");
             write(QStringLiteral("generation2/applications/new.desktop"), "New");
             ASSERT_TRUE(QFile::link(path(QStringLiteral("generation1")), path(QStringLiteral("profile"))));
             useDataFolder(path(QStringLiteral("profile")));
         },
         {"old=Old"}},
        {"that link pointed elsewhere, as package managers do: a new link renamed over it",
         [&] {
             // Nothing changes inside either generation, only where "profile" leads. The system's
             // rename puts the new link in place of the old in one step, whereas QFile::rename
             // refuses a name that is already taken.
             ASSERT_TRUE(QFile::link(path(QStringLiteral("generation2")), path(QStringLiteral("profile.new"))));
             ASSERT_EQ(::rename(QFile::encodeName(path(QStringLiteral("profile.new"))).constData(),
                                QFile::encodeName(path(QStringLiteral("profile"))).constData()),
                       0);
         },
         {"new=New", "old=Old"}},
        {"an entry linked to a file that is not there",
         [&] {
             // The link is a new name in the folder, so the folder is read again although the
             // answer stays the same. The next step then writes the target, which lies outside the
             // data folder.
             ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere/later.desktop")),
                                     path(QStringLiteral("profile/applications/later.desktop"))));
         },
         {"new=New", "old=Old"}},
        {"the file it links to written", [&] { write(QStringLiteral("elsewhere/later.desktop"), "Later"); },
         {"later=Later", "new=New", "old=Old"}},
        {"an entry linked to a FIFO",
         [&] {
             // An ordinary open of a FIFO for reading waits until someone writes to it, so a
             // catalog that tried to read this entry would hang here.
             ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("elsewhere/piped.desktop"))).constData(), 0600), 0);
             ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere/piped.desktop")),
                                     path(QStringLiteral("profile/applications/piped.desktop"))));
         },
         {"later=Later", "new=New", "old=Old"}},
        {"the FIFO replaced by an entry",
         [&] {
             // The FIFO has to go first: opening it for writing would wait for a reader instead of
             // making a file.
             ASSERT_TRUE(QFile::remove(path(QStringLiteral("elsewhere/piped.desktop"))));
             write(QStringLiteral("elsewhere/piped.desktop"), "Piped");
         },
         {"later=Later", "new=New", "old=Old", "piped=Piped"}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        // Taken after the change, so readings made within the step itself do not count. The first
        // answer must cost exactly one reading and the second none.
        const int readings = m_catalog.readings();
        EXPECT_EQ(answer(), change.answer);
        EXPECT_EQ(m_catalog.readings(), readings + 1);
        EXPECT_EQ(answer(), change.answer);
        EXPECT_EQ(m_catalog.readings(), readings + 1) << "asked again without a change";
    }
}

// /dev/null is written all the time, by every program: an entry linked to it names nothing and is
// not watched, so those writes are no change.
TEST_F(DesktopEntryCatalogTest, AnEntryLinkedToADeviceIsNoChangeWhenTheDeviceIsWritten)
{
    write(QStringLiteral("one/applications/editor.desktop"), "Editor");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path(QStringLiteral("one/applications/null.desktop"))));
    EXPECT_EQ(answer(), QStringList{"editor=Editor"});
    QFile null(QStringLiteral("/dev/null"));
    ASSERT_TRUE(null.open(QIODevice::WriteOnly));
    ASSERT_EQ(null.write("x"), 1);
    null.close();
    EXPECT_EQ(answer(), QStringList{"editor=Editor"});
    // The one reading is that of the first answer; the byte written to the device in between
    // caused no other.
    EXPECT_EQ(m_catalog.readings(), 1);
}
