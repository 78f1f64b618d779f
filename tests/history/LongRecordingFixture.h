/*
 * Sets up a long recording manager whose surroundings a test controls. SetUp builds the fake
 * devices, the capture and the recorder; manager() then wires them to a temporary documents
 * folder, a clock that reads m_now and a scheduler that only stores blocks. A test writes files
 * and journal first, calls manager(), and moves time or runs the stored blocks by hand. What the
 * manager does comes back through the recorded overlay calls, the printed lines, the notifications
 * and the journal on disk.
 */
#pragma once

#include "audio/AudioRecorder.h"
#include "base/NotificationCenter.h"
#include "history/LongRecordingManager.h"
#include "history/LongRecordingOverlay.h"
#include "services/AudioInputManager.h"
#include "support/ApiTestFixture.h"
#include "support/FakeAudioCapture.h"
#include "support/FakeAudioDeviceBackend.h"
#include "support/FakeWorkspace.h"
#include "util/Uuid.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Status = LongRecordingSession::RecordingStatus;

// Every call the manager makes on the overlay, in order, with the thread it came on.
class FakeOverlay final : public LongRecordingOverlay {
public:
    void setLongRecordingDuration(double seconds) override { note(u"duration %1"_s.arg(seconds)); }
    void updateLongRecordingDuration() override { note(u"processing"_s); }
    void updateLongRecordingStatus(bool isPaused, double seconds) override
    {
        note(u"status %1 %2"_s.arg(isPaused ? u"paused"_s : u"recording"_s).arg(seconds));
    }
    void updateLongRecordingLevels(const QVector<double>& levels) override { note(u"levels %1"_s.arg(levels.size())); }
    void enterLongRecordingMode() override { note(u"enter"_s); }
    void exitLongRecordingMode() override { note(u"exit"_s); }

    QStringList calls;
    bool allOnMainThread = true;

private:
    // Calls are kept as short texts so a test can compare the whole sequence at once;
    // allOnMainThread stays false after a single call from another thread.
    void note(const QString& call)
    {
        calls.append(call);
        allOnMainThread = allOnMainThread && Dispatch::isMainThread();
    }
};

// A block the manager scheduled on the main thread; the test decides when it runs.
struct ScheduledBlock {
    // The delay is only recorded, so a test can check it without waiting; nothing here counts it
    // down.
    std::chrono::milliseconds delay;
    WorkItemPtr item;
};

// A manager on a documents folder of its own, a fake API server, a manual clock and scheduler,
// and the real recorder on a fake capture. The manager is created on first use, so a test can lay
// out the journal and the files first.
class LongRecordingFixture : public ApiTestFixture {
protected:
    void SetUp() override
    {
        ApiTestFixture::SetUp();
        // The fakes share their state objects with the fixture, so a test can still steer and read
        // them after the fakes themselves have been handed to the code under test.
        m_devices = std::make_shared<FakeAudioDeviceBackend::State>();
        m_devices->sources = {FakeAudioDeviceBackend::source(u"mic"_s, u"Mic"_s, AudioTransport::BuiltIn, 16000)};
        m_devices->defaultSource = u"mic"_s;
        m_inputManager = std::make_unique<AudioInputManager>(std::make_unique<FakeAudioDeviceBackend>(m_devices));
        m_capture = std::make_shared<FakeAudioCapture::State>();
        m_recorder = std::make_unique<AudioRecorder>(AudioRecorder::Dependencies{
            .inputManager = m_inputManager.get(),
            .makeCapture = [this] { return std::make_unique<FakeAudioCapture>(m_capture); },
            .openFile = [this](const QString& path, const QVariantMap& settings, Error* error) {
                // Goes through the member at each call, so a test can swap m_openFile after SetUp,
                // for instance to make opening fail.
                return m_openFile(path, settings, error);
            },
            .checkMicrophonePermission = [] { return true; },
        });
        m_workspace.frontmost = RunningApplication{.bundleIdentifier = u"org.kde.kate"_s, .localizedName = u"Kate"_s};
        // The journal is copied at the moment of the notification, which lets a test check what
        // was already on disk when success was announced.
        NotificationCenter::defaultCenter().observe(u"longRecordingUploadSuccess"_s, &m_context, [this](const QVariantMap& info) {
            m_successes.append(info.value(u"serverId"_s).toString());
            m_journalAtSuccess = journal();
        });
        NotificationCenter::defaultCenter().observe(u"longRecordingUploadProgress"_s, &m_context,
                                                    [this](const QVariantMap& info) { m_progress.append(info); });
    }

    void TearDown() override
    {
        // Users go before what they use: the manager was given a raw pointer to the recorder, and
        // the recorder one to the input manager.
        m_manager.reset();
        m_recorder.reset();
        m_inputManager.reset();
        ApiTestFixture::TearDown();
    }

    // m_serviceTimeout, m_lengthWorker and the documents path are read once, when the manager is
    // made, so set them before the first call or reset m_manager. The clock and the overlay are
    // lambdas and follow m_now and m_overlayRegistered each time they are called.
    LongRecordingManager& manager()
    {
        if (!m_manager) {
            m_manager = std::make_unique<LongRecordingManager>(LongRecordingManager::Options{
                .documentsFolder = m_documents.path(),
                .clock = [this] { return m_now; },
                .scheduleOnMain = scheduler(),
                .recorder = m_recorder.get(),
                .overlay = [this] { return m_overlayRegistered ? &m_overlay : nullptr; },
                .workspace = &m_workspace,
                .service = LongAudioService({.timeout = m_serviceTimeout}),
                .settings = &settings(),
                .print = [this](const QString& line) { m_printed.append(line); },
                .lengthWorker = m_lengthWorker,
            });
        }
        return *m_manager;
    }

