// The first words of a dictation on a loaded machine: the coordinator with the real X11 hot key
// (held on the server's own keyboard), the sound server's FIFO microphone fed at the pace of
// speech, and the fake cloud engine. The microphone hears silence until the very moment the key
// goes down and a tone from then until it goes up; prints the share of the tone's bytes that
// reached the engine, over N presses (20 by default) while busy processes (one per core, or
// FIRSTWORDS_LOAD of them) load the machine as CI's parallel tests do. Goal: at least 99 %.
// Run it inside the test environment:
//     scripts/test-env -- build/bench/firstwordsbench [presses]
#include "app/AppSetupHelper.h"
#include "app/TextInsertion.h"
#include "asr/MicrophoneLiveAudioSource.h"
#include "base/Dispatch.h"
#include "platform/audio/AudioCapture.h"
#include "platform/audio/AudioDeviceBackend.h"
#include "platform/input/InputMonitor.h"
#include "services/AudioInputManager.h"
#include "services/UserManager.h"
#include "shortcut/MouseMiddleTriggerManager.h"
#include "shortcut/Shortcut.h"
#include "support/FakeRealtimeEngine.h"
#include "support/TestEnvironment.h"
#include "support/XTestInput.h"
#include "util/AppConfig.h"
#include "util/SettingsManager.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <X11/keysym.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using TestEnvironment::spin;

namespace {

// Types nothing: the text's way to the focused field is not what is measured.
class NoInsertion : public TextInsertion {
public:
    void inputTextToFocusedField(const QString&, Typed done) override
    {
        Dispatch::mainAsync([done] { done({.appInfo = {}, .method = QStringLiteral("accessibility")}); });
    }
    void getSelectedTextWithoutKeys(Selection done) override
    {
        Dispatch::mainAsync([done] { done(std::nullopt); });
    }
    void getSelectedTextBySimulatingCopy(Selection done) override
    {
        Dispatch::mainAsync([done] { done(std::nullopt); });
    }
    std::optional<RunningApplication> getFrontmostApp() override { return std::nullopt; }
    void withTypingKeys(std::function<void(const EnterKeyPress::Keys&)>) override {} // no automatic Enter here
};

// Feeds the FIFO 5 ms at a time at the pace of speech: silence, or a tone while speaking. The key
// goes down right before the first 5 ms of tone are written, which the source hands on at once:
// a capture that starts later than the key loses at least that piece. The sound server reads the
// FIFO only while something records, and the FIFO keeps what it holds until then: made as small as
// the system allows (a page, 0.13 s of silence by key-down), it takes no more, and what finds it
// full is lost as a microphone's sound is that nobody records.
class Speaker {
public:
    explicit Speaker(const QByteArray& fifo)
        : m_fifo(::open(fifo.constData(), O_WRONLY | O_NONBLOCK))
    {
        if (m_fifo >= 0)
            ::fcntl(m_fifo, F_SETPIPE_SZ, 4096);
        m_thread = std::thread([this] { run(); });
    }
    ~Speaker()
    {
        m_done = true;
        m_thread.join();
        if (m_fifo >= 0)
            ::close(m_fifo);
    }
    bool isOpen() const { return m_fifo >= 0; }
    // From the next piece on until stop(), with `keyDown` run right before that piece; stop()
    // answers the bytes of tone written meanwhile.
    void speak(std::function<void()> keyDown)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_keyDown = std::move(keyDown);
        }
        m_spoken = 0;
        m_speaking = true;
    }
    qint64 stop()
    {
        m_speaking = false;
        return m_spoken;
    }

private:
    void run()
    {
        constexpr int kFrames = 80; // 5 ms at 16 kHz
        QByteArray chunk(2 * kFrames, '\0');
        auto next = std::chrono::steady_clock::now();
        qint64 sample = 0;
        while (!m_done) {
            const bool speaking = m_speaking;
            if (speaking) {
                const std::lock_guard lock(m_mutex);
                if (m_keyDown)
                    std::exchange(m_keyDown, nullptr)();
            }
            for (int i = 0; i < kFrames; ++i, ++sample) {
                const double value = speaking ? 8000 * std::sin(2 * M_PI * 440 * double(sample) / 16000) : 0;
                qToLittleEndian<qint16>(qint16(value), chunk.data() + 2 * i);
            }
            if (m_fifo >= 0)
                (void)::write(m_fifo, chunk.constData(), size_t(chunk.size()));
            if (speaking)
                m_spoken += chunk.size();
            next += 5ms;
            std::this_thread::sleep_until(next);
        }
    }

    int m_fifo;
    std::atomic<bool> m_done = false;
    std::atomic<bool> m_speaking = false;
    std::atomic<qint64> m_spoken = 0;
    std::mutex m_mutex;
    std::function<void()> m_keyDown; // guarded by m_mutex
    std::thread m_thread;
};

// The bytes of tone in 16-bit PCM: from its first sample to its last (silence is zeros; the
// tone is one piece, its samples near a zero crossing counted with it).
qint64 toneBytes(const QByteArray& pcm)
{
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
        if (std::abs(qFromLittleEndian<qint16>(pcm.constData() + i)) > 200) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return first < 0 ? 0 : last - first + 2;
}

} // namespace

