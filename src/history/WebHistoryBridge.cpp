#include "WebHistoryBridge.h"

#include "api/APIResponseError.h"
#include "base/NotificationCenter.h"
#include "history/AudioFileDuration.h"
#include "history/ScriptLiteral.h"
#include "history/WebHistoryData.h"
#include "platform/store/AppPaths.h"
#include "platform/store/AtomicFile.h"
#include "util/LogText.h"
#include "util/MailUrl.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <iterator>
#include <cmath>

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

// Sends a detail object to window.updateDetailData, waiting once 500 ms for a page that has
// not defined it yet.
const char* const kDetailScript = R"JS(
(function (detail) {
    if (typeof window.updateDetailData === 'function') {
        window.updateDetailData(detail);
        return;
    }
    console.log('[WebBridge] updateDetailData function not found, waiting...');
    setTimeout(function () {
        if (typeof window.updateDetailData === 'function')
            window.updateDetailData(detail);
    }, 500);
})(%1)
)JS";

QString compactJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A call of the page's function that runs only when the page defines it.
QString guardedCall(const QString& function, const QString& arguments = {})
{
    return QStringLiteral("if (typeof window.%1 === 'function') { window.%1(%2); }").arg(function, arguments);
}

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

// A file name proposed to the save dialog: "/" and control characters become "_", so a
// server's text cannot name a folder.
QString safeFileName(const QString& name)
{
    QString safe = name;
    for (QChar& c : safe) {
        if (c == u'/' || c.category() == QChar::Other_Control)
            c = u'_';
    }
    return safe;
}

