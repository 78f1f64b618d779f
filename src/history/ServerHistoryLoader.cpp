/*
 * Loads one page of server history at a time and passes it to the shared records. A flag turns
 * away requests while a load runs, a ticket tells the newest load from older ones, and the login
 * taken at the start decides whether the reply may still be used. The reply is handled on the main
 * thread, where the cache and paging state change before the completion runs.
 */
#include "ServerHistoryLoader.h"

#include "api/APIResponseError.h"
#include "services/LoginScope.h"
#include "util/LogText.h"

#include <QPointer>

ServerHistoryLoader::ServerHistoryLoader(const BridgePage& page, HistoryRecords& records, const LongAudioService& service)
    : m_page(page),
      m_records(records),
      m_service(service)
{
}

void ServerHistoryLoader::drop()
{
    m_records.clearServerCache();
    m_currentPage = 1;
    m_hasMorePages = true;
    // The ticket is left alone; a late reply is turned away by its login instead.
    m_isLoading = false; // what still runs was asked for the login that is gone
}

void ServerHistoryLoader::load(qint64 page, std::function<void()> completion)
{
    if (m_isLoading) {
        m_page.print(QStringLiteral("正在加载中，跳过重复请求"));
        return;
    }
    m_page.print(QStringLiteral("开始加载服务器历史记录，页码: %1").arg(page));
    m_isLoading = true;
    const LatestRequest::Ticket load = m_loads.start();
    const LoginScope login = LoginScope::current();
    m_service.getLongAudioHistory(page, kPageSize,
                                  [owner = QPointer(m_page.owner()), this, page, load, login,
                                   completion = std::move(completion)](Result<LongAudioHistoryResponse> result) {
        Dispatch::mainAsync([owner, this, page, load, login, completion, result = std::move(result)] {
            // Checked before anything reaches through this, which may be gone together with the
            // owner.
            if (!owner)
                return;
            // A load started since, for the login of now, owns the flag.
            if (m_loads.isNewest(load))
                m_isLoading = false;
            // The completion is not run here, unlike after a failed load. The flag has been dealt
            // with above, so this return cannot leave it set for the newest load.
            if (!login.isCurrent()) {
                m_page.print(QStringLiteral("登录已变更，丢弃上一个登录的服务器记录"));
                return;
            }
            // A failure leaves the cache, current page and hasMore as they were, so the same page
            // can be asked for again.
            if (!result.ok()) {
                m_page.print(QStringLiteral("加载服务器历史记录失败: ") + APIResponseError::textualForm(result.error()));
                m_page.print(QStringLiteral("错误详情: ") + result.error().localizedDescription());
                completion();
                return;
            }
            const LongAudioHistoryResponse& reply = result.value();
            m_page.print(QStringLiteral("服务器返回数据: %1 条").arg(reply.list.size()));
            m_page.print(QStringLiteral("hasMore: %1, pageCount: %2").arg(LogText::boolean(reply.hasMore)).arg(reply.pageCount));
            m_records.storePage(page, reply.list);
            m_hasMorePages = reply.hasMore;
            m_currentPage = page;
            m_page.print(QStringLiteral("加载服务器历史记录成功，页码: %1, 总缓存数量: %2").arg(page).arg(m_records.serverCache().size()));
            m_page.print(QStringLiteral("准备发送合并数据到Web..."));
            completion();
        });
    });
}
