#pragma once

#include "app/AnchorPoint.h"
#include "services/ToastPresenter.h"
#include "util/Provider.h"

#include <QString>

// The overlay as the dictation coordinator, the status menu and the application's start-up
// drive it. The overlay (FloatingWindowController) implements it; main.cpp installs it. Main
// thread only, except showToast(), which may be called from any thread.
class DictationOverlay : public ToastPresenter {
public:
    // The listening strip with the focused application's icon and the listening placeholder.
    virtual void startLiveRecording() = 0;
    // The large box, recording (level waveform) or recognising (ripple).
    virtual void startRecording() = 0;
    virtual void startRecognizing() = 0;
    // Back to the idle pill 0.3 s from now, unless another state is asked for first.
    virtual void finishRecognizing() = 0;
    // Back to the idle pill at once.
    virtual void resetToInitialState() = 0;
    // A partial text for the listening strip; dropped when the strip is not shown.
    virtual void updateLiveText(const QString& text) = 0;
    // The key is up and the final text is on its way: the listening strip shows that it waits
    // for it, until the next state. Nothing when the strip is not shown.
    virtual void showWaitingForResult() = 0;

    // The overlay's size in its case form, for log lines ("small", "liveRecording(width: 180.0)").
    virtual QString currentSizeDescription() const = 0;
    virtual bool isRecording() const = 0;
    virtual bool isRecognizing() const = 0;

    // Whether the overlay has its window; without one the calls below do nothing.
    virtual bool hasWindow() const = 0;
    // Puts the overlay in front of every window and shows it.
    virtual void showWindow() = 0;
    // Stores the anchor's position name and moves the overlay there at once.
    virtual void setPosition(AnchorPoint anchor) = 0;

    // The provider is asked at each call, so the overlay may be created on first use.
    static void setProvider(std::function<DictationOverlay*()> provider)
    {
        Provider<DictationOverlay>::set(std::move(provider));
    }
    // The registered overlay; null before registration.
    static DictationOverlay* shared() { return Provider<DictationOverlay>::get(); }
};
