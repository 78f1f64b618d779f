/*
 * Turns compressed or PCM audio from memory or a file into chunks of interleaved floats through
 * FFmpeg. Both ways of opening meet in start(), which finds the stream, opens its codec, works out
 * the two lengths and hands the finished Impl to the decoder. read() then runs a pull loop: it
 * asks the codec for a frame, feeds it a packet only when it wants one, and lets takeFrame() trim
 * and convert the result. The end state and the delivered count live in Impl and carry over from
 * call to call, so chunks must be read in sequence. drain() repeats read() for the one-call forms.
 */
#include "AudioDecoder.h"

#include "platform/audio/FFmpegCodecs.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace {

constexpr int IoBufferSize = 64 * 1024;

QString avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // av_strerror writes a generic text even for a code it does not know, so its result needs no
    // check.
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

void fail(Error* error, AudioDecoder::ErrorCode code, const QString& description)
{
    // A caller may pass null when it does not want the reason; the return value of the failing
    // function still tells it.
    if (error)
        *error = Error{.domain = AudioDecoder::ErrorDomain, .code = int(code), .description = description};
}

// Whether the container and codec libraries are there to decode with; fills *error when not.
bool codecsLoaded(Error* error)
{
    const std::optional<QString> missing = FFmpegCodecs::ensureLoaded();
    if (missing)
        fail(error, AudioDecoder::ErrorCode::OpenFailed, *missing);
    return !missing;
}

// The reading position in an in-memory file, for FFmpeg's custom I/O.
struct MemorySource {
    QByteArray data;
    qint64 position = 0;

    static int read(void* opaque, uint8_t* buffer, int size)
    {
        auto* self = static_cast<MemorySource*>(opaque);
        const qint64 left = self->data.size() - self->position;
        // The end must be reported as AVERROR_EOF, not as a count of 0. With 100000 bytes and
        // requests of 65536, the calls return 65536, then 34464, then AVERROR_EOF.
        if (left <= 0)
            return AVERROR_EOF;
        const int count = int(std::min<qint64>(left, size));
        std::memcpy(buffer, self->data.constData() + self->position, size_t(count));
        self->position += count;
        return count;
    }

    static int64_t seek(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<MemorySource*>(opaque);
        qint64 target = 0;
        // AVSEEK_FORCE is only a hint that may be or-ed into whence, so it is masked out before
        // the comparison. AVSEEK_SIZE asks for the total size and must not move the position.
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return self->data.size();
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = self->position + offset; break;
        case SEEK_END: target = self->data.size() + offset; break;
        default: return AVERROR(EINVAL);
        }
        // A target equal to the size is allowed: the next read reports the end. In 1000 bytes,
        // SEEK_END with offset -128 gives 872. A refused target leaves the position as it was.
        if (target < 0 || target > self->data.size())
            return AVERROR(EINVAL);
        self->position = target;
        return target;
    }
};

} // namespace

// The FFmpeg objects and progress of one decoder. For in-memory input, io keeps a raw pointer to
// the memory member, so an Impl must stay at its address once io exists; it is therefore passed on
// by unique_ptr and not moved itself. Members not yet created are null, which the destructor
// accepts, so start() can give up at any step.
struct AudioDecoder::Impl {
    MemorySource memory;
    AVIOContext* io = nullptr;
    AVFormatContext* container = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* toFloat = nullptr; // same rate and layout, any sample format → interleaved float
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    AVRational timeBase{0, 1}; // of the stream's time stamps
    AudioFormat format;
    qint64 declaredFrames = -1;
    qint64 storedFrames = -1;
    bool packetHeld = false; // read at open to find where the audio starts; the first read takes it
    // Counted from time zero, after priming is dropped; takeFrame() measures it against
    // declaredFrames to find the cut.
    qint64 deliveredFrames = 0;
    bool inputEnded = false;  // the container has no more packets; the decoder was told
    bool outputEnded = false; // the decoder has given everything

