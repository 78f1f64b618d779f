#pragma once

#include "base/Dispatch.h"
#include "base/WorkItem.h"
#include "history/LongRecordingJournal.h"
#include "history/LongRecordingSession.h"
#include "history/RecordingFolder.h"
#include "services/FailedUploadRetrying.h"
#include "services/LongAudioService.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class AudioRecorder;
class LongRecordingOverlay;
class SerialQueue;
class SettingsStore;
class Workspace;

// The one owner of long recordings: records the microphone into a new session while the history
// page says so, keeps the stopped recordings that have not reached the server in the journal
// "vorlin_long_recordings.json" of the documents folder, uploads each of them for transcription
// and retries failed uploads (at launch, for each new history page, after the connection returns,
// and on request). A recording is listed in the journal as "recording" from its start, so one the
// application never stopped (a crash, the X connection gone, SIGKILL, the power) is saved at the
// next load with the length its file plays for, and uploaded. Where only decoding tells that
// length (a compressed file), the load does not wait for it: the session stays listed as
// "recording" while a worker decodes it, then is saved and uploaded as a stopped recording is.
// A session whose file is gone is dropped from the journal at the next load.
//
// Main thread only. The recorder's levels (capture thread) and the service's callbacks (network
// thread) move to the main thread before they touch the manager; each holds the manager weakly,
// so a manager may be destroyed while work is under way. Every NOTIFY signal is emitted on each
// assignment of its property, an equal value included, and recordingSessionsChanged on every
// change of an element (progress included). Every diagnostic line begins "[LongRecording] " and
// goes to standard output only.
class LongRecordingManager : public QObject, public FailedUploadRetrying {
    Q_OBJECT
    Q_PROPERTY(std::optional<LongRecordingSession> currentSession READ currentSession NOTIFY currentSessionChanged)
    Q_PROPERTY(QList<LongRecordingSession> recordingSessions READ recordingSessions NOTIFY recordingSessionsChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    Q_PROPERTY(double recordingDuration READ recordingDuration NOTIFY recordingDurationChanged)
public:
    using Status = LongRecordingSession::RecordingStatus;
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using Scheduler = MainScheduler;

    struct Options {
        QString documentsFolder; // holds the journal and the recordings folder "long_audio"
        Clock clock;
        Scheduler scheduleOnMain; // the 0.1 s duration timer and the 1 s spacing of retries
        AudioRecorder* recorder = nullptr; // not owned; outlives the manager
        std::function<LongRecordingOverlay*()> overlay; // may answer null: the calls are skipped
        Workspace* workspace = nullptr;    // not owned; names the application an upload comes from
        LongAudioService service;
        SettingsStore* settings = nullptr; // not owned; the engine model type
        std::function<void(const QString& line)> print; // standard output
        SerialQueue* lengthWorker = nullptr; // not owned; decodes recovered recordings; none: the process's own
    };

    static constexpr std::chrono::milliseconds kDurationTick{100};
    static constexpr std::chrono::milliseconds kRetrySpacing{1000};

    // Created on first use (on the main thread) and kept for the life of the process.
    static LongRecordingManager& shared();

    // Loads the journal.
    explicit LongRecordingManager(Options options, QObject* parent = nullptr);
    ~LongRecordingManager() override;

    std::optional<LongRecordingSession> currentSession() const { return m_currentSession; }
    QList<LongRecordingSession> recordingSessions() const { return m_recordingSessions; }
    bool isRecording() const { return m_isRecording; }
    bool isPaused() const { return m_isPaused; }
    double recordingDuration() const { return m_recordingDuration; }
    QString journalPath() const;
    QString recordingsFolder() const { return m_folder.path(); }

    // Starts recording into a new session, listed at once (callers start only while none runs).
    // When the recorder cannot start (no microphone, capture failed, the recorder busy), nothing
    // is recorded, listed or timed, and the recorder's message for the user comes back.
    std::optional<QString> startLongRecording();
    // Stops the recording, saves it as localSaved where it is listed and uploads it; nothing when
    // idle.
    void stopLongRecording();
    // The application is ending: stops and saves the recording as stopLongRecording() does (the
    // file gets its trailer, the journal names it) and leaves its upload to the next launch.
    // Nothing when idle.
    void stopLongRecordingForTermination();

    // Uploads the session: its status goes to uploading, then the session leaves the list (its
    // file deleted) or becomes uploadFailed with the failure's text.
    void uploadSession(const LongRecordingSession& session);
    // Uploads the first session with this id.
    void uploadSession(const QString& id);
    // The page's retry: uploads the session if it is localSaved or uploadFailed.
    void retryUpload(const QString& sessionId);
    // Uploads every localSaved or uploadFailed session attempted at most twice, at once.
    void checkAndUploadPendingRecordings() override;
    // Uploads every uploadFailed session attempted at most 4 times, one second apart; each still
    // has to be listed and uploadFailed when its turn comes.
    void retryFailedUploads() override;
    // recordingDuration cut to whole seconds as "%02d:%02d" (minutes go past 59).
    QString formattedDuration() const;

    // The writers of the list. A session named by an id that no session has is left alone.
    // Progress is announced ("longRecordingUploadProgress") and not saved; the others save.
    void updateUploadProgress(const QString& sessionId, double progress);
    void updateSessionStatus(const QString& sessionId, Status status, const std::optional<QString>& error = std::nullopt);
    void incrementUploadAttempts(const QString& sessionId);
    // Deletes the session's file and removes it; an unknown id prints the ids there are, and the
    // session being recorded is left alone.
    void deleteSession(const QString& sessionId);
    // Inserts an imported session at the front; the caller then uploads it.
    void addUploadedSession(const LongRecordingSession& session);
    // A success deletes the file, removes the session and then posts "longRecordingUploadSuccess";
    // a failure marks it uploadFailed with "上传失败".
    void handleUploadResult(const QString& sessionId, const QString& serverId, bool success);
    void postUploadSuccess(const QString& serverId);

    // Writes the whole list to the journal, atomically.
    void saveRecordingHistory();

Q_SIGNALS:
    void currentSessionChanged();
    void recordingSessionsChanged();
    void isRecordingChanged();
    void isPausedChanged();
    void recordingDurationChanged();

private:
    void loadRecordingHistory();
    // A recording of the last run, measured off the main thread: saved and uploaded, unless the
    // session was deleted meanwhile.
    void finishRecovery(const QString& sessionId, const Result<double>& seconds);
    // Prints why a start failed; returns the message.
    QString failedStart(const QString& message);
    // Stops the recorder and the timer and saves the listed session as localSaved; none when
    // no recording runs.
    std::optional<LongRecordingSession> saveStoppedRecording();
    void performUpload(const LongRecordingSession& session, const QString& filePath);
    void finishUpload(const QString& sessionId, const Result<RecognizeLongAudioFileResponse>& result);
    void scheduleDurationTick();
    void durationTick();
    void deliverLevels(const QVector<double>& levels);
    LongRecordingOverlay* overlay() const;
    qsizetype indexOf(const QString& sessionId) const;
    // Whether a listed session other than the one at that index names the file (resolved): two
    // journal entries may, and the file stays while one of them is kept.
    bool isNamedByAnother(qsizetype index, const QString& file) const;
    void print(const QString& text) const;

    void setCurrentSession(std::optional<LongRecordingSession> session);
    void setRecordingSessions(QList<LongRecordingSession> sessions);
    void setIsRecording(bool value);
    void setIsPaused(bool value);
    void setRecordingDuration(double value);

    Options m_options;
    RecordingFolder m_folder;
    LongRecordingJournal m_journal;
    std::optional<LongRecordingSession> m_currentSession;
    QList<LongRecordingSession> m_recordingSessions;
    bool m_isRecording = false;
    bool m_isPaused = false;
    double m_recordingDuration = 0;
    WorkItemPtr m_durationTimer;
    std::optional<std::chrono::system_clock::time_point> m_recordingStartTime;
};
