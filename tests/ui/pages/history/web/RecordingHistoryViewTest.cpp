// The recording-history page with its real web view, on a manager of its own.

#include "WebViewFixture.h"

#include "support/AudioFixtures.h"
#include "services/ToastPresenter.h"
#include "ui/pages/history/RecordingHistoryViewModel.h"

#include <QImage>
#include <QQuickWindow>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The overlay's long-recording switches, with whether the manager was recording at each.
class ModeOverlay final : public LongRecordingOverlay {
public:
    // The callback is kept and asked again at each mode switch, so what lands in the list is the
    // manager's state at that moment and not at construction.
    explicit ModeOverlay(std::function<bool()> isRecording) : m_isRecording(std::move(isRecording)) {}
    void setLongRecordingDuration(double) override {}
    void updateLongRecordingDuration() override {}
    void updateLongRecordingStatus(bool, double) override {}
    void updateLongRecordingLevels(const QVector<double>&) override {}
    // The recorded text carries the order of events: "enter, recording" can only come out if the
    // manager was already recording when the overlay was switched.
    void enterLongRecordingMode() override { calls.append(m_isRecording() ? u"enter, recording"_s : u"enter, idle"_s); }
    void exitLongRecordingMode() override { calls.append(m_isRecording() ? u"exit, recording"_s : u"exit, idle"_s); }

    QStringList calls;

private:
    std::function<bool()> m_isRecording;
};

class RecordingHistoryViewTest : public LongRecordingFixture {
protected:
    // The page goes first because its QML holds a plain pointer to the view model, and the view
    // model goes before the base class tears down, since its options hold the manager's address
    // and callbacks into this fixture.
    void TearDown() override
    {
        m_page.reset();
        m_model.reset();
        LongRecordingFixture::TearDown();
    }

    // The page with its own view model on the fixture's manager, scheduler and server.
    void show(QSize size = QSize(900, 700))
    {
        // The login flag and the clock are passed as callbacks that read the members when called,
        // so a test can move m_now after the page is up and the next reader sees the new time.
        m_model = std::make_unique<RecordingHistoryViewModel>(RecordingHistoryViewModel::Options{
            .bridge = {
                .manager = &manager(),
                .service = LongAudioService({.timeout = TestEnvironment::Patience}),
                .scheduleOnMain = scheduler(),
                .isLoggedIn = [this] { return m_loggedIn; },
                .clock = [this] { return m_now; },
                .openUrl = [](const QUrl&) { return true; },
                .print = [this](const QString& line) { m_printed.append(line); },
                .timeZoneId = u"Asia/Shanghai"_s,
            },
            .overlay = [this] { return &m_modes; },
            .toasts = [this] { return &m_toasts; },
            .webViewProgram = webViewProgram(),
        });
        m_page = std::make_unique<PageHarness>(size);
        // A failed ASSERT here returns from this helper alone. The calling test goes on with
        // whatever was set up so far.
        ASSERT_TRUE(m_page->load(u"RecordingHistoryView.qml"_s, {{u"viewModel"_s, QVariant::fromValue<QObject*>(m_model.get())}}));
        expectOnlyWebEngineLoadWarnings(*m_page);
    }

