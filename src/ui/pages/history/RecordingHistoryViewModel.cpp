/*
 * Joins the history page's web host, bridge, file import and native panels to the recording
 * manager. The manager's signals trigger debouncers, which make the bridge send its data, and most
 * are also passed on as property signals. Page actions go to the manager, the bridge or the
 * import. Requests from the bridge arrive through the panel methods, which fill the clipboard,
 * queue an alert, or keep a callback and emit a signal for the page to answer. A kept callback is
 * taken out before it is called, so it runs at most once.
 */
#include "RecordingHistoryViewModel.h"

#include "history/LongRecordingOverlay.h"
#include "platform/x11/Pasteboard.h"
#include "services/ToastPresenter.h"
#include "services/UserManager.h"
#include "util/Console.h"

#include <QDesktopServices>

using namespace std::chrono_literals;

namespace {

WebHistoryBridge::Options withPanels(WebHistoryBridge::Options options, HistoryPanels* panels)
{
    // The options come by value, so only the bridge's copy is changed and the view model's
    // m_options stays as given.
    options.panels = panels;
    return options;
}

} // namespace

RecordingHistoryViewModel::Options RecordingHistoryViewModel::standard()
{
    // Fields not named here keep their defaults; the null importWorker makes the import use its
    // process-wide queue. The overlay and toasts are given as functions, so they are asked for at
    // the time of use and not here.
    return Options{
        .bridge = {
            .manager = &LongRecordingManager::shared(),
            .scheduleOnMain = &Dispatch::scheduleOnMain,
            .isLoggedIn = &UserManager::isLoggedIn,
            .clock = [] { return std::chrono::system_clock::now(); },
            .openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); },
            .print = &Console::printLine,
        },
        .overlay = &LongRecordingOverlay::shared,
        .toasts = &ToastPresenter::application,
    };
}

RecordingHistoryViewModel::RecordingHistoryViewModel(QObject* parent) : RecordingHistoryViewModel(standard(), parent) {}

