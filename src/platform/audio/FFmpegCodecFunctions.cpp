// The functions of libavformat and libavcodec that we call, defined here and forwarded to the
// libraries FFmpegCodecs opens (see FFmpegCodecs.h): the program does not link them. A call that
// finds no target fails as FFmpeg's calls fail.
#include "platform/audio/FFmpegCodecs.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <atomic>
#include <cerrno>
#include <type_traits>

namespace {

// The function of that name, kept once found; a lookup that failed is tried again at the next
// call, as the libraries may open then.
void* resolved(std::atomic<void*>& cache, const char* name)
{
    // The acquire load pairs with the release store below. Threads that race here each do their
    // own lookup, and all that find the function store the same address.
    void* target = cache.load(std::memory_order_acquire);
    if (!target) {
        target = FFmpegCodecs::function(name);
        // A null result is stored as well, which is what makes the next call ask again. If it
        // lands on an address another thread has just stored, the cost is one more lookup; this
        // caller still returns its own result.
        cache.store(target, std::memory_order_release);
    }
    return target;
}

// The failure value is picked at compile time from the target's return type, so every branch
// agrees on what auto deduces. Forwarding a function that returns, say, int64_t stops the build at
// the static_assert until a failure value for that type is added. Arguments are taken by value, as
// the C functions take them, including small structs such as AVRational.
template <typename Function, typename... Arguments>
auto forward(Function* target, Arguments... arguments)
{
    using Return = std::invoke_result_t<Function*, Arguments...>;
    // Past this test nothing is called and no argument is touched, so an out-parameter keeps
    // whatever the caller had put in it.
    if (target)
        return target(arguments...);
    if constexpr (std::is_pointer_v<Return>)
        return Return(nullptr);
    else if constexpr (std::is_same_v<Return, int>)
        return AVERROR(ENOSYS);
    else
        static_assert(std::is_void_v<Return>, "a forwarded function returns an error code, a pointer or nothing");
}

} // namespace

