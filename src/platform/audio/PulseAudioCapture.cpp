/*
 * Records from a PulseAudio source and hands the sound on as float buffers of a fixed frame count.
 * open() looks the source up and keeps its name and format, start() connects a record stream to
 * it, and stop() fetches what is still under way, flushes the remainder and releases the stream.
 * On the mainloop thread, readAvailable() gathers the server's fragments into m_pending, from
 * which deliver() cuts the buffers for the handler. The connection's lock guards the stream and
 * its callbacks and is held while they are set up or torn down.
 */
#include "PulseAudioCapture.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// Limits the source lookup in open() as well as the connection itself.
constexpr auto ConnectTimeout = 3s;
// Also limits the wait for the final flush in stop(), which comes on top of InFlightTimeout.
constexpr auto StartTimeout = 5s;
constexpr auto InFlightTimeout = 500ms; // for what the server sent before a stop
// Our error for a failure the server reported with the given code.
Error captureError(AudioCaptureError kind, const QString& what, int serverCode)
{
    return {.domain = QString::fromLatin1(AudioCapture::ErrorDomain),
            .code = int(kind),
            .description = what + QStringLiteral(": ") + PulseConnection::errorText(serverCode),
            .userInfo = {{QStringLiteral("serverError"), serverCode}}};
}

// Sorts the server's codes into the kinds a caller can act on. The code itself stays in userInfo,
// so one that falls to the default, such as PA_ERR_TIMEOUT from start(), can still be told apart.
Error streamError(const QString& what, int serverCode)
{
    switch (serverCode) {
    case PA_ERR_NOENTITY:
        return captureError(AudioCaptureError::SourceNotFound, what, serverCode);
    case PA_ERR_NOTSUPPORTED:
        return captureError(AudioCaptureError::FormatNotSupported, what, serverCode);
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
        return captureError(AudioCaptureError::ServerUnavailable, what, serverCode);
    default:
        return captureError(AudioCaptureError::Failed, what, serverCode);
    }
}

Error localError(AudioCaptureError kind, const QString& what)
{
    return {.domain = QString::fromLatin1(AudioCapture::ErrorDomain), .code = int(kind), .description = what};
}

// One connection for every capture, kept from one recording to the next: a press's capture starts
// without the handshake with the server, which a loaded machine makes slow. It holds no stream
// between recordings, so nothing is recorded then.
std::shared_ptr<PulseConnection> sharedConnection(Error* failure)
{
    // Held during the connect too: a second caller waits, then finds the connection made instead
    // of opening another.
    static std::mutex mutex;
    static auto* const connection = new std::shared_ptr<PulseConnection>(); // kept for the process
    const std::lock_guard lock(mutex);
    // A failed connect leaves null in the shared pointer, so the next call tries again. Captures
    // that hold a lost connection keep it alive through their own pointer until they let go of it.
    if (!*connection || !(*connection)->isConnected())
        *connection = PulseConnection::connect(QStringLiteral("Vorlin capture"), ConnectTimeout, failure);
    return *connection;
}

} // namespace

std::unique_ptr<AudioCapture> AudioCapture::createDefault(int framesPerBuffer)
{
    return std::make_unique<PulseAudioCapture>(framesPerBuffer);
}

// At least one frame: with zero, deliver() would compute a count of zero each time and never hand
// anything over.
PulseAudioCapture::PulseAudioCapture(int framesPerBuffer) : m_framesPerBuffer(framesPerBuffer > 0 ? framesPerBuffer : 1)
{
}

// stop() still delivers the last samples, so whatever the handler uses must outlive this object.
PulseAudioCapture::~PulseAudioCapture()
{
    stop();
}

