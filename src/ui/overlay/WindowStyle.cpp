/*
 * Gives each size class its look. The fixed styles are built once, on first use, and shared by
 * const reference, while the live strip's is built per call because its size carries the width.
 * forSize returns a copy, so changing the result leaves the shared styles alone.
 */
#include "WindowStyle.h"

const WindowStyle& WindowStyle::small()
{
    static const WindowStyle style{
        .size = QSizeF(30, 6),
        .cornerRadius = 3,
        .backgroundColor = Qt::black,
        .alphaValue = 0.3,
        .animationDuration = 0.3,
    };
    return style;
}

const WindowStyle& WindowStyle::large()
{
    static const WindowStyle style{
        .size = QSizeF(75, 25),
        .cornerRadius = 12,
        .backgroundColor = Qt::black,
        .alphaValue = 0.8,
        .animationDuration = 0.3,
        .showCustomView = true,
    };
    return style;
}

const WindowStyle& WindowStyle::longRecording()
{
    static const WindowStyle style = [] {
        // Works on a copy of large(), so edits to the large style carry over here while the flag
        // stays out of it.
        WindowStyle longStyle = large();
        longStyle.isLongRecordingMode = true;
        return longStyle;
    }();
    return style;
}

WindowStyle WindowStyle::liveRecording(double width)
{
    return {
        .size = QSizeF(width, 32),
        .cornerRadius = 10,
        .backgroundColor = Qt::black,
        .alphaValue = 0.85,
        .animationDuration = 0.1,
        .showCustomView = true,
        .isLiveRecordingMode = true,
    };
}

WindowStyle WindowStyle::forSize(const WindowSize& size)
{
    switch (size.kind) {
    case WindowSize::Kind::LiveRecording:
        return liveRecording(size.width);
    case WindowSize::Kind::Large:
        return large();
    case WindowSize::Kind::LongRecording:
        return longRecording();
    case WindowSize::Kind::Small:
        // Falls out to the final return, which also serves a kind outside the enumerators.
        break;
    }
    return small();
}
