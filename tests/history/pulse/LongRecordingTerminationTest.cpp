// A long recording whose process is ended from outside: its file is finished, the journal names
// it, and the next launch uploads it.

#include "audio/pulse/PipeSource.h"
#include "history/AudioFileDuration.h"
#include "history/LongRecordingFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>

#include <csignal>
#include <cmath>

namespace {

// Two seconds of a 440 Hz tone as 16 kHz 16-bit mono PCM.
QByteArray tone()
{
    QByteArray pcm(2 * 16000 * 2, Qt::Uninitialized);
    for (int i = 0; i < 2 * 16000; ++i)
        qToLittleEndian<qint16>(qint16(12000 * std::sin(2 * M_PI * 440 * i / 16000)), pcm.data() + 2 * i);
    return pcm;
}

class LongRecordingTerminationTest : public LongRecordingFixture {
protected:
    // The program recording the source into the documents folder, once it has recorded sound.
    void startRecording(QProcess& program, PipeSource& source)
    {
        // The test's own handling of the signals must not reach the program (an ignored SIGHUP stays
        // ignored there).
        program.setChildProcessModifier([] {
            for (const int number : {SIGTERM, SIGINT, SIGHUP})
                std::signal(number, SIG_DFL);
        });
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(ENDED_RECORDING), {documents(), source.name()});
        ASSERT_TRUE(program.waitForStarted(TestEnvironment::PatienceMs));
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_output.append(program.readAllStandardOutput()).contains("长录制已开始"); }, 60s))
            << m_output.toStdString();
        source.write(tone()); // after the start: the FIFO is not paced
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_output.append(program.readAllStandardOutput()).contains("\nrecorded\n"); }, 60s))
            << m_output.toStdString();
    }

    QByteArray m_output;
};

} // namespace

TEST_F(LongRecordingTerminationTest, ARecordingEndedFromOutsideIsSavedWhole)
{
    server().setReply("POST", u"qasr/recognize_long"_s, FakeApiServer::json(R"({"code":0,"data":{"id":"srv-t"}})"));
    const struct {
        const char* name;
        int signal; // 0: the event loop's quit, as the status menu's
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}, {"quit", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_output.clear();
        PipeSource source;
        QProcess program;
        startRecording(program, source);
        if (c.signal)
            ::kill(pid_t(program.processId()), c.signal);
        else
            program.write("quit\n");
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);

        // The journal names the finished file; nothing was uploaded.
        const QJsonArray sessions = QJsonDocument::fromJson(journal()).array();
        ASSERT_EQ(sessions.size(), 1) << journal().toStdString();
        const QJsonObject saved = sessions[0].toObject();
        EXPECT_EQ(saved[u"status"_s].toString(), u"local_saved"_s);
        EXPECT_TRUE(saved[u"duration"_s].isDouble()); // the time it ran: the source is not paced
        const QString path = saved[u"audioFilePath"_s].toString();
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(recordings(u"x"_s)).absolutePath());
        const Result<double> length = AudioFileDuration::seconds(path);
        ASSERT_TRUE(length.ok()) << "its trailer is written: " << length.error().description.toStdString();
        EXPECT_GT(*length, 0.4);
        EXPECT_TRUE(server().requests(u"qasr/recognize_long"_s).isEmpty());

        // The next launch uploads it.
        manager().checkAndUploadPendingRecordings();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_successes == QStringList{u"srv-t"_s}; }));
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(journal(), "[]");
        m_manager.reset();
        m_successes.clear();
        server().clearRequests();
    }
}

TEST_F(LongRecordingTerminationTest, ARecordingKilledWithoutWarningIsSavedAtTheNextLaunch)
{
    server().setReply("POST", u"qasr/recognize_long"_s, FakeApiServer::json(R"({"code":0,"data":{"id":"srv-k"}})"));
    PipeSource source;
    QProcess program;
    startRecording(program, source);
    // Listed from its start; killed once a part of it plays from the disk.
    const QJsonArray listed = QJsonDocument::fromJson(journal()).array();
    ASSERT_EQ(listed.size(), 1) << journal().toStdString();
    EXPECT_EQ(listed[0].toObject()[u"status"_s].toString(), u"recording"_s);
    const QString path = listed[0].toObject()[u"audioFilePath"_s].toString();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        const Result<double> length = AudioFileDuration::seconds(path);
        return length.ok() && *length > 0.5;
    }, 60s));
    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(QJsonDocument::fromJson(journal()).array(), listed);

    // The next launch measures it (off the main thread when only decoding tells its length), then
    // saves and uploads it.
    std::optional<LongRecordingSession> saved;
    const auto noteSaved = [&] {
        const std::optional<LongRecordingSession> session = manager().recordingSessions().value(0);
        if (session && session->status == Status::LocalSaved)
            saved = session;
    };
    noteSaved();
    QObject::connect(&manager(), &LongRecordingManager::recordingSessionsChanged, &m_context, noteSaved);
    manager().checkAndUploadPendingRecordings();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_successes == QStringList{u"srv-k"_s}; }));
    ASSERT_TRUE(saved);
    EXPECT_GT(saved->duration, 0.5);
    EXPECT_LE(saved->duration, 2.1);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(journal(), "[]");
}
