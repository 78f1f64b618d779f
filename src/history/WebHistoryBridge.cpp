/*
 * Turns named messages from the page into actions and answers by running script in the page.
 * handleMessage decodes a message and dispatch hands it to a helper object or a handler below.
 * Local sessions and cached server records are both read through m_records, so code that changes
 * them does so first and pushes afterwards. Server loads end in a push through pushAfterLoading.
 * The service replies handled here hop to the main thread before any weak pointer is tested or any
 * record is touched.
 */
#include "WebHistoryBridge.h"

#include "api/APIResponseError.h"
#include "base/NotificationCenter.h"
#include "history/ScriptLiteral.h"
#include "platform/store/AppPaths.h"
#include "util/LogText.h"
#include "util/NotificationNames.h"

#include <QJsonDocument>

#include <algorithm>
#include <iterator>

namespace {

// The default covers null and undefined. An object would land there too, but the one caller has
// already ruled objects out. A body of 3 gives "Number".
QString jsonTypeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return QStringLiteral("Bool");
    case QJsonValue::Double: return QStringLiteral("Number");
    case QJsonValue::String: return QStringLiteral("String");
    case QJsonValue::Array: return QStringLiteral("Array");
    default: return QStringLiteral("Null");
    }
}

// The features that only announce themselves, for a recording that exists: the printed line,
// the alert, and whether the web view must be there (keywords and to-do items were the page's
// own alerts).
struct AnnouncedFeature {
    // The key announceFeature searches by.
    JSMessageType type;
    // The id is appended directly, so the text carries its own colon and space.
    const char* logged;
    const char* title;
    const char* message;
    bool needsWebView;
};
// Each type that dispatch routes to announceFeature needs a row here, because the lookup uses its
// result without testing for a miss.
constexpr AnnouncedFeature kAnnouncedFeatures[] = {
    {JSMessageType::ViewMindMap, "Viewing mind map for session: ", "查看脑图", "脑图功能即将推出", false},
    {JSMessageType::ViewTodoList, "Viewing todo list for session: ", "待办事项", "待办事项提取功能即将推出", false},
    {JSMessageType::ViewAISummary, "Viewing AI summary for session: ", "AI总结", "AI总结功能即将推出", false},
    {JSMessageType::ExtractKeywords, "Extracting keywords for session: ", "提取关键词", "关键词提取功能即将推出", true},
    {JSMessageType::GenerateMindMap, "Generating mind map for session: ", "生成思维导图", "思维导图功能即将推出，敬请期待！", false},
    {JSMessageType::ExtractTodos, "Extracting todos for session: ", "提取待办事项", "待办事项提取功能即将推出", true},
};

// An absent value prints as "nil" and an empty one as nothing, so the two can be told apart in the
// output.
QString optionalText(const std::optional<QString>& text)
{
    return text.value_or(QStringLiteral("nil"));
}

} // namespace