    // Runs the scheduled work and the event loop until the condition holds.
    bool until(const std::function<bool()>& condition)
    {
        // Delayed work sits in the fixture's queue until runScheduled() is called, so waiting on
        // the event loop alone would never let a scheduled push through. Running the queue on
        // every poll also picks up blocks queued by earlier ones.
        const bool reached = waitForWebView([&] {
            runScheduled();
            return condition();
        });
        // The answer is taken before settling, so the return value tells whether the wait
        // succeeded, and the page is settled after a timeout too.
        m_page->settle();
        return reached;
    }
    // The whole line must match, because QStringList::contains compares complete entries and not
    // parts of them.
    bool printedLine(const QString& line) const { return m_printed.contains(line); }
    // The value of a script in the page the web view shows; empty when it gives none.
    QString evaluateListPage(const QString& script)
    {
        // Shared: a completion may come after a wait that gave up.
        const auto outcome = std::make_shared<std::optional<Result<QVariant>>>();
        // The cast is unchecked: it holds as long as the view model's webHost() really is a
        // ProcessHistoryWebHost.
        static_cast<ProcessHistoryWebHost*>(m_model->webHost())->evaluateJavaScript(script, [outcome](Result<QVariant> result) {
            *outcome = std::move(result);
        });
        // The wait's own result is dropped on purpose of the return below: a timeout leaves the
        // optional empty and gives the same empty string as a script error, so a caller polling
        // through until() simply asks again.
        waitForWebView([&outcome] { return outcome->has_value(); });
        // Numbers come back as text, so a script yielding 5 gives "5", which is why the tests
        // compare lengths with strings.
        return *outcome && (*outcome)->ok() ? (*outcome)->value().toString() : QString();
    }
    bool alertOnScreen() const
    {
        // The button may not exist yet, and first() on an empty list is not allowed, so emptiness
        // is tested before visibility.
        const QList<QQuickItem*> found = m_page->items(u"alertOkButton"_s);
        return !found.isEmpty() && found.first()->isVisible();
    }
    qsizetype pushes() const
    {
        // Lines are matched by their beginning, so whatever follows the prefix may vary. The count
        // starts over whenever a test clears m_printed.
        return std::count_if(m_printed.begin(), m_printed.end(),
                             [](const QString& line) { return line.startsWith(u"[WebBridge] 成功发送数据到 Web"_s); });
    }

    // This member is built with the fixture, before SetUp runs, so manager() is called inside the
    // callback and not while the member is initialised.
    ModeOverlay m_modes{[this] { return manager().isRecording(); }};
    struct Toasts final : ToastPresenter {
        void showToast(const QString& message, double) override { shown.append(message); }
        QStringList shown;
    } m_toasts;
    // The tests run logged out unless they set this, which has to happen before show() if the page
    // is to start logged in.
    bool m_loggedIn = false;
    // Declared after the overlay and toasts it is given pointers to, and before the page that
    // points to it, so members are also destroyed in a workable order without the resets in
    // TearDown.
    std::unique_ptr<RecordingHistoryViewModel> m_model;
    std::unique_ptr<PageHarness> m_page;
};

} // namespace

TEST_F(RecordingHistoryViewTest, TheHeaderCountsTheSessionsAndBothChipsShowARecording)
{
    show();
    EXPECT_EQ(m_page->text(u"historyTitle"_s), u"录制历史"_s);
    EXPECT_FALSE(m_page->isVisible(u"sessionCountText"_s));
    EXPECT_FALSE(m_page->isVisible(u"headerRecordingChip"_s));
    EXPECT_FALSE(m_page->isVisible(u"controlRecordingChip"_s));
    EXPECT_TRUE(m_page->isEnabled(u"startButton"_s));
    EXPECT_FALSE(m_page->isEnabled(u"endButton"_s));
    EXPECT_TRUE(m_page->isEnabled(u"importButton"_s));

    manager().addUploadedSession(importedSession(u"one.m4a"_s, Status::UploadFailed, 3));
    m_page->settle();
    EXPECT_EQ(m_page->text(u"sessionCountText"_s), u"1 个文件"_s);
    manager().addUploadedSession(importedSession(u"two.m4a"_s, Status::UploadFailed, 3));
    manager().addUploadedSession(importedSession(u"three.m4a"_s, Status::UploadFailed, 3));
    m_page->settle();
    EXPECT_EQ(m_page->text(u"sessionCountText"_s), u"3 个文件"_s);

    m_page->click(u"startButton"_s);
    EXPECT_TRUE(manager().isRecording());
    EXPECT_EQ(m_modes.calls, QStringList{u"enter, recording"_s}) << "the manager first, then the overlay";
    EXPECT_TRUE(m_page->isVisible(u"headerRecordingChip"_s));
    EXPECT_TRUE(m_page->isVisible(u"controlRecordingChip"_s));
    EXPECT_EQ(m_page->text(u"headerDurationText"_s), u"00:00"_s);
    EXPECT_FALSE(m_page->isEnabled(u"startButton"_s));
    EXPECT_TRUE(m_page->isEnabled(u"endButton"_s));

    // Moving the clock is not enough, as the labels follow the manager's scheduled tick. 65
    // seconds are one minute and five seconds, hence 01:05 in both places.
    m_now += 65s;
    runScheduled(); // the manager's duration tick
    m_page->settle();
    EXPECT_EQ(m_page->text(u"headerDurationText"_s), u"01:05"_s);
    EXPECT_EQ(m_page->text(u"controlDurationText"_s), u"01:05"_s);

    m_page->click(u"endButton"_s);
    EXPECT_FALSE(manager().isRecording());
    EXPECT_EQ(m_modes.calls, (QStringList{u"enter, recording"_s, u"exit, idle"_s}));
    EXPECT_FALSE(m_page->isVisible(u"headerRecordingChip"_s));
    EXPECT_TRUE(m_page->isEnabled(u"startButton"_s));
    EXPECT_FALSE(m_page->isEnabled(u"endButton"_s));
    // The three sessions added above plus the recording that has just ended make four.
    EXPECT_EQ(m_page->text(u"sessionCountText"_s), u"4 个文件"_s);
}

