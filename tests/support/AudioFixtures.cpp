/*
 * Makes sound data in memory and turns it into file bytes. The samples that tone returns can go
 * straight into m4a, which runs them through an FFmpeg encoder and muxer into a real file and
 * reads that file back. wav takes 16-bit samples and writes its header by hand. Samples are
 * interleaved throughout, so channel c of frame i sits at i * channelCount + c.
 */
#include "AudioFixtures.h"

#include <QFile>
#include <QtEndian>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <numbers>

namespace AudioFixtures {

std::vector<float> tone(int sampleRateHz, int channelCount, qint64 frameCount, double frequencyHz, float amplitude)
{
    std::vector<float> samples(size_t(frameCount * channelCount));
    for (qint64 i = 0; i < frameCount; ++i) {
        // The phase comes from the frame index, not a running sum, so rounding errors do not build
        // up.
        const float value = amplitude * float(std::sin(2 * std::numbers::pi * frequencyHz * double(i) / sampleRateHz));
        for (int c = 0; c < channelCount; ++c)
            samples[size_t(i * channelCount + c)] = value;
    }
    return samples;
}

QByteArray wav(const std::vector<qint16>& interleaved, int sampleRateHz, int channelCount)
{
    const quint32 dataSize = quint32(interleaved.size() * 2);
    QByteArray file;
    auto put32 = [&](quint32 v) { v = qToLittleEndian(v); file.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](quint16 v) { v = qToLittleEndian(v); file.append(reinterpret_cast<const char*>(&v), 2); };
    file.append("RIFF");
    // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of format chunk, 8 of data header,
    // then the samples. 100 mono samples give dataSize 200 and a size of 236.
    put32(36 + dataSize);
    file.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(quint16(channelCount));
    put32(quint32(sampleRateHz));
    put32(quint32(sampleRateHz * channelCount * 2));
    put16(quint16(channelCount * 2));
    put16(16);
    file.append("data");
    put32(dataSize);
    for (qint16 s : interleaved)
        put16(quint16(s));
    return file;
}

QByteArray m4a(const QString& path, const std::vector<float>& interleaved, int sampleRateHz, int channelCount,
               Codec codec)
{
    av_log_set_level(AV_LOG_ERROR); // the encoder's statistics are noise here
    const QByteArray fileName = QFile::encodeName(path);
    AVFormatContext* container = nullptr;
    if (avformat_alloc_output_context2(&container, nullptr, "ipod", fileName.constData()) < 0)
        return {};
    const AVCodec* encoder = avcodec_find_encoder(codec == Codec::Aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_ALAC);
    AVStream* stream = avformat_new_stream(container, nullptr);
    AVCodecContext* context = avcodec_alloc_context3(encoder);
    context->sample_rate = sampleRateHz;
    av_channel_layout_default(&context->ch_layout, channelCount);
    context->sample_fmt = codec == Codec::Aac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16P;
    context->bit_rate = codec == Codec::Aac ? 128000 : 0;
    context->time_base = AVRational{1, sampleRateHz};
    // Must be set before avcodec_open2: the codec's setup data then goes to extradata, which
    // avcodec_parameters_from_context copies into the stream.
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    bool ok = avcodec_open2(context, encoder, nullptr) >= 0
              && avcodec_parameters_from_context(stream->codecpar, context) >= 0;
    stream->time_base = context->time_base;
    // The movie timescale carries the exact length in the edit list (the default is milliseconds).
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "movie_timescale", sampleRateHz, 0);
    ok = ok && avio_open(&container->pb, fileName.constData(), AVIO_FLAG_WRITE) >= 0
         && avformat_write_header(container, &options) >= 0;
    av_dict_free(&options);

    AVPacket* packet = av_packet_alloc();
    auto drainPackets = [&] {
        while (avcodec_receive_packet(context, packet) == 0) {
            // Writing the header may change the stream's time base, so times counted in samples
            // are converted.
            av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The write stands before ok so that it runs even after an earlier failure; it also
            // takes over the packet's data.
            ok = av_interleaved_write_frame(container, packet) >= 0 && ok;
        }
    };
    const qint64 frames = qint64(interleaved.size()) / channelCount;
    const int frameSize = context->frame_size > 0 ? context->frame_size : 1024;
    AVFrame* frame = av_frame_alloc();
    for (qint64 start = 0; ok && start < frames; start += frameSize) {
        // The last frame may be short: 2500 input frames at a frame size of 1024 go out as 1024,
        // 1024 and 452.
        frame->nb_samples = int(std::min<qint64>(frameSize, frames - start));
        frame->format = context->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
        frame->pts = start;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        for (int c = 0; ok && c < channelCount; ++c) {
            for (int i = 0; i < frame->nb_samples; ++i) {
                const float value = interleaved[size_t((start + i) * channelCount + c)];
                // For ALAC 0.5 becomes 16384, while 1.0 would give 32768, too large for qint16,
                // and is clamped to 32767.
                if (codec == Codec::Aac)
                    reinterpret_cast<float*>(frame->extended_data[c])[i] = value;
                else
                    reinterpret_cast<qint16*>(frame->extended_data[c])[i] =
                        qint16(std::clamp(std::lrint(value * 32768.0f), -32768L, 32767L));
            }
        }
        ok = ok && avcodec_send_frame(context, frame) >= 0;
        // This also resets the frame's fields, which is why each turn sets them anew.
        av_frame_unref(frame);
        drainPackets();
    }
    if (ok) {
        // A null frame ends the input and makes the encoder release the packets it still holds,
        // which must precede the trailer.
        avcodec_send_frame(context, nullptr);
        drainPackets();
        ok = av_write_trailer(container) >= 0;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    // Closing flushes buffered bytes, so the file is read back only after this.
    avio_closep(&container->pb);
    avformat_free_context(container);
    QFile file(path);
    return ok && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace AudioFixtures
