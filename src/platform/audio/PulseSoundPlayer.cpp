#include "PulseSoundPlayer.h"

#include "platform/audio/PulseConnection.h"
#include "platform/audio/WaveFile.h"

#include <QFile>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr auto ConnectTimeout = 3s;
// Beyond the sound's own length, for the server's buffering and a loaded machine.
constexpr auto DrainSpare = 5s;
constexpr pa_usec_t BufferLengthUs = 100 * PA_USEC_PER_MSEC;

Error playError(const QString& what, int serverCode)
{
    return {.domain = QString::fromLatin1(PulseSoundPlayer::ErrorDomain),
            .code = serverCode,
            .description = what + QStringLiteral(": ") + PulseConnection::errorText(serverCode)};
}

} // namespace

std::unique_ptr<SoundPlayer> SoundPlayer::create(const QString& path, Error* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = {.domain = QString::fromLatin1(AudioDecoder::ErrorDomain),
                      .code = int(AudioDecoder::ErrorCode::OpenFailed),
                      .description = QStringLiteral("无法读取音频文件: ") + file.errorString()};
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    // A PCM file (the bundled sounds are) needs no decoder.
    if (std::optional<DecodedAudio> pcm = WaveFile::read(bytes))
        return std::make_unique<PulseSoundPlayer>(std::move(*pcm));
    DecodedAudio audio = AudioDecoder::decodeAll(bytes, error);
    if (!audio.format.isValid())
        return nullptr;
    return std::make_unique<PulseSoundPlayer>(std::move(audio));
}

// One play: the connection, its stream and how far the frames were written. Callbacks run on the
// connection's loop thread with the loop locked; the rest runs on the player's thread.
class PulseSoundPlayer::Playback {
public:
    Playback(PulseSoundPlayer& owner, quint64 number, std::unique_ptr<PulseConnection> connection, float volume)
        : m_owner(owner)
        , m_number(number)
        , m_connection(std::move(connection))
        , m_bytesLeft(owner.m_audio.samples.size() * sizeof(float))
    {
        // The gain goes into the frames: a volume set on the server's stream would override the
        // one the user keeps there for our sounds (and with flat volumes raise the whole device).
        if (volume == 1.0f) {
            m_next = reinterpret_cast<const char*>(owner.m_audio.samples.data());
            return;
        }
        m_scaled.reserve(owner.m_audio.samples.size());
        for (const float sample : owner.m_audio.samples)
            m_scaled.push_back(sample * volume);
        m_next = reinterpret_cast<const char*>(m_scaled.data());
    }

