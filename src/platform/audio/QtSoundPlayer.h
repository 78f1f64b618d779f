#pragma once

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/SoundPlayer.h"

#include <QAudioFormat>
#include <QBuffer>
#include <QTimer>

#include <memory>

class QAudioSink;

// SoundPlayer on Qt Multimedia: the decoded Float32 frames are played from memory through a
// QAudioSink on the default output, whose stream on the sound server is let go once the sound
// has played (the sink is then stopped; the next play opens it again). A play cancels the stop an
// earlier one left pending and asks for the buffer the first play got, so every replay plays to its
// end however often the sound is replayed.
class QtSoundPlayer : public SoundPlayer {
public:
    explicit QtSoundPlayer(DecodedAudio audio);
    ~QtSoundPlayer() override;

    void setVolume(float volume) override;
    void prepareToPlay() override;
    void play() override;

    // The sink, once prepared; tests watch its state.
    QAudioSink* sink() const { return m_sink.get(); }

private:
    void releaseStreamWhenPlayed();

    QAudioFormat m_format;
    QBuffer m_buffer;
    float m_volume = 1.0f;
    std::unique_ptr<QAudioSink> m_sink;
    qsizetype m_streamBufferBytes = 0; // the buffer of the first play's stream; 0 before it
    QTimer m_releaseStream; // single-shot, from the moment the sound was handed over
};