    // The fixture's scheduler: a block waits in m_scheduled until runScheduled().
    MainScheduler scheduler()
    {
        // The returned item is the same object that waits in the list, so the caller cancels a
        // block by cancelling its item; the block stays listed and is skipped by runScheduled().
        return [this](std::chrono::milliseconds delay, std::function<void()> block) {
            m_scheduled.push_back({delay, WorkItem::create(std::move(block))});
            return m_scheduled.back().item;
        };
    }

    // Runs the scheduled blocks that were not cancelled, in order; returns their delays.
    std::vector<std::chrono::milliseconds> runScheduled()
    {
        std::vector<std::chrono::milliseconds> delays;
        // The list is taken out before anything runs: a block that schedules another one adds to a
        // fresh list, which avoids changing the vector under the loop and leaves the new block for
        // the next call.
        for (const ScheduledBlock& block : std::exchange(m_scheduled, {})) {
            if (!block.item->isCancelled()) {
                delays.push_back(block.delay);
                block.item->perform();
            }
        }
        return delays;
    }

    QString documents(const QString& name = {}) const { return name.isEmpty() ? m_documents.path() : m_documents.filePath(name); }
    QString recordings(const QString& name) const { return m_documents.filePath(u"long_audio/"_s + name); }
    QString journalPath() const { return documents(u"vorlin_long_recordings.json"_s); }
    QByteArray journal() const
    {
        QFile file(journalPath());
        // A journal that cannot be opened and an empty one both read as empty bytes; use
        // QFile::exists to tell a missing one apart.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeJournal(const QByteArray& contents) const { writeFile(journalPath(), contents); }
    static QByteArray journalOf(const QList<LongRecordingSession>& sessions)
    {
        QJsonArray array;
        for (const LongRecordingSession& session : sessions)
            array.append(session.toJson());
        return QJsonDocument(array).toJson(QJsonDocument::Compact);
    }
    // Creates the folders on the way and returns the path, so a call can stand where a path is
    // expected.
    static QString writeFile(const QString& path, const QByteArray& contents = "AUDIO")
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }

    // A session as an import makes it, naming the path.
    static LongRecordingSession sessionAt(const QString& path, Status status = Status::LocalSaved, qint64 attempts = 0)
    {
        // Each call makes a new id, so two sessions at one path are still distinct.
        return LongRecordingSession{.id = Uuid::newText(),
                                    .timestamp = 700000000.5,
                                    .audioFilePath = path,
                                    .duration = 12.5,
                                    .status = status,
                                    .uploadAttempts = attempts};
    }
    // The same with a file of that name in the recordings folder.
    LongRecordingSession importedSession(const QString& name, Status status = Status::LocalSaved, qint64 attempts = 0)
    {
        return sessionAt(writeFile(recordings(name)), status, attempts);
    }

    // Returns a copy, so call it again to see later changes.
    std::optional<LongRecordingSession> listed(const QString& id)
    {
        for (const LongRecordingSession& session : manager().recordingSessions()) {
            if (session.id == id)
                return session;
        }
        return std::nullopt;
    }

    // Waits until the session is no longer uploading (or has left the list).
    std::optional<LongRecordingSession> settled(const QString& id)
    {
        EXPECT_TRUE(TestEnvironment::waitUntil([&] {
            const auto session = listed(id);
            return !session || session->status != Status::Uploading;
        }));
        return listed(id);
    }

    // Counts the emissions of one of the manager's signals from now on.
    template <typename Signal>
    std::shared_ptr<int> emissions(Signal signal)
    {
        // The counter is shared with the connected lambda, so it stays valid whichever side goes
        // first. It follows the current manager only; after m_manager is reset, ask for a new one.
        auto count = std::make_shared<int>(0);
        QObject::connect(&manager(), signal, &m_context, [count] { ++*count; });
        return count;
    }

    bool printed(const QString& line) const { return m_printed.contains(u"[LongRecording] "_s + line); }

    QTemporaryDir m_documents{TestEnvironment::home() + u"/documents-XXXXXX"_s};
    std::chrono::system_clock::time_point m_now = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    std::vector<ScheduledBlock> m_scheduled;
    FakeOverlay m_overlay;
    bool m_overlayRegistered = true;
    std::chrono::milliseconds m_serviceTimeout = TestEnvironment::Patience; // of the manager's uploads
    FakeWorkspace m_workspace;
    QStringList m_printed;
    QStringList m_successes;
    QByteArray m_journalAtSuccess;
    QList<QVariantMap> m_progress;
    // Context of the observers and the signal counters. It is declared after the lists the
    // observers fill, so it is destroyed before them and no handler writes to a dead member.
    QObject m_context;

    std::shared_ptr<FakeAudioDeviceBackend::State> m_devices;
    std::unique_ptr<AudioInputManager> m_inputManager;
    std::shared_ptr<FakeAudioCapture::State> m_capture;
    RecordingFormatNegotiation::FileOpener m_openFile = AudioFileWriter::open;
    std::unique_ptr<AudioRecorder> m_recorder;
    SerialQueue* m_lengthWorker = nullptr; // none: the process's own
    std::unique_ptr<LongRecordingManager> m_manager;
};
