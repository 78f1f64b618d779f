// Loading the journal: cleaning, migration, the mends for unreadable files and foreign paths.

#include "history/LongRecordingFixture.h"

#include <QDateTime>

#include <sys/stat.h>

namespace {

class LongRecordingJournalTest : public LongRecordingFixture {
protected:
    // Asking for the paths creates the manager if there is none yet, so the journal and the files
    // have to be laid out before the first call.
    QStringList listedPaths()
    {
        QStringList paths;
        for (const LongRecordingSession& session : manager().recordingSessions())
            paths.append(session.audioFilePath);
        return paths;
    }
};

} // namespace

TEST_F(LongRecordingJournalTest, WithoutAJournalTheListIsEmptyAndNoFileIsWritten)
{
    EXPECT_TRUE(manager().recordingSessions().isEmpty());
    EXPECT_TRUE(printed(u"录制历史文件不存在，初始化为空列表"_s));
    EXPECT_FALSE(QFile::exists(journalPath()));
}

TEST_F(LongRecordingJournalTest, AnUploadedSessionIsPurgedWithItsFile)
{
    const LongRecordingSession uploaded = importedSession(u"1.0.m4a"_s, Status::Uploaded);
    writeJournal(journalOf({uploaded}));
    // The manager is made here, after the journal was written. Loading alone purges the session,
    // deletes its file and writes the emptied list back.
    EXPECT_TRUE(manager().recordingSessions().isEmpty());
    EXPECT_FALSE(QFile::exists(uploaded.audioFilePath));
    EXPECT_EQ(journal(), "[]");
    EXPECT_TRUE(printed(u"清理已上传的旧音频文件: "_s + uploaded.audioFilePath));
    EXPECT_TRUE(printed(u"成功加载 0 个待处理录音"_s));
    EXPECT_TRUE(printed(u"清理了 1 个已完成或无效记录"_s));
}

TEST_F(LongRecordingJournalTest, MissingFilesDropAndFilesMovedByHandAreFound)
{
    const LongRecordingSession kept = importedSession(u"kept.m4a"_s);
    const LongRecordingSession missing = sessionAt(documents(u"old/gone.m4a"_s));
    const LongRecordingSession moved = sessionAt(documents(u"old/2.0.m4a"_s));
    writeFile(recordings(u"2.0.m4a"_s));
    // A path in some recordings folder is never repointed, even when our folder has that name.
    const LongRecordingSession elsewhere = sessionAt(documents(u"x/long_audio/3.0.m4a"_s));
    writeFile(recordings(u"3.0.m4a"_s));
    writeJournal(journalOf({kept, missing, moved, elsewhere}));

    // Of the four, kept stays and moved is repointed, since a file of its name lies in the
    // recordings folder. missing has no such file, and elsewhere is dropped although 3.0.m4a
    // exists there: these are the 2 cleaned records.
    EXPECT_EQ(listedPaths(), QStringList({kept.audioFilePath, recordings(u"2.0.m4a"_s)}));
    EXPECT_TRUE(printed(u"更新音频文件路径: 2.0.m4a -> long_audio/"_s));
    EXPECT_TRUE(printed(u"音频文件迁移完成"_s));
    EXPECT_TRUE(printed(u"清理了 2 个已完成或无效记录"_s));
    EXPECT_TRUE(journal().contains(recordings(u"2.0.m4a"_s).toUtf8()));
}

TEST_F(LongRecordingJournalTest, ARepointedPathReachesTheJournalWithTheNextSave)
{
    const LongRecordingSession moved = sessionAt(documents(u"old/2.0.m4a"_s));
    writeFile(recordings(u"2.0.m4a"_s));
    const QByteArray original = journalOf({moved});
    writeJournal(original);
    EXPECT_EQ(listedPaths(), QStringList{recordings(u"2.0.m4a"_s)});
    // Repointing alone does not write the journal; it takes a later save, here the one caused by
    // counting an attempt. In the test above the dropped entries already led to a save.
    EXPECT_EQ(journal(), original);
    manager().incrementUploadAttempts(moved.id);
    EXPECT_TRUE(journal().contains(recordings(u"2.0.m4a"_s).toUtf8()));
}