    ~Impl()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&toFloat);
        avcodec_free_context(&codec);
        // The container goes before io because it reads through it. With custom I/O, closing the
        // container leaves io to its owner here; for a file io is null, and FFmpeg closes what it
        // opened itself.
        avformat_close_input(&container);
        if (io) {
            // Freed through io and not through the pointer allocated in open(), since FFmpeg may
            // have replaced the buffer in the meantime.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // Where the audio starts is known from its first packet; that packet is kept for the first read.
    void countStoredFrames(qint64 fileBytes)
    {
        // The result is 0 for codecs without a fixed sample size, which leaves storedFrames at -1.
        const int bits = av_get_exact_bits_per_sample(container->streams[streamIndex]->codecpar->codec_id);
        if (bits < 8 || bits % 8 != 0)
            return; // compressed, or samples that do not fill whole bytes
        // 16-bit stereo gives 2 × 2 = 4 bytes per frame.
        const qint64 bytesPerFrame = qint64(bits / 8) * format.channelCount;
        int result = 0;
        // Packets of other streams are dropped on the way. The packet that ends the loop stays
        // referenced in the packet member until read() sends it.
        while ((result = av_read_frame(container, packet)) >= 0 && packet->stream_index != streamIndex)
            av_packet_unref(packet);
        if (result < 0)
            return; // read() meets the same end or failure again
        packetHeld = true;
        // A negative pos means the byte position is unknown, and the count stays -1. With 4 bytes
        // per frame, a file of 1044 bytes and audio from byte 44 on, it is 1000 / 4 = 250; a
        // partial frame at the end is rounded away.
        if (packet->pos >= 0 && fileBytes >= packet->pos)
            storedFrames = (fileBytes - packet->pos) / bytesPerFrame;
    }

    bool makeConverter(Error* error)
    {
        swr_free(&toFloat);
        AVChannelLayout layout{}; // av_channel_layout_copy frees what its target holds first
        // Some decoders give only a channel count. The default layout for that count stands in; as
        // input and output use the same one, no channels are mixed.
        if (av_channel_layout_check(&frame->ch_layout) && frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_copy(&layout, &frame->ch_layout);
        else
            av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
        const int result = swr_alloc_set_opts2(&toFloat, &layout, AV_SAMPLE_FMT_FLT, frame->sample_rate,
                                               &layout, AVSampleFormat(frame->format), frame->sample_rate,
                                               0, nullptr);
        av_channel_layout_uninit(&layout);
        if (result < 0 || swr_init(toFloat) < 0) {
            fail(error, ErrorCode::DecoderFailed, QStringLiteral("无法转换音频采样格式"));
            return false;
        }
        return true;
    }

    // Frames at the start of the decoded frame that lie before time zero: the encoder's priming,
    // which FFmpeg leaves in a fragmented .m4a (its edit list covers no fragment). Where FFmpeg
    // cuts the priming itself, the frames it gives start at zero.
    qint64 framesBeforeZero() const
    {
        // In a 44100 Hz stream with time base 1/44100 and 1024-sample frames that starts at -2112,
        // the frames are stamped -2112, -1088 and -64. The first two are skipped whole; of the
        // third 64 samples go and 960 stay.
        if (frame->pts == AV_NOPTS_VALUE || frame->pts >= 0)
            return 0;
        return std::min<qint64>(frame->nb_samples, av_rescale_q(-frame->pts, timeBase, AVRational{1, format.sampleRateHz}));
    }

    // Converts the decoded frame into samples, without the frames before time zero and cut at the
    // declared length. Returns the frames added.
    qint64 takeFrame(std::vector<float>& samples, Error* error)
    {
        // The converter and the format promised to the caller are fixed for the whole stream, so a
        // change of rate or channel count ends in an error instead of wrongly timed or misaligned
        // samples.
        if (frame->sample_rate != format.sampleRateHz || frame->ch_layout.nb_channels != format.channelCount) {
            fail(error, ErrorCode::DecoderFailed, QStringLiteral("音频流的格式在中途改变"));
            return -1;
        }
        // Made on the first decoded frame, because the frame itself names its sample format and
        // layout.
        if (!toFloat && !makeConverter(error))
            return -1;
        const qint64 skipped = framesBeforeZero();
        qint64 count = frame->nb_samples - skipped;
        // With 10000 frames declared and 9216 delivered, a frame of 1024 is cut to 784. After that
        // the clamp gives 0 for whatever still follows.
        if (declaredFrames >= 0)
            count = std::clamp<qint64>(declaredFrames - deliveredFrames, 0, count);
        // Zero means the whole frame was trimmed, not that the stream ended: read() goes on to the
        // next frame.
        if (count == 0)
            return 0;
        const auto sampleFormat = AVSampleFormat(frame->format);
        const bool planar = av_sample_fmt_is_planar(sampleFormat);
        // In planar data each channel has its own plane, so the offset counts one channel.
        // Skipping 64 frames of 16-bit stereo moves each of two planes by 128 bytes, or the single
        // interleaved one by 256.
        const qint64 skippedBytes = skipped * av_get_bytes_per_sample(sampleFormat) * (planar ? 1 : format.channelCount);
        std::vector<const uint8_t*> planes(size_t(planar ? format.channelCount : 1));
        // extended_data covers all channels, while the frame's data array has room for only eight
        // plane pointers.
        for (size_t i = 0; i < planes.size(); ++i)
            planes[i] = frame->extended_data[i] + skippedBytes;
        const size_t start = samples.size();
        samples.resize(start + size_t(count) * size_t(format.channelCount));
        uint8_t* out = reinterpret_cast<uint8_t*>(samples.data() + start);
        // Input and output rates are equal, so as many frames must come out as went in; any other
        // number counts as a failure.
        const int converted = swr_convert(toFloat, &out, int(count), planes.data(), int(count));
        if (converted != count) {
            fail(error, ErrorCode::DecoderFailed, QStringLiteral("无法转换音频采样格式"));
            return -1;
        }
        deliveredFrames += count;
        return count;
    }
};

AudioDecoder::AudioDecoder(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
AudioDecoder::~AudioDecoder() = default;

std::unique_ptr<AudioDecoder> AudioDecoder::open(const QByteArray& data, Error* error)
{
    if (!codecsLoaded(error))
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->memory.data = data;
    // The buffer must come from av_malloc, since FFmpeg may free or reallocate it.
    auto* buffer = static_cast<unsigned char*>(av_malloc(IoBufferSize));
    impl->io = buffer ? avio_alloc_context(buffer, IoBufferSize, 0, &impl->memory, &MemorySource::read,
                                           nullptr, &MemorySource::seek)
                      : nullptr;
    if (!impl->io) {
        // On this path the buffer was not taken over by an I/O context, so it is freed here;
        // av_free accepts null.
        av_free(buffer);
        fail(error, ErrorCode::OpenFailed, QStringLiteral("无法打开音频数据: 内存不足"));
        return nullptr;
    }
    impl->container = avformat_alloc_context();
    if (!impl->container) {
        fail(error, ErrorCode::OpenFailed, QStringLiteral("无法打开音频数据: 内存不足"));
        return nullptr;
    }
    impl->container->pb = impl->io;
    impl->container->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The empty path tells start() that the input is in memory. openFile() cannot send one by
    // accident, as its existence check refuses an empty path first.
    return start(std::move(impl), QString(), error);
}

std::unique_ptr<AudioDecoder> AudioDecoder::openFile(const QString& path, Error* error)
{
    if (!QFile::exists(path)) {
        fail(error, ErrorCode::OpenFailed, QStringLiteral("音频文件不存在: ") + path);
        return nullptr;
    }
    if (!codecsLoaded(error))
        return nullptr;
    // The container is still null here, so avformat_open_input allocates it and opens the file by
    // its path.
    return start(std::make_unique<Impl>(), path, error);
}

std::unique_ptr<AudioDecoder> AudioDecoder::start(std::unique_ptr<Impl> impl, const QString& path, Error* error)
{
    const QByteArray url = QFile::encodeName(path);
    int result = avformat_open_input(&impl->container, path.isEmpty() ? nullptr : url.constData(), nullptr, nullptr);
    if (result < 0) {
        // avformat_open_input frees the context it was given on failure.
        impl->container = nullptr;
        fail(error, ErrorCode::OpenFailed, QStringLiteral("无法打开音频文件: ") + avErrorText(result));
        return nullptr;
    }
    result = avformat_find_stream_info(impl->container, nullptr);
    if (result < 0) {
        fail(error, ErrorCode::OpenFailed, QStringLiteral("无法读取音频文件信息: ") + avErrorText(result));
        return nullptr;
    }
    const AVCodec* codec = nullptr;
    impl->streamIndex = av_find_best_stream(impl->container, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (impl->streamIndex < 0 || !codec) {
        fail(error, ErrorCode::NoAudioStream, QStringLiteral("文件中没有可解码的音频流"));
        return nullptr;
    }
    AVStream* stream = impl->container->streams[impl->streamIndex];
    impl->codec = avcodec_alloc_context3(codec);
    if (!impl->codec || avcodec_parameters_to_context(impl->codec, stream->codecpar) < 0
        || (result = avcodec_open2(impl->codec, codec, nullptr)) < 0) {
        fail(error, ErrorCode::DecoderFailed, QStringLiteral("无法打开音频解码器: ") + avErrorText(result));
        return nullptr;
    }
    impl->packet = av_packet_alloc();
    impl->frame = av_frame_alloc();
    if (!impl->packet || !impl->frame) {
        fail(error, ErrorCode::DecoderFailed, QStringLiteral("无法打开音频解码器: 内存不足"));
        return nullptr;
    }
    // The sample format is Float32 whatever the codec produces, because takeFrame() converts each
    // frame it delivers.
    impl->format = {.sampleRateHz = impl->codec->sample_rate,
                    .channelCount = impl->codec->ch_layout.nb_channels,
                    .sampleFormat = SampleFormat::Float32};
    if (!impl->format.isValid()) {
        fail(error, ErrorCode::DecoderFailed, QStringLiteral("音频流的采样率或声道数无效"));
        return nullptr;
    }
    const int rate = impl->format.sampleRateHz;
    impl->timeBase = stream->time_base;
    // A length guessed from the bit rate is no length: cutting to it could drop real audio. A
    // stream that starts before zero counts its length from there (the priming, not delivered).
    const int64_t beforeZero = stream->start_time != AV_NOPTS_VALUE && stream->start_time < 0 ? stream->start_time : 0;
    // At 44100 Hz with time base 1/44100, a start of -2112 and a duration of 90312 declare 88200
    // frames, two seconds.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration + beforeZero > 0
        && impl->container->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE)
        impl->declaredFrames = std::max<qint64>(-1, av_rescale_q(stream->duration + beforeZero, stream->time_base,
                                                                 AVRational{1, rate})); // INT64_MIN: overflow
    // Comes last because it needs the stream index, the format and the packet, and may already
    // take packets from the container.
    impl->countStoredFrames(path.isEmpty() ? impl->memory.data.size() : QFileInfo(path).size());
    return std::unique_ptr<AudioDecoder>(new AudioDecoder(std::move(impl)));
}

AudioFormat AudioDecoder::format() const
{
    return m_impl->format;
}

qint64 AudioDecoder::declaredFrameCount() const
{
    return m_impl->declaredFrames;
}

qint64 AudioDecoder::storedFrameCount() const
{
    return m_impl->storedFrames;
}

qint64 AudioDecoder::read(std::vector<float>& samples, Error* error)
{
    Impl& d = *m_impl;
    samples.clear();
    while (!d.outputEnded) {
        // The codec is asked for output before it gets more input: one packet may yield several
        // frames, and they must be taken out first.
        int result = avcodec_receive_frame(d.codec, d.frame);
        if (result == 0) {
            const qint64 added = d.takeFrame(samples, error);
            av_frame_unref(d.frame);
            if (added != 0)
                return added;
            continue;
        }
        if (result == AVERROR_EOF) {
            d.outputEnded = true;
            break;
        }
        if (result != AVERROR(EAGAIN)) {
            fail(error, ErrorCode::DecoderFailed, QStringLiteral("音频解码失败: ") + avErrorText(result));
            return -1;
        }
        if (d.inputEnded) {
            // The decoder wants input after it was told the stream ended: nothing more will come.
            d.outputEnded = true;
            break;
        }
        result = d.packetHeld ? 0 : av_read_frame(d.container, d.packet);
        d.packetHeld = false;
        if (result == AVERROR_EOF) {
            d.inputEnded = true;
            // The null packet starts the flush: the following passes collect the frames the codec
            // still holds, until it reports AVERROR_EOF.
            avcodec_send_packet(d.codec, nullptr);
            continue;
        }
        if (result < 0) {
            fail(error, ErrorCode::ReadFailed, QStringLiteral("音频文件读取失败: ") + avErrorText(result));
            return -1;
        }
        if (d.packet->stream_index == d.streamIndex) {
            result = avcodec_send_packet(d.codec, d.packet);
            // A damaged packet costs only its own audio; decoding goes on with the next one. Other
            // errors end the read.
            if (result < 0 && result != AVERROR_INVALIDDATA) {
                av_packet_unref(d.packet);
                fail(error, ErrorCode::DecoderFailed, QStringLiteral("音频解码失败: ") + avErrorText(result));
                return -1;
            }
        }
        av_packet_unref(d.packet);
    }
    // outputEnded stays set, so further calls skip the loop and come back here with the same
    // answer.
    if (d.deliveredFrames == 0 && d.declaredFrames > 0) {
        // A header that promises audio over data that holds none: a damaged file, not silence.
        fail(error, ErrorCode::ReadFailed, QStringLiteral("音频文件读取失败: 文件中没有音频数据"));
        return -1;
    }
    return 0;
}

DecodedAudio AudioDecoder::drain(std::unique_ptr<AudioDecoder> decoder, Error* error)
{
    DecodedAudio audio;
    // A failed open has already filled *error.
    if (!decoder)
        return audio;
    // No reservation from the declared length: a header's claim is no allocation size.
    std::vector<float> chunk;
    qint64 frames = 0;
    while ((frames = decoder->read(chunk, error)) > 0)
        audio.samples.insert(audio.samples.end(), chunk.begin(), chunk.end());
    if (frames < 0) {
        // Audio decoded before the failure is dropped, so a caller never takes part of a file for
        // the whole.
        audio.samples.clear();
        return audio;
    }
    // Set only on success. A stream that ends without audio and declares none thus gives a valid
    // format with no samples, which tells it from a failure.
    audio.format = decoder->format();
    return audio;
}

DecodedAudio AudioDecoder::decodeAll(const QByteArray& data, Error* error)
{
    return drain(open(data, error), error);
}

DecodedAudio AudioDecoder::decodeFileAll(const QString& path, Error* error)
{
    return drain(openFile(path, error), error);
}
