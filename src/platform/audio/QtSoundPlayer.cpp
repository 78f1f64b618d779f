#include "QtSoundPlayer.h"

#include "platform/audio/WaveFile.h"

#include <QAudioSink>
#include <QFile>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <chrono>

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
        return std::make_unique<QtSoundPlayer>(std::move(*pcm));
    DecodedAudio audio = AudioDecoder::decodeAll(bytes, error);
    if (!audio.format.isValid())
        return nullptr;
    return std::make_unique<QtSoundPlayer>(std::move(audio));
}

QtSoundPlayer::QtSoundPlayer(DecodedAudio audio)
{
    m_format.setSampleRate(audio.format.sampleRateHz);
    m_format.setChannelCount(audio.format.channelCount);
    m_format.setSampleFormat(QAudioFormat::Float);
    m_buffer.setData(reinterpret_cast<const char*>(audio.samples.data()),
                     qsizetype(audio.samples.size() * sizeof(float)));
}

QtSoundPlayer::~QtSoundPlayer()
{
    if (m_sink)
        m_sink->stop();
}

void QtSoundPlayer::setVolume(float volume)
{
    m_volume = volume;
    if (m_sink)
        m_sink->setVolume(volume);
}

void QtSoundPlayer::prepareToPlay()
{
    if (m_sink)
        return;
    m_sink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), m_format);
    m_sink->setVolume(m_volume);
    m_releaseStream.setSingleShot(true);
    QObject::connect(&m_releaseStream, &QTimer::timeout, m_sink.get(), [sink = m_sink.get()] {
        if (sink->state() == QAudio::IdleState)
            sink->stop();
    });
    QObject::connect(m_sink.get(), &QAudioSink::stateChanged, m_sink.get(), [this](QAudio::State state) {
        if (state == QAudio::IdleState)
            releaseStreamWhenPlayed();
    });
}

void QtSoundPlayer::releaseStreamWhenPlayed()
{
    // An idle stream keeps the server's timing updates coming (a wake every 1.5 s) for as long as
    // the player lasts. Idle means the sound was handed over, not yet that it has played: the
    // stream stops once the rest has played by the server's estimate, with the stream's buffer
    // time to spare.
    const qint64 leftUs = m_format.durationForBytes(qint32(m_buffer.size())) - m_sink->processedUSecs();
    const qint64 waitUs = std::max<qint64>(leftUs, 0) + m_format.durationForBytes(qint32(m_sink->bufferSize()));
    m_releaseStream.start(std::chrono::ceil<std::chrono::milliseconds>(std::chrono::microseconds(waitUs)));
}

void QtSoundPlayer::play()
{
    prepareToPlay();
    m_releaseStream.stop();
    m_buffer.close();
    m_buffer.open(QIODevice::ReadOnly);
    // Each reopening asks for the buffer the last one got, and the server grants less every time;
    // below one period the sink never writes again. Every play asks for what the first one got.
    if (m_streamBufferBytes > 0)
        m_sink->setBufferSize(m_streamBufferBytes);
    m_sink->start(&m_buffer);
    if (m_streamBufferBytes == 0)
        m_streamBufferBytes = m_sink->bufferSize();
}