// A session's creation time as the export names it: "2025-01-02 03:04:05 +0000". The journal
// may hold any number: one past the years 1 to 9999 is held at the nearer end, and one that is no
// number counts as 0, as the journal writes it.
QString exportTime(const LongRecordingSession& session)
{
    static const double kFirst = double(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
    static const double kLast = double(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC).toSecsSinceEpoch());
    const double timestamp = std::isnan(session.timestamp) ? 0 : session.timestamp;
    const double seconds = std::clamp(std::floor(timestamp + LongRecordingSession::kReferenceDateSince1970), kFirst, kLast);
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        + QStringLiteral(" +0000");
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

// One opened detail page. For a cached server record the row goes out after the page's delay
// unless the server's detail has arrived by then, which goes out instead; a detail arriving later
// goes out at once. (Sent sooner, it would reach the page being left.) Whatever is meant for a
// detail page that has been left since is dropped.
struct WebHistoryBridge::DetailDelivery {
    bool delayPassed = false;
    std::optional<WebSessionData> serverDetail;
};

WebHistoryBridge::WebHistoryBridge(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_manager(m_options.manager), m_rows(m_options.timeZoneId)
{
    if (m_manager)
        m_manager->checkAndUploadPendingRecordings();
    NotificationCenter::defaultCenter().observe(QStringLiteral("longRecordingUploadSuccess"), this,
                                                [this](const QVariantMap&) { handleUploadSuccess(); });
}

WebHistoryBridge::~WebHistoryBridge()
{
    if (m_webView) {
        for (const QString& name : JSMessageTypes::allRawValues())
            m_webView->removeMessageHandler(name);
    }
}

void WebHistoryBridge::setWebView(HistoryWebHost* webView)
{
    m_webView = webView;
}

void WebHistoryBridge::print(const QString& text) const
{
    m_options.print(QStringLiteral("[WebBridge] ") + text);
}

void WebHistoryBridge::later(std::chrono::milliseconds delay, std::function<void()> block)
{
    m_options.scheduleOnMain(delay, Dispatch::whileAlive(this, std::move(block)));
}

void WebHistoryBridge::evaluate(const QString& script, HistoryWebHost::ScriptCompletion completion)
{
    if (m_webView)
        m_webView->evaluateJavaScript(script, std::move(completion));
}

void WebHistoryBridge::evaluateReporting(const QString& script, const QString& sentLine, const QString& failurePrefix)
{
    evaluate(script, [self = QPointer(this), sentLine, failurePrefix](Result<QVariant> result) {
        if (!self)
            return;
        if (!result.ok())
            self->print(failurePrefix + result.error().localizedDescription());
        else if (!sentLine.isEmpty())
            self->print(sentLine);
    });
}

// ---- Pushes -----------------------------------------------------------------------------------

void WebHistoryBridge::handleUploadSuccess()
{
    print(QStringLiteral("收到上传成功通知，刷新服务器数据"));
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
    if (!m_manager) {
        print(QStringLiteral("ERROR: longRecordingManager 为 nil"));
        return;
    }
    if (!m_webView) {
        print(QStringLiteral("ERROR: webView 为 nil，无法发送数据"));
        return;
    }
    if (m_retryCount >= kMaxRetries) {
        print(QStringLiteral("ERROR: 达到最大重试次数，停止尝试"));
        m_retryCount = 0;
        return;
    }
    print(QStringLiteral("sendDataToWeb 被调用，尝试次数: %1").arg(m_retryCount + 1));
    m_webView->evaluateJavaScript(QStringLiteral("typeof window.updateHistoryData"),
                                  [self = QPointer(this)](Result<QVariant> result) {
        if (!self)
            return;
        if (!result.ok()) {
            self->print(QStringLiteral("ERROR: 执行JavaScript时出错: ") + result.error().localizedDescription());
            return;
        }
        if (result->toString() == u"function") {
            self->print(QStringLiteral("JavaScript 函数已就绪，发送数据"));
            self->m_retryCount = 0;
            self->sendCombinedDataToWeb();
            if (self->m_options.isLoggedIn() && self->m_serverHistoryCache.isEmpty() && !self->m_isLoadingHistory)
                self->pushAfterLoading(1);
            return;
        }
        self->print(QStringLiteral("JavaScript 函数未就绪，结果: ") + described(*result));
        ++self->m_retryCount;
        if (self->m_retryCount < kMaxRetries)
            self->later(kRetryDelay, [self] { self->sendDataToWeb(); });
    });
}

void WebHistoryBridge::sendCombinedDataToWeb()
{
    if (!m_webView || !m_manager) {
        print(QStringLiteral("ERROR: webView 或 longRecordingManager 为 nil"));
        return;
    }
    print(QStringLiteral("sendCombinedDataToWeb 被调用"));
    print(QStringLiteral("本地待处理数量: %1").arg(m_manager->recordingSessions().size()));
    print(QStringLiteral("服务器缓存数量: %1").arg(m_serverHistoryCache.size()));
    HistoryWebHost* webView = m_webView;
    const QPointer<LongRecordingManager> manager = m_manager;
    webView->evaluateJavaScript(QStringLiteral("typeof window.updateHistoryData"),
                                [self = QPointer(this), webView, manager](Result<QVariant> result) {
        if (!self)
            return;
        if (!result.ok() || result->toString() == u"function") {
            self->updateHistoryData(webView, manager);
            return;
        }
        self->print(QStringLiteral("WARNING: updateHistoryData 函数不存在，尝试注入"));
        webView->evaluateJavaScript(QString::fromUtf8(kMinimalUpdateScript), [self, webView, manager](Result<QVariant> injected) {
            if (!self)
                return;
            if (injected.ok())
                self->print(QStringLiteral("函数注入成功"));
            else
                self->print(QStringLiteral("注入函数失败: ") + injected.error().localizedDescription());
            self->updateHistoryData(webView, manager);
        });
    });
}

void WebHistoryBridge::updateHistoryData(HistoryWebHost* webView, LongRecordingManager* manager)
{
    // The web view outlives the bridge; the manager may be gone by now.
    if (!manager || webView != m_webView)
        return;
    QList<LongRecordingSession> sessions = manager->recordingSessions();
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const LongRecordingSession& a, const LongRecordingSession& b) { return a.timestamp > b.timestamp; });
    WebHistoryData data;
    for (const LongRecordingSession& session : sessions) {
        switch (session.status) {
        case Status::UploadFailed: data.pendingQueue.failed.append(m_rows.convertToWebSessionData(session)); break;
        case Status::Uploading: data.pendingQueue.uploading.append(m_rows.convertToWebSessionData(session)); break;
        case Status::Recording:
        case Status::LocalSaved: data.pendingQueue.pending.append(m_rows.convertToWebSessionData(session)); break;
        default: break;
        }
    }
    print(QStringLiteral("待处理队列 - 失败: %1, 上传中: %2, 待上传: %3")
              .arg(data.pendingQueue.failed.size())
              .arg(data.pendingQueue.uploading.size())
              .arg(data.pendingQueue.pending.size()));
    for (const LongAudioItem& item : m_serverHistoryCache) {
        const WebSessionData row = m_rows.convertServerItemToWebSessionData(item);
        print(QStringLiteral("转换服务器数据: ID=%1, timestamp=%2, status=%3").arg(row.id, row.timestamp, row.status));
        data.completedSessions.append(row);
    }
    print(QStringLiteral("已完成会话数量: %1").arg(data.completedSessions.size()));
    data.pendingQueue.totalCount = sessions.size();
    data.pendingQueue.hasIssues = !data.pendingQueue.failed.isEmpty();
    data.isRecording = manager->isRecording();
    if (data.isRecording)
        data.recordingDuration = manager->formattedDuration();
    data.isPaused = manager->isPaused();
    data.hasMore = m_hasMorePages;

    const QString json = compactJson(data.toJson());
    print(QStringLiteral("准备发送数据到 Web，数据长度: %1").arg(json.size()));
    print(QStringLiteral("JSON数据预览: ") + json.left(500) + QStringLiteral("..."));
    webView->evaluateJavaScript(QStringLiteral("window.updateHistoryData(") + json + u')',
                                [self = QPointer(this)](Result<QVariant> result) {
        if (!self)
            return;
        if (result.ok())
            self->print(QStringLiteral("成功发送数据到 Web，result: ") + described(*result));
        else
            self->print(QStringLiteral("ERROR: 发送数据到 Web 失败: ") + result.error().localizedDescription());
    });
}

