/*
 * Runs the web view as a child process and relays calls to it as JSON messages over a socket pair.
 * attach() makes the slot; once that has a native window, start() opens the connection, launches
 * the program and sends the size, background and handler names, then whatever was queued. Answers
 * come in through receive(), which matches evaluations to their completions by id. Both stop() and
 * fail() end in endProcess(), which drops connection, process and slot and fails what is pending.
 * Handlers, their names and the background outlive a process, so the next one gets them again.
 */
#include "ProcessHistoryWebHost.h"

#include "base/Dispatch.h"
#include "platform/web/EmbeddedWindowSlot.h"
#include "platform/web/HistoryMessagePort.h"
#include "platform/web/KeyboardFocus.h"
#include "platform/web/WebViewChannel.h"
#include "platform/web/WebViewProtocol.h"

#include <QColor>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Protocol = WebViewProtocol;
using WebViewProtocol::message;
using namespace Qt::StringLiterals;

namespace {

const QString kProgramName = QStringLiteral("vorlin-webview");
const QString kStartFailure = QStringLiteral("网页视图无法启动。请重新打开此页面；仍然不行时，请重新安装 Vorlin。");
const QString kStopped = QStringLiteral("网页视图意外停止了。请重新打开此页面。");

Error viewError(const QString& description)
{
    return Error{.domain = QStringLiteral("ProcessHistoryWebHost"), .code = 1, .description = description};
}


// How long a closed connection waits for the process's end.
constexpr int kExitPatienceMs = 2000;

QString exitDescription(const QProcess& process)
{
    // After a crash the exit code has no meaning, so that text leaves it out.
    return process.exitStatus() == QProcess::CrashExit ? QStringLiteral("网页视图进程意外结束")
                                                       : QStringLiteral("网页视图进程意外退出，退出码 %1").arg(process.exitCode());
}

} // namespace

ProcessHistoryWebHost::ProcessHistoryWebHost(QObject* parent) : ProcessHistoryWebHost(Options{}, parent) {}

ProcessHistoryWebHost::ProcessHistoryWebHost(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
    if (m_options.program.isEmpty())
        m_options.program = standardProgram();
    if (!m_options.openExternally)
        m_options.openExternally = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    if (!m_options.print) {
        m_options.print = [](const QString& line) {
            // Flushed line by line, because stdout into a pipe or file is otherwise buffered in
            // blocks and the line would show up late.
            std::fputs((line + u'\n').toUtf8().constData(), stdout);
            std::fflush(stdout);
        };
    }
}

ProcessHistoryWebHost::~ProcessHistoryWebHost()
{
    stop();
}

QString ProcessHistoryWebHost::standardProgram()
{
    const QString beside = QCoreApplication::applicationDirPath() + u'/' + kProgramName;
    if (QFileInfo(beside).isExecutable())
        return beside;
    // Returned without looking: a program missing there is reported by start() as a failed start.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/" VORLIN_BIN_TO_LIBEXEC "/") + kProgramName;
}

qint64 ProcessHistoryWebHost::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void ProcessHistoryWebHost::print(const QString& text) const
{
    m_options.print(QStringLiteral("[WebView] ") + text);
}

void ProcessHistoryWebHost::attach(QQuickItem* item)
{
    if (!item)
        return;
    // Ends an earlier process first; start() returns at once while m_process or m_channel is still
    // set.
    stop();
    // Otherwise the earlier item's destruction would stop the process that now serves the new
    // item.
    if (m_item)
        m_item->disconnect(this);
    m_item = item;
    // fail() does nothing while a message is set, so a leftover one would swallow the new
    // process's first failure.
    if (!m_failureMessage.isEmpty()) {
        m_failureMessage.clear();
        Q_EMIT failureMessageChanged();
    }
    connect(item, &QObject::destroyed, this, [this] { stop(); });
    m_slot = std::make_unique<EmbeddedWindowSlot>(item);
    connect(m_slot.get(), &EmbeddedWindowSlot::windowCreated, this, &ProcessHistoryWebHost::start);
    connect(m_slot.get(), &EmbeddedWindowSlot::sizeChanged, this, &ProcessHistoryWebHost::sendSize);
    // Until the item is in a window, what the view is asked waits.
    m_waitingForWindow = true;
    // An item already in a window starts here, any other when windowCreated comes.
    if (m_slot->windowId())
        start();
    Q_EMIT viewAttached();
}

