#pragma once

#include "util/Provider.h"

#include <QVector>

// The overlay as the long recordings see it: the overlay area implements it and registers its
// controller at start-up. Main thread only.
class LongRecordingOverlay {
public:
    virtual ~LongRecordingOverlay() = default;

    // The recording's length, written on every tick of its timer.
    virtual void setLongRecordingDuration(double seconds) = 0;
    // Shows the last written length with the processing status (the recording has stopped).
    virtual void updateLongRecordingDuration() = 0;
    // Shows a running recording's status and length; ignored unless the overlay shows its own view.
    virtual void updateLongRecordingStatus(bool isPaused, double seconds) = 0;
    // One captured buffer's levels (0 to 1) for the level waveform; dropped unless the large box
    // shows its front side.
    virtual void updateLongRecordingLevels(const QVector<double>& levels) = 0;
    // Switches to the long-recording box, and back (the history page calls these).
    virtual void enterLongRecordingMode() = 0;
    virtual void exitLongRecordingMode() = 0;

    // The provider is asked at each call, so the overlay may be created on first use.
    static void setProvider(std::function<LongRecordingOverlay*()> provider)
    {
        Provider<LongRecordingOverlay>::set(std::move(provider));
    }
    // The registered overlay; null before registration.
    static LongRecordingOverlay* shared() { return Provider<LongRecordingOverlay>::get(); }
};