std::optional<AudioFormat> PulseAudioCapture::open(const QString& sourceName, Error* error)
{
    // A stream that has failed counts as well, as m_stream stays set until stop() or the next
    // start() releases it.
    if (m_stream) {
        if (error)
            *error = localError(AudioCaptureError::Busy, QStringLiteral("录音正在进行"));
        return std::nullopt;
    }
    if (!m_connection || !m_connection->isConnected()) {
        m_connection.reset();
        Error failure;
        m_connection = sharedConnection(&failure);
        if (!m_connection) {
            if (error)
                *error = captureError(AudioCaptureError::ServerUnavailable, QStringLiteral("无法连接声音服务"), failure.code);
            return std::nullopt;
        }
    }
    struct Query {
        PulseConnection* connection;
        bool done = false;
        bool found = false;
        QString name;
        AudioFormat format;
    } query{m_connection.get()};
    // The server resolves this special name to the current default source. The reply carries the
    // real name, which start() then uses, so a default changed in between does not redirect the
    // recording.
    const QByteArray name = sourceName.isEmpty() ? QByteArrayLiteral("@DEFAULT_SOURCE@") : sourceName.toUtf8();
    PulseConnection::Lock lock(*m_connection);
    pa_operation* operation = pa_context_get_source_info_by_name(
        m_connection->context(), name.constData(),
        [](pa_context*, const pa_source_info* info, int eol, void* data) {
            auto* query = static_cast<Query*>(data);
            // The callback runs once per source found and once more with eol set. For an unknown
            // name only the eol call comes, with a negative value, so done is set while found
            // stays false.
            if (eol) {
                query->done = true;
                query->connection->signal();
                return;
            }
            query->found = true;
            query->name = QString::fromUtf8(info->name);
            // Rate and channel count are the source's own; the sample format is always float, and
            // the server converts to it.
            query->format = {.sampleRateHz = int(info->sample_spec.rate),
                             .channelCount = int(info->sample_spec.channels),
                             .sampleFormat = SampleFormat::Float32};
        },
        &query);
    const bool finished = m_connection->await(operation, query.done, ConnectTimeout);
    if (!finished || !query.found || !query.format.isValid()) {
        if (error) {
            const QString what = QStringLiteral("找不到输入设备 ") + sourceName;
            *error = finished ? captureError(AudioCaptureError::SourceNotFound, what, PA_ERR_NOENTITY)
                              : streamError(what, pa_context_errno(m_connection->context()));
        }
        return std::nullopt;
    }
    m_sourceName = query.name;
    m_format = query.format;
    return m_format;
}

