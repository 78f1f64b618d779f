/*
 * Keeps the list of pending recordings in a JSON file and repairs it when it is loaded. load()
 * reads and decodes the file, moves stray audio files into the recording folder, drops finished or
 * fileless entries and settles those that a previous run left recording or uploading. A file that
 * does not read is moved aside; if that fails, m_protected is set and save() refuses to write from
 * then on. Problems are printed, not returned to the caller.
 */
#include "LongRecordingJournal.h"

#include "base/Result.h"
#include "history/AudioFileDuration.h"
#include "history/RecordingFolder.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/CorruptFile.h"
#include "platform/store/PrivateFile.h"
#include "platform/store/RegularFile.h"
#include "util/DecimalText.h"
#include "util/Logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>

namespace {

using Status = LongRecordingSession::RecordingStatus;

// The journal's sessions, or why it does not read.
Result<QList<LongRecordingSession>, QString> decodeJournal(const QByteArray& bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("JSON 格式错误（偏移 %1）: %2").arg(parseError.offset).arg(parseError.errorString());
    if (!document.isArray())
        return QStringLiteral("需要一个数组");
    QList<LongRecordingSession> sessions;
    const QJsonArray array = document.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString problem;
        std::optional<LongRecordingSession> session = LongRecordingSession::fromJson(array.at(i), &problem);
        // One bad entry rejects the whole journal, which is then set aside complete instead of
        // losing that entry at the next save.
        if (!session)
            return QStringLiteral("[%1] %2").arg(i).arg(problem);
        sessions.append(std::move(*session));
    }
    return sessions;
}

} // namespace

// Members are initialised in the order of their declaration, so m_documentsFolder must be declared
// before m_path, which is built from it.
LongRecordingJournal::LongRecordingJournal(QString documentsFolder, const RecordingFolder& folder, Clock clock,
                                           std::function<void(const QString& line)> print)
    : m_documentsFolder(std::move(documentsFolder)),
      m_path(m_documentsFolder + QLatin1Char('/') + QLatin1String(FileName)),
      m_folder(folder),
      m_clock(std::move(clock)),
      m_print(std::move(print))
{
}

QString LongRecordingJournal::path() const
{
    return m_path;
}

LongRecordingJournal::Loaded LongRecordingJournal::load()
{
    const QFileInfo info(m_path);
    // exists() follows links, so a dangling link counts as missing there. The second test keeps it
    // from passing for a first start.
    if (!info.exists() && !info.isSymLink()) {
        m_print(QStringLiteral("录制历史文件不存在，初始化为空列表"));
        return {};
    }
    PrivateFile::tightenMode(m_path); // it holds what was said; older versions left it 0644
    // Only a regular file of a bounded size: a FIFO would hold the launch, a device never end.
    const Result<QByteArray, QString> bytes = RegularFile::readAll(m_path, kMaximumBytes);
    if (!bytes.ok()) {
        setAsideUnreadable(bytes.error());
        return {};
    }
    const Result<QList<LongRecordingSession>, QString> decoded = decodeJournal(bytes.value());
    if (!decoded.ok()) {
        setAsideUnreadable(QStringLiteral("未能读取数据，因为它的格式不正确。(%1)").arg(decoded.error()));
        return {};
    }

    // Migration comes before the ownership checks below, because it can bring a file into the
    // folder and change the path they look at.
    const QList<LongRecordingSession> migrated = migrateAudioFiles(decoded.value());
    // Two entries may name one file: an uploaded one never takes away what a kept one needs.
    QSet<QString> keptFiles;
    // A first pass over all entries is needed: an uploaded entry may stand before the kept one
    // that names the same file.
    for (const LongRecordingSession& session : migrated) {
        if (session.status != Status::Uploaded) {
            if (const std::optional<QString> owned = m_folder.ownedFile(session.audioFilePath))
                keptFiles.insert(*owned);
        }
    }
    Loaded loaded;
    for (const LongRecordingSession& session : migrated) {
        const std::optional<QString> owned = m_folder.ownedFile(session.audioFilePath);
        if (session.status == Status::Uploaded) {
            // Only files the folder owns are deleted. An uploaded entry whose file lies elsewhere
            // is dropped and the file left alone.
            if (owned && !keptFiles.contains(*owned)) {
                QFile::remove(*owned);
                m_print(QStringLiteral("清理已上传的旧音频文件: ") + session.audioFilePath);
            }
            continue;
        }
        // Without an owned file there is nothing left to play or send, so the entry is dropped and
        // counted below.
        if (!owned)
            continue;
        loaded.sessions.append(session);
        // The application ended while recording (a crash, the X connection gone, the power):
        // the file holds what was recorded until then and plays as it is.
        if (session.status == Status::Recording) {
            const Result<std::optional<double>> stored = AudioFileDuration::storedSeconds(*owned);
            // The read worked but the file states no duration. The session stays in the list as
            // Recording and its file is handed back in unmeasured, so that the time can be worked
            // out apart from loading.
            if (stored.ok() && !stored->has_value()) {
                m_print(QStringLiteral("上次录音未正常结束，正在读取时长: ") + session.id);
                loaded.unmeasured.append({.id = session.id, .file = *owned});
            } else {
                // Reached with a stored duration or a read error; recovered() turns the first into
                // LocalSaved and the second into Failed.
                loaded.sessions.last() = recovered(session, stored.ok() ? Result<double>(**stored) : stored.error());
                loaded.changed = true;
            }
        }
        // The application ended during this upload: nothing would ever send it again.
        if (session.status == Status::Uploading) {
            loaded.sessions.last().status = Status::UploadFailed;
            loaded.sessions.last().lastError = QStringLiteral("上传失败");
            m_print(QStringLiteral("上次上传未完成，已标记为上传失败: ") + session.id);
            loaded.changed = true;
        }
    }
    m_print(QStringLiteral("成功加载 %1 个待处理录音").arg(loaded.sessions.size()));
    // With five entries, two uploaded and one without its file, two are loaded and three dropped,
    // so the list differs from the file and is reported as changed.
    const qsizetype dropped = migrated.size() - loaded.sessions.size();
    if (dropped > 0) {
        m_print(QStringLiteral("清理了 %1 个已完成或无效记录").arg(dropped));
        loaded.changed = true;
    }
    return loaded;
}

