/*
 * Checks how a session becomes JSON and is read back, how its statuses and file names are spelled,
 * and which objects are refused. The tests work on values alone, with no manager, disk or server.
 * Reading gives either a session or nothing, and in the second case the reason is left in the
 * problem string. The refusal tests start from an object that toJson() made and change one key at
 * a time, so a refusal can only come from that key.
 */
#include "history/LongRecordingSession.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using Status = LongRecordingSession::RecordingStatus;

namespace {

// Goes through JSON text and not just through the object, because writing and parsing the numbers
// is where digits could be lost.
std::optional<LongRecordingSession> roundTrip(const LongRecordingSession& session, QString* problem)
{
    const QByteArray text = QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact);
    return LongRecordingSession::fromJson(QJsonDocument::fromJson(text).object(), problem);
}

} // namespace

TEST(LongRecordingSession, EveryFieldSurvivesTheJournalAndAbsentOnesStayOut)
{
    // The words count is 2^53 + 1. Held as a double it would become 9007199254740992, so it
    // survives only if it is written and read as an integer.
    const LongRecordingSession full{
        .id = u"6F1C5A0E-3B3D-4D8E-9C57-0A2B4C6D8E10"_s,
        .timestamp = 721692800.123456789,
        .audioFilePath = u"/home/u/Documents/long_audio/1700000000.123457.m4a"_s,
        .recognizedText = u"你好 \"world\"\n"_s,
        .duration = 3725.9,
        .status = Status::UploadFailed,
        .serverId = u"srv-1"_s,
        .uploadAttempts = 3,
        .lastError = u"上传失败"_s,
        .wordsCount = 9007199254740993, // beyond a double's integers
        .uploadProgress = 0.1,
    };
    LongRecordingSession bare = full;
    bare.serverId.reset();
    bare.lastError.reset();
    bare.uploadProgress.reset();
    bare.status = Status::LocalSaved;

    for (const LongRecordingSession& session : {full, bare}) {
        QString problem;
        EXPECT_EQ(roundTrip(session, &problem), session) << problem.toStdString();
    }
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and not in the
    // order of the fields.
    EXPECT_EQ(QStringList(full.toJson().keys()),
              QStringList({u"audioFilePath"_s, u"duration"_s, u"id"_s, u"lastError"_s, u"recognizedText"_s, u"serverId"_s,
                           u"status"_s, u"timestamp"_s, u"uploadAttempts"_s, u"uploadProgress"_s, u"wordsCount"_s}));
    EXPECT_FALSE(bare.toJson().contains(u"serverId"_s));
    EXPECT_EQ(bare.toJson().value(u"status"_s), u"local_saved"_s);
    EXPECT_EQ(full.toJson().value(u"status"_s), u"upload_failed"_s);

    // Null optionals read as absent.
    QJsonObject withNulls = bare.toJson();
    // A null and a missing key mean the same for an optional field. A required field set to null
    // is refused, as a later test shows.
    withNulls.insert(u"serverId"_s, QJsonValue::Null);
    withNulls.insert(u"uploadProgress"_s, QJsonValue::Null);
    QString problem;
    EXPECT_EQ(LongRecordingSession::fromJson(withNulls, &problem), bare);
}

TEST(LongRecordingSession, StatusTexts)
{
    // Each status is checked in both directions, since the journal is read back by these exact
    // texts. Case matters, so "Uploaded" gives no status.
    const std::pair<Status, const char*> names[] = {
        {Status::Recording, "recording"},     {Status::LocalSaved, "local_saved"}, {Status::Uploading, "uploading"},
        {Status::Uploaded, "uploaded"},       {Status::UploadFailed, "upload_failed"},
        {Status::Processing, "processing"},   {Status::Completed, "completed"},    {Status::Failed, "failed"},
    };
    for (const auto& [status, text] : names) {
        EXPECT_EQ(LongRecordingSession::storedText(status), QLatin1String(text));
        EXPECT_EQ(LongRecordingSession::statusFromStoredText(QLatin1String(text)), status);
    }
    EXPECT_FALSE(LongRecordingSession::statusFromStoredText(u"Uploaded"_s));
}

