/*
 * Makes long-recording sessions and turns them into JSON and back. Both factories give a session a
 * new id and a creation time counted from 2001, while file names count from 1970. Writing and
 * reading go through one status table, so a status stored by one side is found again by the other.
 * A session is read back only when its status is in that table.
 */
#include "LongRecordingSession.h"

#include "api/JsonFields.h"
#include "util/DecimalText.h"
#include "util/Uuid.h"

#include <cmath>

namespace {

struct StatusName {
    LongRecordingSession::RecordingStatus status;
    const char* text;
};

using Status = LongRecordingSession::RecordingStatus;
// Each status needs a row here: one without would be stored as empty text, which
// statusFromStoredText does not know, so that session could not be read back.
constexpr StatusName kStatusNames[] = {
    {Status::Recording, "recording"},       {Status::LocalSaved, "local_saved"}, {Status::Uploading, "uploading"},
    {Status::Uploaded, "uploaded"},         {Status::UploadFailed, "upload_failed"},
    {Status::Processing, "processing"},     {Status::Completed, "completed"},    {Status::Failed, "failed"},
};

double secondsSince1970(std::chrono::system_clock::time_point when)
{
    return std::chrono::duration<double>(when.time_since_epoch()).count();
}

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

LongRecordingSession LongRecordingSession::create(const QString& recordingsFolder,
                                                  std::chrono::system_clock::time_point now)
{
    LongRecordingSession session;
    session.id = Uuid::newText();
    // Moves the epoch from 1970 to 2001: for 2025-01-02 03:04:05 UTC, 1735787045 becomes
    // 757479845.
    session.timestamp = secondsSince1970(now) - kReferenceDateSince1970;
    // The name comes from the same instant as the timestamp but keeps the 1970 epoch, so the two
    // numbers differ by kReferenceDateSince1970. No file is made here, and the status stays at its
    // default, Recording.
    session.audioFilePath = recordingsFolder + QLatin1Char('/') + fileName(secondsSince1970(now));
    return session;
}

LongRecordingSession LongRecordingSession::forFile(const QString& audioFilePath, double duration,
                                                   std::chrono::system_clock::time_point now)
{
    LongRecordingSession session;
    session.id = Uuid::newText();
    session.timestamp = secondsSince1970(now) - kReferenceDateSince1970;
    session.audioFilePath = audioFilePath;
    session.duration = duration;
    // Without this the session would keep the default Recording, which belongs to the manager's
    // current session only.
    session.status = RecordingStatus::LocalSaved;
    return session;
}

QString LongRecordingSession::fileName(double secondsSince1970)
{
    return DecimalText::shortest(secondsSince1970) + QStringLiteral(".m4a");
}

QString LongRecordingSession::storedText(RecordingStatus status)
{
    for (const StatusName& name : kStatusNames) {
        if (name.status == status)
            return QLatin1String(name.text);
    }
    // Reached only by a value that has no row, such as a number cast to the enum.
    return {};
}

std::optional<LongRecordingSession::RecordingStatus> LongRecordingSession::statusFromStoredText(const QString& text)
{
    for (const StatusName& name : kStatusNames) {
        if (text == QLatin1String(name.text))
            return name.status;
    }
    return std::nullopt;
}

QJsonObject LongRecordingSession::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("timestamp"), finiteOrZero(timestamp)},
        {QStringLiteral("audioFilePath"), audioFilePath},
        {QStringLiteral("recognizedText"), recognizedText},
        {QStringLiteral("duration"), finiteOrZero(duration)},
        {QStringLiteral("status"), storedText(status)},
        {QStringLiteral("uploadAttempts"), uploadAttempts},
        {QStringLiteral("wordsCount"), wordsCount},
    };
    if (serverId)
        object.insert(QStringLiteral("serverId"), *serverId);
    if (lastError)
        object.insert(QStringLiteral("lastError"), *lastError);
    if (uploadProgress)
        object.insert(QStringLiteral("uploadProgress"), finiteOrZero(*uploadProgress));
    return object;
}

std::optional<LongRecordingSession> LongRecordingSession::fromJson(const QJsonValue& value, QString* problem)
{
    LongRecordingSession session;
    JsonFields fields(value, QStringLiteral("LongRecordingSession"));
    fields.required(QStringLiteral("id"), session.id);
    fields.required(QStringLiteral("timestamp"), session.timestamp);
    fields.required(QStringLiteral("audioFilePath"), session.audioFilePath);
    fields.required(QStringLiteral("recognizedText"), session.recognizedText);
    fields.required(QStringLiteral("duration"), session.duration);
    QString status;
    fields.required(QStringLiteral("status"), status);
    // The text is looked up only while the reads so far have succeeded; after a failed one it may
    // still be empty, and an unknown status would be the wrong complaint.
    if (fields.ok()) {
        if (const std::optional<RecordingStatus> known = statusFromStoredText(status))
            session.status = *known;
        else
            fields.fail(QStringLiteral("LongRecordingSession.status: 未知的状态 \"%1\"").arg(status));
    }
    fields.optional(QStringLiteral("serverId"), session.serverId);
    fields.required(QStringLiteral("uploadAttempts"), session.uploadAttempts);
    fields.optional(QStringLiteral("lastError"), session.lastError);
    fields.required(QStringLiteral("wordsCount"), session.wordsCount);
    fields.optional(QStringLiteral("uploadProgress"), session.uploadProgress);
    // A failed read does not stop the reads after it, so the session may be half filled here; the
    // reader's result decides whether it is handed out.
    return fields.result(session, problem);
}