void ProcessHistoryWebHost::start()
{
    // Reached from attach() and from windowCreated, so a call while a process or connection exists
    // must change nothing.
    if (m_process || m_channel || !m_slot || !m_slot->windowId())
        return;
    QQuickWindow* window = m_slot->itemWindow();
    // Lets eventFilter() see clicks in the item's window; endProcess() removes it again.
    window->installEventFilter(this);
    int fds[2];
    // Both ends are close-on-exec, so other programs started from here do not inherit them and
    // hold the connection open. fds[0] goes to the channel, fds[1] to the child.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        fail(QStringLiteral("网页视图进程无法启动: ") + QString::fromLocal8Bit(std::strerror(errno)), kStartFailure);
        return;
    }
    m_channel = new WebViewChannel(fds[0], this);
    connect(m_channel, &WebViewChannel::received, this, &ProcessHistoryWebHost::receive);
    connect(m_channel, &WebViewChannel::closed, this, [this](const QString& reason) {
        // A process that ends closes its end first: its exit says more than the connection.
        // (Its end, as it comes, fails it through finished().)
        if (!m_process || !m_process->waitForFinished(kExitPatienceMs))
            fail(QStringLiteral("与网页视图进程的连接中断: ") + reason, kStopped);
    });

    m_process = new QProcess(this);
    m_process->setProgram(m_options.program);
    const int childEnd = fds[1];
    m_process->setArguments({QStringLiteral("--channel-fd"), QString::number(childEnd), QStringLiteral("--parent-window"),
                             QString::number(m_slot->windowId())});
    // Its windows at the scale of the item's window, whatever its screen says.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With the screen's own scaling off and the per-screen factors removed, QT_SCALE_FACTOR alone
    // decides: a ratio of 1.5 gives exactly 1.5, not a product with the screen's factor.
    environment.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(m_slot->devicePixelRatio()));
    environment.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
    m_process->setProcessEnvironment(environment);
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    // Only the web view's own end of the connection stays open across its exec.
    m_process->setChildProcessModifier([childEnd] { ::fcntl(childEnd, F_SETFD, 0); });
    // Only a failed start is taken here, as QProcess emits no finished() for it. A crash also
    // raises an error, but reaches fail() through finished() below.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(QStringLiteral("网页视图进程无法启动: ") + m_process->errorString(), kStartFailure);
    });
    connect(m_process, &QProcess::finished, this, [this] { fail(exitDescription(*m_process), kStopped); });
    // A failed start may be reported inside this call; fail() has then already set m_process to
    // null, which the check below catches. This process's copy of the child's end is closed in
    // either case: while it stayed open, the child's exit would not close the connection.
    m_process->start();
    ::close(childEnd);
    if (!m_process)
        return; // it could not start
    // As the process's child the timer goes with it, so it cannot fire for a process already
    // dropped.
    m_startLimit = new QTimer(m_process);
    m_startLimit->setSingleShot(true);
    connect(m_startLimit, &QTimer::timeout, this, [this] {
        if (!m_viewWindow)
            fail(QStringLiteral("网页视图进程没有在 %1 秒内就绪").arg(m_options.startTimeout.count() / 1000), kStartFailure);
    });
    m_startLimit->start(m_options.startTimeout);

    // From here send() writes to the channel, although m_waitingForWindow is still set. Size,
    // background and names go ahead of the queued messages, because a page sees just the names
    // known when it is created.
    sendSize(m_slot->size());
    if (!m_background.isEmpty())
        send(message(Protocol::Background, {{u"color"_s, m_background}}));
    sendHandlerNames();
    m_waitingForWindow = false;
    // The list is moved out before the loop, since endProcess() clears m_unsent and would
    // otherwise change it during the iteration if a send led there.
    for (const QJsonObject& unsent : std::exchange(m_unsent, {}))
        send(unsent);
}

