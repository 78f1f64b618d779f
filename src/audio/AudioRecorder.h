#pragma once

#include "audio/RecordingFormatNegotiation.h"
#include "platform/audio/AudioCapture.h"
#include "platform/audio/AudioFileWriter.h"

#include <QObject>
#include <QVariantMap>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct AudioInputDevice;
class AudioInputManager;
class ToastPresenter;

// The application's one microphone recorder: records the input device that AudioInputManager
// selects into a file (AAC .m4a, else ALAC .m4a, else PCM .wav), keeps the recording's peak and
// duration, feeds a level consumer, and says why a recording gave no usable file.
//
// Threads: start/stop and the other members run on the main thread. Buffers arrive on the
// capture thread, where the tap writes the file and calls onAudioSamplesReceived. stop() stops
// the capture (so no buffer is in flight) before it closes the file and reads peak and duration.
class AudioRecorder : public QObject {
    Q_OBJECT
public:
    enum class RecordingFailureReason {
        VoiceTooSmall = 1,
        SpeechTooShort,
        MicrophoneUnavailable,
        Generic,
    };

    // What a start did: "true" when a recording runs afterwards.
    struct StartResult {
        bool isRecording = false;
        bool wasAlreadyRecording = false; // the running recording goes on; nothing was started
        explicit operator bool() const { return isRecording; }
    };

    using LevelConsumer = std::function<void(const QVector<double>& levels)>;

    struct Dependencies {
        AudioInputManager* inputManager = nullptr; // not owned; outlives the recorder
        std::function<std::unique_ptr<AudioCapture>()> makeCapture;
        RecordingFormatNegotiation::FileOpener openFile = AudioFileWriter::open;
        std::function<bool()> checkMicrophonePermission;
    };

    // The process's recorder on the shared input manager and the sound server.
    static AudioRecorder& shared();
    // What the shared recorder records with; another recorder on them records the same source
    // side by side (the sound server serves each its own stream).
    static Dependencies standardDependencies();
    explicit AudioRecorder(Dependencies dependencies, QObject* parent = nullptr);
    ~AudioRecorder() override;

    StartResult startRecording(const QString& outputFilePath, const std::optional<QVariantMap>& settings = std::nullopt);
    // True when the file just closed is larger than 999 bytes; else false with lastFailureReason set.
    bool stopRecording();

    // Called on the capture thread with the levels of every buffer, with no lock of the recorder
    // held; may be set or cleared any time, also from inside the consumer (a call already under
    // way ends with the consumer it began with).
    void setOnAudioSamplesReceived(LevelConsumer consumer);
    // Where the switch-of-device message goes instead of the application's presenter; not owned,
    // and it must outlive the recorder.
    void setToastPresenter(ToastPresenter* presenter) { m_toastPresenter = presenter; }

    std::optional<RecordingFailureReason> lastFailureReason() const { return m_lastFailureReason; }
    // Why the last start could create no file in any format, fit for the user (the codec
    // libraries' loader's reason when they are missing); none after any other outcome.
    std::optional<QString> lastFileFailure() const { return m_lastFileFailure; }
    void clearLastFailureReason()
    {
        m_lastFailureReason.reset();
        m_lastFileFailure.reset();
    }
    bool hasAudioEngine() const { return m_audioEngine != nullptr; }
    bool isRecording() const;
    float maxObservedPeak() const { return m_maxObservedPeak.load(); }
    double recordedDuration() const { return m_recordedDuration.load(); }
    // The file being recorded (its extension follows the format that worked); empty when idle.
    QString currentRecordingPath() const { return m_currentRecordingPath; }

Q_SIGNALS:
    void audioEngineChanged();

protected:
    // Chooses the selected device as the source of the new engine; false: record the default input.
    virtual bool applySelectedAudioInputDeviceAfterEngineCreation();
    virtual bool setAudioInputDeviceAfterEngineCreation(const AudioInputDevice& device);
    // The selected device's rate in Hz from the server, cached per device; 0 when unknown. Only logged.
    virtual double getActualDeviceSampleRate();
    // When none: *lastError is the last format's refusal.
    virtual std::optional<RecordingFormatNegotiation::OpenedFile> tryCreateAudioFileWithFallback(
        const QString& outputFilePath, const AudioFormat& format, const std::optional<QVariantMap>& userSettings,
        Error* lastError = nullptr);

private:
    friend class RecordingTap;

    void logCurrentAudioDeviceInfo();
    void setupAudioSession();
    void setAudioEngine(std::unique_ptr<AudioCapture> engine);
    void finishAbandonedRecording();
    // Undoes a start that failed: no engine, no file, no path.
    void discardFailedStart();
    std::optional<AudioFormat> openRecordingFormat();
    void logFormatNegotiation(const AudioFormat& format);
    // Tap side (capture thread).
    void notePeak(float peak);
    void addRecordedDuration(double seconds);
    void deliverLevels(const AudioBuffer& buffer);

    Dependencies m_dependencies;
    ToastPresenter* m_toastPresenter = nullptr;
    std::unique_ptr<AudioCapture> m_audioEngine;
    QString m_boundSourceName; // the source the engine records; empty: the default input
    std::unique_ptr<AudioFileWriter> m_outputFile; // written by the tap, closed after the capture stopped
    QString m_currentRecordingPath;
    std::optional<double> m_cachedDeviceSampleRate;
    std::optional<QString> m_lastDeviceID;
    std::atomic<float> m_maxObservedPeak = 0;
    std::atomic<double> m_recordedDuration = 0;
    std::optional<RecordingFailureReason> m_lastFailureReason;
    std::optional<QString> m_lastFileFailure;
    std::mutex m_consumerMutex; // guards m_onAudioSamplesReceived (the pointer, not the call)
    std::shared_ptr<const LevelConsumer> m_onAudioSamplesReceived;
};
