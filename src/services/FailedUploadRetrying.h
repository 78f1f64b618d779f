#pragma once

#include <functional>

// The long-recording manager's retry of failed uploads, as the services below it see it: the
// long-recording area implements it and registers the provider of its shared manager at start-up.
class FailedUploadRetrying {
public:
    virtual ~FailedUploadRetrying() = default;

    // Re-sends, one second apart, each failed upload attempted at most 4 times. Main thread.
    virtual void retryFailedUploads() = 0;

    // The provider is asked each time a retry runs, so the manager may be created on first use.
    static void setProvider(std::function<FailedUploadRetrying*()> provider);
    // The registered manager; null before registration.
    static FailedUploadRetrying* shared();
};
