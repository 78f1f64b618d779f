#include "WebHistoryBridge.h"

#include "api/APIResponseError.h"
#include "base/NotificationCenter.h"
#include "history/AudioFileDuration.h"
#include "history/HistoryLogText.h"
#include "history/ScriptLiteral.h"
#include "history/WebHistoryData.h"
#include "platform/store/AppPaths.h"
#include "platform/store/AtomicFile.h"
#include "services/LoginScope.h"
#include "util/LogText.h"
#include "util/NotificationNames.h"

#include <QJsonDocument>

#include <algorithm>
#include <iterator>

namespace {

using namespace std::chrono_literals;
using Status = LongRecordingSession::RecordingStatus;

// Defines window.updateHistoryData when the page lacks it: the data is kept in
// window.currentData, handed to the page's own window.originalUpdateHistoryData, and counted in
// the page's list when it has one.
const char* const kMinimalUpdateScript = R"JS(
(function () {
    if (typeof window.updateHistoryData === 'function')
        return 'injected';
    window.updateHistoryData = function (data) {
        console.log('[注入函数] 收到数据更新:', data);
        window.currentData = data;
        if (typeof window.originalUpdateHistoryData === 'function')
            window.originalUpdateHistoryData(data);
        var container = document.getElementById('sessions-container');
        var emptyState = document.getElementById('empty-state');
        if (!container || !emptyState)
            return;
        var sessions = (data && data.completedSessions) || [];
        container.textContent = '';
        if (sessions.length > 0) {
            emptyState.style.display = 'none';
            var line = document.createElement('div');
            line.style.color = 'white';
            line.style.padding = '20px';
            line.textContent = '已加载 ' + sessions.length + ' 条录音记录';
            container.appendChild(line);
        } else {
            emptyState.style.display = 'flex';
        }
    };
    return 'injected';
})()
)JS";

// A script's completion value as a line shows it.
QString described(const QVariant& value)
{
    if (!value.isValid())
        return QStringLiteral("nil");
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList)
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    return value.toString();
}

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
    JSMessageType type;
    const char* logged;
    const char* title;
    const char* message;
    bool needsWebView;
};
constexpr AnnouncedFeature kAnnouncedFeatures[] = {
    {JSMessageType::ViewMindMap, "Viewing mind map for session: ", "查看脑图", "脑图功能即将推出", false},
    {JSMessageType::ViewTodoList, "Viewing todo list for session: ", "待办事项", "待办事项提取功能即将推出", false},
    {JSMessageType::ViewAISummary, "Viewing AI summary for session: ", "AI总结", "AI总结功能即将推出", false},
    {JSMessageType::ExtractKeywords, "Extracting keywords for session: ", "提取关键词", "关键词提取功能即将推出", true},
    {JSMessageType::GenerateMindMap, "Generating mind map for session: ", "生成思维导图", "思维导图功能即将推出，敬请期待！", false},
    {JSMessageType::ExtractTodos, "Extracting todos for session: ", "提取待办事项", "待办事项提取功能即将推出", true},
};

QString optionalText(const std::optional<QString>& text)
{
    return text.value_or(QStringLiteral("nil"));
}

} // namespace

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
      m_textActions(m_page, m_records, m_options.openUrl)
{
    if (LongRecordingManager* manager = m_records.manager())
        manager->checkAndUploadPendingRecordings();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.observe(QStringLiteral("longRecordingUploadSuccess"), this, [this](const QVariantMap&) { handleUploadSuccess(); });
    center.observe(NotificationNames::LoginCleared, this, [this](const QVariantMap&) { dropServerRecords(); });
    center.observe(NotificationNames::LoginSuccess, this, [this](const QVariantMap&) { reloadServerRecords(); });
}

WebHistoryBridge::~WebHistoryBridge()
{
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
    if (!m_options.isLoggedIn())
        return sendCombinedDataToWeb();
    pushAfterLoading(1);
}

void WebHistoryBridge::pushAfterLoading(qint64 page)
{
    loadServerHistory(page, [self = QPointer(this)] {
        if (self)
            self->sendCombinedDataToWeb();
    });
}

