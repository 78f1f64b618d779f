#pragma once

#include "platform/audio/AudioFileWriter.h"

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;

// AudioFileWriter on FFmpeg: AAC or ALAC in a fragmented .m4a ("ipod" muxer: the index at the
// front, then a fragment per second, a random-access box at the end), 16-bit PCM in a .wav. Float
// input is converted to the encoder's sample format and cut into the encoder's frame size. The
// file is created exclusively: when something exists at the path, open() fails and leaves it.
class FFmpegAudioFileWriter final : public AudioFileWriter {
public:
    static std::unique_ptr<AudioFileWriter> open(const QString& path, const QVariantMap& settings, Error* error);
    ~FFmpegAudioFileWriter() override;

    std::optional<Error> write(const AudioBuffer& buffer) override;
    std::optional<Error> close() override;
    QString fileFormatDescription() const override { return m_description; }

private:
    FFmpegAudioFileWriter() = default;
    std::optional<Error> encodePending(bool finalFrames);
    std::optional<Error> drainPackets();
    void release();
    Error failure(int code, const QString& what);

    QString m_path;
    QString m_description;
    int m_sampleRate = 0;
    int m_channels = 0;
    int m_frameSize = 0;
    long long m_nextPts = 0;
    bool m_closed = false;
    int m_fd = -1;           // the file, created here; FFmpeg writes through it
    bool m_ownsFile = false; // created here and not finished: removed on release
    qint64 m_headerBytes = 0; // on disk once the header was written
    qint64 m_wholeBytes = 0;  // on disk after the last write that succeeded: whole fragments only
    AVFormatContext* m_format = nullptr;
    AVStream* m_stream = nullptr;
    AVCodecContext* m_codec = nullptr;
    SwrContext* m_converter = nullptr;
    AVAudioFifo* m_fifo = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    unsigned char** m_converted = nullptr; // planes for one converted buffer
    int m_convertedCapacity = 0;           // frames that m_converted holds
};
