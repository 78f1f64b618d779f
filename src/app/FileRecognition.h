#pragma once

#include "api/NetworkSession.h"
#include "api/RecognizeAudioFileResponse.h"
#include "base/Error.h"
#include "base/Result.h"
#include "platform/x11/Workspace.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AudioInputManager;
class AudioRecorder;
class DictationGeneration;
class DictationOverlay;
class TextInsertion;

// The traditional mode's file path: the shared recorder's latest file, recognised on the device
// ("/vorlin/local_asr/enabled" is "true") or by the server, handed on to the result chain; a
// failure collapses the overlay and says why.
//
// Main thread: every operation and every completion (each hops through the main queue first).
// A recognition belongs to the dictation generation it began in; a newer one makes its
// completion deliver nothing.
class FileRecognition {
public:
    using Succeeded = std::function<void(const RecognizeAudioFileResponse&, const std::optional<RunningApplication>&)>;

    struct Dependencies {
        DictationGeneration* generation = nullptr;  // not owned; the coordinator's
        std::function<DictationOverlay*()> overlay; // asked at each use; none: nothing is shown
        std::function<void(const QString& message)> toast;
        std::function<void()> playSoundEffect;
        TextInsertion* textInput = nullptr;        // not owned
        AudioRecorder* recorder = nullptr;         // not owned; the shared recorder
        AudioInputManager* inputManager = nullptr; // not owned
        Succeeded succeeded;                       // the result chain
    };

    explicit FileRecognition(Dependencies dependencies);
    ~FileRecognition();

    bool isRecognizing() const { return m_isRecognizing; }

    void processRecordingAndRecognize();
    void processAudioData(const QByteArray& audioData);
    // The recording limit stops the shared recorder and recognises what it kept.
    void stopAtRecordingLimit();
    // A running recognition is dropped with its request; false when none was running.
    bool cancel();
    void completeRecognition();
    void handleFailedRecognition(const Error& error);

private:
    void startLocalRecognition(const QByteArray& audioData, const std::optional<RunningApplication>& frontApp);
    void startCloudRecognition(const QByteArray& audioData, const std::optional<RunningApplication>& frontApp,
                               const std::optional<QString>& outLanguage, bool overOver);
    void finish(quint64 generation, const Result<RecognizeAudioFileResponse>& result,
                const std::optional<RunningApplication>& frontApp);
    DictationOverlay* overlay() const;

    Dependencies m_dependencies;
    std::shared_ptr<NetworkTask> m_task;
    bool m_isRecognizing = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // completions hold it weakly
};