TEST_F(RecordingHistoryViewTest, AStartWithoutAMicrophoneEndsAtOnceWithTheRecordersMessage)
{
    // The device list is emptied before the page is shown, so the click on start meets a machine
    // without any microphone.
    m_devices->sources.clear();
    show();
    m_page->click(u"startButton"_s);
    EXPECT_FALSE(manager().isRecording());
    EXPECT_TRUE(m_modes.calls.isEmpty()) << "the overlay never shows a timer";
    // The toast is checked straight after the click, while the alert with the same text is waited
    // for below because it needs the event loop to appear.
    EXPECT_EQ(m_toasts.shown, QStringList{u"现在没法用麦克风，你检查一下再试试"_s});
    ASSERT_TRUE(until([&] { return alertOnScreen(); }));
    EXPECT_EQ(m_page->text(u"alertTitle"_s), u"错误"_s);
    EXPECT_EQ(m_page->text(u"alertMessage"_s), u"现在没法用麦克风，你检查一下再试试"_s);
    EXPECT_FALSE(m_page->isVisible(u"headerRecordingChip"_s));
    EXPECT_TRUE(m_page->isEnabled(u"startButton"_s));
    EXPECT_FALSE(m_page->isEnabled(u"endButton"_s));
    // A start that failed must not leave an empty session in the history.
    EXPECT_TRUE(manager().recordingSessions().isEmpty());
}

