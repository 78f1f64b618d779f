#include "TypingWorker.h"

#include "platform/accessibility/AccessibilityFocusTracker.h"
#include "platform/accessibility/AccessibilityTextWatch.h"
#include "platform/accessibility/AccessibilityTrust.h"
#include "platform/accessibility/AtspiConnection.h"
#include "platform/input/InputMonitor.h"
#include "platform/input/KeyEventPoster.h"
#include "platform/system/Alert.h"
#include "platform/system/ScreenLock.h"
#include "platform/x11/GrabLockerCheck.h"
#include "platform/x11/Pasteboard.h"
#include "platform/x11/ScreenLockPolicy.h"
#include "platform/x11/X11Workspace.h"
#include "textinput/TextInputMgr.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>

namespace {

// What the desktop's manager types through, all of it the worker's own.
struct DesktopTyping {
    explicit DesktopTyping(InputMonitor& monitor, ScreenLock& screenLock)
        : poster(monitor)
        , lockPolicy({.screenLock = &screenLock, .grabLockers = &grabLockers})
        , manager({
              .workspace = &workspace,
              .pasteboard = &Pasteboard::general(),
              .primarySelection = &Pasteboard::primary(),
              .poster = &poster,
              .lockPolicy = &lockPolicy,
              .isProcessTrusted = &AccessibilityTrust::isProcessTrusted,
              .hasSyntheticInput = &AccessibilityTrust::hasSyntheticInput,
              .showAlert = &Alert::show,
              .ownProcessId = QCoreApplication::applicationPid(),
              .focusTracker = &tracker,
              .textWatch = &textWatch,
          })
    {
    }

    X11Workspace workspace{X11Workspace::Icons::Skipped};
    KeyEventPoster poster;
    GrabLockerCheck grabLockers;
    ScreenLockPolicy lockPolicy;
    AccessibilityFocusTracker tracker;
    AccessibilityTextWatch textWatch;
    TextInputMgr manager;
};

} // namespace

TypingWorker& TypingWorker::shared()
{
    // The monitor and the desktop's lock are made here, on the main thread, as they must be.
    static TypingWorker* instance = [] {
        auto* worker = new TypingWorker([monitor = &InputMonitor::shared(), screenLock = &ScreenLock::shared()] {
            AtspiConnection::bindToCurrentThread(); // before the tracker's first call
            auto typing = std::make_shared<DesktopTyping>(*monitor, *screenLock);
            return std::shared_ptr<TextInputMgr>(typing, &typing->manager);
        });
        // Ended with the application, before the statics a paste still under way would use go.
        qAddPostRoutine([] { delete instance; });
        return worker;
    }();
    return *instance;
}

TypingWorker::TypingWorker(MakeManager makeManager)
    : m_context(std::make_unique<QObject>())
{
    m_thread.setObjectName(QStringLiteral("vorlin.typing"));
    m_context->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, makeManager = std::move(makeManager)] {
            m_manager = makeManager();
            // Application connections libatspi makes later start on the main context: moved here
            // before the thread sleeps.
            QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                             m_context.get(), [] { AtspiConnection::keepOnBoundThread(); });
        },
        Qt::QueuedConnection);
}

TypingWorker::~TypingWorker()
{
    // After the jobs already queued: what the manager holds is the worker's, and ends there.
    QMetaObject::invokeMethod(
        m_context.get(),
        [this] {
            m_manager.reset();
            m_thread.quit();
        },
        Qt::QueuedConnection);
    // A job may be waiting for the main thread (our own window's focused item): answered meanwhile.
    while (!m_thread.wait(QDeadlineTimer(20)))
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
}

void TypingWorker::post(Job job)
{
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, job = std::move(job)] {
            if (m_manager)
                job(*m_manager);
            AtspiConnection::keepOnBoundThread();
        },
        Qt::QueuedConnection);
}