void WebHistoryBridge::loadServerHistory(qint64 page, std::function<void()> completion)
{
    if (m_isLoadingHistory) {
        print(QStringLiteral("正在加载中，跳过重复请求"));
        return;
    }
    print(QStringLiteral("开始加载服务器历史记录，页码: %1").arg(page));
    m_isLoadingHistory = true;
    m_options.service.getLongAudioHistory(page, kHistoryPageSize,
                                          [self = QPointer(this), page, completion = std::move(completion)](
                                              Result<LongAudioHistoryResponse> result) {
        Dispatch::mainAsync([self, page, completion, result = std::move(result)] {
            if (!self)
                return;
            self->m_isLoadingHistory = false;
            if (!result.ok()) {
                self->print(QStringLiteral("加载服务器历史记录失败: ") + APIResponseError::textualForm(result.error()));
                self->print(QStringLiteral("错误详情: ") + result.error().localizedDescription());
                completion();
                return;
            }
            const LongAudioHistoryResponse& reply = result.value();
            self->print(QStringLiteral("服务器返回数据: %1 条").arg(reply.list.size()));
            self->print(QStringLiteral("hasMore: %1, pageCount: %2")
                            .arg(LogText::boolean(reply.hasMore))
                            .arg(reply.pageCount));
            if (page == 1)
                self->m_serverHistoryCache = reply.list;
            else
                self->m_serverHistoryCache.append(reply.list);
            self->m_hasMorePages = reply.hasMore;
            self->m_currentPage = page;
            self->print(QStringLiteral("加载服务器历史记录成功，页码: %1, 总缓存数量: %2").arg(page).arg(self->m_serverHistoryCache.size()));
            self->print(QStringLiteral("准备发送合并数据到Web..."));
            completion();
        });
    });
}

void WebHistoryBridge::showDetail(const LongRecordingSession& session)
{
    if (!m_webView)
        return;
    const QString json = compactJson(m_rows.convertToWebSessionData(session).toJson());
    later(0ms, [this, json] {
        evaluateReporting(QStringLiteral("window.showDetailView(") + json + u')', {},
                          QStringLiteral("Error sending detail to web: "));
    });
}

// ---- Finding recordings -----------------------------------------------------------------------

std::optional<LongRecordingSession> WebHistoryBridge::localSession(const QString& id) const
{
    if (!m_manager)
        return std::nullopt;
    for (const LongRecordingSession& session : m_manager->recordingSessions()) {
        if (session.id == id)
            return session;
    }
    return std::nullopt;
}

