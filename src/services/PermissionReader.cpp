#include "PermissionReader.h"

#include "base/Dispatch.h"
#include "platform/audio/MicrophoneAccess.h"
#include "services/PermissionManager.h"

#include <QPointer>
#include <QThreadPool>

PermissionReader::Sources PermissionReader::Sources::standard()
{
    return {
        .accessibility = &PermissionManager::checkAccessibilityPermission,
        .microphone = [] { return PermissionManager::microphoneAuthorizationStatus() == MicrophoneAccess::Authorized; },
        .runInBackground = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); },
    };
}

PermissionReader::PermissionReader(Sources sources, QObject* parent) : QObject(parent), m_sources(std::move(sources)) {}

bool PermissionReader::Order::deliver(quint64 request)
{
    if (request == 0 || request <= delivered)
        return false;
    delivered = request;
    return true;
}

void PermissionReader::read(Permission which, std::function<void(const Answer&)> done)
{
    const quint64 accessibilityRequest = m_accessibility.next(which & Accessibility);
    const quint64 microphoneRequest = m_microphone.next(which & Microphone);
    m_sources.runInBackground([self = QPointer(this), sources = m_sources, accessibilityRequest, microphoneRequest,
                               done = std::move(done)] {
        Answer found;
        if (accessibilityRequest)
            found.accessibility = sources.accessibility();
        if (microphoneRequest)
            found.microphone = sources.microphone();
        Dispatch::mainAsync([self, found, accessibilityRequest, microphoneRequest, done] {
            if (!self)
                return;
            Answer answer;
            if (self->m_accessibility.deliver(accessibilityRequest))
                answer.accessibility = found.accessibility;
            if (self->m_microphone.deliver(microphoneRequest))
                answer.microphone = found.microphone;
            done(answer);
        });
    });
}
