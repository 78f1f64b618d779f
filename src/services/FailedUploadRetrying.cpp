/*
 * Keeps one process-wide provider behind a mutex.
 */
#include "FailedUploadRetrying.h"

#include <QMutex>

namespace {

QMutex providerMutex;
std::function<FailedUploadRetrying*()> currentProvider; // guarded by providerMutex

} // namespace

void FailedUploadRetrying::setProvider(std::function<FailedUploadRetrying*()> provider)
{
    QMutexLocker lock(&providerMutex);
    currentProvider = std::move(provider);
}

FailedUploadRetrying* FailedUploadRetrying::shared()
{
    // Copied under the lock but called outside it, since a provider that came back to setProvider
    // or shared would block on the mutex it already holds.
    std::function<FailedUploadRetrying*()> provider;
    {
        QMutexLocker lock(&providerMutex);
        provider = currentProvider;
    }
    return provider ? provider() : nullptr;
}
