/*
 * Wraps one libswresample context: create() checks the formats and sets the context up, then
 * convert() and flush() both go through Impl::run(), which appends to the caller's byte array. The
 * context carries filter history from call to call, so chunks of two streams must not be mixed in
 * one resampler. convertAll() chains create, convert and flush, stopping at the first that fails.
 */
#include "Resampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace {

void fail(Error* error, Resampler::ErrorCode code, const QString& description)
{
    if (error)
        *error = Error{.domain = Resampler::ErrorDomain, .code = int(code), .description = description};
}

AVSampleFormat avFormat(SampleFormat format)
{
    return format == SampleFormat::Int16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT;
}

} // namespace

struct Resampler::Impl {
    AudioFormat input;
    AudioFormat output;
    SwrContext* context = nullptr;

    // swr_free() accepts a null context, so an Impl dropped halfway through create() cleans up
    // too.
    ~Impl() { swr_free(&context); }

    // Runs swr_convert with room for everything it may give back and appends it to `out`.
    bool run(const uint8_t* frames, int frameCount, QByteArray& out, Error* error)
    {
        // An upper bound per channel that counts what the context still holds from earlier calls,
        // so the single swr_convert() below cannot run out of room.
        const int room = swr_get_out_samples(context, frameCount);
        if (room < 0) {
            fail(error, ErrorCode::ConversionFailed, QStringLiteral("音频重采样失败"));
            return false;
        }
        const qsizetype start = out.size();
        out.resize(start + qsizetype(room) * output.bytesPerFrame());
        uint8_t* target = reinterpret_cast<uint8_t*>(out.data() + start);
        // A null input with a count of 0 is swresample's request to flush. One target pointer is
        // enough because both sample formats are packed, with all channels interleaved in one
        // plane.
        const int produced = swr_convert(context, &target, room, frameCount ? &frames : nullptr, frameCount);
        if (produced < 0) {
            // Gives back the room reserved above, so a failed run leaves `out` as it found it;
            // slices appended by earlier runs stay.
            out.resize(start);
            fail(error, ErrorCode::ConversionFailed, QStringLiteral("音频重采样失败"));
            return false;
        }
        // `room` was only a bound: cut off the part swr_convert() did not fill.
        out.resize(start + qsizetype(produced) * output.bytesPerFrame());
        return true;
    }
};

Resampler::Resampler(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Resampler::~Resampler() = default;

std::unique_ptr<Resampler> Resampler::create(const AudioFormat& input, const AudioFormat& output, Error* error)
{
    if (!input.isValid() || !output.isValid()) {
        fail(error, ErrorCode::InvalidFormat, QStringLiteral("无效的音频格式"));
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->input = input;
    impl->output = output;
    AVChannelLayout inLayout;
    AVChannelLayout outLayout;
    av_channel_layout_default(&inLayout, input.channelCount);
    av_channel_layout_default(&outLayout, output.channelCount);
    const int result = swr_alloc_set_opts2(&impl->context, &outLayout, avFormat(output.sampleFormat),
                                           output.sampleRateHz, &inLayout, avFormat(input.sampleFormat),
                                           input.sampleRateHz, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    // Down-mixes keep the level of the sources (stereo to mono is the mean), whatever the
    // output sample format.
    if (result >= 0)
        av_opt_set_double(impl->context, "rematrix_maxval", 1.0, 0);
    // swr_init() builds the mixing matrix from the options, so rematrix_maxval has to be set
    // before it.
    if (result < 0 || swr_init(impl->context) < 0) {
        fail(error, ErrorCode::SetupFailed, QStringLiteral("无法创建音频重采样器"));
        return nullptr;
    }
    return std::unique_ptr<Resampler>(new Resampler(std::move(impl)));
}

bool Resampler::convertAll(const AudioFormat& input, const AudioFormat& output, const void* frames,
                           qint64 frameCount, QByteArray& out, Error* error)
{
    auto resampler = create(input, output, error);
    return resampler && resampler->convert(frames, frameCount, out, error) && resampler->flush(out, error);
}

AudioFormat Resampler::inputFormat() const
{
    return m_impl->input;
}

AudioFormat Resampler::outputFormat() const
{
    return m_impl->output;
}

bool Resampler::convert(const void* frames, qint64 frameCount, QByteArray& out, Error* error)
{
    // swresample counts in int: long buffers go through in slices.
    constexpr qint64 Slice = 1 << 20;
    const auto* bytes = static_cast<const uint8_t*>(frames);
    for (qint64 done = 0; done < frameCount; done += Slice) {
        // 2,500,000 frames go through as 1,048,576, 1,048,576 and 402,848. The context keeps its
        // history between slices, so the cuts leave no seam. A count of 0 runs nothing and
        // succeeds.
        const int count = int(std::min(Slice, frameCount - done));
        if (!m_impl->run(bytes + done * m_impl->input.bytesPerFrame(), count, out, error))
            return false;
    }
    return true;
}

bool Resampler::flush(QByteArray& out, Error* error)
{
    return m_impl->run(nullptr, 0, out, error);
}
