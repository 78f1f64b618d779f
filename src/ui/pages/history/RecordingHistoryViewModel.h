#pragma once

#include "history/HistoryPanels.h"
#include "history/WebHistoryBridge.h"
#include "platform/web/ProcessHistoryWebHost.h"
#include "ui/pages/history/AudioFileImport.h"
#include "ui/kit/Debouncer.h"
#include "ui/pages/history/WebContentView.h"

#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class LongRecordingOverlay;
class SerialQueue;
class ToastPresenter;

// The model of the recording-history page: its header (session count, recording chip), its
// control area (start, end, import) and its web view, whose bridge it owns for its whole life.
// Changes of the manager's session list and of its recording and pause flags each make the
// bridge push, 100 ms after the last of a burst, and once when the page is shown. It is also the
// bridge's native panels: alerts (one at a time, in order), the text-file dialog, the share
// menu and the clipboard, which the page shows from its properties and signals.
//
// Main thread only. Every printed line goes to standard output only.
class RecordingHistoryViewModel : public QObject, public HistoryPanels {
    Q_OBJECT
    Q_PROPERTY(int sessionCount READ sessionCount NOTIFY sessionCountChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(QString formattedDuration READ formattedDuration NOTIFY formattedDurationChanged)
    Q_PROPERTY(bool isImporting READ isImporting NOTIFY isImportingChanged)
    Q_PROPERTY(QObject* webHost READ webHost CONSTANT)
    Q_PROPERTY(bool alertShown READ alertShown NOTIFY alertChanged)
    Q_PROPERTY(QString alertTitle READ alertTitle NOTIFY alertChanged)
    Q_PROPERTY(QString alertMessage READ alertMessage NOTIFY alertChanged)
    Q_PROPERTY(bool alertIsInformational READ alertIsInformational NOTIFY alertChanged)

public:
    struct Options {
        // The page's bridge, whose manager (not owned) outlives the view model, whose scheduler,
        // pages, clock and printing serve the whole page, and whose openUrl also takes the web
        // view's http(s) links. Its panels are the view model itself.
        WebHistoryBridge::Options bridge;
        std::function<LongRecordingOverlay*()> overlay; // may answer null: the calls are skipped
        std::function<ToastPresenter*()> toasts;         // the overlay's toasts; may answer null
        SerialQueue* importWorker = nullptr;              // not owned; none: the process's import queue
        QString webViewProgram;                           // empty: ProcessHistoryWebHost's standard place
    };

    static constexpr double kFailureToastSeconds = 2.5;

    static constexpr std::chrono::milliseconds kPushDebounce{100};

    // The application's: the shared manager and overlay, the real clock, scheduler and desktop.
    static Options standard();

    explicit RecordingHistoryViewModel(QObject* parent = nullptr);
    explicit RecordingHistoryViewModel(Options options, QObject* parent = nullptr);
    ~RecordingHistoryViewModel() override;

    int sessionCount() const;
    bool isRecording() const;
    QString formattedDuration() const;
    bool isImporting() const { return m_import.isImporting(); }
    QObject* webHost() { return &m_webHost; }
    bool alertShown() const { return !m_alerts.isEmpty(); }
    QString alertTitle() const;
    QString alertMessage() const;
    bool alertIsInformational() const;

    WebHistoryBridge& bridge() { return m_bridge; }

    // The page came on screen.
    Q_INVOKABLE void pageShown();
    // The header's refresh button: what the page's own refresh does.
    Q_INVOKABLE void refresh();
    // Starts a long recording, then switches the overlay into its long-recording mode; one that
    // cannot start shows the recorder's message in an alert and a toast instead.
    Q_INVOKABLE void startRecording();
    // Ends it, then switches the overlay back.
    Q_INVOKABLE void stopRecording();
    // The import picker's files; isImporting while the copy and the measurement run.
    Q_INVOKABLE void importFiles(const QList<QUrl>& files);
    // The alert shown now was closed; the next one, if any, follows.
    Q_INVOKABLE void dismissAlert();
    // The text-file dialog's answer: the chosen file, or an empty address when cancelled.
    Q_INVOKABLE void textFileChosen(const QUrl& file);
    // The share menu's choice (HistoryPanels::ShareChoice as a number).
    Q_INVOKABLE void shareChosen(int choice);

    // HistoryPanels
    void showAlert(const QString& title, const QString& message, AlertStyle style) override;
    void copyToClipboard(const QString& text) override;
    void chooseTextFile(const QString& proposedName, std::function<void(std::optional<QString>)> chosen) override;
    void showShareMenu(std::function<void(ShareChoice)> chosen) override;

Q_SIGNALS:
    void sessionCountChanged();
    void isRecordingChanged();
    void formattedDurationChanged();
    void isImportingChanged();
    void alertChanged();
    // For the page: open the save dialog proposing the name, answer textFileChosen().
    void textFileRequested(const QString& proposedName);
    // For the page: open the share menu, answer shareChosen() (nothing when it closes empty).
    void shareMenuRequested();

private:
    struct Alert {
        QString title;
        QString message;
        AlertStyle style;
    };

    void print(const QString& text) const;
    LongRecordingOverlay* overlay() const;

    Options m_options;
    // The view outlives the bridge, whose destructor withdraws its handlers from it.
    ProcessHistoryWebHost m_webHost;
    WebHistoryBridge m_bridge;
    WebContentView m_content;
    AudioFileImport m_import;
    Debouncer m_sessionsPush;
    Debouncer m_recordingPush;
    Debouncer m_pausePush;
    QQueue<Alert> m_alerts;
    std::function<void(std::optional<QString>)> m_textFileChosen;
    std::function<void(ShareChoice)> m_shareChosen;
};