TEST_F(RecordingHistoryViewTest, ShowingThePageAndEachBurstOfChangesPushAfter100Ms)
{
    show();
    EXPECT_TRUE(printedLine(u"[RecordingHistoryView] 视图出现"_s));
    std::vector<std::chrono::milliseconds> delays;
    for (const ScheduledBlock& block : m_scheduled)
        delays.push_back(block.delay);
    // Showing the page queues three blocks of 100 ms, one each for the sessions, the recording
    // state and the pause state, as the three lines printed next confirm. The delays are copied
    // first because running the queue empties it.
    EXPECT_EQ(delays, std::vector<std::chrono::milliseconds>(3, 100ms));
    runScheduled();
    for (const char* line : {"录制会话数据变化", "录制状态变化", "暂停状态变化"})
        EXPECT_TRUE(printedLine(u"[RecordingHistoryView] "_s + QString::fromUtf8(line)));

    // The readiness tests wait while the page loads; then they, and the page's own two pushes,
    // come through.
    ASSERT_TRUE(waitForWebView([&] { return printedLine(u"[WebView] 页面加载完成，准备发送数据"_s); }));
    // Waiting for the second send, for two pushes and for an empty queue makes sure nothing from
    // the page's start is left over to be counted with the burst that follows.
    ASSERT_TRUE(until([&] {
        return printedLine(u"[WebView] 第二次发送数据（确保服务器数据已加载）"_s) && pushes() >= 2 && m_scheduled.empty();
    })) << m_printed.filter(u"[Web"_s).join(u"\n"_s).left(6000).toStdString();
    // The log is emptied so that the count of the change line below covers the burst alone.
    m_printed.clear();
    for (int i = 0; i < 5; ++i)
        manager().addUploadedSession(importedSession(u"%1.m4a"_s.arg(i), Status::UploadFailed, 3));
    const std::vector<std::chrono::milliseconds> ran = runScheduled();
    // Five additions in a row must leave a single block in the queue, so one push carries all five
    // instead of each addition sending its own.
    EXPECT_EQ(ran, std::vector<std::chrono::milliseconds>{100ms});
    EXPECT_EQ(m_printed.count(u"[RecordingHistoryView] 录制会话数据变化"_s), 1);
    // The one push is enough to bring every session across: they were added as failed uploads, so
    // the web page lists five rows under its failed ones.
    ASSERT_TRUE(until([&] {
        return evaluateListPage(u"document.querySelectorAll('#failed-list .row').length"_s) == u"5"_s;
    }));
}

TEST_F(RecordingHistoryViewTest, ImportingA90Point5SecondFileAddsAndUploadsIt)
{
    // A reply that never comes holds the upload open, so the session is still uploading when its
    // status is checked. It has to be set before the import starts the request.
    server().setReply("POST", u"qasr/recognize_long"_s, FakeApiServer::fault(FakeApiServer::Fault::NeverAnswer));
    show();
    // 16000 * 905 / 10 is 1448000 samples, and at 16000 samples a second in one channel that lasts
    // 90.5 seconds. The half second shows whether the duration is rounded to whole seconds on the
    // way.
    const QString source = writeFile(TestEnvironment::home() + u"/picked/会议录音.wav"_s,
                                     AudioFixtures::wav(std::vector<qint16>(16000 * 905 / 10, 200), 16000, 1));
    m_model->importFiles({QUrl::fromLocalFile(source)});
    EXPECT_FALSE(m_page->isEnabled(u"importButton"_s)) << "busy while it copies and measures";
    ASSERT_TRUE(until([&] { return !m_model->isImporting(); }));
    EXPECT_TRUE(m_page->isEnabled(u"importButton"_s));
    ASSERT_EQ(manager().recordingSessions().size(), 1);
    const LongRecordingSession added = manager().recordingSessions().first();
    EXPECT_DOUBLE_EQ(added.duration, 90.5);
    EXPECT_EQ(added.recognizedText, QString());
    EXPECT_EQ(added.status, Status::Uploading) << "its upload has started";
    const QFileInfo copy(added.audioFilePath);
    // The name x is a dummy: just the folder of that path is used, to tell that the copy lies
    // where the manager keeps its recordings.
    EXPECT_EQ(copy.absolutePath(), QFileInfo(recordings(u"x"_s)).absolutePath());
    EXPECT_TRUE(copy.fileName().endsWith(u"_会议录音.wav"_s));
    // A prefix of 36 characters, an underscore and the original name: with the 8 characters of
    // this name the copy's name is 45 long.
    EXPECT_EQ(copy.fileName().size(), 36 + 1 + QStringLiteral("会议录音.wav").size());
    // The picked file is copied and not moved, so it must still be there.
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_TRUE(printedLine(u"[RecordingControlArea] 录音会话已创建，ID: %1, 时长: 90.5秒"_s.arg(added.id)));
    EXPECT_TRUE(until([&] { return server().requests(u"qasr/recognize_long"_s).size() == 1; }));

    ASSERT_TRUE(until([&] { return alertOnScreen(); }));
    EXPECT_EQ(m_page->text(u"alertTitle"_s), u"上传成功"_s);
    EXPECT_EQ(m_page->text(u"alertMessage"_s), u"音频文件已添加，正在处理..."_s);
    EXPECT_TRUE(m_model->alertIsInformational());
    m_page->click(u"alertOkButton"_s);
    EXPECT_FALSE(m_model->alertShown());
    EXPECT_FALSE(alertOnScreen());
}