// Members are built in the order the header declares them. m_options must stay first: the
// parameter has been moved from, so the other initialisers read the member. The web host and the
// bridge must come before m_content, which takes their addresses.
RecordingHistoryViewModel::RecordingHistoryViewModel(Options options, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_webHost({.program = m_options.webViewProgram, .openExternally = m_options.bridge.openUrl, .print = m_options.bridge.print}),
      m_bridge(withPanels(m_options.bridge, this)),
      m_content({
          .webView = &m_webHost,
          .bridge = &m_bridge,
          .pages = m_options.bridge.pages,
          .scheduleOnMain = m_options.bridge.scheduleOnMain,
          .print = m_options.bridge.print,
      }),
      m_import({
          .manager = m_options.bridge.manager,
          .clock = m_options.bridge.clock,
          .alert = [this](const QString& title, const QString& message) {
              // Shown after the import has returned, so its upload starts first.
              m_options.bridge.scheduleOnMain(0ms, Dispatch::whileAlive(this, [this, title, message] {
                  // The import passes no style, so it is read off the title: "上传成功" contains "成功"
                  // and is informational, while "错误" and "权限错误" are warnings. Rewording the
                  // success title would turn its alert into a warning.
                  showAlert(title, message, title.contains(u"成功") ? AlertStyle::Informational : AlertStyle::Warning);
              }));
          },
          .print = m_options.bridge.print,
          .worker = m_options.importWorker,
      }),
      m_sessionsPush(m_options.bridge.scheduleOnMain, kPushDebounce,
                     [this] {
                         // The three debouncers are independent: a burst that touches both the
                         // session list and the recording flag gives two pushes.
                         print(QStringLiteral("录制会话数据变化"));
                         m_bridge.sendDataToWeb();
                     }),
      m_recordingPush(m_options.bridge.scheduleOnMain, kPushDebounce,
                      [this] {
                          print(QStringLiteral("录制状态变化"));
                          m_bridge.sendDataToWeb();
                      }),
      m_pausePush(m_options.bridge.scheduleOnMain, kPushDebounce, [this] {
          print(QStringLiteral("暂停状态变化"));
          m_bridge.sendDataToWeb();
      })
{
    LongRecordingManager* manager = m_options.bridge.manager;
    // The page's handlers and its first load wait for the view; until then m_content only holds
    // its options.
    connect(&m_webHost, &ProcessHistoryWebHost::viewAttached, this, [this] { m_content.setUp(); });
    connect(&m_import, &AudioFileImport::isImportingChanged, this, &RecordingHistoryViewModel::isImportingChanged);
    connect(manager, &LongRecordingManager::recordingSessionsChanged, this, [this] {
        // The header's count is signalled at once; only the push to the web page is delayed.
        Q_EMIT sessionCountChanged();
        m_sessionsPush.trigger();
    });
    connect(manager, &LongRecordingManager::isRecordingChanged, this, [this] {
        Q_EMIT isRecordingChanged();
        // Signalled here too, so the text is read again on a start or stop without waiting for the
        // next change of the duration.
        Q_EMIT formattedDurationChanged();
        m_recordingPush.trigger();
    });
    connect(manager, &LongRecordingManager::isPausedChanged, this, [this] { m_pausePush.trigger(); });
    connect(manager, &LongRecordingManager::recordingDurationChanged, this, &RecordingHistoryViewModel::formattedDurationChanged);
}

RecordingHistoryViewModel::~RecordingHistoryViewModel() = default;

void RecordingHistoryViewModel::print(const QString& text) const
{
    m_options.bridge.print(QStringLiteral("[RecordingHistoryView] ") + text);
}

LongRecordingOverlay* RecordingHistoryViewModel::overlay() const
{
    // An empty function and a null answer both mean no overlay, so callers have one test to make.
    return m_options.overlay ? m_options.overlay() : nullptr;
}

int RecordingHistoryViewModel::sessionCount() const
{
    return int(m_options.bridge.manager->recordingSessions().size());
}

bool RecordingHistoryViewModel::isRecording() const
{
    return m_options.bridge.manager->isRecording();
}

QString RecordingHistoryViewModel::formattedDuration() const
{
    return m_options.bridge.manager->formattedDuration();
}

QString RecordingHistoryViewModel::alertTitle() const
{
    // The head of the queue is the alert on screen; with none, the text properties read as empty.
    return m_alerts.isEmpty() ? QString() : m_alerts.head().title;
}

QString RecordingHistoryViewModel::alertMessage() const
{
    return m_alerts.isEmpty() ? QString() : m_alerts.head().message;
}

bool RecordingHistoryViewModel::alertIsInformational() const
{
    return !m_alerts.isEmpty() && m_alerts.head().style == AlertStyle::Informational;
}

void RecordingHistoryViewModel::pageShown()
{
    print(QStringLiteral("视图出现"));
    // As a subscription hears the current values: each of the three pushes comes once.
    m_sessionsPush.trigger();
    m_recordingPush.trigger();
    m_pausePush.trigger();
}

void RecordingHistoryViewModel::refresh()
{
    m_bridge.refreshData();
}

void RecordingHistoryViewModel::startRecording()
{
    // A returned text means that recording did not start, and the overlay then keeps its present
    // mode.
    if (const std::optional<QString> failure = m_options.bridge.manager->startLongRecording()) {
        // Nothing records: no timer, and both the page and the overlay say why.
        if (ToastPresenter* toasts = m_options.toasts ? m_options.toasts() : nullptr)
            toasts->showToast(*failure, kFailureToastSeconds);
        showAlert(QStringLiteral("错误"), *failure, AlertStyle::Warning);
        return;
    }
    if (LongRecordingOverlay* target = overlay())
        target->enterLongRecordingMode();
}

void RecordingHistoryViewModel::stopRecording()
{
    m_options.bridge.manager->stopLongRecording();
    if (LongRecordingOverlay* target = overlay())
        target->exitLongRecordingMode();
}

void RecordingHistoryViewModel::importFiles(const QList<QUrl>& files)
{
    m_import.handleFileImport(files);
}

void RecordingHistoryViewModel::showAlert(const QString& title, const QString& message, AlertStyle style)
{
    m_alerts.enqueue({title, message, style});
    // Only an alert that enters an empty queue changes what is shown. A later one waits
    // unsignalled until dismissAlert() brings it to the head.
    if (m_alerts.size() == 1)
        Q_EMIT alertChanged();
}

void RecordingHistoryViewModel::dismissAlert()
{
    if (m_alerts.isEmpty())
        return;
    m_alerts.dequeue();
    // One signal serves both cases: with two queued, alertShown stays true and the texts change;
    // with one, alertShown turns false.
    Q_EMIT alertChanged();
}

void RecordingHistoryViewModel::copyToClipboard(const QString& text)
{
    Pasteboard::general().setString(text);
}

void RecordingHistoryViewModel::chooseTextFile(const QString& proposedName, std::function<void(std::optional<QString>)> chosen)
{
    // Stored before the signal, since the page may answer while it is being emitted. One request
    // is held at a time: a new one replaces a callback still unanswered.
    m_textFileChosen = std::move(chosen);
    Q_EMIT textFileRequested(proposedName);
}

void RecordingHistoryViewModel::textFileChosen(const QUrl& file)
{
    // The member is emptied before the call, so the callback may itself ask for another file, and
    // a second answer finds nothing to call. An empty address reaches the callback as nullopt.
    if (const auto chosen = std::exchange(m_textFileChosen, {}))
        chosen(file.isEmpty() ? std::nullopt : std::optional(file.toLocalFile()));
}

void RecordingHistoryViewModel::showShareMenu(std::function<void(ShareChoice)> chosen)
{
    m_shareChosen = std::move(chosen);
    Q_EMIT shareMenuRequested();
}

void RecordingHistoryViewModel::shareChosen(int choice)
{
    // The number comes from the page, so it is checked before the cast. One out of range leaves
    // the callback waiting for a valid choice. The check relies on Copy and Mail being the lowest
    // and highest choices.
    if (choice < int(ShareChoice::Copy) || choice > int(ShareChoice::Mail))
        return;
    // No callback is held when no menu was asked for, and calling an empty std::function would
    // throw.
    if (const auto chosen = std::exchange(m_shareChosen, {}))
        chosen(ShareChoice(choice));
}