std::optional<LongAudioItem> WebHistoryBridge::serverRecord(const QString& id) const
{
    for (const LongAudioItem& item : m_serverHistoryCache) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

std::optional<WebSessionData> WebHistoryBridge::findSessionData(const QString& id) const
{
    if (const std::optional<LongRecordingSession> session = localSession(id))
        return m_rows.convertToWebSessionData(*session);
    if (const std::optional<LongAudioItem> item = serverRecord(id))
        return m_rows.convertServerItemToWebSessionData(*item);
    return std::nullopt;
}

void WebHistoryBridge::removeCachedRecords(const QString& id)
{
    m_serverHistoryCache.removeIf([&id](const LongAudioItem& item) { return item.id == id; });
}

// ---- Dispatch ---------------------------------------------------------------------------------

void WebHistoryBridge::handleMessage(const QString& name, const JsonNode& body)
{
    const QString loggable = JSMessage::loggableBody(body.value);
    print(QStringLiteral("收到消息: %1, body: %2").arg(name, loggable));
    const std::optional<JSMessageType> type = JSMessageTypes::fromRawValue(name);
    if (!type) {
        print(QStringLiteral("Unknown message type: ") + name);
        return;
    }
    print(QStringLiteral("消息类型识别: ") + name);
    std::optional<JSMessage> message;
    if (body.value.isObject()) {
        print(QStringLiteral("消息体字典: ") + loggable);
        QString problem;
        message = JSMessage::fromJson(body, &problem);
        if (!message) {
            print(QStringLiteral("Error decoding message: ") + problem);
            print(QStringLiteral("messageBody: ") + loggable);
            return;
        }
        print(QStringLiteral("解析成功 - sessionId: %1, text: %2").arg(optionalText(message->sessionId), optionalText(message->text)));
    } else {
        print(QStringLiteral("消息体不是字典类型: ") + jsonTypeName(body.value));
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
            if (!m_manager)
                return;
            print(QStringLiteral("Reprocessing session: ") + id);
            sendDataToWeb();
        });
    case JSMessageType::CopyText:
        if (message && message->text)
            handleCopyText(*message->text);
        return;
    case JSMessageType::GenerateSummary:
        return withId([this](const QString& id) {
            if (!localSession(id))
                return;
            print(QStringLiteral("Generating summary for session: ") + id);
            showAlert(QStringLiteral("AI总结"), QStringLiteral("AI总结功能即将推出"));
        });
    case JSMessageType::ShowDetail:
        return withId([this](const QString& id) {
            if (const std::optional<LongRecordingSession> session = localSession(id)) {
                print(QStringLiteral("Showing detail for session: ") + id);
                showDetail(*session);
            }
        });
    case JSMessageType::NavigateToDetail: return withId([this](const QString& id) { handleNavigateToDetail(id); });
    case JSMessageType::NavigateToList: return handleNavigateToList();
    case JSMessageType::GoBack: return handleGoBack();
    case JSMessageType::RefreshData: return refreshData();
    case JSMessageType::LoadMore: return handleLoadMore();
    case JSMessageType::RetryUpload:
        return withId([this](const QString& id) {
            if (!m_manager)
                return;
            print(QStringLiteral("Retrying upload for session: ") + id);
            m_manager->retryUpload(id);
            sendDataToWeb();
        });
    case JSMessageType::ViewMindMap:
    case JSMessageType::ViewTodoList:
    case JSMessageType::ViewAISummary:
    case JSMessageType::ExtractKeywords:
    case JSMessageType::GenerateMindMap:
    case JSMessageType::ExtractTodos: return withId([this, type](const QString& id) { announceFeature(type, id); });
    case JSMessageType::ViewTranscript: return withId([this](const QString& id) { handleViewTranscript(id); });
    case JSMessageType::ProcessWithAI:
        return withId([this, &message](const QString& id) { handleProcessWithAI(id, message->apiPath); });
    case JSMessageType::ExportText: return withId([this](const QString& id) { handleExportText(id); });
    case JSMessageType::ShareSession: return withId([this](const QString& id) { handleShareSession(id); });
    case JSMessageType::UploadAudioFile: return handleUploadAudioFile(message);
    case JSMessageType::RefreshDetail: return handleRefreshDetail(message);
    }
}

// ---- Session actions --------------------------------------------------------------------------

void WebHistoryBridge::showAlert(const QString& title, const QString& message)
{
    later(0ms, [this, title, message] { m_options.panels->showAlert(title, message, HistoryPanels::AlertStyle::Informational); });
}

void WebHistoryBridge::announceFeature(JSMessageType type, const QString& sessionId)
{
    const auto feature = std::find_if(std::begin(kAnnouncedFeatures), std::end(kAnnouncedFeatures),
                                      [type](const AnnouncedFeature& f) { return f.type == type; });
    print(QString::fromUtf8(feature->logged) + sessionId);
    if ((m_webView || !feature->needsWebView) && findSessionData(sessionId))
        showAlert(QString::fromUtf8(feature->title), QString::fromUtf8(feature->message));
}

