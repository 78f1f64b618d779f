#pragma once

#include "platform/audio/AudioCapture.h"

#include <QDateTime>
#include <QVector>

class AudioRecorder;

// The per-buffer work of one recording, run on the capture thread: write the buffer into the
// recorder's file, keep the recording's peak and duration, feed the level consumer, and log
// progress. Each start makes a fresh tap, so every recording counts from zero.
class RecordingTap {
public:
    RecordingTap(AudioRecorder* recorder, AudioFormat format);

    void operator()(const AudioBuffer& buffer);

    // The largest absolute sample of all channels; NaN samples are ignored.
    static float getPeakLevel(const AudioBuffer& buffer);
    // At most 100 values in 0…1 from channel 0, on a curve that lifts quiet speech.
    static QVector<double> getWaveformLevels(const AudioBuffer& buffer);

private:
    AudioRecorder* m_recorder; // not owned; the recorder stops the capture before it goes
    AudioFormat m_format;
    QDateTime m_startTime;
    bool m_receivedFirstBuffer = false;
    qint64 m_bufferCount = 0;
    quint32 m_frameTotal = 0; // wraps after 2^32 frames; only the progress log reads it
};