TEST(LongRecordingSession, ANewSessionIsNamedByItsTime)
{
    // The system clock counts in whole ticks, so fractional seconds need an explicit cast before
    // they can make a time point.
    const auto at = [](double seconds) {
        return std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds)));
    };
    const LongRecordingSession whole = LongRecordingSession::create(u"/docs/long_audio"_s, at(1700000000));
    EXPECT_EQ(whole.audioFilePath, u"/docs/long_audio/1700000000.0.m4a"_s);
    // Two epochs are in use: the file name counts from 1970 and the timestamp from 2001, which
    // began 978307200 seconds later. Here 1700000000 becomes 721692800.
    EXPECT_EQ(whole.timestamp, 1700000000.0 - 978307200.0); // seconds since 2001
    EXPECT_EQ(whole.status, Status::Recording);
    EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s).match(whole.id).hasMatch());
    EXPECT_NE(LongRecordingSession::create(u"/d"_s, at(1)).id, whole.id);
    EXPECT_EQ(whole.uploadAttempts, 0);
    EXPECT_FALSE(whole.uploadProgress);

    struct Case {
        double seconds;
        const char* name;
    };
    // A name holds the shortest digits that still give the same double, and a whole number keeps
    // its ".0", so 0 becomes "0.0.m4a".
    const Case cases[] = {
        {1700000000.25, "1700000000.25.m4a"},
        {1700000000.1, "1700000000.1.m4a"},
        {1712345678.9876543, "1712345678.9876542.m4a"}, // the nearest double's shortest form
        {0, "0.0.m4a"},
    };
    for (const Case& c : cases) {
        const QString name = LongRecordingSession::fileName(c.seconds);
        EXPECT_EQ(name, QLatin1String(c.name));
        // Chopping four characters takes off ".m4a" and leaves the number.
        EXPECT_EQ(name.chopped(4).toDouble(), c.seconds); // reads back to the same double
    }
}

TEST(LongRecordingSession, AFileThatDoesNotFitIsRefusedWithItsReason)
{
    const QJsonObject good = LongRecordingSession{.id = u"A"_s, .status = Status::LocalSaved}.toJson();
    struct Case {
        const char* name;
        QString key;
        QJsonValue value; // undefined: the key is removed
    };
    // Each entry spoils one key: a wrong type, an unknown text, a fraction where a count belongs,
    // or a required value that is null or gone. Numbers given as text are not converted.
    const Case cases[] = {
        {"unknown status", u"status"_s, u"done"_s},
        {"missing key", u"recognizedText"_s, QJsonValue(QJsonValue::Undefined)},
        {"null required", u"duration"_s, QJsonValue::Null},
        {"fractional attempts", u"uploadAttempts"_s, 1.5},
        {"attempts as text", u"uploadAttempts"_s, u"1"_s},
        {"progress as text", u"uploadProgress"_s, u"0.5"_s},
    };
    for (const Case& c : cases) {
        QJsonObject object = good;
        if (c.value.isUndefined())
            object.remove(c.key);
        else
            object.insert(c.key, c.value);
        QString problem;
        EXPECT_FALSE(LongRecordingSession::fromJson(object, &problem)) << c.name;
        // The reason has to name the key at fault, so that a refused journal can be traced to its
        // field.
        EXPECT_TRUE(problem.contains(c.key)) << c.name << ": " << problem.toStdString();
    }
    QJsonObject integral = good;
    integral.insert(u"duration"_s, 61); // a JSON integer is a duration too
    QString problem;
    EXPECT_EQ(LongRecordingSession::fromJson(integral, &problem)->duration, 61.0);

    // Qt writes NaN and infinity as null, and a null duration would be refused on reading. With 0
    // in their place the saved session can be loaded again.
    LongRecordingSession broken{.id = u"B"_s, .duration = std::nan(""), .uploadProgress = INFINITY};
    EXPECT_EQ(broken.toJson().value(u"duration"_s), 0.0);
    EXPECT_EQ(broken.toJson().value(u"uploadProgress"_s), 0.0);
}
