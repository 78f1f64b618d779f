#pragma once

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>

// One long recording that has not reached the server yet, as the journal keeps it. A value:
// copied, never shared.
struct LongRecordingSession {
    enum class RecordingStatus {
        Recording = 1, // only ever the manager's current session, never in the list
        LocalSaved,
        Uploading,
        Uploaded,
        UploadFailed,
        Processing,
        Completed,
        Failed,
    };

    // Seconds from 1970-01-01 to 2001-01-01, both UTC: the epoch of `timestamp`.
    static constexpr double kReferenceDateSince1970 = 978307200.0;

    QString id;         // upper-case UUID; fixed after creation
    double timestamp = 0; // creation time, seconds since 2001-01-01 00:00:00 UTC
    QString audioFilePath; // absolute
    QString recognizedText;
    double duration = 0; // seconds
    RecordingStatus status = RecordingStatus::Recording;
    std::optional<QString> serverId;
    qint64 uploadAttempts = 0; // uploads started, including those that failed before sending
    std::optional<QString> lastError; // the text of the last failure, shown to the user
    qint64 wordsCount = 0;
    std::optional<double> uploadProgress; // 0 to 1; absent until the first upload starts

    // A new recording in the recordings folder, named by the current time: "<seconds>.m4a".
    static LongRecordingSession create(const QString& recordingsFolder, std::chrono::system_clock::time_point now);
    // A session for an audio file that was imported or posted by the history page: a new id,
    // created now, saved locally and not yet uploaded.
    static LongRecordingSession forFile(const QString& audioFilePath, double duration,
                                        std::chrono::system_clock::time_point now);
    // The file name of a recording started at that many seconds since 1970: the shortest decimal
    // that reads back to the same double, always with a fraction, then ".m4a".
    static QString fileName(double secondsSince1970);

    // "recording", "local_saved", "uploading", "uploaded", "upload_failed", "processing",
    // "completed", "failed".
    static QString storedText(RecordingStatus status);
    static std::optional<RecordingStatus> statusFromStoredText(const QString& text);

    // Every field under its own name; absent optionals are left out. A number that is not finite
    // is written as 0, which JSON can hold.
    QJsonObject toJson() const;
    // Strict: every key but serverId, lastError and uploadProgress (which may also be null) is
    // required, integers must be integral and the status must be known.
    static std::optional<LongRecordingSession> fromJson(const QJsonValue& value, QString* problem);

    bool operator==(const LongRecordingSession&) const = default;
};