LongRecordingSession LongRecordingJournal::recovered(LongRecordingSession session, const Result<double>& seconds) const
{
    // A duration that is infinite or not a number is treated like a read error, so it never gets
    // into the session.
    if (!seconds.ok() || !std::isfinite(*seconds)) {
        // Kept for the user, never sent: what does not play here would not be heard there either.
        const QString reason = seconds.ok() ? QStringLiteral("时长不是有效的数字") : seconds.error().localizedDescription();
        session.status = Status::Failed;
        session.duration = 0;
        session.lastError = QStringLiteral("录音文件无法读取: ") + reason;
        m_print(QStringLiteral("上次录音未正常结束，文件无法读取，已标记为失败: %1 (%2)").arg(session.id, reason));
        return session;
    }
    session.status = Status::LocalSaved;
    session.duration = *seconds;
    m_print(QStringLiteral("上次录音未正常结束，已保存: %1, 时长: %2秒").arg(session.id, DecimalText::shortest(session.duration)));
    return session;
}

void LongRecordingJournal::setAsideUnreadable(const QString& description)
{
    m_print(QStringLiteral("ERROR: 加载录制历史失败: ") + description);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(m_clock().time_since_epoch()).count());
    // After a successful move the path is free and later saves start a new journal. After a failed
    // one, m_protected keeps save() away from the old file.
    if (const std::optional<QString> aside = CorruptFile::moveAside(m_path, now)) {
        m_print(QStringLiteral("无法读取的录制历史已另存为: ") + *aside);
        VLOG_ERROR(QStringLiteral("[LongRecording] 录制历史无法读取（%1），已另存为 %2").arg(description, *aside));
    } else {
        // Every pending recording is listed in it: better no journal this run than an empty one.
        m_protected = QStringLiteral("无法读取的录制历史文件未能移走，本次运行不会覆盖它: ") + m_path;
        m_print(QStringLiteral("ERROR: ") + *m_protected);
        VLOG_ERROR(QStringLiteral("[LongRecording] 录制历史无法读取（%1），也未能移走: %2").arg(description, m_path));
    }
}

QList<LongRecordingSession> LongRecordingJournal::migrateAudioFiles(QList<LongRecordingSession> sessions) const
{
    const QString folder = m_folder.path();
    bool migrated = false;
    for (LongRecordingSession& session : sessions) {
        if (session.audioFilePath.contains(QStringLiteral("/long_audio/")))
            continue;
        const QString name = QFileInfo(session.audioFilePath).fileName();
        const QString target = folder + QLatin1Char('/') + name;
        if (m_folder.mayMoveIn(session.audioFilePath)) {
            QFile file(session.audioFilePath);
            // QFile::rename does not overwrite an existing target. On failure the session keeps
            // its old path, and load() then decides by ownership whether it stays.
            if (file.rename(target)) {
                session.audioFilePath = target;
                m_print(QStringLiteral("迁移音频文件: ") + name + QStringLiteral(" -> long_audio/"));
                migrated = true;
            } else {
                m_print(QStringLiteral("迁移文件失败: ") + file.errorString());
            }
        } else if (!name.isEmpty() && m_folder.ownedFile(target)) {
            // The file is already in the folder under the same name, for example moved by an
            // earlier run whose journal was not written again. Only the path needs correcting.
            session.audioFilePath = target;
            m_print(QStringLiteral("更新音频文件路径: ") + name + QStringLiteral(" -> long_audio/"));
            migrated = true;
        }
    }
    if (migrated)
        m_print(QStringLiteral("音频文件迁移完成"));
    return sessions;
}

void LongRecordingJournal::save(const QList<LongRecordingSession>& sessions)
{
    // Stops before anything is written, so the unreadable journal stays on disk as it was.
    if (m_protected) {
        m_print(QStringLiteral("ERROR: 保存录制历史失败: ") + *m_protected);
        return;
    }
    QJsonArray array;
    for (const LongRecordingSession& session : sessions)
        array.append(session.toJson());
    // The folder may not exist yet on a first save; a failure to create it shows up as the write's
    // error.
    QDir().mkpath(m_documentsFolder);
    QString error;
    // The journal holds what was said, so it is written readable and writable by its owner only. A
    // failed write is printed and the method returns normally.
    if (!AtomicFile::write(m_path, QJsonDocument(array).toJson(QJsonDocument::Compact), &error,
                           QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        m_print(QStringLiteral("ERROR: 保存录制历史失败: ") + error);
        return;
    }
    m_print(QStringLiteral("成功保存 %1 个录制历史记录").arg(sessions.size()));
}