// Members are initialised in the order the header declares them, and the later ones take
// references to the earlier ones. m_options must stay first: the parameter is moved from at once,
// so everything after it reads m_options. m_server must come before m_push, which refers to it.
WebHistoryBridge::WebHistoryBridge(Options options, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_page(this, m_options.scheduleOnMain, m_options.panels, m_options.print),
      m_records(m_options.manager, m_options.timeZoneId),
      m_details(m_page, m_records, m_options.service, m_options.pages),
      m_upload(m_page, m_records,
               {.clock = m_options.clock,
                .maximumBytes = m_options.maximumUploadBytes,
                .queued = [this] { m_page.later(kListDelay, [this] { sendDataToWeb(); }); }}),
      m_textActions(m_page, m_records, m_options.openUrl),
      m_server(m_page, m_records, m_options.service),
      m_push(m_page, m_records, m_server, [this] {
          // Starts the first load only when it can bring something new: signed out there is
          // nothing to fetch, with records cached there is no need, and a request made during a
          // running load would be dropped.
          if (m_options.isLoggedIn() && m_records.serverCache().isEmpty() && !m_server.isLoading())
              pushAfterLoading(1);
      })
{
    // The manager may be null. The handlers below that need it test it again and return.
    if (LongRecordingManager* manager = m_records.manager())
        manager->checkAndUploadPendingRecordings();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The observers ignore the payload and read the login state and the caches afresh when they
    // run.
    center.observe(QStringLiteral("longRecordingUploadSuccess"), this, [this](const QVariantMap&) { handleUploadSuccess(); });
    center.observe(NotificationNames::LoginCleared, this, [this](const QVariantMap&) { dropServerRecords(); });
    center.observe(NotificationNames::LoginSuccess, this, [this](const QVariantMap&) { reloadServerRecords(); });
}

WebHistoryBridge::~WebHistoryBridge()
{
    // Members are destroyed after this body, so m_page can still be used. The web view outlives
    // the bridge, and a name left registered would stay on it with no bridge behind it.
    if (m_page.webView()) {
        for (const QString& name : JSMessageTypes::allRawValues())
            m_page.webView()->removeMessageHandler(name);
    }
}

void WebHistoryBridge::setWebView(HistoryWebHost* webView)
{
    m_page.setWebView(webView);
}

// ---- Pushes -----------------------------------------------------------------------------------

void WebHistoryBridge::handleUploadSuccess()
{
    m_page.print(QStringLiteral("收到上传成功通知，刷新服务器数据"));
    // Signed out, the push goes at once with what is held. Signed in, it waits for page 1 so that
    // the uploaded recording can arrive with the server's records.
    if (!m_options.isLoggedIn())
        return sendCombinedDataToWeb();
    pushAfterLoading(1);
}

void WebHistoryBridge::pushAfterLoading(qint64 page)
{
    // The completion can run long after this call, hence the weak pointer. Callers pass 1 to start
    // the list afresh and currentPage() + 1 to extend it.
    loadServerHistory(page, [self = QPointer(this)] {
        if (self)
            self->sendCombinedDataToWeb();
    });
}

void WebHistoryBridge::sendDataToWeb()
{
    m_push.sendDataToWeb();
}

void WebHistoryBridge::sendCombinedDataToWeb()
{
    m_push.sendCombinedDataToWeb();
}

void WebHistoryBridge::dropServerRecords()
{
    m_page.print(QStringLiteral("已退出登录，清空服务器记录"));
    // The records must go before the push, or the page would be sent the signed-out user's list
    // again.
    m_server.drop();
    sendCombinedDataToWeb();
}

void WebHistoryBridge::reloadServerRecords()
{
    // A load started under the earlier login would still count as running and make the new request
    // be dropped, while its own reply is discarded too. Forgetting it first lets page 1 load.
    m_server.forgetRunningLoad();
    if (m_options.isLoggedIn())
        pushAfterLoading(1);
}

void WebHistoryBridge::loadServerHistory(qint64 page, std::function<void()> completion)
{
    m_server.load(page, std::move(completion));
}

// ---- Dispatch ---------------------------------------------------------------------------------

void WebHistoryBridge::handleMessage(const QString& name, const JsonNode& body)
{
    const QString loggable = JSMessage::loggableBody(body.value);
    m_page.print(QStringLiteral("收到消息: %1, body: %2").arg(name, loggable));
    // An unknown name ends here, before the body is decoded.
    const std::optional<JSMessageType> type = JSMessageTypes::fromRawValue(name);
    if (!type) {
        m_page.print(QStringLiteral("Unknown message type: ") + name);
        return;
    }
    m_page.print(QStringLiteral("消息类型识别: ") + name);
    // Stays empty when the body is not an object, and dispatch still runs. That lets messages
    // without fields, such as going back or refreshing, come with a null body.
    std::optional<JSMessage> message;
    if (body.value.isObject()) {
        m_page.print(QStringLiteral("消息体字典: ") + loggable);
        QString problem;
        message = JSMessage::fromJson(body, &problem);
        // An object that cannot be decoded stops the message altogether, unlike a body that is no
        // object at all.
        if (!message) {
            m_page.print(QStringLiteral("Error decoding message: ") + problem);
            m_page.print(QStringLiteral("messageBody: ") + loggable);
            return;
        }
        // The text is passed through LogText::length instead of being printed as it is.
        m_page.print(QStringLiteral("解析成功 - sessionId: %1, text: %2")
                         .arg(optionalText(message->sessionId),
                              message->text ? LogText::length(*message->text) : QStringLiteral("nil")));
    } else {
        m_page.print(QStringLiteral("消息体不是字典类型: ") + jsonTypeName(body.value));
    }
    dispatch(*type, message);
}

void WebHistoryBridge::dispatch(JSMessageType type, const std::optional<JSMessage>& message)
{
    const std::optional<QString> sessionId = message ? message->sessionId : std::nullopt;
    // The handlers that need a session id do nothing without one.
    auto withId = [&sessionId](auto handler) {
        // Only presence is tested, so an empty id still reaches the handler. The handler runs
        // before dispatch returns, which makes captures by reference valid.
        if (sessionId)
            handler(*sessionId);
    };
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new message type.
    switch (type) {
    case JSMessageType::DeleteSession: return handleDeleteSession(message);
    case JSMessageType::ReprocessSession:
        return withId([this](const QString& id) {
            if (!m_records.manager())
                return;
            m_page.print(QStringLiteral("Reprocessing session: ") + id);
            sendDataToWeb();
        });
    case JSMessageType::CopyText:
        // Needs the text alone; a session id plays no part.
        if (message && message->text)
            m_textActions.copyText(*message->text);
        return;
    case JSMessageType::GenerateSummary:
        return withId([this](const QString& id) {
            // Looks at local sessions only: an id known just from the server's records gets
            // neither line nor alert.
            if (!m_records.localSession(id))
                return;
            m_page.print(QStringLiteral("Generating summary for session: ") + id);
            m_page.showAlert(QStringLiteral("AI总结"), QStringLiteral("AI总结功能即将推出"));
        });
    case JSMessageType::ShowDetail:
        return withId([this](const QString& id) {
            // Only a local session is shown this way, and it is passed whole. NavigateToDetail
            // hands over the bare id without a lookup here.
            if (const std::optional<LongRecordingSession> session = m_records.localSession(id)) {
                m_page.print(QStringLiteral("Showing detail for session: ") + id);
                m_details.showDetail(*session);
            }
        });
    case JSMessageType::NavigateToDetail: return withId([this](const QString& id) { m_details.open(id); });
    case JSMessageType::NavigateToList: return handleNavigateToList();
    case JSMessageType::GoBack: return handleGoBack();
    case JSMessageType::RefreshData: return refreshData();
    case JSMessageType::LoadMore: return handleLoadMore();
    case JSMessageType::RetryUpload:
        return withId([this](const QString& id) {
            if (!m_records.manager())
                return;
            m_page.print(QStringLiteral("Retrying upload for session: ") + id);
            // The retry comes before the push, so the page is sent the queues as they stand after
            // it.
            m_records.manager()->retryUpload(id);
            sendDataToWeb();
        });
    case JSMessageType::ViewMindMap:
    case JSMessageType::ViewTodoList:
    case JSMessageType::ViewAISummary:
    case JSMessageType::ExtractKeywords:
    case JSMessageType::GenerateMindMap:
    case JSMessageType::ExtractTodos: return withId([this, type](const QString& id) { announceFeature(type, id); });
    case JSMessageType::ViewTranscript: return withId([this](const QString& id) { m_details.showTranscript(id); });
    case JSMessageType::ProcessWithAI:
        // Using message without a test is valid here: an id exists only when there is a message.
        return withId([this, &message](const QString& id) { handleProcessWithAI(id, message->apiPath); });
    case JSMessageType::ExportText: return withId([this](const QString& id) { m_textActions.exportText(id); });
    case JSMessageType::ShareSession: return withId([this](const QString& id) { m_textActions.share(id); });
    // The message is passed on even when empty, so the receiver decides what a missing body means.
    case JSMessageType::UploadAudioFile: return m_upload.receive(message);
    // Goes ahead without an id too, unlike the messages wrapped in withId.
    case JSMessageType::RefreshDetail: return m_details.refresh(message ? message->sessionId : std::nullopt);
    }
}

// ---- Session actions --------------------------------------------------------------------------

void WebHistoryBridge::announceFeature(JSMessageType type, const QString& sessionId)
{
    const auto feature = std::find_if(std::begin(kAnnouncedFeatures), std::end(kAnnouncedFeatures),
                                      [type](const AnnouncedFeature& f) { return f.type == type; });
    // Printed before the checks, so the line appears even for a recording that is not found.
    m_page.print(QString::fromUtf8(feature->logged) + sessionId);
    // Without a web view, ExtractKeywords prints its line and stops, while ViewMindMap still shows
    // its alert if the recording exists.
    if ((m_page.webView() || !feature->needsWebView) && m_records.findSessionData(sessionId))
        m_page.showAlert(QString::fromUtf8(feature->title), QString::fromUtf8(feature->message));
}

// Takes one of three ways: a local session without a server id is deleted at once, one with a
// server id after the server has replied, and a record known only to the server by request alone.
// The local lookup comes first and decides when both would match.
void WebHistoryBridge::handleDeleteSession(const std::optional<JSMessage>& message)
{
    m_page.print(QStringLiteral("handleDeleteSession 被调用, message: ") + (message ? optionalText(message->sessionId) : QStringLiteral("nil")));
    if (!message || !message->sessionId) {
        m_page.print(QStringLiteral("ERROR: 没有 sessionId"));
        return;
    }
    // Comes before both lookups, so without a manager a server-only record is left alone as well.
    if (!m_records.manager()) {
        m_page.print(QStringLiteral("ERROR: longRecordingManager 为 nil"));
        return;
    }
    // A copy, because the replies below arrive after the message has gone.
    const QString id = *message->sessionId;
    m_page.print(QStringLiteral("准备删除 session: ") + id);
    if (const std::optional<LongRecordingSession> session = m_records.localSession(id)) {
        m_page.print(QStringLiteral("找到本地会话: ") + id);
        // An empty server id counts as none: a session with serverId "" is deleted locally and no
        // request is made.
        if (!session->serverId || session->serverId->isEmpty()) {
            m_records.manager()->deleteSession(id);
            m_page.print(QStringLiteral("本地记录已删除（无服务器记录）"));
            sendDataToWeb();
            return;
        }
        // Two ids are in play from here: serverId names the record on the server and in the cache,
        // id the local session.
        const QString serverId = *session->serverId;
        m_page.print(QStringLiteral("删除服务器记录: ") + serverId);
        // The local deletion follows the reply whatever it is, even when the page has gone.
        m_options.service.deleteLongAudio(serverId, [self = QPointer(this), manager = QPointer(m_records.manager()), id, serverId,
                                                     print = m_options.print](Result<bool> result) {
            // The reply is moved to the main thread first; the weak pointers are tested only
            // there, where the objects live.
            Dispatch::mainAsync([self, manager, id, serverId, print, result = std::move(result)] {
                if (result.ok()) {
                    // Uses the copied print function, since m_page may be gone, and so writes the
                    // prefix itself.
                    print(QStringLiteral("[WebBridge] 服务器记录删除成功"));
                    // The cached server record goes only on success. After a failure it stays in
                    // the cache and in the next push, while the local session is still deleted.
                    if (self)
                        self->m_records.removeServerRecords(serverId);
                } else {
                    print(QStringLiteral("[WebBridge] 服务器记录删除失败: ") + APIResponseError::textualForm(result.error()));
                }
                if (manager)
                    manager->deleteSession(id);
                print(QStringLiteral("[WebBridge] 本地记录已删除"));
                if (self)
                    self->sendDataToWeb();
            });
        });
        return;
    }
    if (m_records.serverRecord(id)) {
        m_page.print(QStringLiteral("找到服务器会话: ") + id);
        // Here id is itself the server's id. The indicator stays up until the reply.
        m_page.evaluate(BridgePage::guardedCall(QStringLiteral("showLoadingIndicator"), ScriptLiteral::quoted(QStringLiteral("正在删除..."))));
        m_options.service.deleteLongAudio(id, [self = QPointer(this), id](Result<bool> result) {
            Dispatch::mainAsync([self, id, result = std::move(result)] {
                if (!self)
                    return;
                // Hidden before the result is looked at, so that a failure does not leave it up.
                self->m_page.evaluate(BridgePage::guardedCall(QStringLiteral("hideLoadingIndicator")));
                if (!result.ok()) {
                    self->m_page.print(QStringLiteral("服务器记录删除失败: ") + APIResponseError::textualForm(result.error()));
                    // The message becomes part of script source, so it has to be a quoted literal;
                    // the single arg call below fills both places marked %1.
                    const QString text = ScriptLiteral::quoted(QStringLiteral("删除失败: ") + result.error().localizedDescription());
                    self->m_page.evaluate(QStringLiteral("if (typeof window.showError === 'function') { window.showError(%1); } else { alert(%1); }")
                                       .arg(text));
                    // The cache is untouched and nothing is pushed, so the record stays in the
                    // list.
                    return;
                }
                self->m_page.print(QStringLiteral("服务器记录删除成功"));
                self->m_records.removeServerRecords(id);
                self->sendCombinedDataToWeb();
            });
        });
        return;
    }
    m_page.print(QStringLiteral("WARNING: 未找到会话: ") + id);
}

// ---- Detail, navigation and AI features -------------------------------------------------------

void WebHistoryBridge::handleNavigateToList()
{
    m_page.print(QStringLiteral("Navigating back to list page"));
    const std::optional<QString> page = m_options.pages.listPage();
    // With no list page to load, the detail page is not left either.
    if (!page)
        return;
    if (m_page.webView())
        m_page.webView()->loadPage(AppPaths::resourceUrl(*page));
    // The detail page is left: what is still on its way to it is dropped.
    m_details.leave();
    // The pause gives the list page time to load before data is sent to it.
    m_page.later(kListDelay, [this] { sendCombinedDataToWeb(); });
}

void WebHistoryBridge::handleGoBack()
{
    m_page.print(QStringLiteral("Going back to list view"));
    // Switches views inside the page already loaded; unlike handleNavigateToList it loads nothing
    // and pushes nothing.
    m_page.evaluateReporting(QStringLiteral("window.showListView()"), {}, QStringLiteral("Error navigating back: "));
}

void WebHistoryBridge::refreshData()
{
    m_page.print(QStringLiteral("Refreshing data from native"));
    sendCombinedDataToWeb();
    if (m_options.isLoggedIn())
        pushAfterLoading(1);
}

void WebHistoryBridge::handleLoadMore()
{
    m_page.print(QStringLiteral("Loading more data"));
    // A request during a running load would be dropped, so none is made. With page 2 loaded this
    // asks for page 3, and the push that follows carries the whole cache.
    if (m_server.hasMorePages() && !m_server.isLoading())
        pushAfterLoading(m_server.currentPage() + 1);
}

// Every way out reports through sendAIResult, except when the bridge has gone by the time of the
// reply. A local session is looked up before a server record, and only the latter can lead to a
// request.
void WebHistoryBridge::handleProcessWithAI(const QString& sessionId, const std::optional<QString>& apiPath)
{
    m_page.print(QStringLiteral("Processing with AI for session: ") + sessionId);
    QString text;
    bool isLocal = false;
    if (const std::optional<LongRecordingSession> session = m_records.localSession(sessionId)) {
        text = session->recognizedText;
        isLocal = true;
    } else if (const std::optional<LongAudioItem> item = m_records.serverRecord(sessionId)) {
        text = item->text;
    }
    // Covers an unknown id as well as a recording whose text is empty, since text starts out
    // empty.
    if (text.isEmpty()) {
        m_page.print(QStringLiteral("No text found for session: ") + sessionId);
        return sendAIResult(false, std::nullopt, QStringLiteral("没有找到可处理的文本"));
    }
    if (isLocal || !apiPath) {
        // Only the server processes recordings: there is nothing to make up a result from here.
        m_page.print(QStringLiteral("Processing local session with AI"));
        return sendAIResult(false, std::nullopt, QStringLiteral("AI处理功能暂不可用"));
    }
    // The path opens this branch and is printed; the request itself is made with the session id.
    m_page.print(QStringLiteral("Calling AI API: ") + *apiPath);
    // The original text travels along to stand in for a reply that has none.
    m_options.service.processWithAI(sessionId, [self = QPointer(this), text](Result<LongAudioAIProcessResponse> result) {
        Dispatch::mainAsync([self, text, result = std::move(result)] {
            if (!self)
                return;
            if (!result.ok()) {
                self->m_page.print(QStringLiteral("AI processing failed: ") + APIResponseError::textualForm(result.error()));
                self->sendAIResult(false, std::nullopt, result.error().localizedDescription());
                return;
            }
            self->m_page.print(QStringLiteral("AI processing successful"));
            // Both texts are filled in whatever the reply lacks: without processedText the
            // original is sent, without a summary an empty string.
            self->sendAIResult(true,
                               QJsonObject{
                                   {QStringLiteral("message"), QStringLiteral("AI处理完成")},
                                   {QStringLiteral("recognizedText"), result->processedText.value_or(text)},
                                   {QStringLiteral("summary"), result->summary.value_or(QString())},
                               },
                               std::nullopt);
            // The result goes out first, then the list is pushed and, when signed in, reloaded.
            self->refreshData();
        });
    });
}

// Keys without a value are left out rather than set to null: a failure gives
// {"error":"...","success":false}.
void WebHistoryBridge::sendAIResult(bool success, const std::optional<QJsonObject>& data, const std::optional<QString>& error)
{
    QJsonObject result{{QStringLiteral("success"), success}};
    if (data)
        result.insert(QStringLiteral("data"), *data);
    if (error)
        result.insert(QStringLiteral("error"), *error);
    // The compact JSON is placed in the call as its argument, where it reads as an object literal.
    m_page.evaluateReporting(BridgePage::guardedCall(QStringLiteral("onAIProcessComplete"), BridgePage::compactJson(result)),
                      QStringLiteral("AI result sent successfully"), QStringLiteral("Error sending AI result: "));
}