void WebHistoryBridge::sendDataToWeb()
{
    if (!m_records.manager()) {
        m_page.print(QStringLiteral("ERROR: longRecordingManager 为 nil"));
        return;
    }
    if (!m_page.webView()) {
        m_page.print(QStringLiteral("ERROR: webView 为 nil，无法发送数据"));
        return;
    }
    if (m_retryCount >= kMaxRetries) {
        m_page.print(QStringLiteral("ERROR: 达到最大重试次数，停止尝试"));
        m_retryCount = 0;
        return;
    }
    m_page.print(QStringLiteral("sendDataToWeb 被调用，尝试次数: %1").arg(m_retryCount + 1));
    m_page.webView()->evaluateJavaScript(QStringLiteral("typeof window.updateHistoryData"),
                                  [self = QPointer(this)](Result<QVariant> result) {
        if (!self)
            return;
        if (!result.ok()) {
            self->m_page.print(QStringLiteral("ERROR: 执行JavaScript时出错: ") + result.error().localizedDescription());
            return;
        }
        if (result->toString() == u"function") {
            self->m_page.print(QStringLiteral("JavaScript 函数已就绪，发送数据"));
            self->m_retryCount = 0;
            self->sendCombinedDataToWeb();
            if (self->m_options.isLoggedIn() && self->m_records.serverCache().isEmpty() && !self->m_isLoadingHistory)
                self->pushAfterLoading(1);
            return;
        }
        self->m_page.print(QStringLiteral("JavaScript 函数未就绪，结果: ") + described(*result));
        ++self->m_retryCount;
        if (self->m_retryCount < kMaxRetries)
            self->m_page.later(kRetryDelay, [self] { self->sendDataToWeb(); });
    });
}

void WebHistoryBridge::sendCombinedDataToWeb()
{
    if (!m_page.webView() || !m_records.manager()) {
        m_page.print(QStringLiteral("ERROR: webView 或 longRecordingManager 为 nil"));
        return;
    }
    m_page.print(QStringLiteral("sendCombinedDataToWeb 被调用"));
    m_page.print(QStringLiteral("本地待处理数量: %1").arg(m_records.manager()->recordingSessions().size()));
    m_page.print(QStringLiteral("服务器缓存数量: %1").arg(m_records.serverCache().size()));
    HistoryWebHost* webView = m_page.webView();
    const QPointer<LongRecordingManager> manager = m_records.manager();
    webView->evaluateJavaScript(QStringLiteral("typeof window.updateHistoryData"),
                                [self = QPointer(this), webView, manager](Result<QVariant> result) {
        if (!self)
            return;
        if (!result.ok() || result->toString() == u"function") {
            self->updateHistoryData(webView, manager);
            return;
        }
        self->m_page.print(QStringLiteral("WARNING: updateHistoryData 函数不存在，尝试注入"));
        webView->evaluateJavaScript(QString::fromUtf8(kMinimalUpdateScript), [self, webView, manager](Result<QVariant> injected) {
            if (!self)
                return;
            if (injected.ok())
                self->m_page.print(QStringLiteral("函数注入成功"));
            else
                self->m_page.print(QStringLiteral("注入函数失败: ") + injected.error().localizedDescription());
            self->updateHistoryData(webView, manager);
        });
    });
}

