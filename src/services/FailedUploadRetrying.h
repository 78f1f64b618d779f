#pragma once

#include <functional>

// The long-recording manager's uploads, as the services and the application shell see them: the
// long-recording area implements it and registers the provider of its shared manager at start-up.
class FailedUploadRetrying {
public:
    virtual ~FailedUploadRetrying() = default;

    // Re-sends, one second apart, each failed upload attempted at most 4 times. Main thread.
    virtual void retryFailedUploads() = 0;
    // Uploads at once every saved or failed recording attempted at most twice (at launch). Main
    // thread.
    virtual void checkAndUploadPendingRecordings() = 0;

    // The provider is asked each time a retry runs, so the manager may be created on first use.
    static void setProvider(std::function<FailedUploadRetrying*()> provider);
    // The registered manager; null before registration.
    static FailedUploadRetrying* shared();
};