void ProcessHistoryWebHost::stop()
{
    endProcess(Ending::Asked);
}

void ProcessHistoryWebHost::fail(const QString& logLine, const QString& message)
{
    // Only the first failure counts. One dying process can raise several signals, and the later
    // ones would replace the message that says most.
    if (!m_failureMessage.isEmpty())
        return;
    print(logLine);
    // The slot's empty window would cover the item's message.
    endProcess(Ending::Killed);
    // Set after the process is gone, so whoever reacts to the signal finds processId() and
    // viewWindowId() at 0 and may attach again.
    m_failureMessage = message;
    Q_EMIT failureMessageChanged();
}

void ProcessHistoryWebHost::endProcess(Ending ending)
{
    // From here evaluateJavaScript() refuses new scripts instead of queueing them for a window.
    m_waitingForWindow = false;
    m_unsent.clear();
    if (QQuickWindow* window = m_slot ? m_slot->itemWindow() : nullptr)
        window->removeEventFilter(this);
    // Must come before the wait below: the closed connection is what asks the process to end, and
    // without it the wait would use up the whole quitTimeout.
    dropChannel();
    // The member is null before the waiting starts, so nothing called meanwhile takes the ending
    // process for a running one. Disconnecting keeps its finished() from being reported as a
    // failure.
    if (QProcess* process = std::exchange(m_process, nullptr)) {
        process->disconnect(this);
        const int patience = int(m_options.quitTimeout.count());
        // The closed connection tells it to end; its window stays in the slot until it has.
        if (ending == Ending::Killed
            || (process->state() != QProcess::NotRunning && !process->waitForFinished(patience))) {
            process->kill();
            process->waitForFinished(patience);
        }
        // An asked ending can delete at once, since stop() is not called from the process's own
        // signals.
        if (ending == Ending::Asked) {
            delete process;
        } else {
            // Not ours any more: this may run inside its signals, and whatever reacts to the
            // failure may destroy this object, which would take its children at once.
            process->setParent(nullptr);
            process->deleteLater();
        }
    }
    m_viewWindow = 0;
    // Released only after the process has ended or been killed, because the process's window sits
    // inside the slot's.
    m_slot.reset();
    // Scripts still waiting in m_unsent have an entry in m_pending too, so their completions also
    // get the error here.
    failPendingEvaluations(QStringLiteral("网页视图进程已退出"));
}

void ProcessHistoryWebHost::dropChannel()
{
    // Later, and not as a child, which this object's destructor would take at once: this may
    // run inside one of its signals. Closing it tells the process to end.
    if (WebViewChannel* channel = std::exchange(m_channel, nullptr)) {
        channel->disconnect(this);
        channel->close();
        channel->setParent(nullptr);
        channel->deleteLater();
    }
}

void ProcessHistoryWebHost::send(const QJsonObject& message)
{
    // A message is sent, kept while the item waits for a window, or dropped when there is no view.
    // A send refused on an open channel fails that message alone; on a closed one the channel's
    // closed signal deals with it.
    if (m_channel) {
        if (!m_channel->send(message) && m_channel->isOpen())
            refuse(message);
    } else if (m_waitingForWindow) {
        m_unsent.append(message);
    }
}

