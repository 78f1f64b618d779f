#pragma once

#include <QString>

// The size class the overlay panel has: the live strip of some width, the idle pill, the large box,
// or the long-recording box. Two sizes are equal when they are the same case and, for the live
// strip, have the same width.
struct WindowSize {
    enum class Kind {
        LiveRecording = 1,
        Small,
        Large,
        LongRecording,
    };

    Kind kind = Kind::Small;
    double width = 0; // the live strip's width in points; 0 otherwise

    static WindowSize liveRecording(double width) { return {Kind::LiveRecording, width}; }
    static WindowSize small() { return {Kind::Small, 0}; }
    static WindowSize large() { return {Kind::Large, 0}; }
    static WindowSize longRecording() { return {Kind::LongRecording, 0}; }

    bool isLiveRecording() const { return kind == Kind::LiveRecording; }
    bool operator==(const WindowSize& other) const = default;

    // The case form of log lines: "small", "large", "longRecording", "liveRecording(width: 180.0)".
    QString description() const;
    static QString liveRecordingDescription(double width);
};
