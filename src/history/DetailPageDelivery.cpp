/*
 * Feeds the detail view with one recording's data, taken from a local session if there is one and
 * otherwise from a cached server record. open() loads the page, then waits before sending, while a
 * fetch for a server record runs alongside; the two meet in a shared Delivery object. That object
 * is also the token for the page now shown: a step sends only if m_delivery still points to the
 * one it captured. refresh() needs no page load, so it sends a local row at once and a server
 * record's when the reply comes.
 */
#include "DetailPageDelivery.h"

#include "history/ScriptLiteral.h"
#include "platform/store/AppPaths.h"

#include <QPointer>

namespace {

using namespace std::chrono_literals;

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

} // namespace

// One opened detail page. For a cached server record the row goes out after the page's delay
// unless the server's detail has arrived by then, which goes out instead; a detail arriving later
// goes out at once. (Sent sooner, it would reach the page being left.) Whatever is meant for a
// detail page that has been left since is dropped.
struct DetailPageDelivery::Delivery {
    // Set by the delayed step, so that a reply from the server knows whether to send its detail
    // itself or leave it for that step.
    bool delayPassed = false;
    std::optional<WebSessionData> serverDetail;
};

DetailPageDelivery::DetailPageDelivery(const BridgePage& page, const HistoryRecords& records,
                                       const LongAudioService& service, const HistoryPages& pages)
    : m_page(page), m_records(records), m_service(service), m_pages(pages)
{
}

void DetailPageDelivery::open(const QString& sessionId)
{
    m_page.print(QStringLiteral("Navigating to detail page for session: ") + sessionId);
    const std::optional<QString> detailPage = m_pages.detailPage();
    // Returns before m_delivery is replaced, so a failed open leaves the current page's delivery
    // in force.
    if (!detailPage) {
        m_page.print(QStringLiteral("ERROR: Cannot find recording_detail.html"));
        return;
    }
    m_page.print(QStringLiteral("Loading detail page from: ") + *detailPage);
    if (m_page.webView())
        m_page.webView()->loadPage(AppPaths::resourceUrl(*detailPage));
    // A new object for each opening, even of the same recording, so steps left from an earlier
    // opening no longer match. The steps share ownership, which keeps the address from being
    // reused while one of them can still compare it.
    auto delivery = std::make_shared<Delivery>();
    m_delivery = delivery;

    // Local sessions are looked up first, so an id known in both places is answered from the local
    // one without a fetch.
    if (const std::optional<LongRecordingSession> session = m_records.localSession(sessionId)) {
        const WebSessionData row = m_records.rows().convertToWebSessionData(*session);
        m_page.print(QStringLiteral("Found local session: ") + sessionId);
        m_page.later(kDetailDelay, [this, row, delivery] {
            if (m_delivery == delivery)
                sendDetailData(row);
        });
        return;
    }
    if (const std::optional<LongAudioItem> item = m_records.serverRecord(sessionId)) {
        const WebSessionData row = m_records.rows().convertServerItemToWebSessionData(*item);
        m_page.print(QStringLiteral("Found server session: %1, will fetch detailed data").arg(sessionId));
        // Detail arriving after 300 ms is stored and goes out at 800 ms in place of the row.
        // Detail arriving after 1200 ms finds the row already sent and follows it at once.
        m_page.later(kDetailDelay, [this, row, delivery] {
            delivery->delayPassed = true;
            if (m_delivery == delivery)
                sendDetailData(delivery->serverDetail.value_or(row));
        });
        m_service.getLongAudioDetail(sessionId, [owner = QPointer(m_page.owner()), this, delivery](Result<LongAudioDetail> result) {
            // The reply is handled on the main thread because the delivery and the page may only
            // be touched there; the owner is tested first, since `this` goes away with it.
            Dispatch::mainAsync([owner, this, delivery, result = std::move(result)] {
                if (!owner)
                    return;
                // Nothing is sent here: serverDetail stays empty, so the delayed step still sends
                // the cached row.
                if (!result.ok()) {
                    m_page.print(QStringLiteral("Failed to get server detail: ") + result.error().localizedDescription());
                    return;
                }
                m_page.print(QStringLiteral("Got server detail for session: ") + result->id);
                // The user has opened another detail page since.
                if (m_delivery != delivery)
                    return;
                const WebSessionData detail = m_records.rows().detailRecord(*result, WebSessionRows::DetailPurpose::Navigation);
                if (delivery->delayPassed)
                    sendDetailData(detail);
                else
                    delivery->serverDetail = detail;
            });
        });
        return;
    }
    m_page.print(QStringLiteral("Session not found: ") + sessionId);
    // Goes through a plain guarded call, without the second try that kDetailScript makes, so a
    // page that has not defined the function by then gets nothing.
    m_page.later(kDetailDelay, [this, delivery] {
        if (m_delivery == delivery)
            m_page.evaluate(BridgePage::guardedCall(QStringLiteral("updateDetailData"), QStringLiteral("null")));
    });
}

