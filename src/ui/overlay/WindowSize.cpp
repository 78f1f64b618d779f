/*
 * Spells a size as text; only the live strip adds its width, formatted by doubleText.
 */
#include "WindowSize.h"

#include "util/DoubleText.h"

QString WindowSize::description() const
{
    switch (kind) {
    case Kind::LiveRecording:
        return liveRecordingDescription(width);
    case Kind::Small:
        return QStringLiteral("small");
    case Kind::Large:
        return QStringLiteral("large");
    case Kind::LongRecording:
        return QStringLiteral("longRecording");
    }
    // Reached only for a value outside the enumerators, such as 0.
    return {};
}

QString WindowSize::liveRecordingDescription(double width)
{
    return QStringLiteral("liveRecording(width: %1)").arg(doubleText(width));
}