int main(int argc, char* argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir home;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    const int presses = argc > 1 ? QByteArray(argv[1]).toInt() : 20;
    const QByteArray fifo = qgetenv("VORLIN_TEST_FIFO");
    const QString source = qEnvironmentVariable("VORLIN_TEST_FIFO_SOURCE");
    if (fifo.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "run inside scripts/test-env: it needs the X server and the FIFO microphone\n");
        return 1;
    }

    SettingsManager::replaceDefaultsForTesting(std::make_shared<SettingsStore>(
        SettingsStore::Options{.filePath = home.path() + QStringLiteral("/settings.json")}));
    SettingsStore& settings = SettingsManager::defaults();
    settings.setString(UserManager::TokenKey, QStringLiteral("token-1"));
    settings.setString(UserManager::PhoneKey, QStringLiteral("13800000000"));
    settings.setString(QStringLiteral("/vorlin/hotkey/start"), QStringLiteral("right_control"));
    settings.setString(QStringLiteral("/audio/enable_sound_effects"), QStringLiteral("false"));
    settings.setBool(QStringLiteral("/vorlin/text_correction/enabled"), false);
    AppConfig config = AppConfig::defaults();
    config.apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:9/api/")); // the reports fail at once, locally
    AppConfig::setCurrentForTesting(config);

    const QString secret = QStringLiteral("benchSecretKey0001");
    FakeRealtimeEngine engine(secret);
    QString problem;
    if (!engine.listen(&problem)) {
        std::fprintf(stderr, "the fake engine does not listen: %s\n", qPrintable(problem));
        return 1;
    }
    AudioInputManager inputManager(AudioDeviceBackend::createDefault());
    for (const AudioInputDevice& device : inputManager.availableDevices()) {
        if (device.id == source)
            inputManager.selectDevice(device);
    }
    NoInsertion insertion;
    AppSetupHelper coordinator({
        .clock = [] { return std::chrono::system_clock::now(); },
        .pressClock = [] { return std::chrono::steady_clock::now(); },
        .inputTime = [] { return InputMonitor::shared().timeOfInput(); },
        .scheduleOnMain = &Dispatch::scheduleOnMain,
        .credentials = [secret] { return TencentRealtimeV2Credentials(QStringLiteral("1250000001"), QStringLiteral("AKIDbench"), secret); },
        .environment = [&] {
            TencentRealtimeV2Environment environment = TencentRealtimeV2Environment::standard();
            environment.host = engine.host();
            environment.extraCaCertificates = engine.caCertificates();
            environment.makeAudioSource = [&inputManager] {
                return std::make_unique<MicrophoneLiveAudioSource>([&inputManager]() -> AudioInputManager& { return inputManager; },
                                                                   AudioCapture::createDefault());
            };
            return environment;
        },
        .overlay = [] { return nullptr; },
        .textInput = &insertion,
        .workspace = &Workspace::shared(),
        .playSound = [] {},
        .inputManager = &inputManager,
        .shortcuts = &Shortcut::shared(),
        .mouseMiddle = &MouseMiddleTriggerManager::shared(),
    });
    coordinator.registerShortcuts();

    // CI's parallel tests: busy processes, as many as there are cores unless told.
    const int load = qEnvironmentVariableIsSet("FIRSTWORDS_LOAD") ? qEnvironmentVariableIntValue("FIRSTWORDS_LOAD")
                                                                   : QThread::idealThreadCount();
    std::vector<std::unique_ptr<QProcess>> busy;
    for (int i = 0; i < load; ++i) {
        busy.push_back(std::make_unique<QProcess>());
        busy.back()->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
    }

    XTestInput user(XTestInput::Source::UserDevices);
    const int control = user.keycode(XK_Control_R);
    Speaker speaker(fifo);
    if (!user.isConnected() || !speaker.isOpen()) {
        std::fprintf(stderr, "no keyboard of the server's own, or no FIFO\n");
        return 1;
    }
    qint64 spoken = 0;
    qint64 arrived = 0;
    int completed = 0;
    for (int i = 0; i < presses; ++i) {
        spin(1s); // silence
        engine.repliesAfterEnd = {engine.sentenceReply(0, 1, QStringLiteral("你好世界。"), true)};
        speaker.speak([&] { user.key(control, true); }); // the user is this thread's until the release
        spin(1500ms);
        const qint64 said = speaker.stop();
        user.key(control, false);
        if (!TestEnvironment::waitUntil([&] {
                return engine.sessions().size() == i + 1 && engine.sessions()[i].receivedEnd()
                       && !coordinator.isRealtimeRecognizing();
            })) {
            std::printf("press %d: no dictation came of it\n", i + 1);
            continue;
        }
        const QByteArray pcm = engine.sessions()[i].pcm();
        const qint64 heard = toneBytes(pcm);
        std::printf("press %d: %lld of %lld bytes of speech reached the engine (%.1f %%), %lld bytes in all\n", i + 1,
                    heard, said, 100.0 * double(heard) / double(std::max<qint64>(said, 1)), qint64(pcm.size()));
        spoken += said;
        arrived += heard;
        ++completed;
    }
    for (const auto& process : busy) {
        process->kill();
        process->waitForFinished();
    }
    std::printf("first words: %.1f %% of the speech from key-down reached the engine over %d presses (load: %d "
                "busy processes)\n",
                100.0 * double(arrived) / double(std::max<qint64>(spoken, 1)), completed, load);
    return 0;
}