// The target of the function of that name, with its own type.
#define VORLIN_FFMPEG_TARGET(name)          \
    static std::atomic<void*> cache{nullptr}; \
    const auto target = reinterpret_cast<decltype(&name)>(resolved(cache, #name))

extern "C" {

// libavformat
int avformat_open_input(AVFormatContext** context, const char* url, const AVInputFormat* format, AVDictionary** options)
{
    // The macro takes the signature from this function's own declaration, so the cast cannot drift
    // from FFmpeg's headers. Its static cache sits in this function's body, so every forwarded
    // function has one of its own.
    VORLIN_FFMPEG_TARGET(avformat_open_input);
    return forward(target, context, url, format, options);
}

int avformat_find_stream_info(AVFormatContext* context, AVDictionary** options)
{
    VORLIN_FFMPEG_TARGET(avformat_find_stream_info);
    return forward(target, context, options);
}

void avformat_close_input(AVFormatContext** context)
{
    // Setting the caller's pointer to null is the target's work; without a target the pointer
    // stays as it is.
    VORLIN_FFMPEG_TARGET(avformat_close_input);
    forward(target, context);
}

// Null is also what a failed allocation gives, so one null check in the caller covers both cases.
AVFormatContext* avformat_alloc_context(void)
{
    VORLIN_FFMPEG_TARGET(avformat_alloc_context);
    return forward(target);
}

// Without a target *context is not written. A caller that tests the pointer rather than the result
// must set it to null beforehand.
int avformat_alloc_output_context2(AVFormatContext** context, const AVOutputFormat* format, const char* formatName,
                                   const char* fileName)
{
    VORLIN_FFMPEG_TARGET(avformat_alloc_output_context2);
    return forward(target, context, format, formatName, fileName);
}

AVStream* avformat_new_stream(AVFormatContext* context, const AVCodec* codec)
{
    VORLIN_FFMPEG_TARGET(avformat_new_stream);
    return forward(target, context, codec);
}

void avformat_free_context(AVFormatContext* context)
{
    VORLIN_FFMPEG_TARGET(avformat_free_context);
    forward(target, context);
}

int avformat_write_header(AVFormatContext* context, AVDictionary** options)
{
    VORLIN_FFMPEG_TARGET(avformat_write_header);
    return forward(target, context, options);
}

int av_write_trailer(AVFormatContext* context)
{
    VORLIN_FFMPEG_TARGET(av_write_trailer);
    return forward(target, context);
}

// A missing target gives AVERROR(ENOSYS), which differs from AVERROR_EOF, so a read loop that
// tells errors from the end does not take it for a finished file.
int av_read_frame(AVFormatContext* context, AVPacket* packet)
{
    VORLIN_FFMPEG_TARGET(av_read_frame);
    return forward(target, context, packet);
}

// The target takes over the packet's reference; without one the packet is left as it was and still
// belongs to the caller.
int av_interleaved_write_frame(AVFormatContext* context, AVPacket* packet)
{
    VORLIN_FFMPEG_TARGET(av_interleaved_write_frame);
    return forward(target, context, packet);
}

// The result is a stream index or a negative error. AVERROR(ENOSYS) is negative, so it cannot be
// mistaken for stream 0.
int av_find_best_stream(AVFormatContext* context, enum AVMediaType type, int wanted, int related,
                        const AVCodec** decoder, int flags)
{
    VORLIN_FFMPEG_TARGET(av_find_best_stream);
    return forward(target, context, type, wanted, related, decoder, flags);
}

// When this returns null, the buffer has not been taken over and remains the caller's to free.
AVIOContext* avio_alloc_context(unsigned char* buffer, int bufferSize, int writeFlag, void* opaque,
                                int (*readPacket)(void*, uint8_t*, int), int (*writePacket)(void*, uint8_t*, int),
                                int64_t (*seek)(void*, int64_t, int))
{
    VORLIN_FFMPEG_TARGET(avio_alloc_context);
    return forward(target, buffer, bufferSize, writeFlag, opaque, readPacket, writePacket, seek);
}

void avio_context_free(AVIOContext** context)
{
    VORLIN_FFMPEG_TARGET(avio_context_free);
    forward(target, context);
}

void avio_flush(AVIOContext* context)
{
    VORLIN_FFMPEG_TARGET(avio_flush);
    forward(target, context);
}

// The tests' audio fixtures write their files through FFmpeg's own file I/O.
int avio_open(AVIOContext** context, const char* url, int flags)
{
    VORLIN_FFMPEG_TARGET(avio_open);
    return forward(target, context, url, flags);
}

int avio_closep(AVIOContext** context)
{
    VORLIN_FFMPEG_TARGET(avio_closep);
    return forward(target, context);
}

// libavcodec
AVCodecContext* avcodec_alloc_context3(const AVCodec* codec)
{
    VORLIN_FFMPEG_TARGET(avcodec_alloc_context3);
    return forward(target, codec);
}

void avcodec_free_context(AVCodecContext** context)
{
    VORLIN_FFMPEG_TARGET(avcodec_free_context);
    forward(target, context);
}

int avcodec_open2(AVCodecContext* context, const AVCodec* codec, AVDictionary** options)
{
    VORLIN_FFMPEG_TARGET(avcodec_open2);
    return forward(target, context, codec, options);
}

// Null has two meanings here: the library has no encoder for the id, or the library could not be
// opened. FFmpegCodecs::ensureLoaded() tells them apart.
const AVCodec* avcodec_find_encoder(enum AVCodecID id)
{
    VORLIN_FFMPEG_TARGET(avcodec_find_encoder);
    return forward(target, id);
}

int avcodec_parameters_to_context(AVCodecContext* context, const AVCodecParameters* parameters)
{
    VORLIN_FFMPEG_TARGET(avcodec_parameters_to_context);
    return forward(target, context, parameters);
}

// The destination comes first, here and in avcodec_parameters_to_context(), so the two take their
// arguments in opposite order of type.
int avcodec_parameters_from_context(AVCodecParameters* parameters, const AVCodecContext* context)
{
    VORLIN_FFMPEG_TARGET(avcodec_parameters_from_context);
    return forward(target, parameters, context);
}

int avcodec_send_packet(AVCodecContext* context, const AVPacket* packet)
{
    VORLIN_FFMPEG_TARGET(avcodec_send_packet);
    return forward(target, context, packet);
}

// Decode loops treat AVERROR(EAGAIN) and AVERROR_EOF as normal outcomes. The failure without a
// target is neither, so such a loop ends with an error instead of waiting for more input.
int avcodec_receive_frame(AVCodecContext* context, AVFrame* frame)
{
    VORLIN_FFMPEG_TARGET(avcodec_receive_frame);
    return forward(target, context, frame);
}

int avcodec_send_frame(AVCodecContext* context, const AVFrame* frame)
{
    VORLIN_FFMPEG_TARGET(avcodec_send_frame);
    return forward(target, context, frame);
}

// As with avcodec_receive_frame(), a missing target does not look like an encoder that wants more
// frames or has finished.
int avcodec_receive_packet(AVCodecContext* context, AVPacket* packet)
{
    VORLIN_FFMPEG_TARGET(avcodec_receive_packet);
    return forward(target, context, packet);
}

int av_get_exact_bits_per_sample(enum AVCodecID id)
{
    VORLIN_FFMPEG_TARGET(av_get_exact_bits_per_sample);
    return forward(target, id);
}

AVPacket* av_packet_alloc(void)
{
    VORLIN_FFMPEG_TARGET(av_packet_alloc);
    return forward(target);
}

void av_packet_free(AVPacket** packet)
{
    VORLIN_FFMPEG_TARGET(av_packet_free);
    forward(target, packet);
}

void av_packet_unref(AVPacket* packet)
{
    VORLIN_FFMPEG_TARGET(av_packet_unref);
    forward(target, packet);
}

// Nothing reports a missing target here: the packet's timestamps then simply stay in the source
// time base.
void av_packet_rescale_ts(AVPacket* packet, AVRational source, AVRational destination)
{
    VORLIN_FFMPEG_TARGET(av_packet_rescale_ts);
    forward(target, packet, source, destination);
}

} // extern "C"