TEST_F(RecordingHistoryViewTest, AFileThatIsNotAudioLeavesNoCopyBehind)
{
    show();
    // The name has an audio extension but the content is plain text, so the failure comes from
    // reading the file and not from its name.
    const QString source = writeFile(TestEnvironment::home() + u"/picked/notes.wav"_s, "not audio at all");
    m_model->importFiles({QUrl::fromLocalFile(source)});
    ASSERT_TRUE(until([&] { return !m_model->isImporting(); }));
    // An empty list is what a pick without any file amounts to. It is sent while the first failure
    // may still be on show, to raise a second alert behind it.
    m_model->importFiles({});
    EXPECT_TRUE(manager().recordingSessions().isEmpty());
    // The folder itself is listed, because an empty session list would not reveal a copied file
    // left on the disk.
    EXPECT_TRUE(QDir(QFileInfo(recordings(u"x"_s)).absolutePath()).entryList(QDir::Files).isEmpty());
    ASSERT_TRUE(until([&] { return m_model->alertShown(); }));
    EXPECT_EQ(m_model->alertTitle(), u"错误"_s);
    EXPECT_EQ(m_model->alertMessage(), u"无法读取音频文件信息，请确保文件格式正确"_s);
    EXPECT_FALSE(m_model->alertIsInformational());
    // The second alert waits for the first.
    m_model->dismissAlert();
    EXPECT_EQ(m_model->alertMessage(), u"未选择文件"_s);
}

TEST_F(RecordingHistoryViewTest, TheFileDialogsAreMadeWhenFirstAskedForAndAnswerTheViewModel)
{
    show();
    // Dialogs are looked up by class name and title, since the QML dialog's class has no public
    // header to cast to. The title tells the import and export dialogs apart, and nullptr means
    // none has been made yet.
    const auto dialog = [&](const QString& title) -> QObject* {
        const QList<QObject*> all = m_page->root()->findChildren<QObject*>();
        const auto found = std::find_if(all.begin(), all.end(), [&](QObject* object) {
            return object->inherits("QQuickFileDialog") && object->property("title").toString() == title;
        });
        return found == all.end() ? nullptr : *found;
    };
    EXPECT_EQ(dialog(u"导入音频"_s), nullptr) << "made before it was asked for";

    m_page->click(u"importButton"_s);
    QObject* import = dialog(u"导入音频"_s);
    ASSERT_NE(import, nullptr);
    EXPECT_TRUE(import->property("visible").toBool());
    const QString source = writeFile(TestEnvironment::home() + u"/picked/notes.wav"_s, "not audio at all");
    import->setProperty("selectedFile", QUrl::fromLocalFile(source));
    QMetaObject::invokeMethod(import, "accepted"); // as a pick ends: accept() would read the dialog's own list
    ASSERT_TRUE(until([&] { return m_model->alertShown(); }));
    EXPECT_EQ(m_model->alertMessage(), u"无法读取音频文件信息，请确保文件格式正确"_s);
    m_model->dismissAlert();
    m_page->click(u"importButton"_s);
    // Getting the same pointer after a second click proves reuse, where a match by title alone
    // would also accept a newly made dialog.
    EXPECT_EQ(dialog(u"导入音频"_s), import) << "the dialog is made once";
    QMetaObject::invokeMethod(import, "reject");

    // The signal is emitted by the test in place of an export from the web page. The lookup on the
    // next line needs the page to create the dialog during the emit.
    Q_EMIT m_model->textFileRequested(u"会议 纪要.txt"_s);
    QObject* save = dialog(u"导出文本"_s);
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->property("visible").toBool());
    // The space in the name checks the trip through a URL: fileName() gives it back decoded, not
    // as %20.
    EXPECT_EQ(save->property("selectedFile").toUrl().fileName(), u"会议 纪要.txt"_s);
    QMetaObject::invokeMethod(save, "reject");
}

