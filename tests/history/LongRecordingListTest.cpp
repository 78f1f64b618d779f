// The writers of the session list and the notifications they make.

#include "history/LongRecordingFixture.h"

namespace {

using LongRecordingListTest = LongRecordingFixture;

} // namespace

// Progress lives in the listed session and goes out through the signals, while the journal keeps
// the bytes of its last save. An id that isn't listed is dropped before either signal is made.
TEST_F(LongRecordingListTest, ProgressIsAnnouncedButNotSaved)
{
    const LongRecordingSession session = importedSession(u"1.0.m4a"_s);
    manager().addUploadedSession(session);
    // Taken after the add, which saves the list, so the comparison at the end sees only what the
    // progress updates might have written.
    const QByteArray saved = journal();
    const std::shared_ptr<int> changes = emissions(&LongRecordingManager::recordingSessionsChanged);

    manager().updateUploadProgress(u"no-such-id"_s, 0.5);
    EXPECT_TRUE(m_progress.isEmpty());
    EXPECT_EQ(*changes, 0);

    manager().updateUploadProgress(session.id, 0.5);
    manager().updateUploadProgress(session.id, 0.5);
    EXPECT_EQ(m_progress, QList<QVariantMap>(2, {{u"sessionId"_s, session.id}, {u"progress"_s, 0.5}}));
    EXPECT_EQ(*changes, 2); // an equal value is announced too
    EXPECT_EQ(listed(session.id)->uploadProgress, 0.5);
    EXPECT_EQ(journal(), saved);
}

TEST_F(LongRecordingListTest, AStatusWithoutTextKeepsTheLastError)
{
    const LongRecordingSession session = importedSession(u"1.0.m4a"_s);
    manager().addUploadedSession(session);
    // The text set here has to outlast the next call, which passes none: that call replaces the
    // status and leaves lastError as it was, in the list and in the journal.
    manager().updateSessionStatus(session.id, Status::UploadFailed, u"网络连接已中断。"_s);
    manager().updateSessionStatus(session.id, Status::LocalSaved);
    EXPECT_EQ(listed(session.id)->status, Status::LocalSaved);
    EXPECT_EQ(listed(session.id)->lastError, u"网络连接已中断。"_s);
    EXPECT_TRUE(journal().contains("\"lastError\":\"网络连接已中断。\""));
    EXPECT_TRUE(journal().contains("\"status\":\"local_saved\""));

    // A save prints a line of its own, so an unchanged line count shows that none of the three
    // calls saved. Even a successful result is ignored when its id isn't listed.
    const qsizetype lines = m_printed.size();
    manager().updateSessionStatus(u"no-such-id"_s, Status::UploadFailed, u"x"_s);
    manager().incrementUploadAttempts(u"no-such-id"_s);
    manager().handleUploadResult(u"no-such-id"_s, u"s"_s, true);
    EXPECT_EQ(m_printed.size(), lines); // nothing done, nothing saved
}

TEST_F(LongRecordingListTest, DeletingRemovesTheFileAndAnUnknownIdListsTheIds)
{
    const LongRecordingSession first = importedSession(u"1.0.m4a"_s);
    const LongRecordingSession second = importedSession(u"2.0.m4a"_s);
    manager().addUploadedSession(first);
    manager().addUploadedSession(second);

    manager().deleteSession(u"no-such-id"_s);
    EXPECT_TRUE(printed(u"ERROR: 未找到会话: no-such-id"_s));
    // The newest session stands first: the second one added is printed first, and the first one is
    // therefore found at index 1 below.
    EXPECT_TRUE(printed(u"现有会话IDs: [\"%1\", \"%2\"]"_s.arg(second.id, first.id)));
    EXPECT_EQ(manager().recordingSessions().size(), 2);

    manager().deleteSession(first.id);
    EXPECT_FALSE(QFile::exists(first.audioFilePath));
    EXPECT_TRUE(printed(u"找到会话, index: 1, 文件路径: "_s + first.audioFilePath));
    EXPECT_TRUE(printed(u"成功删除音频文件: "_s + first.audioFilePath));
    EXPECT_TRUE(printed(u"从数组中移除后，剩余会话数量: 1"_s));
    EXPECT_FALSE(journal().contains(first.id.toUtf8()));
    EXPECT_TRUE(journal().contains(second.id.toUtf8()));
}

TEST_F(LongRecordingListTest, ASuccessPostsItsServerIdAfterTheSave)
{
    const LongRecordingSession session = importedSession(u"1.0.m4a"_s);
    manager().addUploadedSession(session);
    // The flag alone decides that this is a success. The empty server id is passed on as it is, so
    // m_successes ends with one empty string and is no longer an empty list.
    manager().handleUploadResult(session.id, QString(), true);
    EXPECT_TRUE(m_successes.isEmpty()); // queued behind the save
    EXPECT_TRUE(manager().recordingSessions().isEmpty());
    EXPECT_FALSE(QFile::exists(session.audioFilePath));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !m_successes.isEmpty(); }));
    EXPECT_EQ(m_successes, QStringList{QString()});
    // The journal as it stood when the success arrived: already without the session, so a receiver
    // that reads the file then doesn't find it again.
    EXPECT_EQ(m_journalAtSuccess, "[]");
    EXPECT_TRUE(printed(u"上传成功，已从本地移除会话: %1, 服务器ID: "_s.arg(session.id)));
}

TEST_F(LongRecordingListTest, AFailedResultMarksTheSession)
{
    const LongRecordingSession session = importedSession(u"1.0.m4a"_s);
    manager().addUploadedSession(session);
    // No error text comes with a failed result, so the manager stores its fixed one. Unlike after
    // a success, the session stays listed and its audio file stays on disk.
    manager().handleUploadResult(session.id, QString(), false);
    EXPECT_EQ(listed(session.id)->status, Status::UploadFailed);
    EXPECT_EQ(listed(session.id)->lastError, u"上传失败"_s);
    EXPECT_TRUE(QFile::exists(session.audioFilePath));
    EXPECT_TRUE(printed(u"上传失败，会话ID: "_s + session.id));
}

TEST_F(LongRecordingListTest, ADurationThatIsNotANumberDoesNotStopTheSaves)
{
    LongRecordingSession broken = importedSession(u"1.0.m4a"_s);
    // JSON has no NaN. The session writes 0 in its place, so the journal stays valid and the
    // healthy session added next is saved beside it, which makes 2.
    broken.duration = std::nan("");
    manager().addUploadedSession(broken);
    manager().addUploadedSession(importedSession(u"2.0.m4a"_s));
    EXPECT_TRUE(printed(u"成功保存 2 个录制历史记录"_s));
    EXPECT_TRUE(journal().contains("\"duration\":0"));
}