void ProcessHistoryWebHost::refuse(const QJsonObject& message)
{
    // Too long to send: that call fails, the view goes on.
    const QString type = message.value(u"type").toString();
    const qsizetype limitMiB = WebViewChannel::kMaxMessageBytes / (1024 * 1024);
    print(QStringLiteral("%1 的内容超过 %2 MiB 的上限，没有发给网页视图").arg(type).arg(limitMiB));
    // Of the messages sent, only an evaluation has a completion waiting. Taking it also stops its
    // timer, so the time-out cannot answer a second time.
    if (type == Protocol::Evaluate) {
        const ScriptCompletion completion = takePending(message.value(u"id").toInt());
        const QString why = QStringLiteral("脚本超过 %1 MiB 的上限").arg(limitMiB);
        // Posted, because this can run inside evaluateJavaScript(), and a completion must not run
        // within the call that caused it.
        if (completion)
            Dispatch::mainAsync([completion, why] { completion(viewError(why)); });
    }
}

void ProcessHistoryWebHost::sendSize(QSize size)
{
    send(message(Protocol::Resize, {{u"width"_s, size.width()}, {u"height"_s, size.height()}}));
}

void ProcessHistoryWebHost::sendHandlerNames()
{
    // The full list goes over each time, not the change, so a single message brings a new process
    // up to date.
    send(message(Protocol::MessageHandlers, {{u"names"_s, QJsonArray::fromStringList(m_handlerNames)}}));
}

void ProcessHistoryWebHost::evaluateJavaScript(const QString& script, ScriptCompletion completion)
{
    // Neither connected nor waiting for a window: no answer could come, so the error is posted
    // right away.
    if (!m_channel && !m_waitingForWindow) {
        if (completion) {
            const QString why = m_failureMessage.isEmpty() ? QStringLiteral("网页视图不存在") : QStringLiteral("网页视图进程已退出");
            Dispatch::mainAsync([completion, why] { completion(viewError(why)); });
        }
        return;
    }
    // Ids start at 1, so the 0 that toInt() gives for a missing id matches no evaluation.
    const int id = ++m_nextId;
    auto* timeout = new QTimer(this);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, this, [this, id] { finishEvaluation(id, viewError(QStringLiteral("网页视图没有应答"))); });
    // Counts from this call, including any time the script spends queued for a window.
    timeout->start(m_options.evaluationTimeout);
    // Inserted before sending, because send() may refuse the message and then looks the completion
    // up by id.
    m_pending.insert(id, {std::move(completion), timeout});
    send(message(Protocol::Evaluate, {{u"id"_s, id}, {u"script"_s, script}}));
}

ProcessHistoryWebHost::ScriptCompletion ProcessHistoryWebHost::takePending(int id)
{
    // An unknown id gives an empty entry, with no completion and no timer. Since the entry leaves
    // the table here, whichever comes first of answer, time-out and shutdown gets the completion
    // and the others find nothing.
    Pending pending = m_pending.take(id);
    if (pending.timeout) {
        pending.timeout->stop();
        pending.timeout->deleteLater(); // it may be the one that fired
    }
    return std::move(pending.completion);
}

void ProcessHistoryWebHost::finishEvaluation(int id, Result<QVariant> result)
{
    // An answer that arrives after the time-out finds no completion and is ignored.
    const ScriptCompletion completion = takePending(id);
    if (completion)
        completion(std::move(result));
}

void ProcessHistoryWebHost::failPendingEvaluations(const QString& why)
{
    // keys() is a copy, which the loop needs because takePending() removes entries from m_pending.
    for (const int id : m_pending.keys()) {
        // The posted call captures no `this`, so it can still run after this object is destroyed.
        if (const ScriptCompletion completion = takePending(id))
            Dispatch::mainAsync([completion, why] { completion(viewError(why)); });
    }
}

void ProcessHistoryWebHost::loadPage(const QUrl& url)
{
    send(message(Protocol::LoadPage, {{u"url"_s, url.toString()}}));
}

void ProcessHistoryWebHost::loadHtml(const QString& html)
{
    send(message(Protocol::LoadHtml, {{u"html"_s, html}}));
}

