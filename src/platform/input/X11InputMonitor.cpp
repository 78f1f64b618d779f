/*
 * Runs an X11InputReader on a dedicated thread and replays its results to the handlers on the main
 * thread. The constructor starts the thread and has the reader built there; each batch the reader
 * posts comes back as a queued call on m_context, which first updates the cached availability and
 * then delivers the events in order. Requests in the other direction go through m_inputContext,
 * either blocking or queued. The destructor takes the reader down on its own thread before
 * stopping that thread.
 */
#include "X11InputMonitor.h"

#include "platform/input/FunctionKeyReader.h"
#include "platform/input/X11InputReader.h"

#include <QThread>
#include <QTimer>

X11InputMonitor::X11InputMonitor(Options options)
    : m_thread(std::make_unique<QThread>())
    , m_inputContext(std::make_unique<QObject>())
{
    m_thread->setObjectName(QStringLiteral("vorlin.input"));
    // Moved by the thread that owns them now; once moved, this thread could no longer push them
    // elsewhere.
    m_inputContext->moveToThread(m_thread.get());
    if (options.functionKeys)
        options.functionKeys->moveToThread(m_thread.get());
    m_thread->start();
    X11InputReader::Options reader{
        .functionKeys = std::move(options.functionKeys),
        .post = [this](X11InputReader::Batch batch) {
            // One wake-up of the main thread for a read's worth; none once the monitor is gone.
            QMetaObject::invokeMethod(
                &m_context,
                [this, batch = std::move(batch)] {
                    // What the handlers ask of the monitor is as of their events.
                    m_availability = batch.availability;
                    m_functionKeyAvailable = batch.functionKeyAvailable;
                    // Order matters: a lone Shift press yields Press, then Input, then Key with
                    // FlagsChanged, all in one batch.
                    for (const X11InputReader::Delivery& delivery : batch.deliveries) {
                        switch (delivery.kind) {
                        case X11InputReader::Delivery::Kind::Key: deliver(delivery.key); break;
                        case X11InputReader::Delivery::Kind::Mouse: deliver(delivery.mouse); break;
                        case X11InputReader::Delivery::Kind::Input: deliver(delivery.input); break;
                        case X11InputReader::Delivery::Kind::Press: deliverPress(delivery.press); break;
                        case X11InputReader::Delivery::Kind::Device:
                            deliverDeviceChange(delivery.sourceId, delivery.present);
                            break;
                        case X11InputReader::Delivery::Kind::Invalid: break;
                        }
                    }
                },
                Qt::QueuedConnection);
        },
        .wanted = {.keys = [this] { return everyKeyWanted(); },
                   .keyInputs = [this] { return everyKeyInputWanted(); },
                   .presses = [this] { return everyPressWanted(); }},
    };
    // The reader's notifier and timers belong to the thread that creates them, hence the
    // construction there. The call blocks, so capturing the local by reference holds, and both
    // cached values are set before the constructor returns.
    onInputThread([this, &reader] {
        m_reader = std::make_unique<X11InputReader>(std::move(reader));
        m_availability = m_reader->availability();
        m_functionKeyAvailable = m_reader->isFunctionKeyAvailable();
    });
}

X11InputMonitor::~X11InputMonitor()
{
    // Needs the event loop still running: after quit() this blocking call would never return.
    onInputThread([this] { m_reader.reset(); });
    m_thread->quit();
    // The thread must have ended before the members go, since destroying a running QThread aborts
    // the process.
    m_thread->wait();
}

// Must not be called from the input thread itself, which would then wait for itself for ever.
template <typename Work>
void X11InputMonitor::onInputThread(Work work)
{
    QMetaObject::invokeMethod(m_inputContext.get(), work, Qt::BlockingQueuedConnection);
}

InputMonitor::Availability X11InputMonitor::availability() const
{
    return m_availability;
}

QList<InputMonitor::KeyboardInfo> X11InputMonitor::keyboards()
{
    QList<KeyboardInfo> result;
    // Events read along the way are posted as a queued batch, so no handler runs inside this call.
    onInputThread([this, &result] { result = m_reader->keyboards(); });
    return result;
}

bool X11InputMonitor::isFunctionKeyAvailable() const
{
    return m_functionKeyAvailable;
}

bool X11InputMonitor::usesEvdevKeycodes() const
{
    return m_reader->usesEvdevKeycodes();
}

InjectedKeyGuard::Marker X11InputMonitor::expectInjected(const QList<InjectedKeyGuard::Key>& keys,
                                                         std::chrono::milliseconds window)
{
    // Registered before returning, so the keys are already expected when the caller sends them.
    const InjectedKeyGuard::Marker marker = m_reader->expectInjected(keys);
    QObject* context = m_inputContext.get();
    QMetaObject::invokeMethod(
        context,
        [this, context, batch = marker.batch, window] {
            QTimer::singleShot(window, context, [this, batch] {
                if (m_reader) // not while the monitor goes
                    m_reader->forgetInjected(batch);
            });
        },
        Qt::QueuedConnection);
    return marker;
}

int X11InputMonitor::reads() const
{
    return m_reader->reads();
}