void WebHistoryBridge::updateHistoryData(HistoryWebHost* webView, LongRecordingManager* manager)
{
    // The web view outlives the bridge; the manager may be gone by now.
    if (!manager || webView != m_page.webView())
        return;
    QList<LongRecordingSession> sessions = manager->recordingSessions();
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const LongRecordingSession& a, const LongRecordingSession& b) { return a.timestamp > b.timestamp; });
    WebHistoryData data;
    for (const LongRecordingSession& session : sessions) {
        switch (session.status) {
        case Status::UploadFailed: data.pendingQueue.failed.append(m_records.rows().convertToWebSessionData(session)); break;
        case Status::Uploading: data.pendingQueue.uploading.append(m_records.rows().convertToWebSessionData(session)); break;
        case Status::Recording:
        case Status::LocalSaved: data.pendingQueue.pending.append(m_records.rows().convertToWebSessionData(session)); break;
        default: break;
        }
    }
    m_page.print(QStringLiteral("待处理队列 - 失败: %1, 上传中: %2, 待上传: %3")
              .arg(data.pendingQueue.failed.size())
              .arg(data.pendingQueue.uploading.size())
              .arg(data.pendingQueue.pending.size()));
    for (const LongAudioItem& item : m_records.serverCache()) {
        const WebSessionData row = m_records.rows().convertServerItemToWebSessionData(item);
        m_page.print(QStringLiteral("转换服务器数据: ID=%1, timestamp=%2, status=%3").arg(row.id, row.timestamp, row.status));
        data.completedSessions.append(row);
    }
    m_page.print(QStringLiteral("已完成会话数量: %1").arg(data.completedSessions.size()));
    data.pendingQueue.totalCount = sessions.size();
    data.pendingQueue.hasIssues = !data.pendingQueue.failed.isEmpty();
    data.isRecording = manager->isRecording();
    if (data.isRecording)
        data.recordingDuration = manager->formattedDuration();
    data.isPaused = manager->isPaused();
    data.hasMore = m_hasMorePages;

    const QJsonObject object = data.toJson();
    const QString json = BridgePage::compactJson(object);
    m_page.print(QStringLiteral("准备发送数据到 Web，数据长度: %1").arg(json.size()));
    m_page.print(QStringLiteral("JSON数据预览: ") + HistoryLogText::maskedJson(object).left(500) + QStringLiteral("..."));
    webView->evaluateJavaScript(QStringLiteral("window.updateHistoryData(") + json + u')',
                                [self = QPointer(this)](Result<QVariant> result) {
        if (!self)
            return;
        if (result.ok())
            self->m_page.print(QStringLiteral("成功发送数据到 Web，result: ") + described(*result));
        else
            self->m_page.print(QStringLiteral("ERROR: 发送数据到 Web 失败: ") + result.error().localizedDescription());
    });
}

void WebHistoryBridge::dropServerRecords()
{
    m_page.print(QStringLiteral("已退出登录，清空服务器记录"));
    m_records.clearServerCache();
    m_currentPage = 1;
    m_hasMorePages = true;
    m_isLoadingHistory = false; // what still runs was asked for the login that is gone
    sendCombinedDataToWeb();
}

void WebHistoryBridge::reloadServerRecords()
{
    m_isLoadingHistory = false; // what still runs was asked for another login
    if (m_options.isLoggedIn())
        pushAfterLoading(1);
}

void WebHistoryBridge::loadServerHistory(qint64 page, std::function<void()> completion)
{
    if (m_isLoadingHistory) {
        m_page.print(QStringLiteral("正在加载中，跳过重复请求"));
        return;
    }
    m_page.print(QStringLiteral("开始加载服务器历史记录，页码: %1").arg(page));
    m_isLoadingHistory = true;
    const LatestRequest::Ticket load = m_historyLoads.start();
    const LoginScope login = LoginScope::current();
    m_options.service.getLongAudioHistory(page, kHistoryPageSize,
                                          [self = QPointer(this), page, load, login, completion = std::move(completion)](
                                              Result<LongAudioHistoryResponse> result) {
        Dispatch::mainAsync([self, page, load, login, completion, result = std::move(result)] {
            if (!self)
                return;
            // A load started since, for the login of now, owns the flag.
            if (self->m_historyLoads.isNewest(load))
                self->m_isLoadingHistory = false;
            if (!login.isCurrent()) {
                self->m_page.print(QStringLiteral("登录已变更，丢弃上一个登录的服务器记录"));
                return;
            }
            if (!result.ok()) {
                self->m_page.print(QStringLiteral("加载服务器历史记录失败: ") + APIResponseError::textualForm(result.error()));
                self->m_page.print(QStringLiteral("错误详情: ") + result.error().localizedDescription());
                completion();
                return;
            }
            const LongAudioHistoryResponse& reply = result.value();
            self->m_page.print(QStringLiteral("服务器返回数据: %1 条").arg(reply.list.size()));
            self->m_page.print(QStringLiteral("hasMore: %1, pageCount: %2")
                            .arg(LogText::boolean(reply.hasMore))
                            .arg(reply.pageCount));
            self->m_records.storePage(page, reply.list);
            self->m_hasMorePages = reply.hasMore;
            self->m_currentPage = page;
            self->m_page.print(QStringLiteral("加载服务器历史记录成功，页码: %1, 总缓存数量: %2").arg(page).arg(self->m_records.serverCache().size()));
            self->m_page.print(QStringLiteral("准备发送合并数据到Web..."));
            completion();
        });
    });
}