void ProcessHistoryWebHost::addMessageHandler(const QString& name, MessageHandler handler)
{
    // A replaced handler keeps its place, and its name is listed once.
    if (!m_handlers.contains(name))
        m_handlerNames.append(name);
    m_handlers.insert(name, std::move(handler));
    sendHandlerNames();
}

void ProcessHistoryWebHost::removeMessageHandler(const QString& name)
{
    m_handlers.remove(name);
    if (m_handlerNames.removeAll(name) > 0)
        sendHandlerNames();
}

void ProcessHistoryWebHost::setPageFinishedHandler(std::function<void()> handler)
{
    m_pageFinished = std::move(handler);
}

void ProcessHistoryWebHost::setBackground(const QColor& color)
{
    // Stored as "#rrggbb" without alpha (pure red is "#ff0000"), and kept so start() can send it
    // to each new process.
    m_background = color.name(QColor::HexRgb);
    send(message(Protocol::Background, {{u"color"_s, m_background}}));
}

void ProcessHistoryWebHost::focusView()
{
    send(message(Protocol::TakeFocus));
}

void ProcessHistoryWebHost::receive(const QJsonObject& received)
{
    const QString type = received.value(u"type").toString();
    if (type == Protocol::Ready) {
        m_viewWindow = quintptr(received.value(u"window").toInteger());
        // A window id other than 0 marks the view as ready and ends the start limit.
        if (m_viewWindow && m_startLimit) {
            m_startLimit->stop();
            m_startLimit->deleteLater();
        }
    } else if (type == Protocol::Evaluated) {
        const int id = received.value(u"id").toInt();
        if (received.contains(u"error"))
            finishEvaluation(id, viewError(received.value(u"error").toString()));
        else
            finishEvaluation(id, Protocol::fromJson(received.value(u"value")));
    } else if (type == Protocol::Posted) {
        // A copy: the handler may remove itself.
        const MessageHandler handler = m_handlers.value(received.value(u"name").toString());
        if (!handler)
            return;
        // The text needs a name of its own because the node refers to it during the call. A body
        // `5` becomes `[5]` and reads as 5; an empty one becomes `[]` and reads as null.
        const QByteArray wrapped = '[' + received.value(u"body").toString().toUtf8() + ']';
        handler(postedBody(wrapped));
    } else if (type == Protocol::PageFinished) {
        // A copy: the handler may replace itself.
        if (const std::function<void()> finished = m_pageFinished)
            finished();
    } else if (type == Protocol::OpenExternally) {
        const QUrl url(received.value(u"url").toString());
        // QUrl lower-cases the scheme, so "HTTPS:" passes too; other schemes are dropped.
        if (url.scheme() == u"http" || url.scheme() == u"https")
            m_options.openExternally(url);
    } else if (type == Protocol::FocusLeft) {
        const bool forward = received.value(u"forward").toBool();
        if (m_item) {
            // Tab moves on to the item after the view, Shift+Tab to the one before. The view
            // itself is skipped, as it would hand the keyboard back to the page.
            if (QQuickItem* next = m_item->nextItemInFocusChain(forward); next && next != m_item)
                next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        }
        // forceActiveFocus() picks the item within the Qt window; the X focus still has to leave
        // the page's window.
        takeFocusBack();
    }
}

void ProcessHistoryWebHost::takeFocusBack()
{
    KeyboardFocus::give(m_slot ? m_slot->itemWindow() : nullptr);
}

bool ProcessHistoryWebHost::eventFilter(QObject* watched, QEvent* event)
{
    // A click on this window's own controls brings the keyboard back from the page. Qt takes
    // the focus in an inner window for its own, so it cannot say whether the page has it.
    if (qobject_cast<QQuickWindow*>(watched) && event->type() == QEvent::MouseButtonPress)
        takeFocusBack();
    // The click is only watched, not consumed, so the control under it still gets it.
    return QObject::eventFilter(watched, event);
}
