/*
 * Describes an audio format as text, such as "16000.0 Hz, 1 ch, float32 interleaved".
 */
#include "AudioCapture.h"

QString AudioFormat::description() const
{
    return QStringLiteral("%1 Hz, %2 ch, float32 interleaved")
        .arg(QString::number(sampleRateHz, 'f', 1))
        .arg(channelCount);
}