// ---- Dispatch ---------------------------------------------------------------------------------

void WebHistoryBridge::handleMessage(const QString& name, const JsonNode& body)
{
    const QString loggable = JSMessage::loggableBody(body.value);
    m_page.print(QStringLiteral("收到消息: %1, body: %2").arg(name, loggable));
    const std::optional<JSMessageType> type = JSMessageTypes::fromRawValue(name);
    if (!type) {
        m_page.print(QStringLiteral("Unknown message type: ") + name);
        return;
    }
    m_page.print(QStringLiteral("消息类型识别: ") + name);
    std::optional<JSMessage> message;
    if (body.value.isObject()) {
        m_page.print(QStringLiteral("消息体字典: ") + loggable);
        QString problem;
        message = JSMessage::fromJson(body, &problem);
        if (!message) {
            m_page.print(QStringLiteral("Error decoding message: ") + problem);
            m_page.print(QStringLiteral("messageBody: ") + loggable);
            return;
        }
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
        if (sessionId)
            handler(*sessionId);
    };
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
        if (message && message->text)
            m_textActions.copyText(*message->text);
        return;
    case JSMessageType::GenerateSummary:
        return withId([this](const QString& id) {
            if (!m_records.localSession(id))
                return;
            m_page.print(QStringLiteral("Generating summary for session: ") + id);
            m_page.showAlert(QStringLiteral("AI总结"), QStringLiteral("AI总结功能即将推出"));
        });
    case JSMessageType::ShowDetail:
        return withId([this](const QString& id) {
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
        return withId([this, &message](const QString& id) { handleProcessWithAI(id, message->apiPath); });
    case JSMessageType::ExportText: return withId([this](const QString& id) { m_textActions.exportText(id); });
    case JSMessageType::ShareSession: return withId([this](const QString& id) { m_textActions.share(id); });
    case JSMessageType::UploadAudioFile: return m_upload.receive(message);
    case JSMessageType::RefreshDetail: return m_details.refresh(message ? message->sessionId : std::nullopt);
    }
}

// ---- Session actions --------------------------------------------------------------------------

void WebHistoryBridge::announceFeature(JSMessageType type, const QString& sessionId)
{
    const auto feature = std::find_if(std::begin(kAnnouncedFeatures), std::end(kAnnouncedFeatures),
                                      [type](const AnnouncedFeature& f) { return f.type == type; });
    m_page.print(QString::fromUtf8(feature->logged) + sessionId);
    if ((m_page.webView() || !feature->needsWebView) && m_records.findSessionData(sessionId))
        m_page.showAlert(QString::fromUtf8(feature->title), QString::fromUtf8(feature->message));
}

void WebHistoryBridge::handleDeleteSession(const std::optional<JSMessage>& message)
{
    m_page.print(QStringLiteral("handleDeleteSession 被调用, message: ") + (message ? optionalText(message->sessionId) : QStringLiteral("nil")));
    if (!message || !message->sessionId) {
        m_page.print(QStringLiteral("ERROR: 没有 sessionId"));
        return;
    }
    if (!m_records.manager()) {
        m_page.print(QStringLiteral("ERROR: longRecordingManager 为 nil"));
        return;
    }
    const QString id = *message->sessionId;
    m_page.print(QStringLiteral("准备删除 session: ") + id);
    if (const std::optional<LongRecordingSession> session = m_records.localSession(id)) {
        m_page.print(QStringLiteral("找到本地会话: ") + id);
        if (!session->serverId || session->serverId->isEmpty()) {
            m_records.manager()->deleteSession(id);
            m_page.print(QStringLiteral("本地记录已删除（无服务器记录）"));
            sendDataToWeb();
            return;
        }
        const QString serverId = *session->serverId;
        m_page.print(QStringLiteral("删除服务器记录: ") + serverId);
        // The local deletion follows the reply whatever it is, even when the page has gone.
        m_options.service.deleteLongAudio(serverId, [self = QPointer(this), manager = QPointer(m_records.manager()), id, serverId,
                                                     print = m_options.print](Result<bool> result) {
            Dispatch::mainAsync([self, manager, id, serverId, print, result = std::move(result)] {
                if (result.ok()) {
                    print(QStringLiteral("[WebBridge] 服务器记录删除成功"));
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
        m_page.evaluate(BridgePage::guardedCall(QStringLiteral("showLoadingIndicator"), ScriptLiteral::quoted(QStringLiteral("正在删除..."))));
        m_options.service.deleteLongAudio(id, [self = QPointer(this), id](Result<bool> result) {
            Dispatch::mainAsync([self, id, result = std::move(result)] {
                if (!self)
                    return;
                self->m_page.evaluate(BridgePage::guardedCall(QStringLiteral("hideLoadingIndicator")));
                if (!result.ok()) {
                    self->m_page.print(QStringLiteral("服务器记录删除失败: ") + APIResponseError::textualForm(result.error()));
                    const QString text = ScriptLiteral::quoted(QStringLiteral("删除失败: ") + result.error().localizedDescription());
                    self->m_page.evaluate(QStringLiteral("if (typeof window.showError === 'function') { window.showError(%1); } else { alert(%1); }")
                                       .arg(text));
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
    if (!page)
        return;
    if (m_page.webView())
        m_page.webView()->loadPage(AppPaths::resourceUrl(*page));
    // The detail page is left: what is still on its way to it is dropped.
    m_details.leave();
    m_page.later(kListDelay, [this] { sendCombinedDataToWeb(); });
}

void WebHistoryBridge::handleGoBack()
{
    m_page.print(QStringLiteral("Going back to list view"));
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
    if (m_hasMorePages && !m_isLoadingHistory)
        pushAfterLoading(m_currentPage + 1);
}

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
    if (text.isEmpty()) {
        m_page.print(QStringLiteral("No text found for session: ") + sessionId);
        return sendAIResult(false, std::nullopt, QStringLiteral("没有找到可处理的文本"));
    }
    if (isLocal || !apiPath) {
        // Only the server processes recordings: there is nothing to make up a result from here.
        m_page.print(QStringLiteral("Processing local session with AI"));
        return sendAIResult(false, std::nullopt, QStringLiteral("AI处理功能暂不可用"));
    }
    m_page.print(QStringLiteral("Calling AI API: ") + *apiPath);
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
            self->sendAIResult(true,
                               QJsonObject{
                                   {QStringLiteral("message"), QStringLiteral("AI处理完成")},
                                   {QStringLiteral("recognizedText"), result->processedText.value_or(text)},
                                   {QStringLiteral("summary"), result->summary.value_or(QString())},
                               },
                               std::nullopt);
            self->refreshData();
        });
    });
}

void WebHistoryBridge::sendAIResult(bool success, const std::optional<QJsonObject>& data, const std::optional<QString>& error)
{
    QJsonObject result{{QStringLiteral("success"), success}};
    if (data)
        result.insert(QStringLiteral("data"), *data);
    if (error)
        result.insert(QStringLiteral("error"), *error);
    m_page.evaluateReporting(BridgePage::guardedCall(QStringLiteral("onAIProcessComplete"), BridgePage::compactJson(result)),
                      QStringLiteral("AI result sent successfully"), QStringLiteral("Error sending AI result: "));
}
