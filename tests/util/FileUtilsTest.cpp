/*
 * Checks which file FileUtils::getLatestAudioFile() picks from the long_audio folder below the
 * documents folder. The fixture removes that folder before each test, and file() fills it with
 * empty files whose modification times are set by hand. Choices by age therefore depend neither on
 * how fast the test runs nor on the order in which files are made.
 */
#include "platform/store/AppPaths.h"
#include "support/LogCapture.h"
#include "util/FileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class FileUtilsTest : public ::testing::Test {
protected:
    // Clears the path in both forms, since one test puts a plain file where the folder belongs.
    // removeRecursively() deals with a folder, remove() with that file.
    void SetUp() override
    {
        m_folder = AppPaths::documents() + QStringLiteral("/long_audio");
        QDir(m_folder).removeRecursively();
        QFile::remove(m_folder);
    }

    // Creates the file with a modification time `age` before a fixed moment.
    QString file(const QString& name, std::chrono::hours age)
    {
        const QString path = m_folder + QLatin1Char('/') + name;
        // Creates the parent of the file, not just m_folder, so that a name such as "sub/f.m4a"
        // works.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        // Done after closing, so that nothing written later renews the time.
        fs::last_write_time(path.toStdString(), m_moment - age);
        return path;
    }

    QString m_folder;
    // Taken once per test. Two files given the same age thus get exactly the same time, which the
    // test of equal ages needs.
    fs::file_time_type m_moment = fs::file_time_type::clock::now();
};

} // namespace

TEST_F(FileUtilsTest, AMissingFolderIsCreatedAndHoldsNoRecording)
{
    EXPECT_EQ(FileUtils::getLatestAudioFile(), std::nullopt);
    EXPECT_TRUE(QFileInfo(m_folder).isDir());
    EXPECT_EQ(FileUtils::longAudioDirectory(), m_folder);
}

TEST_F(FileUtilsTest, TheNewestRegularM4aDirectlyInTheFolderWins)
{
    // The older file comes last by name, so a choice of the last name instead of the newest time
    // would fail.
    file(QStringLiteral("z-yesterday.m4a"), 24h);
    const QString today = file(QStringLiteral("a-today.m4a"), 1h);
    // None of these is a recording, although each is newer.
    file(QStringLiteral("c.M4A"), 0h);
    file(QStringLiteral("d.wav"), 0h);
    file(QStringLiteral("e.m4a.tmp"), 0h);
    file(QStringLiteral("sub/f.m4a"), 0h);
    QDir().mkpath(m_folder + QStringLiteral("/folder.m4a"));
    // Gives the folder the newest time as well, so that only its being a folder rules it out.
    fs::last_write_time((m_folder + QStringLiteral("/folder.m4a")).toStdString(), m_moment);

    EXPECT_EQ(FileUtils::getLatestAudioFile(), today);

    // A leading dot does not rule a recording out: this file is newer and takes over from today's.
    const QString hidden = file(QStringLiteral(".take.m4a"), 0h);
    EXPECT_EQ(FileUtils::getLatestAudioFile(), hidden);
}

TEST_F(FileUtilsTest, OfTwoEquallyOldRecordingsTheFirstListedWins)
{
    file(QStringLiteral("one.m4a"), 2h);
    file(QStringLiteral("two.m4a"), 2h);
    file(QStringLiteral("three.m4a"), 3h);
    QString firstListed;
    // The order of a directory listing is up to the file system, so the expected file is found by
    // listing and not by name. The older third file may come first and has to be passed over.
    for (const auto& entry : fs::directory_iterator(m_folder.toStdString())) {
        if (entry.path().filename() != "three.m4a") {
            firstListed = QString::fromStdString(entry.path().string());
            break;
        }
    }
    EXPECT_EQ(FileUtils::getLatestAudioFile(), firstListed);
}

TEST_F(FileUtilsTest, AFolderThatCannotBeListedIsLoggedAndGivesNothing)
{
    QFile blocker(m_folder); // a file where the folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LogCapture log;
    EXPECT_EQ(FileUtils::getLatestAudioFile(), std::nullopt);
    EXPECT_TRUE(log.text().contains(QStringLiteral("[ERROR] FileUtils.cpp:"))) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains(QStringLiteral(" - 获取录音文件失败: ")));
    QFile::remove(m_folder);
}
