/*
 * Builds a full working coordinator around replaceable edges and exposes counters and lists by
 * which a test sees what it did. SetUp creates the parts from the bottom up: input monitor,
 * shortcut stack, API store, microphone selection, overlay, and last the coordinator, which takes
 * them through dependencies(). Input enters through the two XTestInput members and the microphone;
 * effects come out in windows.toasts, sounds, assistantFiles, the fake engine and the fake server.
 * Many dependencies are raw pointers or lambdas over this object, so TearDown dismantles them in
 * the opposite direction.
 */
#pragma once

#include "app/AppSetupHelper.h"
#include "app/TextInsertion.h"
#include "asr/MicrophoneLiveAudioSource.h"
#include "audio/AudioRecorder.h"
#include "audio/pulse/PipeSource.h"
#include "platform/input/FunctionKeyReader.h"
#include "platform/input/X11InputMonitor.h"
#include "qml/overlay/QuickOverlayWindows.h"
#include "services/AudioInputManager.h"
#include "services/UserManager.h"
#include "shortcut/ShortcutTestStack.h"
#include "support/ApiTestFixture.h"
#include "support/AudioFixtures.h"
#include "support/WindowManager.h"
#include "support/XTestInput.h"
#include "textinput/TextInputMgr.h"
#include "textinput/x11/TextTarget.h"
#include "ui/overlay/FloatingWindowController.h"
#include "ui/overlay/OverlayPanel.h"
#include "ui/overlay/QtOverlayScreens.h"
#include "ui/pages/testing/RealtimeTestSetup.h"
#include "ui/overlay/ToastWindow.h"

#include <QtEndian>

#include <X11/keysym.h>

// The overlay's real windows, noting every toast they are asked for.
class NotingOverlayWindows final : public OverlayWindows {
public:
    std::unique_ptr<OverlayPanel> makePanel(const QRectF& frame, FloatingWindowView& view) override
    {
        return m_windows.makePanel(frame, view);
    }
    std::unique_ptr<ToastWindow> makeToast(const QString& message) override
    {
        // Noted before the real window is made, so the list holds the request itself and stays in
        // the order of the calls.
        toasts.append(message);
        return m_windows.makeToast(message);
    }

    QStringList toasts;

private:
    QuickOverlayWindows m_windows{[] { return false; }};
};

// The coordinator on the desktop of the test environment: openbox, the real X11 hot keys pressed
// through XTest (no keyboard's Fn can be read; the registry is the shared one), a FIFO-fed
// microphone of the test's own, the overlay's real windows, typing into a text-target program
// through the accessibility bus, the fake cloud engine and the fake API server with a signed-in
// store.
class DesktopFixture : public ApiTestFixture {
protected:
    void SetUp() override
    {
        // A failed assertion here returns from SetUp and the test body is skipped. TearDown still
        // runs, so it has to cope with members that are still null.
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env";
        ASSERT_TRUE(m_windowManager.isRunning());
        ASSERT_TRUE(m_x.isConnected());
        ASSERT_TRUE(m_user.isConnected()) << "the server's own keyboard and mouse";
        m_monitor = std::make_unique<X11InputMonitor>(X11InputMonitor::Options{});
        m_stack = std::make_unique<ShortcutTestStack>(*m_monitor, ShortcutTestOptions{.lockPolicy = &m_lockPolicy}); // before the fixture's store
        m_previousRegistry = Shortcut::replaceSharedForTesting(&m_stack->registry); // the readers' too
        ApiTestFixture::SetUp();
        settings().setString(UserManager::TokenKey, "token-1");
        settings().setString(UserManager::PhoneKey, "13800000000");
        // Standing replies for the requests a finished dictation makes. A test that needs another
        // endpoint adds its own reply before the key goes down.
        server().setReply("POST", "qasr/recognize/update", FakeApiServer::json(R"({"code":0,"data":true})"));
        server().setReply("GET", "auth/mev2", FakeApiServer::json(R"({"code":0,"data":{"generate_words_total":5}})"));

        m_inputManager = std::make_unique<AudioInputManager>(AudioDeviceBackend::createDefault());
        std::optional<AudioInputDevice> device;
        // The device is looked up by the name of the test's own source. Recording from whichever
        // source is the default would miss the speech that tests write.
        for (const AudioInputDevice& listed : m_inputManager->availableDevices()) {
            if (listed.id == microphone.name())
                device = listed;
        }
        ASSERT_TRUE(device) << "the test's source is listed";
        m_inputManager->selectDevice(*device);

        overlay = std::make_unique<FloatingWindowController>(FloatingWindowController::Dependencies{
            .windows = &windows,
            .screens = &m_screens,
            .workspace = &Workspace::shared(),
            .scheduleOnMain = &Dispatch::scheduleOnMain,
            .frontmostAppIcon = [] { return QPixmap(18, 18); },
            .isScreenLocked = [] { return false; },
            .view = FloatingWindowView::Dependencies::standard(),
        });
        // Comes last because dependencies() reads m_inputManager.get() and the address of the
        // stack's registry at this moment; both must exist already.
        m_coordinator = std::make_unique<AppSetupHelper>(dependencies());
    }