std::optional<Error> PulseAudioCapture::start(BufferHandler handler)
{
    if (!m_connection || !m_format.isValid())
        return localError(AudioCaptureError::NotOpened, QStringLiteral("输入设备未打开"));
    // Only a stream that is ready counts as running. One that died is let through here and
    // released below.
    if (isRunning())
        return localError(AudioCaptureError::Busy, QStringLiteral("录音正在进行"));
    PulseConnection::Lock lock(*m_connection);
    releaseStreamLocked();
    const pa_sample_spec spec{.format = PA_SAMPLE_FLOAT32LE,
                              .rate = uint32_t(m_format.sampleRateHz),
                              .channels = uint8_t(m_format.channelCount)};
    m_stream = pa_stream_new(m_connection->context(), "Vorlin recording", &spec, nullptr);
    if (!m_stream)
        return streamError(QStringLiteral("无法创建录音流"), pa_context_errno(m_connection->context()));
    // Set before the stream connects, since the first audio can arrive while this function is
    // still waiting for the ready state.
    m_handler = std::move(handler);
    pa_stream_set_state_callback(
        m_stream, [](pa_stream*, void* self) { static_cast<PulseAudioCapture*>(self)->m_connection->signal(); }, this);
    pa_stream_set_read_callback(
        m_stream, [](pa_stream*, size_t, void* self) { static_cast<PulseAudioCapture*>(self)->readAvailable(); }, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = uint32_t(-1);
    // Asks for fragments of one buffer: 480 frames of stereo float are 480 × 8 = 3840 bytes. This
    // is only a request; deliver() cuts exact buffers whatever sizes arrive.
    attributes.fragsize = uint32_t(m_framesPerBuffer * m_format.bytesPerFrame());
    // Recording follows the chosen source only: when it goes away the stream ends instead of moving.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    const QByteArray source = m_sourceName.toUtf8();
    if (pa_stream_connect_record(m_stream, source.constData(), &attributes, flags) < 0) {
        Error error = streamError(QStringLiteral("无法开始录音"), pa_context_errno(m_connection->context()));
        releaseStreamLocked();
        return error;
    }
    pa_stream* stream = m_stream;
    // A failed or terminated stream ends the wait as well, so a refusal by the server is reported
    // at once and not after the time-out.
    const bool settled = m_connection->waitFor(
        [stream] {
            const pa_stream_state_t state = pa_stream_get_state(stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        },
        StartTimeout);
    if (!settled || pa_stream_get_state(stream) != PA_STREAM_READY) {
        // The server has set no error when the time ran out, so the time-out code is supplied
        // here.
        Error error = streamError(QStringLiteral("无法开始录音"),
                                  settled ? pa_context_errno(m_connection->context()) : int(PA_ERR_TIMEOUT));
        releaseStreamLocked();
        return error;
    }
    return std::nullopt;
}

void PulseAudioCapture::stop()
{
    if (!m_connection)
        return;
    PulseConnection::Lock lock(*m_connection);
    if (!m_stream)
        return;
    // Audio the server recorded before this call may still be on its way: its answer to a round
    // trip on the stream comes after it.
    if (pa_stream_get_state(m_stream) == PA_STREAM_READY) {
        struct RoundTrip {
            PulseConnection* connection;
            bool done = false;
        } roundTrip{m_connection.get()};
        pa_operation* operation = pa_stream_update_timing_info(
            m_stream,
            [](pa_stream*, int, void* data) {
                auto* roundTrip = static_cast<RoundTrip*>(data);
                roundTrip->done = true;
                roundTrip->connection->signal();
            },
            &roundTrip);
        m_connection->await(operation, roundTrip.done, InFlightTimeout);
    }
    // The rest is handed over on the capture thread, like every other buffer. The block only
    // reaches members, so a late run after a time-out finds nothing left to do.
    m_flushDone = false;
    // The flush needs the mainloop thread, which also runs the handler. The handler must therefore
    // not call stop(), which would wait for a callback its own thread has to run.
    pa_mainloop_api_once(
        pa_threaded_mainloop_get_api(m_connection->mainloop()),
        [](pa_mainloop_api*, void* data) {
            auto* self = static_cast<PulseAudioCapture*>(data);
            if (self->m_stream && pa_stream_get_state(self->m_stream) == PA_STREAM_READY)
                self->readAvailable();
            // Runs even when the stream has died, so samples already gathered still reach the
            // handler.
            self->deliver(true);
            self->m_flushDone = true;
            self->m_connection->signal();
        },
        this);
    // The mainloop goes on running after the server is lost, so the flush is worth waiting for
    // even then.
    m_connection->waitFor([this] { return m_flushDone; }, StartTimeout, PulseConnection::EvenWhenDisconnected);
    releaseStreamLocked();
}

bool PulseAudioCapture::isRunning() const
{
    if (!m_connection)
        return false;
    PulseConnection::Lock lock(*m_connection);
    return m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

void PulseAudioCapture::readAvailable()
{
    while (pa_stream_readable_size(m_stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(m_stream, &data, &bytes) < 0)
            return;
        // Nothing is buffered, so there is no fragment to drop.
        if (bytes == 0)
            return;
        // Holes are dropped without putting silence in their place, so the samples on either side
        // become adjacent.
        if (data) { // no data with a size is a hole: nothing was recorded there
            const char* bytesIn = static_cast<const char*>(data);
            // A fragment may end inside a float. Of 10 bytes, 8 become two samples and 2 wait in
            // m_partialSample for the next fragment.
            m_partialSample.insert(m_partialSample.end(), bytesIn, bytesIn + bytes);
            const size_t whole = m_partialSample.size() / sizeof(float);
            const size_t start = m_pending.size();
            m_pending.resize(start + whole);
            std::memcpy(m_pending.data() + start, m_partialSample.data(), whole * sizeof(float));
            m_partialSample.erase(m_partialSample.begin(), m_partialSample.begin() + long(whole * sizeof(float)));
        }
        // Ends the validity of data, so it has to follow the copy. A hole must be dropped too, or
        // the next peek would return it again.
        pa_stream_drop(m_stream);
    }
    deliver(false);
}

// Cuts m_pending into buffers of m_framesPerBuffer frames and keeps the rest for the next call.
// With 480 stereo frames, a buffer is 960 samples: 2000 pending samples give two buffers and leave
// 80. When includingPartial is set, those 80 go out as a last buffer of 40 frames.
void PulseAudioCapture::deliver(bool includingPartial)
{
    const size_t samplesPerBuffer = size_t(m_framesPerBuffer) * size_t(m_format.channelCount);
    const size_t channels = size_t(m_format.channelCount);
    size_t offset = 0;
    for (;;) {
        const size_t remaining = m_pending.size() - offset;
        // The remainder is rounded down to whole frames: 81 stereo samples give 80, and the odd
        // one stays behind.
        const size_t count =
            remaining >= samplesPerBuffer ? samplesPerBuffer : (includingPartial ? remaining - remaining % channels : 0);
        if (count == 0)
            break;
        // The samples point into m_pending, which is trimmed after the loop, so a handler that
        // needs them later must copy them.
        if (m_handler)
            m_handler({.samples = m_pending.data() + offset, .frameCount = int(count / channels), .format = m_format});
        offset += count;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + long(offset));
}

// The caller holds the connection's lock. The source name and format are kept, so start() can
// follow again without another open().
void PulseAudioCapture::releaseStreamLocked()
{
    if (m_stream) {
        // The callbacks go first: disconnecting changes the stream's state, which would otherwise
        // call back into this object.
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
            pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    m_handler = nullptr;
    m_pending.clear();
    m_partialSample.clear();
}