void WebHistoryBridge::handleDeleteSession(const std::optional<JSMessage>& message)
{
    print(QStringLiteral("handleDeleteSession 被调用, message: ") + (message ? optionalText(message->sessionId) : QStringLiteral("nil")));
    if (!message || !message->sessionId) {
        print(QStringLiteral("ERROR: 没有 sessionId"));
        return;
    }
    if (!m_manager) {
        print(QStringLiteral("ERROR: longRecordingManager 为 nil"));
        return;
    }
    const QString id = *message->sessionId;
    print(QStringLiteral("准备删除 session: ") + id);
    if (const std::optional<LongRecordingSession> session = localSession(id)) {
        print(QStringLiteral("找到本地会话: ") + id);
        if (!session->serverId || session->serverId->isEmpty()) {
            m_manager->deleteSession(id);
            print(QStringLiteral("本地记录已删除（无服务器记录）"));
            sendDataToWeb();
            return;
        }
        const QString serverId = *session->serverId;
        print(QStringLiteral("删除服务器记录: ") + serverId);
        // The local deletion follows the reply whatever it is, even when the page has gone.
        m_options.service.deleteLongAudio(serverId, [self = QPointer(this), manager = m_manager, id, serverId,
                                                     print = m_options.print](Result<bool> result) {
            Dispatch::mainAsync([self, manager, id, serverId, print, result = std::move(result)] {
                if (result.ok()) {
                    print(QStringLiteral("[WebBridge] 服务器记录删除成功"));
                    if (self)
                        self->removeCachedRecords(serverId);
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
    if (serverRecord(id)) {
        print(QStringLiteral("找到服务器会话: ") + id);
        evaluate(guardedCall(QStringLiteral("showLoadingIndicator"), ScriptLiteral::quoted(QStringLiteral("正在删除..."))));
        m_options.service.deleteLongAudio(id, [self = QPointer(this), id](Result<bool> result) {
            Dispatch::mainAsync([self, id, result = std::move(result)] {
                if (!self)
                    return;
                self->evaluate(guardedCall(QStringLiteral("hideLoadingIndicator")));
                if (!result.ok()) {
                    self->print(QStringLiteral("服务器记录删除失败: ") + APIResponseError::textualForm(result.error()));
                    const QString text = ScriptLiteral::quoted(QStringLiteral("删除失败: ") + result.error().localizedDescription());
                    self->evaluate(QStringLiteral("if (typeof window.showError === 'function') { window.showError(%1); } else { alert(%1); }")
                                       .arg(text));
                    return;
                }
                self->print(QStringLiteral("服务器记录删除成功"));
                self->removeCachedRecords(id);
                self->sendCombinedDataToWeb();
            });
        });
        return;
    }
    print(QStringLiteral("WARNING: 未找到会话: ") + id);
}

void WebHistoryBridge::handleCopyText(const QString& text)
{
    later(0ms, [this, text] { m_options.panels->copyToClipboard(text); });
    print(QStringLiteral("Copied text to clipboard"));
}

std::optional<std::pair<QString, QString>> WebHistoryBridge::textAndFileName(const QString& sessionId,
                                                                            const QString& noTextLine) const
{
    std::optional<std::pair<QString, QString>> found;
    if (const std::optional<LongRecordingSession> session = localSession(sessionId))
        found = std::pair(session->recognizedText, QStringLiteral("录音_") + exportTime(*session));
    else if (const std::optional<LongAudioItem> item = serverRecord(sessionId))
        found = std::pair(item->text, QStringLiteral("录音_") + item->createdAt);
    if (!found || found->first.isEmpty()) {
        print(noTextLine + sessionId);
        return std::nullopt;
    }
    return found;
}

void WebHistoryBridge::handleExportText(const QString& sessionId)
{
    print(QStringLiteral("Exporting text for session: ") + sessionId);
    const auto found = textAndFileName(sessionId, QStringLiteral("No text to export for session: "));
    if (!found)
        return;
    later(0ms, [this, found] { exportTextToFile(found->first, found->second); });
}

void WebHistoryBridge::exportTextToFile(const QString& text, const QString& fileName)
{
    m_options.panels->chooseTextFile(safeFileName(fileName) + QStringLiteral(".txt"),
                                     [self = QPointer(this), text](std::optional<QString> path) {
        if (!self || !path)
            return;
        QString error;
        if (!AtomicFile::write(*path, text.toUtf8(), &error)) {
            self->print(QStringLiteral("Failed to export text: ") + error);
            self->showAlert(QStringLiteral("导出失败"), error);
            return;
        }
        self->print(QStringLiteral("Text exported successfully to: ") + *path);
        self->showAlert(QStringLiteral("导出成功"), QStringLiteral("文本已导出到：") + QFileInfo(*path).fileName());
    });
}

void WebHistoryBridge::handleShareSession(const QString& sessionId)
{
    print(QStringLiteral("Sharing session: ") + sessionId);
    const auto found = textAndFileName(sessionId, QStringLiteral("No text to share for session: "));
    if (!found)
        return;
    later(0ms, [this, found] {
        if (!m_webView)
            return;
        m_options.panels->showShareMenu([self = QPointer(this), found](HistoryPanels::ShareChoice choice) {
            if (!self)
                return;
            switch (choice) {
            case HistoryPanels::ShareChoice::Copy: self->m_options.panels->copyToClipboard(found->first); break;
            case HistoryPanels::ShareChoice::SaveAsText: self->exportTextToFile(found->first, found->second); break;
            case HistoryPanels::ShareChoice::Mail: self->mailText(found->first); break;
            }
        });
    });
}

void WebHistoryBridge::mailText(const QString& text)
{
    if (MailUrl::openOrCopy(text, m_options.openUrl, [this](const QString& copied) { m_options.panels->copyToClipboard(copied); }))
        return;
    print(QStringLiteral("Failed to open mail, text copied to clipboard"));
    showAlert(QStringLiteral("无法打开邮件"), QStringLiteral("文本已复制到剪贴板，可粘贴到邮件中。"));
}

void WebHistoryBridge::handleUploadAudioFile(const std::optional<JSMessage>& message)
{
    if (!message || !message->fileName || !message->fileData || !message->fileSize) {
        print(QStringLiteral("上传文件参数不完整"));
        return sendUploadResult(false, QStringLiteral("文件参数不完整"));
    }
    print(QStringLiteral("接收到上传文件请求: %1, 大小: %2 字节").arg(*message->fileName, QString::number(*message->fileSize)));
    const QString base64 = PageUploadFile::base64Payload(*message->fileData);
    if (PageUploadFile::decodedSize(base64) > m_options.maximumUploadBytes) {
        print(QStringLiteral("文件过大: %1 字节").arg(PageUploadFile::decodedSize(base64)));
        return sendUploadResult(false, AudioFileLimit::tooLargeMessage());
    }
    const std::optional<QByteArray> bytes = PageUploadFile::decode(base64);
    if (!bytes) {
        print(QStringLiteral("Base64解码失败"));
        return sendUploadResult(false, QStringLiteral("文件数据解析失败"));
    }
    print(QStringLiteral("Base64解码成功，数据大小: %1 字节").arg(bytes->size()));
    if (!m_manager) {
        print(QStringLiteral("longRecordingManager 为 nil"));
        return sendUploadResult(false, QStringLiteral("文件保存失败: 录音管理器不可用"));
    }
    // In the recordings folder, which the upload reads from and nothing cleans behind its back.
    const QString path = m_manager->recordingsFolder() + u'/' + PageUploadFile::storedFileName(*message->fileName);
    QString error;
    if (!AtomicFile::write(path, *bytes, &error)) {
        print(QStringLiteral("保存文件失败: ") + error);
        return sendUploadResult(false, QStringLiteral("文件保存失败: ") + error);
    }
    print(QStringLiteral("文件已保存到: ") + path);
    processUploadedFile(path, *message->fileName);
    sendUploadResult(true);
}

void WebHistoryBridge::processUploadedFile(const QString& path, const QString& fileName)
{
    print(QStringLiteral("创建录音会话: ") + fileName);
    double duration = 0;
    const Result<double> measured = AudioFileDuration::seconds(path);
    if (!measured.ok())
        print(QStringLiteral("无法读取音频文件时长: ") + measured.error().localizedDescription());
    else if (std::isfinite(*measured))
        duration = *measured;
    const LongRecordingSession session = LongRecordingSession::forFile(path, duration, m_options.clock());
    m_manager->addUploadedSession(session);
    print(QStringLiteral("录音会话已创建，ID: ") + session.id);
    m_manager->uploadSession(session.id);
    later(kListDelay, [this] { sendDataToWeb(); });
}

void WebHistoryBridge::sendUploadResult(bool success, const std::optional<QString>& error)
{
    QJsonObject result{{QStringLiteral("success"), success}};
    if (error)
        result.insert(QStringLiteral("error"), *error);
    evaluateReporting(guardedCall(QStringLiteral("onUploadComplete"), compactJson(result)), QStringLiteral("上传结果已发送到Web"),
                      QStringLiteral("发送上传结果失败: "));
}

// ---- Detail, navigation and AI features -------------------------------------------------------

void WebHistoryBridge::handleNavigateToDetail(const QString& sessionId)
{
    print(QStringLiteral("Navigating to detail page for session: ") + sessionId);
    const std::optional<QString> page = m_options.pages.detailPage();
    if (!page) {
        print(QStringLiteral("ERROR: Cannot find recording_detail.html"));
        return;
    }
    print(QStringLiteral("Loading detail page from: ") + *page);
    if (m_webView)
        m_webView->loadPage(AppPaths::resourceUrl(*page));
    auto delivery = std::make_shared<DetailDelivery>();
    m_detailDelivery = delivery;

    if (const std::optional<LongRecordingSession> session = localSession(sessionId)) {
        const WebSessionData row = m_rows.convertToWebSessionData(*session);
        print(QStringLiteral("Found local session: ") + sessionId);
        later(kDetailDelay, [this, row, delivery] {
            if (m_detailDelivery == delivery)
                sendDetailData(row);
        });
        return;
    }
    if (const std::optional<LongAudioItem> item = serverRecord(sessionId)) {
        const WebSessionData row = m_rows.convertServerItemToWebSessionData(*item);
        print(QStringLiteral("Found server session: %1, will fetch detailed data").arg(sessionId));
        later(kDetailDelay, [this, row, delivery] {
            delivery->delayPassed = true;
            if (m_detailDelivery == delivery)
                sendDetailData(delivery->serverDetail.value_or(row));
        });
        m_options.service.getLongAudioDetail(sessionId, [self = QPointer(this), delivery](Result<LongAudioDetail> result) {
            Dispatch::mainAsync([self, delivery, result = std::move(result)] {
                if (!self)
                    return;
                if (!result.ok()) {
                    self->print(QStringLiteral("Failed to get server detail: ") + result.error().localizedDescription());
                    return;
                }
                self->print(QStringLiteral("Got server detail for session: ") + result->id);
                // The user has opened another detail page since.
                if (self->m_detailDelivery != delivery)
                    return;
                const WebSessionData detail = self->m_rows.detailRecord(*result, WebSessionRows::DetailPurpose::Navigation);
                if (delivery->delayPassed)
                    self->sendDetailData(detail);
                else
                    delivery->serverDetail = detail;
            });
        });
        return;
    }
    print(QStringLiteral("Session not found: ") + sessionId);
    later(kDetailDelay, [this, delivery] {
        if (m_detailDelivery == delivery)
            evaluate(guardedCall(QStringLiteral("updateDetailData"), QStringLiteral("null")));
    });
}

void WebHistoryBridge::sendDetailData(const WebSessionData& row)
{
    evaluateReporting(QString::fromUtf8(kDetailScript).arg(compactJson(row.detailObject())),
                      QStringLiteral("Detail data sent successfully"), QStringLiteral("Error sending detail data: "));
}

void WebHistoryBridge::handleRefreshDetail(const std::optional<JSMessage>& message)
{
    if (!message || !message->sessionId) {
        print(QStringLiteral("Refresh detail: no sessionId"));
        return;
    }
    const QString id = *message->sessionId;
    print(QStringLiteral("Refreshing detail for session: ") + id);
    if (const std::optional<LongRecordingSession> session = localSession(id))
        return sendRefreshedDetailData(m_rows.convertToWebSessionData(*session));
    const std::optional<LongAudioItem> item = serverRecord(id);
    if (!item) {
        print(QStringLiteral("Session not found for refresh: ") + id);
        return;
    }
    const WebSessionData cached = m_rows.convertServerItemToWebSessionData(*item);
    m_options.service.getLongAudioDetail(id, [self = QPointer(this), cached](Result<LongAudioDetail> result) {
        Dispatch::mainAsync([self, cached, result = std::move(result)] {
            if (!self)
                return;
            if (!result.ok()) {
                self->print(QStringLiteral("Failed to refresh server detail: ") + result.error().localizedDescription());
                self->sendRefreshedDetailData(cached);
                return;
            }
            self->print(QStringLiteral("Server detail refreshed successfully"));
            self->sendRefreshedDetailData(self->m_rows.detailRecord(*result, WebSessionRows::DetailPurpose::Refresh));
        });
    });
}

void WebHistoryBridge::sendRefreshedDetailData(const WebSessionData& row)
{
    evaluateReporting(guardedCall(QStringLiteral("onDetailRefreshed"), compactJson(row.detailObject())),
                      QStringLiteral("Refreshed detail sent successfully"), QStringLiteral("Error sending refreshed detail: "));
}

void WebHistoryBridge::handleViewTranscript(const QString& sessionId)
{
    print(QStringLiteral("Viewing transcript for session: ") + sessionId);
    const std::optional<WebSessionData> row = findSessionData(sessionId);
    if (!row)
        return;
    using ScriptLiteral::quoted;
    evaluate(QStringLiteral("showDetailView({id: %1, timestamp: %2, duration: %3, recognizedText: %4, status: %5, wordCount: %6})")
                 .arg(quoted(row->id), quoted(row->timestamp), quoted(row->duration), quoted(row->recognizedText),
                      quoted(row->status), QString::number(row->wordCount)));
}

void WebHistoryBridge::handleNavigateToList()
{
    print(QStringLiteral("Navigating back to list page"));
    const std::optional<QString> page = m_options.pages.listPage();
    if (!page)
        return;
    if (m_webView)
        m_webView->loadPage(AppPaths::resourceUrl(*page));
    // The detail page is left: what is still on its way to it is dropped.
    m_detailDelivery.reset();
    later(kListDelay, [this] { sendCombinedDataToWeb(); });
}

void WebHistoryBridge::handleGoBack()
{
    print(QStringLiteral("Going back to list view"));
    evaluateReporting(QStringLiteral("window.showListView()"), {}, QStringLiteral("Error navigating back: "));
}

void WebHistoryBridge::refreshData()
{
    print(QStringLiteral("Refreshing data from native"));
    sendCombinedDataToWeb();
    if (m_options.isLoggedIn())
        pushAfterLoading(1);
}

void WebHistoryBridge::handleLoadMore()
{
    print(QStringLiteral("Loading more data"));
    if (m_hasMorePages && !m_isLoadingHistory)
        pushAfterLoading(m_currentPage + 1);
}

void WebHistoryBridge::handleProcessWithAI(const QString& sessionId, const std::optional<QString>& apiPath)
{
    print(QStringLiteral("Processing with AI for session: ") + sessionId);
    QString text;
    bool isLocal = false;
    if (const std::optional<LongRecordingSession> session = localSession(sessionId)) {
        text = session->recognizedText;
        isLocal = true;
    } else if (const std::optional<LongAudioItem> item = serverRecord(sessionId)) {
        text = item->text;
    }
    if (text.isEmpty()) {
        print(QStringLiteral("No text found for session: ") + sessionId);
        return sendAIResult(false, std::nullopt, QStringLiteral("没有找到可处理的文本"));
    }
    if (isLocal || !apiPath) {
        // Only the server processes recordings: there is nothing to make up a result from here.
        print(QStringLiteral("Processing local session with AI"));
        return sendAIResult(false, std::nullopt, QStringLiteral("AI处理功能暂不可用"));
    }
    print(QStringLiteral("Calling AI API: ") + *apiPath);
    m_options.service.processWithAI(sessionId, [self = QPointer(this), text](Result<LongAudioAIProcessResponse> result) {
        Dispatch::mainAsync([self, text, result = std::move(result)] {
            if (!self)
                return;
            if (!result.ok()) {
                self->print(QStringLiteral("AI processing failed: ") + APIResponseError::textualForm(result.error()));
                self->sendAIResult(false, std::nullopt, result.error().localizedDescription());
                return;
            }
            self->print(QStringLiteral("AI processing successful"));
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
    evaluateReporting(guardedCall(QStringLiteral("onAIProcessComplete"), compactJson(result)),
                      QStringLiteral("AI result sent successfully"), QStringLiteral("Error sending AI result: "));
}
