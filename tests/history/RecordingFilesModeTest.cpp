// Who may read the long recordings and the journal of what was said: their owner alone, whatever
// the umask, also for the files an earlier version left readable by everyone.

#include "history/LongRecordingFixture.h"
#include "support/FileModes.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

class RecordingFilesModeTest : public LongRecordingFixture {
protected:
    void SetUp() override
    {
        LongRecordingFixture::SetUp();
        // A documents folder as other users meet it: one they may enter.
        QFile::setPermissions(documents(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                               | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    }

    // Each path's mode, and whether another user can read it from the documents folder on.
    void expectOwnersAlone(const QStringList& files)
    {
        EXPECT_EQ(FileModes::permissions(documents(u"long_audio"_s)), 0700);
        for (const QString& path : files) {
            EXPECT_EQ(FileModes::permissions(path), 0600) << path.toStdString();
            if (const std::optional<bool> readable = FileModes::otherUserCanRead(documents(), path))
                EXPECT_FALSE(*readable) << path.toStdString();
        }
    }

    const FileModes::ScopedUmask m_umask{022};
};

} // namespace

TEST_F(RecordingFilesModeTest, ANewRecordingAndTheJournalAreTheOwnersAlone)
{
    manager().startLongRecording();
    const std::optional<LongRecordingSession> started = manager().currentSession();
    ASSERT_TRUE(started);
    ASSERT_TRUE(QFile::exists(journalPath()));
    expectOwnersAlone({started->audioFilePath, journalPath()});
    manager().stopLongRecording();
}

TEST_F(RecordingFilesModeTest, FilesLeftReadableByEveryoneAreTightenedAtStart)
{
    // As an earlier version left them: a 0755 folder, 0644 files.
    const LongRecordingSession kept = importedSession(u"kept.m4a"_s);
    const QString imported = writeFile(recordings(u"0E0B1F64-1111-4C1A-9F00-123456789ABC_talk.wav"_s));
    writeJournal(QJsonDocument(QJsonArray{kept.toJson()}).toJson());
    ASSERT_EQ(FileModes::permissions(documents(u"long_audio"_s)), 0755);
    if (const std::optional<bool> readable = FileModes::otherUserCanRead(documents(), journalPath()))
        ASSERT_TRUE(*readable) << "the fixture is readable by everyone before the start";

    EXPECT_EQ(manager().recordingSessions().size(), 1);
    expectOwnersAlone({kept.audioFilePath, imported, journalPath()});
}