TEST_F(LongRecordingJournalTest, AnInterruptedUploadBecomesAFailedOne)
{
    // No upload can still be running when a journal is loaded, so Uploading turns into a failure
    // that can be handled like any other. The attempt already counted stays at 1, the old error
    // text is replaced, and the new status is written back during loading.
    LongRecordingSession interrupted = importedSession(u"1.0.m4a"_s, Status::Uploading, 1);
    interrupted.lastError = u"请求超时。"_s;
    writeJournal(journalOf({interrupted}));
    const std::optional<LongRecordingSession> loaded = listed(interrupted.id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->status, Status::UploadFailed);
    EXPECT_EQ(loaded->lastError, u"上传失败"_s);
    EXPECT_EQ(loaded->uploadAttempts, 1);
    EXPECT_TRUE(journal().contains("\"upload_failed\""));
}

// Two entries of the journal naming one file (copied by hand, or left by an older version): the
// file goes only once no kept session needs it.
TEST_F(LongRecordingJournalTest, AFileTwoSessionsNameStaysWhileOneOfThemIsKept)
{
    const LongRecordingSession kept = importedSession(u"1.0.m4a"_s);
    LongRecordingSession uploaded = sessionAt(kept.audioFilePath, Status::Uploaded);
    // The uploaded entry comes first, so its purge is decided while the kept one still follows in
    // the list.
    writeJournal(journalOf({uploaded, kept}));
    EXPECT_EQ(listedPaths(), QStringList{kept.audioFilePath});
    EXPECT_TRUE(QFile::exists(kept.audioFilePath)) << "the uploaded entry deleted the kept one's file";

    // Both kept: the one sent or deleted leaves the file to the other.
    const LongRecordingSession twin = sessionAt(kept.audioFilePath);
    manager().addUploadedSession(twin);
    server().setReply("POST", u"qasr/recognize_long"_s, FakeApiServer::json(R"({"code":0,"data":{"id":"srv-2"}})"));
    manager().uploadSession(twin.id);
    // An empty result means the session left the list, which is how a successful upload ends.
    ASSERT_FALSE(settled(twin.id)) << "not sent";
    EXPECT_TRUE(QFile::exists(kept.audioFilePath));
    manager().addUploadedSession(twin);
    manager().deleteSession(twin.id);
    EXPECT_TRUE(QFile::exists(kept.audioFilePath));
    // Now no other session names the file, so this deletion takes it along.
    manager().deleteSession(kept.id);
    EXPECT_FALSE(QFile::exists(kept.audioFilePath));
}

TEST_F(LongRecordingJournalTest, AnUnreadableJournalIsSetAsideAndSurvivesTheNextSave)
{
    const LongRecordingSession good = importedSession(u"1.0.m4a"_s);
    const QByteArray valid = journalOf({good});
    // QByteArray::replace changes the array in place, so each case works on a copy of the valid
    // journal.
    auto replaced = [&](const QByteArray& from, const QByteArray& to) { return QByteArray(valid).replace(from, to); };
    // Each variant has one defect, and one is enough: the journal is taken whole or not at all, so
    // no entry is dropped silently and then lost with the next save.
    const std::pair<const char*, QByteArray> cases[] = {
        {"truncated", valid.left(valid.size() / 2)},
        {"unknown status", replaced("\"local_saved\"", "\"archived\"")},
        {"missing key", replaced("\"wordsCount\":0", "\"words\":0")},
        {"fractional attempts", replaced("\"uploadAttempts\":0", "\"uploadAttempts\":1.5")},
        {"an object", "{}"},
    };
    for (const auto& [name, contents] : cases) {
        SCOPED_TRACE(name);
        m_now += 1s; // each copy has a name of its own
        // The expected name is built from the same clock the manager reads, in local time to the
        // second.
        const QString copy = journalPath() + u".corrupt-"_s
            + QDateTime::fromSecsSinceEpoch(std::chrono::system_clock::to_time_t(m_now)).toString(u"yyyyMMdd-HHmmss"_s);
        writeJournal(contents);
        m_manager.reset();
        m_printed.clear();
        // The log keeps growing over the rounds; only what follows this point belongs to the
        // current one.
        const QString logStart = log();

        EXPECT_TRUE(manager().recordingSessions().isEmpty());
        ASSERT_TRUE(QFile::exists(copy));
        QFile aside(copy);
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), contents);
        EXPECT_FALSE(QFile::exists(journalPath()));
        ASSERT_GE(m_printed.size(), 2);
        EXPECT_TRUE(m_printed[0].startsWith(u"[LongRecording] ERROR: 加载录制历史失败: "_s)) << m_printed[0].toStdString();
        EXPECT_TRUE(printed(u"无法读取的录制历史已另存为: "_s + copy));
        EXPECT_TRUE(log().mid(logStart.size()).contains(u"[ERROR]"_s));

        manager().addUploadedSession(good);
        EXPECT_TRUE(QFile::exists(copy));
        // The new journal starts from the empty list: it holds only the added session, while the
        // unreadable contents live on in the copy.
        EXPECT_EQ(journal(), journalOf({good}));
    }
}