    void TearDown() override
    {
        // A failed ASSERT leaves a test body with its keys still down, and the X server would keep
        // them down for the next test. Each listed key that is down is released on both devices,
        // since either may have pressed it. A key added to a test's holds belongs in this list
        // too.
        for (quint32 keysym : {XK_Control_R, XK_Control_L, XK_Shift_L, XK_Alt_L, XK_a, XK_c, XK_t}) {
            if (const int keycode = m_x.keycode(keysym); keycode && m_x.isKeyDown(keycode)) {
                m_x.key(keycode, false);
                m_user.key(keycode, false);
            }
        }
        // The coordinator goes first because it holds pointers to the input manager and the
        // registry and reaches the overlay through a lambda.
        m_coordinator.reset();
        overlay.reset();
        m_inputManager.reset();
        ApiTestFixture::TearDown();
        // The shared registry is put back before the stack that owns the replacement is destroyed;
        // the other order would leave the shared pointer dangling.
        Shortcut::replaceSharedForTesting(m_previousRegistry);
        m_stack.reset();
    }

    AppSetupHelper::Dependencies dependencies()
    {
        return {
            .clock = [] { return std::chrono::system_clock::now(); },
            .pressClock = [] { return std::chrono::steady_clock::now(); },
            .inputTime = [this] { return m_monitor->timeOfInput(); },
            .scheduleOnMain = &Dispatch::scheduleOnMain,
            .credentials = [this] { return realtime.credentials; },
            .environment = [this] {
                // Built afresh at each call, starting from the standard environment. Host and
                // certificates are then replaced, so the TLS connection goes to the fake engine
                // and its certificate is accepted.
                TencentRealtimeV2Environment environment = TencentRealtimeV2Environment::standard();
                environment.host = realtime.engine.host();
                environment.extraCaCertificates = realtime.engine.caCertificates();
                environment.makeAudioSource = [this] {
                    return std::make_unique<MicrophoneLiveAudioSource>(
                        [this]() -> AudioInputManager& { return *m_inputManager; }, AudioCapture::createDefault());
                };
                return environment;
            },
            .overlay = [this] { return overlay.get(); },
            .textInput = &TextInsertion::standard(),
            .workspace = &Workspace::shared(),
            .playSound = [this] { ++sounds; },
            .recorder = nullptr,
            .makeAssistantRecorder = [this] {
                // Starts from the plain recorder's dependencies and wraps the file opening alone:
                // the path is noted, then the real writer opens it. Paths are noted even when
                // opening fails.
                AudioRecorder::Dependencies dependencies = recorderDependencies();
                dependencies.openFile = [this](const QString& path, const QVariantMap& settings, Error* error) {
                    assistantFiles.append(path);
                    return AudioFileWriter::open(path, settings, error);
                };
                return std::make_unique<AudioRecorder>(dependencies);
            },
            .inputManager = m_inputManager.get(),
            .shortcuts = &m_stack->registry,
            .mouseMiddle = &m_stack->mouse,
        };
    }

    // A recorder of the test's microphone.
    AudioRecorder::Dependencies recorderDependencies()
    {
        return {
            .inputManager = m_inputManager.get(),
            .makeCapture = [] { return AudioCapture::createDefault(); },
            .checkMicrophonePermission = [] { return true; },
        };
    }

    // Speech for the microphone: a tone as 16 kHz 16-bit mono.
    static QByteArray speech(std::chrono::milliseconds duration)
    {
        // 16 samples make a millisecond at 16 kHz, so 1000 ms gives 16000 samples, which become
        // 32000 bytes.
        const std::vector<float> samples = AudioFixtures::tone(16000, 1, 16 * duration.count(), 440);
        // Two bytes a sample. Leaving the buffer uninitialized is fine because the loop below
        // writes every pair.
        QByteArray pcm(qsizetype(samples.size()) * 2, Qt::Uninitialized);
        for (size_t i = 0; i < samples.size(); ++i)
            qToLittleEndian<qint16>(qint16(samples[i] * 32767), pcm.data() + 2 * i);
        return pcm;
    }

    // These accessors dereference members that SetUp fills, so they are usable from the test body
    // but not from a constructor.
    AppSetupHelper& coordinator() { return *m_coordinator; }
    AudioInputManager& inputManager() { return *m_inputManager; }
    Shortcut& registry() { return m_stack->registry; }
    int key(quint32 keysym) { return m_x.keycode(keysym); }

    PipeSource microphone;
    RealtimeTestSetup realtime;
    std::unique_ptr<FloatingWindowController> overlay;
    // Counts the coordinator's playSound calls; nothing is actually played.
    int sounds = 0;
    QStringList assistantFiles; // every file an assistant press's recorder opened
    NotingOverlayWindows windows;
    XTestInput m_x;
    XTestInput m_user{XTestInput::Source::UserDevices}; // the user's own keyboard, for held keys

private:
    GrabLockerCheck m_grabLockers;
    // Keeps the address of m_grabLockers, which is therefore declared before it and destroyed
    // after it.
    ScreenLockPolicy m_lockPolicy{{.grabLockers = &m_grabLockers}}; // i3lock's kind: the bus has no locker here
    WindowManager m_windowManager;
    // Declared before the stack, which is constructed on a reference to it.
    std::unique_ptr<X11InputMonitor> m_monitor;
    std::unique_ptr<ShortcutTestStack> m_stack;
    Shortcut* m_previousRegistry = nullptr;
    std::unique_ptr<AudioInputManager> m_inputManager;
    QtOverlayScreens m_screens;
    std::unique_ptr<AppSetupHelper> m_coordinator;
};
