/*
 * Encodes captured float buffers into an .m4a or .wav that stays playable while it grows. open()
 * checks the settings, builds encoder, converter and muxer, and only then creates the file and
 * writes its header. write() converts a buffer and puts it into a FIFO; encodePending() cuts that
 * into encoder-sized frames and drainPackets() passes the packets to the muxer. m_wholeBytes
 * follows the last complete write, so close() can cut a torn end away after an error. release()
 * frees everything and deletes the file as long as m_ownsFile is set.
 */
#include "FFmpegAudioFileWriter.h"

#include "platform/audio/FFmpegCodecs.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cerrno>
#include <cmath>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Domain = QStringLiteral("AudioFileWriter");
constexpr int IoBufferSize = 64 * 1024;
// What a file cut off may lose at most, besides the encoder's own delay.
constexpr int64_t kFragmentMicroseconds = 1000000;

// FFmpeg's output I/O on the descriptor of the file created here (its own file protocol can
// only truncate whatever is at the path).
int writeToFile(void* opaque, uint8_t* buffer, int size)
{
    const int fd = *static_cast<int*>(opaque);
    // write() may take only part of the data: of 65536 bytes it might take 40000, and the loop
    // then offers the other 25536. An interrupted call is repeated; a call that takes nothing
    // becomes EIO, so the loop cannot spin.
    for (int done = 0; done < size;) {
        const ssize_t written = ::write(fd, buffer + done, size_t(size - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return AVERROR(written < 0 ? errno : EIO);
        done += int(written);
    }
    return size;
}

int64_t seekInFile(void* opaque, int64_t offset, int whence)
{
    const int fd = *static_cast<int*>(opaque);
    // A question for the size, which must leave the file position where it is.
    if (whence == AVSEEK_SIZE) {
        struct stat status {};
        return ::fstat(fd, &status) == 0 ? int64_t(status.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is FFmpeg's own flag and means nothing to lseek, so it is masked out.
    const off_t position = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : int64_t(position);
}

// The file's size, 0 when it cannot be read.
qint64 sizeOnDisk(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? qint64(status.st_size) : 0;
}

QString ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// What one file format needs. sampleFormat is what the encoder takes, which may be planar, while
// the captured input is interleaved float; the converter bridges the two. container is FFmpeg's
// muxer name and name is the text for the description.
struct Encoding {
    AVCodecID codec = AV_CODEC_ID_NONE;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    const char* container = nullptr;
    const char* name = nullptr;
    bool fragmented = false; // an .m4a in fragments; a .wav plays when cut off as it is
};

std::optional<Encoding> encodingFor(const QVariantMap& settings, QString* problem)
{
    // A missing format ID reads as 0, which is Invalid, and is refused below.
    switch (AudioFormatID(settings.value(QString::fromLatin1(AudioSettingsKey::FormatID)).toUInt())) {
    case AudioFormatID::MPEG4AAC:
        // "ipod" is FFmpeg's name for its .m4a muxer.
        return Encoding{AV_CODEC_ID_AAC, AV_SAMPLE_FMT_FLTP, "ipod", "AAC", true};
    case AudioFormatID::AppleLossless:
        return Encoding{AV_CODEC_ID_ALAC, AV_SAMPLE_FMT_S16P, "ipod", "ALAC", true};
    case AudioFormatID::LinearPCM: {
        // Missing PCM keys count as 16-bit, integer, little-endian and interleaved, so a map with
        // only the format ID passes.
        const QVariant depth = settings.value(QString::fromLatin1(AudioSettingsKey::LinearPCMBitDepth), 16);
        if (depth.toInt() != 16 || settings.value(QString::fromLatin1(AudioSettingsKey::LinearPCMIsFloat)).toBool()
            || settings.value(QString::fromLatin1(AudioSettingsKey::LinearPCMIsBigEndian)).toBool()
            || settings.value(QString::fromLatin1(AudioSettingsKey::LinearPCMIsNonInterleaved)).toBool()) {
            *problem = QStringLiteral("只支持 16 位小端交错 PCM");
            return std::nullopt;
        }
        return Encoding{AV_CODEC_ID_PCM_S16LE, AV_SAMPLE_FMT_S16, "wav", "Linear PCM"};
    }
    case AudioFormatID::Invalid:
        break;
    }
    *problem = QStringLiteral("不支持的音频格式");
    return std::nullopt;
}

} // namespace

std::unique_ptr<AudioFileWriter> AudioFileWriter::open(const QString& path, const QVariantMap& settings, Error* error)
{
    return FFmpegAudioFileWriter::open(path, settings, error);
}

std::unique_ptr<AudioFileWriter> FFmpegAudioFileWriter::open(const QString& path, const QVariantMap& settings, Error* error)
{
    std::unique_ptr<FFmpegAudioFileWriter> writer(new FFmpegAudioFileWriter);
    writer->m_path = path;
    // Leaves the half-built writer ready for destruction: release() accepts members that were
    // never created, and m_closed keeps the destructor's close() from using an encoder that is not
    // there.
    const auto fail = [&](int code, const QString& what) -> std::unique_ptr<AudioFileWriter> {
        if (error)
            *error = writer->failure(code, what);
        writer->release(); // removes the file when it was created here
        writer->m_closed = true;
        return nullptr;
    };

    QString problem;
    const std::optional<Encoding> encoding = encodingFor(settings, &problem);
    if (!encoding)
        return fail(AVERROR(EINVAL), problem);
    const double rate = settings.value(QString::fromLatin1(AudioSettingsKey::SampleRate)).toDouble();
    const uint channels = settings.value(QString::fromLatin1(AudioSettingsKey::NumberOfChannels)).toUInt();
    // Written as a negated range so that NaN is refused too. Rates must be whole because the time
    // base is 1/rate: 44100 passes, 44100.5 does not. A missing channel count reads as 0 and fails
    // here.
    if (!(rate >= AudioFormat::MinSampleRateHz && rate <= AudioFormat::MaxSampleRateHz) || std::floor(rate) != rate
        || channels < 1 || channels > 8)
        return fail(AVERROR(EINVAL), QStringLiteral("无效的采样率或通道数"));
    writer->m_sampleRate = int(rate);
    writer->m_channels = int(channels);
    if (const std::optional<QString> missing = FFmpegCodecs::ensureLoaded()) {
        fail(AVERROR(ENOSYS), *missing);
        if (error)
            error->description = *missing; // the loader's reason says it all
        return nullptr;
    }

    const AVCodec* encoder = avcodec_find_encoder(encoding->codec);
    if (!encoder)
        return fail(AVERROR_ENCODER_NOT_FOUND, QStringLiteral("没有可用的编码器"));
    int status = avformat_alloc_output_context2(&writer->m_format, nullptr, encoding->container,
                                                QFile::encodeName(path).constData());
    if (status < 0)
        return fail(status, QStringLiteral("无法创建音频文件"));
    writer->m_stream = avformat_new_stream(writer->m_format, nullptr);
    writer->m_codec = avcodec_alloc_context3(encoder);
    if (!writer->m_stream || !writer->m_codec)
        return fail(AVERROR(ENOMEM), QStringLiteral("无法创建编码器"));
    AVCodecContext* codec = writer->m_codec;
    codec->sample_rate = writer->m_sampleRate;
    av_channel_layout_default(&codec->ch_layout, writer->m_channels);
    codec->sample_fmt = encoding->sampleFormat;
    // One tick is one sample frame, so time stamps are plain frame counts.
    codec->time_base = AVRational{1, writer->m_sampleRate};
    const QVariant bitRate = settings.value(QString::fromLatin1(AudioSettingsKey::EncoderBitRate));
    // Without a bit rate in the settings the encoder keeps its own default; ALAC and PCM ignore
    // the key.
    if (encoding->codec == AV_CODEC_ID_AAC && bitRate.isValid())
        codec->bit_rate = bitRate.toLongLong();
    // Such containers keep the codec's setup data in their header and not in the packets. The flag
    // must be set before the encoder is opened.
    if (writer->m_format->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((status = avcodec_open2(codec, encoder, nullptr)) < 0)
        return fail(status, QStringLiteral("编码器不接受这些设置"));
    if ((status = avcodec_parameters_from_context(writer->m_stream->codecpar, codec)) < 0)
        return fail(status, QStringLiteral("无法设置音频流"));
    // Only a wish: the muxer may choose another time base when it writes the header, so
    // drainPackets() rescales.
    writer->m_stream->time_base = codec->time_base;
    // PCM encoders accept any number of samples and report 0; 1024 then serves as the chunk size.
    writer->m_frameSize = codec->frame_size > 0 ? codec->frame_size : 1024;

    // The output side comes first in the arguments. Rate and layout are the same on both sides, so
    // only the sample format changes.
    if ((status = swr_alloc_set_opts2(&writer->m_converter, &codec->ch_layout, codec->sample_fmt, codec->sample_rate,
                                      &codec->ch_layout, AV_SAMPLE_FMT_FLT, codec->sample_rate, 0, nullptr)) < 0
        || (status = swr_init(writer->m_converter)) < 0)
        return fail(status, QStringLiteral("无法创建格式转换"));
    // A starting size only; the FIFO grows when a larger buffer is written.
    writer->m_fifo = av_audio_fifo_alloc(codec->sample_fmt, writer->m_channels, writer->m_frameSize * 2);
    writer->m_frame = av_frame_alloc();
    writer->m_packet = av_packet_alloc();
    if (!writer->m_fifo || !writer->m_frame || !writer->m_packet)
        return fail(AVERROR(ENOMEM), QStringLiteral("内存不足"));

    // Created here or not at all: a file already at the path is never truncated or removed. The
    // owner's alone from its creation on: another user could keep a descriptor opened meanwhile.
    writer->m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (writer->m_fd < 0)
        return fail(AVERROR(errno), QStringLiteral("无法创建文件"));
    // Set only once the exclusive create has succeeded. If the path was taken, release() finds no
    // file of its own and deletes nothing.
    writer->m_ownsFile = true;
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(IoBufferSize));
    // The callbacks get the address of m_fd, so the writer must stay where it is while the I/O
    // context lives, and m_fd must stay open until the last flush.
    writer->m_format->pb = ioBuffer ? avio_alloc_context(ioBuffer, IoBufferSize, 1, &writer->m_fd, nullptr,
                                                         &writeToFile, &seekInFile)
                                    : nullptr;
    if (!writer->m_format->pb) {
        // Without a context nobody else owns the buffer; av_free accepts null when its allocation
        // was what failed.
        av_free(ioBuffer);
        return fail(AVERROR(ENOMEM), QStringLiteral("内存不足"));
    }
    // The mp4 muxers keep the movie's duration in milliseconds by default, which rounds a recording's
    // declared length up by a few frames; at the sample rate it is exact. Other muxers lack the option.
    av_opt_set_int(writer->m_format->priv_data, "movie_timescale", writer->m_sampleRate, 0);
    // A file cut off (the process killed, the machine off) must still play: what the muxer lets go
    // goes to disk at once, and the .m4a goes out in fragments of about a second. Its index is
    // written with the first one (delay_moov), so that it can name the encoder's priming.
    writer->m_format->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    AVDictionary* options = nullptr;
    if (encoding->fragmented) {
        av_dict_set(&options, "movflags", "delay_moov", 0);
        av_dict_set_int(&options, "frag_duration", kFragmentMicroseconds, 0);
    }
    status = avformat_write_header(writer->m_format, &options);
    // The muxer leaves options it did not use in the dictionary, so it is freed on success and on
    // failure alike.
    av_dict_free(&options);
    if (status < 0)
        return fail(status, QStringLiteral("无法写入文件头"));
    avio_flush(writer->m_format->pb);
    // Measured after the flush, so buffered header bytes count too. While both values are equal,
    // close() knows that no audio has reached the disk.
    writer->m_headerBytes = writer->m_wholeBytes = sizeOnDisk(writer->m_fd);

    writer->m_description = QStringLiteral("%1, %2 Hz, %3 ch")
                                .arg(QString::fromLatin1(encoding->name), QString::number(writer->m_sampleRate),
                                     QString::number(writer->m_channels));
    if (encoding->codec == AV_CODEC_ID_AAC)
        writer->m_description += QStringLiteral(", %1 bps").arg(codec->bit_rate);
    else
        writer->m_description += QStringLiteral(", 16-bit");
    return writer;
}

FFmpegAudioFileWriter::~FFmpegAudioFileWriter()
{
    // Finishes a file its user did not close; an error has nowhere to go here. After close() or a
    // failed open() this does nothing.
    close();
}

std::optional<Error> FFmpegAudioFileWriter::write(const AudioBuffer& buffer)
{
    if (m_closed)
        return failure(AVERROR(EINVAL), QStringLiteral("文件已关闭"));
    if (buffer.format.channelCount != m_channels || buffer.format.sampleRateHz != double(m_sampleRate))
        return failure(AVERROR(EINVAL), QStringLiteral("缓冲区格式与文件格式不一致"));
    if (buffer.frameCount <= 0)
        return std::nullopt;
    // The conversion buffer is kept between calls and grows only when a larger capture buffer
    // arrives.
    if (buffer.frameCount > m_convertedCapacity) {
        // One block holds the samples of all planes and hangs on the first pointer; it must go
        // before the pointer array itself.
        if (m_converted)
            av_freep(&m_converted[0]);
        av_freep(&m_converted);
        const int status = av_samples_alloc_array_and_samples(&m_converted, nullptr, m_channels, buffer.frameCount,
                                                              m_codec->sample_fmt, 0);
        if (status < 0) {
            // Makes the next write() allocate again instead of using a buffer that does not exist.
            m_convertedCapacity = 0;
            return failure(status, QStringLiteral("内存不足"));
        }
        m_convertedCapacity = buffer.frameCount;
    }
    // Interleaved input is a single plane whatever the channel count, so one pointer is enough.
    const auto* input = reinterpret_cast<const uint8_t*>(buffer.samples);
    const int converted = swr_convert(m_converter, m_converted, buffer.frameCount, &input, buffer.frameCount);
    if (converted < 0)
        return failure(converted, QStringLiteral("格式转换失败"));
    if (av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(m_converted), converted) < converted)
        return failure(AVERROR(ENOMEM), QStringLiteral("内存不足"));
    return encodePending(false);
}

std::optional<Error> FFmpegAudioFileWriter::encodePending(bool finalFrames)
{
    for (;;) {
        const int available = av_audio_fifo_size(m_fifo);
        // With a frame size of 1024 and 2500 frames waiting, two full frames are encoded and 452
        // stay for the next write(). With finalFrames those 452 go out as a short last frame.
        if (available == 0 || (available < m_frameSize && !finalFrames))
            return std::nullopt;
        const int count = std::min(available, m_frameSize);
        // The encoder may still hold the previous frame's data, so each pass drops its own
        // reference and gets a fresh buffer.
        av_frame_unref(m_frame);
        m_frame->nb_samples = count;
        m_frame->format = m_codec->sample_fmt;
        m_frame->sample_rate = m_sampleRate;
        int status = av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout);
        if (status >= 0)
            status = av_frame_get_buffer(m_frame, 0);
        if (status < 0)
            return failure(status, QStringLiteral("内存不足"));
        av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(m_frame->data), count);
        // The stamp is the number of frames sent before this one: 0, 1024, 2048 and so on for full
        // frames of 1024.
        m_frame->pts = m_nextPts;
        m_nextPts += count;
        if ((status = avcodec_send_frame(m_codec, m_frame)) < 0)
            return failure(status, QStringLiteral("编码失败"));
        // Emptied after each frame, so that the encoder has room for the next one.
        if (auto error = drainPackets())
            return error;
    }
}

