#pragma once

#include "app/AppSetupHelper.h"
#include "app/CoordinatorFakes.h"
#include "audio/AudioRecorder.h"
#include "services/AudioInputManager.h"
#include "services/UserManager.h"
#include "support/ApiTestFixture.h"
#include "support/FakeAudioCapture.h"
#include "support/FakeAudioDeviceBackend.h"
#include "support/FakeWorkspace.h"
#include "support/ManualScheduler.h"
#include "ui/pages/testing/RealtimeTestSetup.h"

#include <QStringList>

#include <chrono>
#include <memory>

// A coordinator on fakes: a manual clock and scheduler, the fake cloud engine with a PCM feed in
// place of the microphone, an overlay and a typing layer that note their calls, a workspace, and
// the fake API server with a signed-in store (the report endpoints answer).
class CoordinatorFixture : public ApiTestFixture {
protected:
    using KeyStroke = KeyEventPoster::KeyStroke;

    static constexpr std::chrono::system_clock::time_point kEpoch{std::chrono::seconds(1'700'000'000)};

    void SetUp() override
    {
        ApiTestFixture::SetUp();
        signIn();
        server().setReply("POST", QStringLiteral("qasr/recognize/update"), FakeApiServer::json(R"({"code":0,"data":true})"));
        server().setReply("GET", QStringLiteral("auth/mev2"),
                          FakeApiServer::json(R"({"code":0,"data":{"id":"u1","generate_words_total":10}})"));
        if (devices->sources.isEmpty()) {
            devices->sources = {FakeAudioDeviceBackend::source("mic", "Mic", AudioTransport::BuiltIn, 16000)};
            devices->defaultSource = "mic";
        }
        inputManager = std::make_unique<AudioInputManager>(std::make_unique<FakeAudioDeviceBackend>(devices));
        recorder = makeRecorder([this] { return sharedRecording; });
        workspace.frontmost = RunningApplication{.bundleIdentifier = QStringLiteral("org.example.notes"),
                                                 .localizedName = QStringLiteral("记事本"), .processIdentifier = 4242};
        workspace.activeWindow = 0x600001;
        textInput.frontmost = workspace.frontmost;
        textInput.keys = {
            .workspace = &workspace,
            .isTrusted = [this] { return trusted; },
            .canCreateEvents = [] { return true; },
            .post = [this](const QList<KeyStroke>& strokes) -> std::optional<Error> {
                posted.append(strokes);
                return std::nullopt;
            },
            .waitUntilKeysFree = [](quint32) { return true; },
            .sleep = [](std::chrono::milliseconds) {},
            .lockedReason = [] { return std::optional<QString>(); },
        };
        m_coordinator = std::make_unique<AppSetupHelper>(dependencies());
    }

    void TearDown() override
    {
        m_coordinator.reset();
        recorder.reset();
        inputManager.reset();
        ApiTestFixture::TearDown();
    }

    virtual AppSetupHelper::Dependencies dependencies()
    {
        const TencentRealtimeTestViewModel::Dependencies engine = realtime.dependencies();
        return {
            .clock = [this] { return kEpoch + scheduler.now() + wallClockStep; },
            .pressClock = [this] { return std::chrono::steady_clock::time_point(scheduler.now()); },
            .scheduleOnMain = scheduler.scheduler(),
            .credentials = engine.credentials,
            .environment = engine.environment,
            .overlay = [this] { return &overlay; },
            .textInput = &textInput,
            .workspace = &workspace,
            .playSound = [this] { ++sounds; },
            .recorder = recorder.get(),
            .makeAssistantRecorder = makeAssistantRecorder,
            .inputManager = inputManager.get(),
            .makeStatusItem = nullptr,
        };
    }

    void signIn()
    {
        settings().setString(UserManager::TokenKey, QStringLiteral("token-1"));
        settings().setString(UserManager::PhoneKey, QStringLiteral("13800000000"));
    }

    // A recorder on a fake capture; its file gets what `content` gives when the recording stops.
    std::unique_ptr<AudioRecorder> makeRecorder(std::function<QByteArray()> content)
    {
        return std::make_unique<AudioRecorder>(AudioRecorder::Dependencies{
            .inputManager = inputManager.get(),
            .makeCapture = [this] { return std::make_unique<FakeAudioCapture>(m_capture); },
            .openFile = [this, content](const QString& path, const QVariantMap&, Error*) -> std::unique_ptr<AudioFileWriter> {
                recordedFiles.append(path);
                return std::make_unique<ContentFileWriter>(path, content);
            },
            .checkMicrophonePermission = [] { return true; },
        });
    }

    AppSetupHelper& coordinator() { return *m_coordinator; }
    void keyDown() { coordinator().generalModeKeyDown(QStringLiteral("right_control")); }
    // The key goes down and stays down until the press is a dictation.
    void press()
    {
        keyDown();
        scheduler.advance(DictationLimits::ShortestPress);
    }
    void release() { coordinator().generalModeKeyUp(QStringLiteral("right_control")); }

    // The stream of the latest press streams audio (and its start sound has played).
    bool waitForStream(int session = 1)
    {
        return TestEnvironment::waitUntil([&] {
            return realtime.engine.sessions().size() == session && realtime.audio->isRunning() && sounds == session;
        });
    }
    // Feeds a little speech and waits until the engine has it.
    bool speak()
    {
        const qsizetype before = realtime.engine.sessions().isEmpty() ? 0 : realtime.engine.sessions().back().pcm().size();
        realtime.audio->feed(QByteArray(3200, '\x01'));
        return TestEnvironment::waitUntil([&] { return realtime.engine.sessions().back().pcm().size() > before; });
    }
    // A press held for the time (at least until it is a dictation), speaking, then released.
    void dictate(std::chrono::milliseconds held)
    {
        press();
        ASSERT_TRUE(waitForStream(int(realtime.engine.sessions().size()) + 1));
        ASSERT_TRUE(speak());
        scheduler.advance(std::max(held - DictationLimits::ShortestPress, std::chrono::milliseconds(0)));
        release();
    }

    ManualScheduler scheduler;
    std::chrono::milliseconds wallClockStep{0}; // the wall clock set by hand (or NTP) since the start
    RealtimeTestSetup realtime;
    RecordingOverlay overlay;
    RecordingTextInsertion textInput;
    FakeWorkspace workspace;
    std::shared_ptr<FakeAudioDeviceBackend::State> devices = std::make_shared<FakeAudioDeviceBackend::State>();
    std::unique_ptr<AudioInputManager> inputManager;
    std::unique_ptr<AudioRecorder> recorder; // the shared recorder
    QByteArray sharedRecording = QByteArray(20000, '\x03');
    QStringList recordedFiles; // every file a recorder opened
    std::function<std::unique_ptr<AudioRecorder>()> makeAssistantRecorder;
    bool trusted = true;
    int sounds = 0;
    QList<QList<KeyStroke>> posted;

private:
    std::shared_ptr<FakeAudioCapture::State> m_capture = std::make_shared<FakeAudioCapture::State>();
    std::unique_ptr<AppSetupHelper> m_coordinator;
};
