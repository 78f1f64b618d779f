/*
 * Renders an audio format as one readable line, such as "48000.0 Hz, 2 ch, int16 interleaved" for
 * 16-bit stereo.
 */
#include "AudioCapture.h"

QString AudioCapture::formatDescription(const AudioFormat& format)
{
    return QStringLiteral("%1 Hz, %2 ch, %3 interleaved")
        .arg(QString::number(double(format.sampleRateHz), 'f', 1))
        .arg(format.channelCount)
        .arg(format.sampleFormat == SampleFormat::Int16 ? QStringLiteral("int16") : QStringLiteral("float32"));
}
