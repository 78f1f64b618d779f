// A long recording in a process of its own, ended from outside as the application is: by
// SIGTERM, SIGINT or SIGHUP, or by the event loop's quit (the status menu's "退出"), which a line
// "quit" on standard input asks for. It records the named source of the sound server into the
// documents folder, with the same termination hook as the application.
//
// Arguments: the documents folder, the source's name. Standard output: the manager's lines, then
// "recorded" once more than half a second of sound is in the file.

#include "audio/AudioRecorder.h"
#include "history/LongRecordingManager.h"
#include "platform/audio/AudioCapture.h"
#include "platform/audio/AudioDeviceBackend.h"
#include "platform/system/ApplicationTermination.h"
#include "services/AudioInputManager.h"
#include "util/Console.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3)
        return 2;
    AudioInputManager inputManager(AudioDeviceBackend::createDefault());
    for (const AudioInputDevice& device : inputManager.availableDevices()) {
        if (device.id == arguments[2])
            inputManager.selectDevice(device);
    }
    AudioRecorder recorder({
        .inputManager = &inputManager,
        .makeCapture = [] { return AudioCapture::createDefault(); },
        .checkMicrophonePermission = [] { return true; },
    });
    LongRecordingManager manager({
        .documentsFolder = arguments[1],
        .clock = [] { return std::chrono::system_clock::now(); },
        .scheduleOnMain = &Dispatch::scheduleOnMain,
        .recorder = &recorder,
        .print = &Console::printLine,
    });
    const ApplicationTermination termination([&manager] { manager.stopLongRecordingForTermination(); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char line[64] = {};
        if (::read(STDIN_FILENO, line, sizeof line - 1) <= 0 || QByteArray(line).trimmed() == "quit") {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, [&] {
        if (recorder.recordedDuration() > 0.5) {
            progress.stop();
            Console::printLine(QStringLiteral("recorded"));
        }
    });
    progress.start(20);
    manager.startLongRecording();
    return QCoreApplication::exec();
}