void DetailPageDelivery::leave()
{
    // Pending steps hold a non-null delivery, so none of them matches the empty pointer any more.
    m_delivery.reset();
}

void DetailPageDelivery::sendDetailData(const WebSessionData& row)
{
    // The success line says that the script ran, not that the page took the data: the script's own
    // wait of 500 ms goes on after it has returned.
    m_page.evaluateReporting(QString::fromUtf8(kDetailScript).arg(BridgePage::compactJson(row.detailObject())),
                             QStringLiteral("Detail data sent successfully"), QStringLiteral("Error sending detail data: "));
}

void DetailPageDelivery::refresh(const std::optional<QString>& sessionId)
{
    if (!sessionId) {
        m_page.print(QStringLiteral("Refresh detail: no sessionId"));
        return;
    }
    const QString id = *sessionId;
    m_page.print(QStringLiteral("Refreshing detail for session: ") + id);
    if (const std::optional<LongRecordingSession> session = m_records.localSession(id))
        return sendRefreshedDetailData(m_records.rows().convertToWebSessionData(*session));
    const std::optional<LongAudioItem> item = m_records.serverRecord(id);
    if (!item) {
        m_page.print(QStringLiteral("Session not found for refresh: ") + id);
        return;
    }
    // Converted before the fetch, so the fallback row does not depend on the record still being
    // cached when the reply arrives.
    const WebSessionData cached = m_records.rows().convertServerItemToWebSessionData(*item);
    m_service.getLongAudioDetail(id, [owner = QPointer(m_page.owner()), this, cached](Result<LongAudioDetail> result) {
        Dispatch::mainAsync([owner, this, cached, result = std::move(result)] {
            if (!owner)
                return;
            if (!result.ok()) {
                m_page.print(QStringLiteral("Failed to refresh server detail: ") + result.error().localizedDescription());
                // A failed fetch still answers the page, with the cached row, so its refresh is
                // not left without a reply.
                sendRefreshedDetailData(cached);
                return;
            }
            m_page.print(QStringLiteral("Server detail refreshed successfully"));
            sendRefreshedDetailData(m_records.rows().detailRecord(*result, WebSessionRows::DetailPurpose::Refresh));
        });
    });
}

void DetailPageDelivery::sendRefreshedDetailData(const WebSessionData& row)
{
    m_page.evaluateReporting(BridgePage::guardedCall(QStringLiteral("onDetailRefreshed"), BridgePage::compactJson(row.detailObject())),
                             QStringLiteral("Refreshed detail sent successfully"), QStringLiteral("Error sending refreshed detail: "));
}

void DetailPageDelivery::showTranscript(const QString& sessionId)
{
    m_page.print(QStringLiteral("Viewing transcript for session: ") + sessionId);
    const std::optional<WebSessionData> row = m_records.findSessionData(sessionId);
    if (!row)
        return;
    using ScriptLiteral::quoted;
    // The texts become part of the script's source, so each goes through quoted(); the word count
    // is a number and needs none. All six are substituted in one pass, which leaves a "%2" inside
    // the recognized text untouched.
    m_page.evaluate(QStringLiteral("showDetailView({id: %1, timestamp: %2, duration: %3, recognizedText: %4, status: %5, wordCount: %6})")
                        .arg(quoted(row->id), quoted(row->timestamp), quoted(row->duration), quoted(row->recognizedText),
                             quoted(row->status), QString::number(row->wordCount)));
}

void DetailPageDelivery::showDetail(const LongRecordingSession& session)
{
    if (!m_page.webView())
        return;
    // Serialised now, so the page gets the session as it was at this call although the script runs
    // later. This sends the row's toJson() form, whereas open() and refresh() send detailObject().
    const QString json = BridgePage::compactJson(m_records.rows().convertToWebSessionData(session).toJson());
    m_page.later(0ms, [this, json] {
        // The empty line means that success prints nothing; only a failure is reported.
        m_page.evaluateReporting(QStringLiteral("window.showDetailView(") + json + u')', {},
                                 QStringLiteral("Error sending detail to web: "));
    });
}