TEST_F(LongRecordingJournalTest, AJournalThatIsNoRegularFileOfBoundedSizeIsSetAsideUnread)
{
    const LongRecordingSession good = importedSession(u"1.0.m4a"_s);
    // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never ends,
    // so the kind of file has to be judged before its contents are read; a plain read would hang
    // the test.
    const auto fifo = [&] { return ::mkfifo(QFile::encodeName(journalPath()).constData(), 0600) == 0; };
    const auto deviceLink = [&] { return QFile::link(u"/dev/zero"_s, journalPath()); };
    const auto oversized = [&] {
        // Begins with a valid empty array followed by spaces, so only the size, one byte over the
        // limit, can be the reason to refuse it.
        writeJournal(QByteArray(LongRecordingJournal::kMaximumBytes + 1, ' ').replace(0, 2, "[]"));
        return true;
    };
    const std::pair<const char*, std::function<bool()>> cases[] = {
        {"a FIFO without a writer", fifo}, {"a link to /dev/zero", deviceLink}, {"too large", oversized}};
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        m_now += 1s;
        const QString copy = journalPath() + u".corrupt-"_s
            + QDateTime::fromSecsSinceEpoch(std::chrono::system_clock::to_time_t(m_now)).toString(u"yyyyMMdd-HHmmss"_s);
        // The previous round saved a regular journal under this name; mkfifo and link both fail if
        // the name is taken.
        QFile::remove(journalPath());
        ASSERT_TRUE(make());
        m_manager.reset();
        m_printed.clear();

        EXPECT_TRUE(manager().recordingSessions().isEmpty());
        ASSERT_FALSE(m_printed.isEmpty());
        EXPECT_TRUE(m_printed[0].startsWith(u"[LongRecording] ERROR: 加载录制历史失败: "_s)) << m_printed[0].toStdString();
        // For the /dev/zero case the link itself is what was moved. isSymLink recognises it
        // without depending on the target, which exists() follows.
        EXPECT_TRUE(QFileInfo(copy).exists() || QFileInfo(copy).isSymLink());
        manager().addUploadedSession(good);
        EXPECT_EQ(journal(), journalOf({good}));
    }
}

TEST_F(LongRecordingJournalTest, AJournalThatCannotBeSetAsideIsNeverOverwritten)
{
    const QString copy = journalPath() + u".corrupt-"_s
        + QDateTime::fromSecsSinceEpoch(std::chrono::system_clock::to_time_t(m_now)).toString(u"yyyyMMdd-HHmmss"_s);
    writeFile(copy, "an earlier copy"); // the name is taken: the rename fails
    writeJournal("[{");
    EXPECT_TRUE(manager().recordingSessions().isEmpty());
    EXPECT_TRUE(printed(u"ERROR: 无法读取的录制历史文件未能移走，本次运行不会覆盖它: "_s + journalPath()));

    // Both saves are refused and reported, so each addition adds one error line and the bytes on
    // disk stay as they were.
    manager().addUploadedSession(importedSession(u"1.0.m4a"_s));
    manager().addUploadedSession(importedSession(u"2.0.m4a"_s));
    EXPECT_EQ(journal(), "[{");
    EXPECT_EQ(m_printed.filter(u"ERROR: 保存录制历史失败: "_s).size(), 2);
}

TEST_F(LongRecordingJournalTest, ALeftoverTemporaryFileBesideTheJournalIsIgnored)
{
    const LongRecordingSession good = importedSession(u"1.0.m4a"_s);
    writeJournal(journalOf({good}));
    // Stands for a half-written save under a temporary name. Only the journal's own name is read,
    // so the broken contents never come into play.
    writeFile(journalPath() + u".AbC123"_s, "[{\"half");
    EXPECT_EQ(manager().recordingSessions(), QList<LongRecordingSession>{good});
    EXPECT_TRUE(printed(u"成功加载 1 个待处理录音"_s));
}

