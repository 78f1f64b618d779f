/*
 * Carries a long recording from the microphone to the server and keeps its session in a list that
 * is mirrored to the journal. Starting puts a session in two places, as the current one and in the
 * list; the two are separate copies, so status changes are applied to both. Stopping saves the
 * session and passes it to the upload path, which the retry passes and the recovery of unfinished
 * recordings also enter. Each upload reports back through the main thread carrying only a session
 * id, which is looked up again because the list may have changed meanwhile.
 */
#include "LongRecordingManager.h"

#include "audio/AudioRecorder.h"
#include "audio/RecordingFailureMessage.h"
#include "base/Dispatch.h"
#include "base/NotificationCenter.h"
#include "history/AudioFileDuration.h"
#include "history/LongRecordingOverlay.h"
#include "platform/store/AppPaths.h"
#include "platform/store/RegularFile.h"
#include "platform/store/SettingsStore.h"
#include "platform/x11/Workspace.h"
#include "util/Console.h"
#include "util/DictationSettings.h"
#include "util/SettingsManager.h"

#include <QFile>
#include <QPointer>

#include <cmath>

namespace {

// Sent with an upload when the settings hold no engine type.
const QString kDefaultEngineType = QStringLiteral("16k_zh");
const QString kUploadFileType = QStringLiteral("m4a");
const QString kOsType = QStringLiteral("macos");

// Keeps the fraction: two times 1250 ms apart give 1.25. The result is negative when the second
// time is the earlier one, as after the system clock is set back.
double secondsBetween(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Turns empty text into no value, so the service is told that a name is absent instead of being
// given an empty one.
std::optional<QString> presentText(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// Two sessions with ids a and b give ["a", "b"]; an empty list gives [].
QString quotedList(const QList<LongRecordingSession>& sessions)
{
    QStringList quoted;
    for (const LongRecordingSession& session : sessions)
        quoted.append(QLatin1Char('"') + session.id + QLatin1Char('"'));
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}
} // namespace

LongRecordingManager& LongRecordingManager::shared()
{
    // Only the pointer is static, so no destructor runs at exit and the manager can't be torn down
    // in an unlucky order with the other singletons it points to.
    static LongRecordingManager* instance = new LongRecordingManager({
        .documentsFolder = AppPaths::documents(),
        .clock = [] { return std::chrono::system_clock::now(); },
        .scheduleOnMain = &Dispatch::scheduleOnMain,
        .recorder = &AudioRecorder::shared(),
        .overlay = &LongRecordingOverlay::shared,
        .workspace = &Workspace::shared(),
        .settings = &SettingsManager::defaults(),
        .print = &Console::printLine,
    }); // kept for the life of the process
    return *instance;
}

// The initialisers depend on the order in which the header declares the members: the folder and
// the journal both read m_options, which has already taken over the argument, and the journal
// keeps a reference to m_folder. Reordering those fields would hand them unbuilt objects.
LongRecordingManager::LongRecordingManager(Options options, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_folder(m_options.documentsFolder),
      m_journal(m_options.documentsFolder, m_folder, m_options.clock, [this](const QString& line) { print(line); })
{
    // Signals emitted during this load reach nobody, since no one can connect before the
    // constructor returns; readers take the loaded list from the property.
    loadRecordingHistory();
}

LongRecordingManager::~LongRecordingManager()
{
    if (m_durationTimer)
        m_durationTimer->cancel();
    // Nothing is saved here: the journal still lists the session as it was written at the start,
    // so the next load treats it as a recording that never stopped. The consumer is removed before
    // the recorder stops, so that stopping delivers no more levels.
    if (m_isRecording) {
        m_options.recorder->setOnAudioSamplesReceived(nullptr);
        m_options.recorder->stopRecording();
    }
}

QString LongRecordingManager::journalPath() const
{
    return m_journal.path();
}

void LongRecordingManager::print(const QString& text) const
{
    m_options.print(QStringLiteral("[LongRecording] ") + text);
}

// Asked anew at each use and never stored, so an overlay that appears or goes away during a
// recording is handled.
LongRecordingOverlay* LongRecordingManager::overlay() const
{
    return m_options.overlay ? m_options.overlay() : nullptr;
}

// Linear search from the front: should two sessions share an id, the newer, prepended one is
// found. Callers must check for -1 before indexing, and must not keep the index across anything
// that can change the list.
qsizetype LongRecordingManager::indexOf(const QString& sessionId) const
{
    for (qsizetype i = 0; i < m_recordingSessions.size(); ++i) {
        if (m_recordingSessions[i].id == sessionId)
            return i;
    }
    return -1;
}

// Compares resolved files, not the stored path text, so two differently written paths to one file
// still match. A session whose path resolves to nothing equals no file and can't hold one back.
bool LongRecordingManager::isNamedByAnother(qsizetype index, const QString& file) const
{
    for (qsizetype i = 0; i < m_recordingSessions.size(); ++i) {
        if (i != index && m_folder.ownedFile(m_recordingSessions[i].audioFilePath) == file)
            return true;
    }
    return false;
}

// ---- Properties -------------------------------------------------------------------------------

void LongRecordingManager::setCurrentSession(std::optional<LongRecordingSession> session)
{
    m_currentSession = std::move(session);
    Q_EMIT currentSessionChanged();
}

void LongRecordingManager::setRecordingSessions(QList<LongRecordingSession> sessions)
{
    m_recordingSessions = std::move(sessions);
    Q_EMIT recordingSessionsChanged();
}

void LongRecordingManager::setIsRecording(bool value)
{
    m_isRecording = value;
    Q_EMIT isRecordingChanged();
}

void LongRecordingManager::setIsPaused(bool value)
{
    m_isPaused = value;
    Q_EMIT isPausedChanged();
}

void LongRecordingManager::setRecordingDuration(double value)
{
    m_recordingDuration = value;
    Q_EMIT recordingDurationChanged();
}

// ---- Journal ----------------------------------------------------------------------------------

void LongRecordingManager::loadRecordingHistory()
{
    const LongRecordingJournal::Loaded loaded = m_journal.load();
    m_folder.makePrivate(); // after the journal moved old recordings in
    // The list must be in place before the save below, which writes m_recordingSessions and would
    // otherwise replace the journal with an empty list.
    setRecordingSessions(loaded.sessions);
    if (loaded.changed)
        saveRecordingHistory();
    for (const LongRecordingJournal::Unmeasured& recording : loaded.unmeasured) {
        // The callback keeps a copy of the id, since the loaded data is gone when this method
        // returns and an index could point at another session by the time decoding ends.
        AudioFileDuration::decodedSecondsOffMain(recording.file, m_options.lengthWorker, this,
                                                 [this, id = recording.id](const Result<double>& seconds) {
                                                     finishRecovery(id, seconds);
                                                 });
    }
}

// Second half of the recovery begun in loadRecordingHistory(). The status check lets a result
// through only while the session still waits for its length, so a late one can't overwrite a
// session that has moved on.
void LongRecordingManager::finishRecovery(const QString& sessionId, const Result<double>& seconds)
{
    const qsizetype index = indexOf(sessionId);
    if (index < 0 || m_recordingSessions[index].status != Status::Recording)
        return;
    const LongRecordingSession session = m_journal.recovered(m_recordingSessions[index], seconds);
    m_recordingSessions[index] = session;
    Q_EMIT recordingSessionsChanged();
    // Saved before any upload starts, so the measured length is kept even when the session turns
    // out failed and no upload follows.
    saveRecordingHistory();
    // The launch's pass over pending uploads may have gone by meanwhile.
    if (session.status == Status::LocalSaved)
        uploadSession(session);
}

void LongRecordingManager::saveRecordingHistory()
{
    m_journal.save(m_recordingSessions);
}

// ---- Writers of the list ----------------------------------------------------------------------

void LongRecordingManager::updateUploadProgress(const QString& sessionId, double progress)
{
    const qsizetype index = indexOf(sessionId);
    if (index < 0)
        return;
    // Only the list's copy gets the progress; m_currentSession keeps its old value even when it is
    // the same session.
    m_recordingSessions[index].uploadProgress = progress;
    Q_EMIT recordingSessionsChanged();
    NotificationCenter::defaultCenter().post(QStringLiteral("longRecordingUploadProgress"),
                                             {{QStringLiteral("sessionId"), sessionId},
                                              {QStringLiteral("progress"), progress}});
}

// Without an error the former lastError stays: a session that failed and is tried again still
// carries its old message while uploading. An error, when given, replaces it.
void LongRecordingManager::updateSessionStatus(const QString& sessionId, Status status,
                                               const std::optional<QString>& error)
{
    const qsizetype index = indexOf(sessionId);
    if (index < 0)
        return;
    // Shared by the listed session and the current one, which are separate values and would drift
    // apart if only one were changed.
    auto apply = [&](LongRecordingSession& session) {
        session.status = status;
        if (error)
            session.lastError = *error;
    };
    apply(m_recordingSessions[index]);
    Q_EMIT recordingSessionsChanged();
    if (m_currentSession && m_currentSession->id == sessionId) {
        LongRecordingSession current = *m_currentSession;
        apply(current);
        setCurrentSession(current);
    }
    saveRecordingHistory();
}

// The count is what ends the automatic passes, which compare it with their limits; it grows with
// each attempt and nothing here sets it back.
void LongRecordingManager::incrementUploadAttempts(const QString& sessionId)
{
    const qsizetype index = indexOf(sessionId);
    if (index < 0)
        return;
    ++m_recordingSessions[index].uploadAttempts;
    Q_EMIT recordingSessionsChanged();
    saveRecordingHistory();
}

void LongRecordingManager::deleteSession(const QString& sessionId)
{
    print(QStringLiteral("deleteSession 被调用, sessionId: ") + sessionId);
    print(QStringLiteral("当前会话数量: %1").arg(m_recordingSessions.size()));
    const qsizetype index = indexOf(sessionId);
    if (index < 0) {
        print(QStringLiteral("ERROR: 未找到会话: ") + sessionId);
        print(QStringLiteral("现有会话IDs: ") + quotedList(m_recordingSessions));
        return;
    }
    // Its file is being written: the recording is ended first, then deleted.
    if (m_isRecording && m_currentSession && m_currentSession->id == sessionId) {
        print(QStringLiteral("ERROR: 会话正在录制，无法删除: ") + sessionId);
        return;
    }
    const QString path = m_recordingSessions[index].audioFilePath;
    print(QStringLiteral("找到会话, index: %1, 文件路径: %2").arg(index).arg(path));
    // No value means there is no file to delete; the session is then only taken off the list. A
    // session that is uploading may be deleted too: its late callbacks find no such id and change
    // nothing.
    const std::optional<QString> file = m_folder.ownedFile(path);
    if (file && isNamedByAnother(index, *file)) {
        print(QStringLiteral("文件仍被其他会话使用，保留: ") + path);
    } else if (file) {
        print(QStringLiteral("文件存在，准备删除: ") + path);
        QFile audio(*file);
        // A file that can't be removed does not keep the session: the error is printed and the
        // entry leaves the list all the same.
        if (audio.remove())
            print(QStringLiteral("成功删除音频文件: ") + path);
        else
            print(QStringLiteral("ERROR: 删除文件失败: ") + audio.errorString());
    } else {
        print(QStringLiteral("WARNING: 文件不存在: ") + path);
    }
    m_recordingSessions.removeAt(index);
    Q_EMIT recordingSessionsChanged();
    print(QStringLiteral("从数组中移除后，剩余会话数量: %1").arg(m_recordingSessions.size()));
    saveRecordingHistory();
    print(QStringLiteral("删除完成: ") + sessionId);
}

// Only lists and saves the session; its audio file is neither checked nor moved here.
void LongRecordingManager::addUploadedSession(const LongRecordingSession& session)
{
    print(QStringLiteral("添加上传的音频会话: ") + session.id);
    m_recordingSessions.prepend(session);
    Q_EMIT recordingSessionsChanged();
    saveRecordingHistory();
}

// Does nothing for an id no longer listed, so an upload that finishes after its session was
// deleted posts no success. finishUpload() calls this for successes only and records failures
// through updateSessionStatus(), which keeps the service's own error text.
void LongRecordingManager::handleUploadResult(const QString& sessionId, const QString& serverId, bool success)
{
    const qsizetype index = indexOf(sessionId);
    if (index < 0)
        return;
    if (!success) {
        LongRecordingSession& session = m_recordingSessions[index];
        session.status = Status::UploadFailed;
        session.lastError = QStringLiteral("上传失败");
        Q_EMIT recordingSessionsChanged();
        print(QStringLiteral("上传失败，会话ID: ") + sessionId);
        if (m_currentSession && m_currentSession->id == sessionId)
            setCurrentSession(session);
        saveRecordingHistory();
        return;
    }
    const QString path = m_recordingSessions[index].audioFilePath;
    const std::optional<QString> file = m_folder.ownedFile(path);
    // Two sessions may share a file; the first to finish leaves it for the other, whose own upload
    // still has to read it.
    if (file && isNamedByAnother(index, *file)) {
        print(QStringLiteral("文件仍被其他会话使用，保留: ") + path);
    } else if (file) {
        QFile audio(*file);
        if (audio.remove())
            print(QStringLiteral("已删除本地音频文件: ") + path);
        else
            print(QStringLiteral("删除音频文件失败: ") + audio.errorString());
    }
    m_recordingSessions.removeAt(index);
    Q_EMIT recordingSessionsChanged();
    print(QStringLiteral("上传成功，已从本地移除会话: %1, 服务器ID: %2").arg(sessionId, serverId));
    // The session has left the list, so a current session with this id would refer to something
    // that can no longer be looked up.
    if (m_currentSession && m_currentSession->id == sessionId)
        setCurrentSession(std::nullopt);
    // Observers find the journal saved when they hear of the success.
    Dispatch::mainAsync([self = QPointer(this), serverId] {
        if (self)
            self->postUploadSuccess(serverId);
    });
    saveRecordingHistory();
}

void LongRecordingManager::postUploadSuccess(const QString& serverId)
{
    NotificationCenter::defaultCenter().post(QStringLiteral("longRecordingUploadSuccess"),
                                             {{QStringLiteral("serverId"), serverId}});
}

// ---- Recording --------------------------------------------------------------------------------

std::optional<QString> LongRecordingManager::startLongRecording()
{
    print(QStringLiteral("开始长录制"));
    AudioRecorder& recorder = *m_options.recorder;
    // Another recording holds the recorder (its file, its level consumer): this one cannot start.
    if (recorder.isRecording())
        return failedStart(RecordingFailureMessage::text(AudioRecorder::RecordingFailureReason::MicrophoneUnavailable));
    // One clock reading serves both the session and the duration timer, so the two agree on the
    // moment the recording began.
    const auto now = m_options.clock();
    LongRecordingSession session = LongRecordingSession::create(m_folder.path(), now);
    // Installed before the start so that the first levels are not missed; each way out that leaves
    // no recording running must remove it again.
    recorder.setOnAudioSamplesReceived([self = QPointer(this)](const QVector<double>& levels) {
        Dispatch::mainAsync([self, levels] {
            if (self)
                self->deliverLevels(levels);
        });
    });
    // Nothing has been listed or published yet, so a failed start only has to undo the consumer
    // and clear the recorder's failure reason. The message is read before that reason is cleared.
    if (!recorder.startRecording(session.audioFilePath)) {
        recorder.setOnAudioSamplesReceived(nullptr);
        // No file in any format (the codec libraries missing): their reason, not the user's speech.
        const QString message =
            recorder.lastFileFailure().value_or(RecordingFailureMessage::text(recorder.lastFailureReason()));
        recorder.clearLastFailureReason();
        return failedStart(message);
    }
    // The recorder may have fallen back to another format, and with it another extension.
    session.audioFilePath = recorder.currentRecordingPath();
    // Copied only now that the path is final: the current session and the listed one must both
    // name the file really being written, or the upload would look for one that does not exist.
    setCurrentSession(session);
    setIsRecording(true);
    setIsPaused(false);
    setRecordingDuration(0);
    m_recordingStartTime = now;
    // Listed while it records: a recording the application never stops is found at the next launch.
    m_recordingSessions.prepend(session);
    Q_EMIT recordingSessionsChanged();
    saveRecordingHistory();
    scheduleDurationTick();
    print(QStringLiteral("长录制已开始，会话ID: ") + session.id);
    return std::nullopt;
}

QString LongRecordingManager::failedStart(const QString& message)
{
    print(QStringLiteral("ERROR: 长录制未能开始: ") + message);
    return message;
}

void LongRecordingManager::deliverLevels(const QVector<double>& levels)
{
    if (LongRecordingOverlay* target = overlay())
        target->updateLongRecordingLevels(levels);
}

// Each call arms a single tick, and durationTick() arms the next. m_durationTimer therefore holds
// the one pending tick, and cancelling it ends the whole chain.
void LongRecordingManager::scheduleDurationTick()
{
    m_durationTimer = m_options.scheduleOnMain(kDurationTick, [self = QPointer(this)] {
        if (self)
            self->durationTick();
    });
}

void LongRecordingManager::durationTick()
{
    if (m_recordingStartTime) {
        // Measured from the start time instead of adding 0.1 per tick, so late ticks cause no
        // drift: a tick that runs 350 ms after the start sets 0.35, whatever number it is.
        setRecordingDuration(secondsBetween(*m_recordingStartTime, m_options.clock()));
        if (LongRecordingOverlay* target = overlay()) {
            target->setLongRecordingDuration(m_recordingDuration);
            target->updateLongRecordingStatus(false, m_recordingDuration);
        }
    }
    scheduleDurationTick();
}

// The upload comes last, once the session is saved with its final length; a failed upload
// therefore still leaves a listed session to retry.
void LongRecordingManager::stopLongRecording()
{
    const std::optional<LongRecordingSession> session = saveStoppedRecording();
    if (!session)
        return;
    if (LongRecordingOverlay* target = overlay())
        target->updateLongRecordingDuration();
    uploadSession(*session);
}

void LongRecordingManager::stopLongRecordingForTermination()
{
    if (const std::optional<LongRecordingSession> session = saveStoppedRecording())
        print(QStringLiteral("应用即将退出，录音已保存，下次启动时上传: ") + session->id);
}

// Clearing m_isRecording makes a second call return nothing, so a stop followed by the
// application's end saves and uploads the recording once.
std::optional<LongRecordingSession> LongRecordingManager::saveStoppedRecording()
{
    if (!m_isRecording || !m_currentSession)
        return std::nullopt;
    print(QStringLiteral("停止长录制"));
    setIsRecording(false);
    setIsPaused(false);
    // The recorder is stopped before the session is marked localSaved, because that status makes
    // it eligible for upload and the file must be finished by then.
    m_options.recorder->stopRecording();
    m_options.recorder->setOnAudioSamplesReceived(nullptr);
    if (m_durationTimer)
        m_durationTimer->cancel();
    m_durationTimer.reset();

    LongRecordingSession session = *m_currentSession;
    // This is the length at the last tick, not a new reading: a stop at 12.37 s after a tick at
    // 12.30 s stores 12.30.
    session.duration = m_recordingDuration;
    session.status = Status::LocalSaved;
    setCurrentSession(session);
    // Looked up again because sessions imported during the recording are put in front, so this one
    // need not be first any more.
    const qsizetype index = indexOf(session.id);
    Q_ASSERT(index >= 0); // listed at the start, and a running recording is never deleted
    m_recordingSessions[index] = session;
    Q_EMIT recordingSessionsChanged();
    saveRecordingHistory();
    return session;
}

QString LongRecordingManager::formattedDuration() const
{
    // The cast drops the fraction: 3725.9 becomes 3725, giving 62 minutes and 5 seconds, shown as
    // 62:05.
    const qint64 seconds = static_cast<qint64>(m_recordingDuration);
    return QString::asprintf("%02lld:%02lld", seconds / 60, seconds % 60);
}

// ---- Uploads ----------------------------------------------------------------------------------

void LongRecordingManager::uploadSession(const LongRecordingSession& session)
{
    // A missing file ends here, before performUpload(), so it marks the session failed without
    // using up an attempt.
    const std::optional<QString> file = m_folder.ownedFile(session.audioFilePath);
    if (!file) {
        print(QStringLiteral("ERROR: 音频文件不存在: ") + session.audioFilePath);
        updateSessionStatus(session.id, Status::UploadFailed, QStringLiteral("音频文件不存在"));
        return;
    }
    // Set before the request goes out: retryUpload() and both passes skip a session that is
    // uploading, which keeps them from sending it twice.
    updateSessionStatus(session.id, Status::Uploading);
    print(QStringLiteral("开始处理音频文件: ") + session.audioFilePath);
    performUpload(session, *file);
}

void LongRecordingManager::performUpload(const LongRecordingSession& session, const QString& filePath)
{
    print(QStringLiteral("开始上传并识别音频: ") + session.audioFilePath);
    // Counted before the file is opened, so an unreadable file uses up an attempt as well and
    // can't be retried by the passes without end.
    incrementUploadAttempts(session.id);
    // Only opened here: the service reads it on the network thread as it sends it.
    if (!RegularFile::openForReading(filePath).ok()) {
        print(QStringLiteral("ERROR: 无法读取音频文件"));
        updateSessionStatus(session.id, Status::UploadFailed, QStringLiteral("无法读取音频文件"));
        return;
    }

    // Read when the upload starts, so a retry names the application in front at that moment, not
    // the one that was in front during the recording.
    const std::optional<RunningApplication> frontmost = m_options.workspace->frontmostApplication();
    // Shows some progress at once; the values the service reports later replace it.
    updateUploadProgress(session.id, 0.1);
    const QString engineType = m_options.settings->string(DictationSettings::EngineTypeKey).value_or(kDefaultEngineType);
    const QPointer<LongRecordingManager> self(this);
    const QString id = session.id;
    m_options.service.recognizeLongAudioFile(
        filePath, kUploadFileType, engineType,
        frontmost ? presentText(frontmost->bundleIdentifier) : std::nullopt,
        frontmost ? presentText(frontmost->localizedName) : std::nullopt, kOsType,
        [self, id](double progress) {
            Dispatch::mainAsync([self, id, progress] {
                if (self)
                    self->updateUploadProgress(id, progress);
            });
        },
        [self, id](Result<RecognizeLongAudioFileResponse> result) {
            // The result is moved into the queued call, which owns it until the main thread
            // handles it; the service's callback has returned by then.
            Dispatch::mainAsync([self, id, result = std::move(result)] {
                if (self)
                    self->finishUpload(id, result);
            });
        });
}

void LongRecordingManager::finishUpload(const QString& sessionId, const Result<RecognizeLongAudioFileResponse>& result)
{
    // Set for failures too, and before the outcome is handled, since a success removes the session
    // and its progress could no longer be announced.
    updateUploadProgress(sessionId, 1.0);
    if (!result.ok()) {
        const QString description = result.error().localizedDescription();
        updateSessionStatus(sessionId, Status::UploadFailed, description);
        print(QStringLiteral("识别失败: ") + description);
        return;
    }
    // An answer without an id still counts as a success; the empty string is then what the
    // notification carries.
    const QString serverId = result->id.value_or(QString());
    handleUploadResult(sessionId, serverId, true);
    // Counts Unicode code points, not UTF-16 units: an emoji outside the basic plane counts as 1
    // where QString::size() would say 2.
    print(QStringLiteral("识别成功，服务器ID: %1, 文本长度: %2")
              .arg(serverId, QString::number(result->text.value_or(QString()).toUcs4().size())));
}

void LongRecordingManager::uploadSession(const QString& id)
{
    const qsizetype index = indexOf(id);
    if (index < 0) {
        print(QStringLiteral("ERROR: 未找到会话: ") + id);
        return;
    }
    print(QStringLiteral("开始上传会话: ") + id);
    // Passes a copy, because the upload rewrites the listed element while it still reads its
    // argument.
    uploadSession(LongRecordingSession(m_recordingSessions[index]));
}

// Ignores the attempt count, so a session the automatic passes have given up on can still be sent
// by request.
void LongRecordingManager::retryUpload(const QString& sessionId)
{
    print(QStringLiteral("重试上传，会话ID: ") + sessionId);
    const qsizetype index = indexOf(sessionId);
    if (index < 0)
        return;
    const LongRecordingSession session = m_recordingSessions[index];
    if (session.status == Status::UploadFailed || session.status == Status::LocalSaved)
        uploadSession(session);
}

void LongRecordingManager::checkAndUploadPendingRecordings()
{
    // Collected first, since uploadSession() changes the list and a loop running over it directly
    // could be upset. Counts of 0, 1 and 2 qualify, so a session that has been tried three times
    // is left out.
    QList<LongRecordingSession> pending;
    for (const LongRecordingSession& session : m_recordingSessions) {
        if ((session.status == Status::LocalSaved || session.status == Status::UploadFailed)
            && session.uploadAttempts <= 2)
            pending.append(session);
    }
    print(QStringLiteral("发现 %1 个待上传的录音").arg(pending.size()));
    for (const LongRecordingSession& session : pending)
        uploadSession(session);
}

void LongRecordingManager::retryFailedUploads()
{
    // Holds ids, not sessions, because seconds may pass before a turn comes and a copy would be
    // out of date. The limit is wider than at checkAndUploadPendingRecordings(): a count of 4
    // still qualifies, 5 does not.
    QStringList failed;
    for (const LongRecordingSession& session : m_recordingSessions) {
        if (session.status == Status::UploadFailed && session.uploadAttempts <= 4)
            failed.append(session.id);
    }
    if (failed.isEmpty()) {
        print(QStringLiteral("没有需要重试的失败录音"));
        return;
    }
    print(QStringLiteral("开始批量重试 %1 个失败的上传").arg(failed.size()));
    for (qsizetype i = 0; i < failed.size(); ++i) {
        // The delay grows with the position: three failed sessions start after 0, 1000 and 2000
        // ms. Only the starts are spaced; a slow upload may still be running when the next begins.
        m_options.scheduleOnMain(kRetrySpacing * i, [self = QPointer(this), id = failed[i]] {
            if (!self)
                return;
            // The session may have been deleted, or be uploading from another pass, by now.
            const qsizetype index = self->indexOf(id);
            if (index < 0 || self->m_recordingSessions[index].status != Status::UploadFailed) {
                self->print(QStringLiteral("跳过重试，会话已删除或不再是上传失败: ") + id);
                return;
            }
            self->uploadSession(LongRecordingSession(self->m_recordingSessions[index]));
        });
    }
}