    ~Playback()
    {
        {
            PulseConnection::Lock lock(*m_connection);
            m_over = true;
            if (m_stream) {
                pa_stream_set_state_callback(m_stream, nullptr, nullptr);
                pa_stream_set_write_callback(m_stream, nullptr, nullptr);
                if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
                    pa_stream_disconnect(m_stream);
                pa_stream_unref(m_stream);
            }
        }
        m_connection.reset(); // stops the loop thread and leaves the server
    }

    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Opens the stream on the default output; the frames follow as the server asks for them.
    std::optional<Error> start()
    {
        const AudioFormat& format = m_owner.m_audio.format;
        const pa_sample_spec spec{.format = PA_SAMPLE_FLOAT32NE,
                                  .rate = uint32_t(format.sampleRateHz),
                                  .channels = uint8_t(format.channelCount)};
        if (format.channelCount > PA_CHANNELS_MAX || !pa_sample_spec_valid(&spec))
            return playError(QStringLiteral("声音格式无法播放"), PA_ERR_NOTSUPPORTED);
        PulseConnection::Lock lock(*m_connection);
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
        m_stream = pa_stream_new_with_proplist(m_connection->context(), "Vorlin sound", &spec, nullptr, properties);
        pa_proplist_free(properties);
        if (!m_stream)
            return playError(QStringLiteral("无法创建播放流"), pa_context_errno(m_connection->context()));
        pa_stream_set_state_callback(
            m_stream, [](pa_stream*, void* self) { static_cast<Playback*>(self)->streamStateChanged(); }, this);
        pa_stream_set_write_callback(
            m_stream, [](pa_stream*, size_t, void* self) { static_cast<Playback*>(self)->feed(); }, this);
        // A short buffer: the sound starts at once, and the drain ends soon after it has played.
        pa_buffer_attr buffer;
        buffer.maxlength = uint32_t(-1);
        buffer.tlength = uint32_t(pa_usec_to_bytes(BufferLengthUs, &spec));
        buffer.prebuf = uint32_t(-1);
        buffer.minreq = uint32_t(-1);
        buffer.fragsize = uint32_t(-1);
        if (pa_stream_connect_playback(m_stream, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
            return playError(QStringLiteral("无法开始播放"), pa_context_errno(m_connection->context()));
        return std::nullopt;
    }

    quint64 number() const { return m_number; }

private:
    void streamStateChanged()
    {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (state == PA_STREAM_READY)
            feed();
        else if (!PA_STREAM_IS_GOOD(state))
            finish(playError(QStringLiteral("播放中断"), pa_context_errno(m_connection->context())));
    }

    // Writes what the server takes of the rest; once all is written, asks for the drain.
    void feed()
    {
        if (m_over || m_draining || pa_stream_get_state(m_stream) != PA_STREAM_READY)
            return;
        const size_t frameBytes = pa_frame_size(pa_stream_get_sample_spec(m_stream));
        const size_t writable = pa_stream_writable_size(m_stream);
        if (writable == size_t(-1)) {
            finish(playError(QStringLiteral("播放中断"), pa_context_errno(m_connection->context())));
            return;
        }
        const size_t bytes = std::min(writable - writable % frameBytes, m_bytesLeft);
        if (bytes > 0) {
            if (pa_stream_write(m_stream, m_next, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                finish(playError(QStringLiteral("播放中断"), pa_context_errno(m_connection->context())));
                return;
            }
            m_next += bytes;
            m_bytesLeft -= bytes;
        }
        if (m_bytesLeft > 0)
            return;
        m_draining = true;
        pa_operation* drain = pa_stream_drain(
            m_stream,
            [](pa_stream*, int success, void* data) {
                auto* self = static_cast<Playback*>(data);
                if (success)
                    self->finish(std::nullopt);
                else
                    self->finish(playError(QStringLiteral("播放中断"), pa_context_errno(self->m_connection->context())));
            },
            this);
        if (!drain) {
            finish(playError(QStringLiteral("播放中断"), pa_context_errno(m_connection->context())));
            return;
        }
        pa_operation_unref(drain);
    }

    // The connection cannot be closed from its own loop: the player's thread does that.
    void finish(std::optional<Error> error)
    {
        if (m_over)
            return;
        m_over = true;
        QMetaObject::invokeMethod(
            &m_owner.m_context,
            [owner = &m_owner, number = m_number, error = std::move(error)] { owner->end(number, error); },
            Qt::QueuedConnection);
    }

    PulseSoundPlayer& m_owner;
    const quint64 m_number;
    std::unique_ptr<PulseConnection> m_connection;
    // The members below are touched with the loop locked only.
    pa_stream* m_stream = nullptr;
    std::vector<float> m_scaled; // the owner's frames at the play's volume, unless that is 1
    const char* m_next = nullptr; // into the owner's frames (which outlive this) or m_scaled
    size_t m_bytesLeft;
    bool m_draining = false;
    bool m_over = false; // the end was handed over, or the player let the playback go
};

PulseSoundPlayer::PulseSoundPlayer(DecodedAudio audio) : m_audio(std::move(audio))
{
    m_deadline.setSingleShot(true);
    QObject::connect(&m_deadline, &QTimer::timeout, &m_context, [this] {
        if (m_playback)
            end(m_playback->number(), playError(QStringLiteral("播放未能结束"), PA_ERR_TIMEOUT));
    });
}

PulseSoundPlayer::~PulseSoundPlayer()
{
    m_playback.reset(); // before the context that its end would be handed to
}

void PulseSoundPlayer::setVolume(float volume)
{
    m_volume = volume;
}

void PulseSoundPlayer::play()
{
    m_deadline.stop();
    m_playback.reset();
    m_lastError.reset();
    Error failure;
    std::unique_ptr<PulseConnection> connection =
        PulseConnection::connect(QStringLiteral("Vorlin sound effects"), ConnectTimeout, &failure);
    if (!connection) {
        m_lastError = playError(QStringLiteral("无法连接声音服务"), failure.code);
        return;
    }
    auto playback = std::make_unique<Playback>(*this, ++m_plays, std::move(connection), m_volume);
    if (std::optional<Error> error = playback->start()) {
        m_lastError = std::move(error);
        return;
    }
    m_playback = std::move(playback);
    const auto soundLength = std::chrono::milliseconds(
        m_audio.format.sampleRateHz > 0 ? 1000 * m_audio.frameCount() / m_audio.format.sampleRateHz : 0);
    m_deadline.start(soundLength + DrainSpare);
}

void PulseSoundPlayer::end(quint64 playNumber, std::optional<Error> error)
{
    if (!m_playback || m_playback->number() != playNumber)
        return;
    m_deadline.stop();
    m_playback.reset();
    m_lastError = std::move(error);
}