std::optional<Error> FFmpegAudioFileWriter::drainPackets()
{
    for (;;) {
        int status = avcodec_receive_packet(m_codec, m_packet);
        // EAGAIN means the encoder wants more input. AVERROR_EOF comes once close() has sent the
        // null frame and everything held back is out.
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return std::nullopt;
        if (status < 0)
            return failure(status, QStringLiteral("编码失败"));
        // If the muxer chose 1/1000 at 16000 Hz, a stamp of 1024 becomes 64.
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        // This call takes over the packet's data and leaves the packet blank, so it needs no unref
        // before the next pass.
        if ((status = av_interleaved_write_frame(m_format, m_packet)) < 0)
            return failure(status, QStringLiteral("写入文件失败"));
        m_wholeBytes = sizeOnDisk(m_fd); // flushed with the packet, so it ends where a fragment does
    }
}

std::optional<Error> FFmpegAudioFileWriter::close()
{
    if (m_closed)
        return std::nullopt;
    // Set before the work starts, so a close that fails is not tried again by the destructor.
    m_closed = true;
    // The order matters: first the rest of the FIFO, then the null frame that makes the encoder
    // give up what it holds, then its packets, then the trailer. The first error skips the
    // remaining steps.
    std::optional<Error> error = encodePending(true);
    if (!error && avcodec_send_frame(m_codec, nullptr) < 0)
        error = failure(AVERROR_EXTERNAL, QStringLiteral("编码失败"));
    if (!error)
        error = drainPackets();
    int status = 0;
    if (!error && (status = av_write_trailer(m_format)) < 0)
        error = failure(status, QStringLiteral("无法完成文件"));
    if (!error) {
        avio_flush(m_format->pb);
        // The I/O context remembers a failed write, so an error that no earlier call returned is
        // still found here.
        if ((status = m_format->pb->error) < 0)
            error = failure(status, QStringLiteral("无法完成文件"));
        else
            m_wholeBytes = sizeOnDisk(m_fd);
    }
    if (!error) {
        // Closed here and not in release(), because close() can report a late write error. The
        // exchange keeps release() from closing the same descriptor twice.
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0)
            error = failure(AVERROR(errno), QStringLiteral("无法完成文件"));
    }
    // Complete, release() keeps it. Unfinished, it plays as a file cut off does once the part of
    // a fragment that failed is cut away, so it stays when whole fragments are left past its
    // header; a torn first fragment holds the index too, and without it nothing plays.
    if (!error) {
        m_ownsFile = false;
    } else if (m_wholeBytes > m_headerBytes) {
        // Should the cut fail, the torn end stays behind the whole fragments, which still play.
        [[maybe_unused]] const int cut = m_fd >= 0 ? ::ftruncate(m_fd, off_t(m_wholeBytes)) : 0;
        // With a header of 100 bytes, 9000 whole bytes and 9500 on disk, the file is cut to 9000
        // and kept. With m_wholeBytes still at 100 this branch is not taken and release() deletes
        // the file.
        m_ownsFile = false;
    }
    release();
    return error;
}