TEST_F(RecordingHistoryViewTest, ScreenshotOfEveryKindOfRow)
{
    m_loggedIn = true;
    QJsonArray items;
    // The three server rows differ in every field: 21 to 23 words, 695, 790 and 885 seconds, and
    // the first three days of January.
    for (int i = 1; i <= 3; ++i) {
        items.append(QJsonObject{{u"id"_s, u"srv-%1"_s.arg(i)},
                                 {u"text"_s, u"第%1次周会：讨论了 Q%1 的路线图、预算和人员安排。"_s.arg(i)},
                                 {u"words_count"_s, 20 + i},
                                 {u"created_at"_s, u"2025-01-0%1T02:30:00Z"_s.arg(i)},
                                 {u"audio_duration"_s, 600 + 95 * i}});
    }
    // The replies are in place before show(), as the page asks for its history when it starts.
    server().setReply("GET", u"qasr/long_history/1/20"_s,
                      FakeApiServer::json(QJsonDocument(QJsonObject{{u"code"_s, 0}, {u"data"_s, QJsonObject{{u"list"_s, items}}}})
                                              .toJson(QJsonDocument::Compact)));
    server().setReply("POST", u"qasr/recognize_long"_s, FakeApiServer::fault(FakeApiServer::Fault::NeverAnswer));
    LongRecordingSession failed = importedSession(u"failed.m4a"_s, Status::UploadFailed, 3);
    failed.lastError = u"网络连接已中断。"_s;
    LongRecordingSession waiting = importedSession(u"waiting.m4a"_s, Status::LocalSaved, 3);
    // This session differs from the waiting one in its last argument, 0 against 3, and that
    // decides which of the two the start uploads. The uploading list is therefore expected to hold
    // one row.
    LongRecordingSession uploading = importedSession(u"uploading.m4a"_s, Status::LocalSaved, 0);
    for (LongRecordingSession* session : {&failed, &waiting, &uploading})
        manager().addUploadedSession(*session); // the bridge's start uploads the one never tried

    show(QSize(900, 760));
    ASSERT_TRUE(until([&] {
        return evaluateListPage(u"document.querySelectorAll('#completed-list .row').length"_s) == u"3"_s
            && evaluateListPage(u"document.querySelectorAll('#uploading-list .row').length"_s) == u"1"_s;
    }));
    // The request is never answered, so the row stays at this figure and the screenshot is the
    // same on every run.
    EXPECT_EQ(evaluateListPage(u"document.querySelector('#uploading-list .status').textContent"_s), u"上传中 10%"_s);
    EXPECT_EQ(evaluateListPage(u"document.querySelector('#failed-list .error').textContent"_s), u"网络连接已中断。"_s);
    // The server's time is 02:30 UTC and the page is given Asia/Shanghai, eight hours ahead, so
    // the first row reads 10:30 on the same day.
    EXPECT_EQ(evaluateListPage(u"document.querySelector('#completed-list .time').textContent"_s), u"2025年1月1日 10:30"_s);
    // The web page has drawn once its rows exist (in the web view's window inside the page's).
    ASSERT_TRUE(until([&] {
        const QImage image = m_page->grabFromScreen();
        const QRectF web = m_page->geometry(u"webContent"_s);
        // A point among the rows is compared with one near the bottom left corner. While the view
        // is blank both have the same colour, and they differ once a row is painted.
        return image.pixelColor(int(web.left()) + 40, int(web.top()) + 90) != image.pixelColor(int(web.left()) + 2, int(web.bottom()) - 2);
    }));
    m_page->grabFromScreen(u"recording-history-page"_s);
}
