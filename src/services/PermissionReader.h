#pragma once

#include "util/LatestRequest.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The permission reads of the pages, off the main thread: each may take about a second (the
// accessibility bus and the sound server answer within their time-outs). Answers reach the main
// thread in the order of the requests: an answer older than one already delivered for the same
// permission is left out, so a slow, early read never overwrites a later one. Nothing is
// delivered once the reader is gone. Main thread only.
class PermissionReader : public QObject {
    Q_OBJECT
public:
    struct Sources {
        std::function<bool()> accessibility; // never prompts; records its answer
        std::function<bool()> microphone;    // the status itself: no cache, no prompt
        std::function<void(std::function<void()> work)> runInBackground;
        // Why a permission read as missing, in the user's words; asked only then. None: not told.
        std::function<QString()> accessibilityProblem;
        std::function<QString()> microphoneProblem;

        // PermissionManager's checks and PermissionDiagnosis's reasons on the global thread pool.
        static Sources standard();
    };

    enum Permission { Accessibility = 1, Microphone = 2, Both = Accessibility | Microphone };

    // What one read found, for the main thread: a permission is absent when it was not asked for
    // or when a newer answer for it has been delivered already.
    // A permission read as missing comes with its problem, when the sources tell one.
    struct Answer {
        std::optional<bool> accessibility;
        std::optional<bool> microphone;
        QString accessibilityProblem;
        QString microphoneProblem;
    };

    explicit PermissionReader(Sources sources, QObject* parent = nullptr);

    // Reads the permissions asked for in one background task; `done` runs on the main thread with
    // its answer, also when a newer one overtook every part of it.
    void read(Permission which, std::function<void(const Answer&)> done);

private:
    // The request's ticket for one permission, or 0 (never current) when it does not ask for it.
    static LatestRequest::Ticket ticket(LatestRequest& order, bool asked) { return asked ? order.start() : 0; }

    const Sources m_sources;
    LatestRequest m_accessibility;
    LatestRequest m_microphone;
};