void FFmpegAudioFileWriter::release()
{
    // The I/O context was made in open(), and avformat_free_context does not free it. Nothing is
    // flushed here: bytes still in its buffer are dropped, so close() has to flush before.
    if (m_format && m_format->pb) {
        av_freep(&m_format->pb->buffer);
        avio_context_free(&m_format->pb);
    }
    if (m_format)
        avformat_free_context(m_format);
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    m_format = nullptr;
    // The stream belonged to the format context and went with it, so only the pointer is cleared.
    m_stream = nullptr;
    avcodec_free_context(&m_codec);
    swr_free(&m_converter);
    if (m_fifo)
        av_audio_fifo_free(m_fifo);
    m_fifo = nullptr;
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    if (m_converted)
        av_freep(&m_converted[0]);
    av_freep(&m_converted);
    m_convertedCapacity = 0;
    // Runs after the descriptor is closed. close() clears the flag for a file worth keeping; a
    // failed open() leaves it set once the file exists.
    if (m_ownsFile)
        QFile::remove(m_path);
    m_ownsFile = false;
}

Error FFmpegAudioFileWriter::failure(int code, const QString& what)
{
    // The code stays FFmpeg's negative value, and its text follows the given one. An existing path
    // on Linux gives AVERROR(EEXIST), which is -17.
    return {.domain = Domain, .code = code, .description = what + QStringLiteral(": ") + ffmpegError(code)};
}