TEST_F(LongRecordingJournalTest, OnlyOurOwnRecordingsAreMovedIn)
{
    const QString uuid = Uuid::newText();
    // Three forms are taken in: a number with .m4a and an id followed by a file name, both
    // directly in the documents folder, and upload_ with an id in the temporary folder. notes.m4a
    // has the wrong form, sub/1.0.m4a lies too deep, and 2.0.m4a has the right name but is a
    // symbolic link.
    const QString fromDocuments = writeFile(documents(u"1699999999.5.m4a"_s));
    const QString imported = writeFile(documents(uuid + u"_talk.mp3"_s));
    const QString fromTemp = writeFile(QDir::tempPath() + u"/upload_"_s + uuid + u".mp3"_s);
    const QString notOurs = writeFile(documents(u"notes.m4a"_s));
    const QString nested = writeFile(documents(u"sub/1.0.m4a"_s));
    const QString secret = writeFile(TestEnvironment::home() + u"/secret-"_s + uuid + u".txt"_s, "SECRET");
    const QString link = documents(u"2.0.m4a"_s);
    ASSERT_TRUE(QFile::link(secret, link));
    writeJournal(journalOf({sessionAt(fromDocuments), sessionAt(imported), sessionAt(fromTemp), sessionAt(notOurs), sessionAt(nested),
                            sessionAt(link)}));

    EXPECT_EQ(listedPaths(), QStringList({recordings(u"1699999999.5.m4a"_s), recordings(uuid + u"_talk.mp3"_s),
                                          recordings(u"upload_"_s + uuid + u".mp3"_s)}));
    EXPECT_TRUE(printed(u"迁移音频文件: 1699999999.5.m4a -> long_audio/"_s));
    EXPECT_FALSE(QFile::exists(fromTemp));
    for (const QString& untouched : {notOurs, nested, secret})
        EXPECT_TRUE(QFile::exists(untouched)) << untouched.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // Moving the link in would make a file from outside count as one of the recordings.
    EXPECT_FALSE(QFile::exists(recordings(u"2.0.m4a"_s)));
}

TEST_F(LongRecordingJournalTest, FilesOutsideTheFolderAreNeverReadUploadedOrDeleted)
{
    const QString secret = writeFile(TestEnvironment::home() + u"/secret-"_s + Uuid::newText() + u".m4a"_s, "SECRET");
    const QString link = recordings(u"link.m4a"_s);
    // QFile::link does not create folders, unlike writeFile, so the recordings folder has to exist
    // first.
    QDir().mkpath(QFileInfo(link).absolutePath());
    ASSERT_TRUE(QFile::link(secret, link));
    const QString climbing = recordings(u"../x.m4a"_s);
    writeFile(documents(u"x.m4a"_s), "SECRET");
    // Four ways out of the folder: a plain path elsewhere, a link inside that points out, a path
    // that climbs with two dots, and an uploaded entry whose purge would delete the file. A check
    // of the path's text alone would miss the link.
    const QList<LongRecordingSession> foreign = {sessionAt(secret), sessionAt(link), sessionAt(climbing),
                                                 sessionAt(secret, Status::Uploaded)};
    writeJournal(journalOf(foreign));

    EXPECT_TRUE(manager().recordingSessions().isEmpty());
    EXPECT_TRUE(printed(u"清理了 4 个已完成或无效记录"_s));
    // The page's import path puts them in the list all the same.
    for (const LongRecordingSession& entry : foreign.mid(0, 3)) {
        // The file is refused before an attempt is counted, so uploadAttempts stays 0, and
        // deleting the session only warns about the file instead of removing it.
        manager().addUploadedSession(entry);
        manager().uploadSession(entry.id);
        EXPECT_EQ(listed(entry.id)->lastError, u"音频文件不存在"_s);
        EXPECT_EQ(listed(entry.id)->uploadAttempts, 0);
        manager().deleteSession(entry.id);
        EXPECT_TRUE(printed(u"WARNING: 文件不存在: "_s + entry.audioFilePath));
    }
    // Gives a request sent by mistake time to reach the server before its absence is checked.
    TestEnvironment::spin(50ms);
    EXPECT_TRUE(server().requests().isEmpty());
    for (const QString& path : {secret, documents(u"x.m4a"_s)}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(file.readAll(), "SECRET");
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}
