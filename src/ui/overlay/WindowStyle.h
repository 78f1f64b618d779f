#pragma once

#include "ui/overlay/WindowSize.h"

#include <QColor>
#include <QSizeF>

// How the overlay looks at one size: its size in points, corner radius, background colour, the
// opacity of its whole content, how long a change to it animates, and which content it shows.
struct WindowStyle {
    QSizeF size;
    double cornerRadius = 0;
    QColor backgroundColor;
    double alphaValue = 1;
    double animationDuration = 0; // seconds
    bool showCustomView = false;
    bool isLongRecordingMode = false;
    bool isLiveRecordingMode = false;

    static const WindowStyle& small();         // 30 x 6, the idle pill
    static const WindowStyle& large();         // 75 x 25, recording and recognising
    static const WindowStyle& longRecording(); // 75 x 25, the long-recording timer
    static WindowStyle liveRecording(double width); // width x 32, the live strip
    static WindowStyle forSize(const WindowSize& size);
};
