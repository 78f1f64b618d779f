#pragma once

// Which side of its content the overlay shows: the large box's waveform (recording) or ripple
// (recognising) side, or the live strip.
enum class ViewState {
    Recording = 1,
    Recognizing,
    LiveRecording,
};
