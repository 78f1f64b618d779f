/*
 * Pushes local recordings and cached server records to the page as one JSON object.
 * sendDataToWeb() asks the page whether its update function exists and tries again later while it
 * does not; once it does, sendCombinedDataToWeb() takes over, asks again and injects a minimal
 * function if needed. updateHistoryData() then gathers the data and sends it. Each step continues
 * in a script completion, so each tests the owner before using a member. Because gathering comes
 * last, the page gets the state at sending time, not at the time of the request.
 */
#include "HistoryDataPush.h"

#include "history/HistoryLogText.h"
#include "history/WebHistoryData.h"

#include <QJsonDocument>
#include <QPointer>

#include <algorithm>

namespace {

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
    // An invalid variant is a script that returned no value, shown apart from an empty text.
    if (!value.isValid())
        return QStringLiteral("nil");
    // toString() gives an empty text for maps and lists, so these are written as JSON.
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList)
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    return value.toString();
}

} // namespace

HistoryDataPush::HistoryDataPush(const BridgePage& page, const HistoryRecords& records, const ServerHistoryLoader& server,
                                 std::function<void()> ready)
    : m_page(page),
      m_records(records),
      m_server(server),
      m_ready(std::move(ready))
{
}

void HistoryDataPush::sendDataToWeb()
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
                                  [owner = QPointer(m_page.owner()), this](Result<QVariant> result) {
        if (!owner)
            return;
        // A script error ends the attempt: only a page that answers but lacks the function is
        // asked again.
        if (!result.ok()) {
            m_page.print(QStringLiteral("ERROR: 执行JavaScript时出错: ") + result.error().localizedDescription());
            return;
        }
        // typeof gives the text "function" once the page has defined it and "undefined" before
        // that.
        if (result->toString() == u"function") {
            m_page.print(QStringLiteral("JavaScript 函数已就绪，发送数据"));
            // Starts the count afresh, so that a later push to a reloaded page gets its full
            // number of tries.
            m_retryCount = 0;
            sendCombinedDataToWeb();
            // The push has only been started here and continues in script completions, so m_ready
            // must not assume that the page already holds the data.
            m_ready();
            return;
        }
        m_page.print(QStringLiteral("JavaScript 函数未就绪，结果: ") + described(*result));
        ++m_retryCount;
        // The retry goes through the whole method again, so the manager and the web view are
        // tested anew each time.
        if (m_retryCount < kMaxRetries)
            m_page.later(kRetryDelay, [this] { sendDataToWeb(); });
    });
}

void HistoryDataPush::sendCombinedDataToWeb()
{
    if (!m_page.webView() || !m_records.manager()) {
        m_page.print(QStringLiteral("ERROR: webView 或 longRecordingManager 为 nil"));
        return;
    }
    m_page.print(QStringLiteral("sendCombinedDataToWeb 被调用"));
    m_page.print(QStringLiteral("本地待处理数量: %1").arg(m_records.manager()->recordingSessions().size()));
    m_page.print(QStringLiteral("服务器缓存数量: %1").arg(m_records.serverCache().size()));
    // Both are captured as they are now. The manager is held weakly because it may be deleted
    // before the completions run; the view is compared with the current one before anything is
    // sent.
    HistoryWebHost* webView = m_page.webView();
    const QPointer<LongRecordingManager> manager = m_records.manager();
    // Asked here as well, so this method does not depend on sendDataToWeb() having checked the
    // page first.
    webView->evaluateJavaScript(QStringLiteral("typeof window.updateHistoryData"),
                                [owner = QPointer(m_page.owner()), this, webView, manager](Result<QVariant> result) {
        if (!owner)
            return;
        // A failed question also leads to sending; only a clear answer other than "function"
        // causes the injection.
        if (!result.ok() || result->toString() == u"function") {
            updateHistoryData(webView, manager);
            return;
        }
        m_page.print(QStringLiteral("WARNING: updateHistoryData 函数不存在，尝试注入"));
        // The script leaves an existing function alone, so one the page defined after the question
        // above is not overwritten.
        webView->evaluateJavaScript(QString::fromUtf8(kMinimalUpdateScript), [owner, this, webView, manager](Result<QVariant> injected) {
            if (!owner)
                return;
            if (injected.ok())
                m_page.print(QStringLiteral("函数注入成功"));
            else
                m_page.print(QStringLiteral("注入函数失败: ") + injected.error().localizedDescription());
            // Sent whether or not the injection worked; if the function is still missing, the
            // failure is printed by the last completion.
            updateHistoryData(webView, manager);
        });
    });
}

void HistoryDataPush::updateHistoryData(HistoryWebHost* webView, LongRecordingManager* manager)
{
    // The web view outlives the bridge; the manager may be gone by now.
    if (!manager || webView != m_page.webView())
        return;
    QList<LongRecordingSession> sessions = manager->recordingSessions();
    // Newest first, and sessions with equal timestamps keep the manager's order. Sorting before
    // the split puts each of the three lists in that order as well.
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const LongRecordingSession& a, const LongRecordingSession& b) { return a.timestamp > b.timestamp; });
    WebHistoryData data;
    for (const LongRecordingSession& session : sessions) {
        // A recording still in progress goes to the pending list along with those saved locally.
        // Sessions in a status not named here go to none of the lists.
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
    // Completed rows come from the server cache alone and keep its order; the sort above does not
    // touch them.
    for (const LongAudioItem& item : m_records.serverCache()) {
        const WebSessionData row = m_records.rows().convertServerItemToWebSessionData(item);
        m_page.print(QStringLiteral("转换服务器数据: ID=%1, timestamp=%2, status=%3").arg(row.id, row.timestamp, row.status));
        data.completedSessions.append(row);
    }
    m_page.print(QStringLiteral("已完成会话数量: %1").arg(data.completedSessions.size()));
    data.pendingQueue.totalCount = sessions.size();
    data.pendingQueue.hasIssues = !data.pendingQueue.failed.isEmpty();
    data.isRecording = manager->isRecording();
    // The duration is filled in only while a recording runs; otherwise it keeps its default.
    if (data.isRecording)
        data.recordingDuration = manager->formattedDuration();
    data.isPaused = manager->isPaused();
    data.hasMore = m_server.hasMorePages();

    const QJsonObject object = data.toJson();
    const QString json = BridgePage::compactJson(object);
    m_page.print(QStringLiteral("准备发送数据到 Web，数据长度: %1").arg(json.size()));
    // The log gets a masked copy cut to 500 characters, while the page gets the full data.
    m_page.print(QStringLiteral("JSON数据预览: ") + HistoryLogText::maskedJson(object).left(500) + QStringLiteral("..."));
    // Joined by concatenation, so percent signs in the data are not taken for placeholders. The
    // JSON stands in the call as an object literal, and the page needs no parsing step.
    webView->evaluateJavaScript(QStringLiteral("window.updateHistoryData(") + json + u')',
                                [owner = QPointer(m_page.owner()), this](Result<QVariant> result) {
        // The page may answer after the bridge is gone, and printing uses a member.
        if (!owner)
            return;
        if (result.ok())
            m_page.print(QStringLiteral("成功发送数据到 Web，result: ") + described(*result));
        else
            m_page.print(QStringLiteral("ERROR: 发送数据到 Web 失败: ") + result.error().localizedDescription());
    });
}
