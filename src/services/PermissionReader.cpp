/*
 * Runs permission reads on a background runner and hands the results to the main thread, keeping
 * the answers for each permission in order. read() takes a ticket per requested permission, the
 * task queries the sources, and a main-thread block lets each ticket decide whether its half of
 * the answer is still delivered.
 */
#include "PermissionReader.h"

#include "base/Dispatch.h"
#include "platform/audio/MicrophoneAccess.h"
#include "services/PermissionDiagnosis.h"
#include "services/PermissionManager.h"

#include <QPointer>
#include <QThreadPool>

PermissionReader::Sources PermissionReader::Sources::standard()
{
    return {
        .accessibility = &PermissionManager::checkAccessibilityPermission,
        .microphone = [] { return PermissionManager::microphoneAuthorizationStatus() == MicrophoneAccess::Authorized; },
        .runInBackground = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); },
        .accessibilityProblem = [] {
            // A new diagnosis made after the check, not derived from its result: if the cause is
            // gone by then, the text is empty.
            return PermissionDiagnosis::text(PermissionDiagnosis::accessibility(PermissionDiagnosis::Sources::standard()));
        },
        .microphoneProblem = [] {
            return PermissionDiagnosis::text(PermissionDiagnosis::microphone(PermissionDiagnosis::Sources::standard()));
        },
    };
}

PermissionReader::PermissionReader(Sources sources, QObject* parent) : QObject(parent), m_sources(std::move(sources)) {}

void PermissionReader::read(Permission which, std::function<void(const Answer&)> done)
{
    // Tickets are taken on the calling thread before the task starts, so they follow the order of
    // the calls and not that of the pool's threads.
    const LatestRequest::Ticket accessibilityRequest = ticket(m_accessibility, which & Accessibility);
    const LatestRequest::Ticket microphoneRequest = ticket(m_microphone, which & Microphone);
    // The task works on a copy of the sources because the reader may be destroyed while it runs;
    // self is looked at only back on the main thread.
    m_sources.runInBackground([self = QPointer(this), sources = m_sources, accessibilityRequest, microphoneRequest,
                               done = std::move(done)] {
        Answer found;
        if (accessibilityRequest) {
            found.accessibility = sources.accessibility();
            if (!*found.accessibility && sources.accessibilityProblem)
                found.accessibilityProblem = sources.accessibilityProblem();
        }
        if (microphoneRequest) {
            found.microphone = sources.microphone();
            if (!*found.microphone && sources.microphoneProblem)
                found.microphoneProblem = sources.microphoneProblem();
        }
        Dispatch::mainAsync([self, found, accessibilityRequest, microphoneRequest, done] {
            if (!self)
                return;
            Answer answer;
            // The halves are judged separately. If a read of Both is overtaken by a later read of
            // Microphone, it still delivers accessibility but leaves microphone absent.
            if (self->m_accessibility.apply(accessibilityRequest)) {
                answer.accessibility = found.accessibility;
                answer.accessibilityProblem = found.accessibilityProblem;
            }
            if (self->m_microphone.apply(microphoneRequest)) {
                answer.microphone = found.microphone;
                answer.microphoneProblem = found.microphoneProblem;
            }
            done(answer);
        });
    });
}
