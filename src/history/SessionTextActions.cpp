/*
 * Copies, exports, shares and mails the text of a session. Export and share first look up the text
 * and a proposed file name, and stop with a log line when there is no text. Dialogs and menus are
 * opened through the page's later call, and their answers come back in callbacks that check the
 * page's owner before using this object. Saving from the share menu takes the same path as a
 * direct export.
 */
#include "SessionTextActions.h"

#include "platform/store/AtomicFile.h"
#include "util/MailUrl.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>

#include <cmath>

namespace {

using namespace std::chrono_literals;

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

// The export's name for a session: "录音_" and its creation time, "录音_2025-01-02 03:04:05 +0000".
// The journal may hold any number: a time that is no date of the years 1 to 9999 (or no number)
// names no date, and the name is "录音" alone.
QString exportName(const LongRecordingSession& session)
{
    static const double kFirst = double(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
    static const double kLast = double(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC).toSecsSinceEpoch());
    // Rounds down to whole seconds: 757479845.9 + 978307200 gives 1735787045, which is 03:04:05 on
    // 2025-01-02.
    const double seconds = std::floor(session.timestamp + LongRecordingSession::kReferenceDateSince1970);
    // Written as a negated range so that NaN, which fails every comparison, ends up here too. It
    // must come before the cast below, as converting a double outside the range of qint64 is
    // undefined.
    if (!(seconds >= kFirst && seconds <= kLast))
        return QStringLiteral("录音");
    return QStringLiteral("录音_")
        + QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        + QStringLiteral(" +0000");
}

} // namespace

SessionTextActions::SessionTextActions(const BridgePage& page, const HistoryRecords& records, OpenUrl openUrl)
    : m_page(page), m_records(records), m_openUrl(std::move(openUrl))
{
}

void SessionTextActions::copyText(const QString& text)
{
    // Captures the text by value, since the caller's string may be gone when this runs.
    m_page.later(0ms, [this, text] { m_page.panels().copyToClipboard(text); });
    m_page.print(QStringLiteral("Copied text to clipboard"));
}

std::optional<std::pair<QString, QString>> SessionTextActions::textAndFileName(const QString& sessionId,
                                                                              const QString& noTextLine) const
{
    std::optional<std::pair<QString, QString>> found;
    // A local session wins over a server record with the same id. The server's name uses createdAt
    // as it stands, so it may hold characters that safeFileName has to replace later.
    if (const std::optional<LongRecordingSession> session = m_records.localSession(sessionId))
        found = std::pair(session->recognizedText, exportName(*session));
    else if (const std::optional<LongAudioItem> item = m_records.serverRecord(sessionId))
        found = std::pair(item->text, QStringLiteral("录音_") + item->createdAt);
    // An unknown id and an empty text are treated alike, so callers that get a value can rely on
    // the text not being empty.
    if (!found || found->first.isEmpty()) {
        m_page.print(noTextLine + sessionId);
        return std::nullopt;
    }
    return found;
}

void SessionTextActions::exportText(const QString& sessionId)
{
    m_page.print(QStringLiteral("Exporting text for session: ") + sessionId);
    const auto found = textAndFileName(sessionId, QStringLiteral("No text to export for session: "));
    if (!found)
        return;
    m_page.later(0ms, [this, found] { exportTextToFile(found->first, found->second); });
}

void SessionTextActions::exportTextToFile(const QString& text, const QString& fileName)
{
    m_page.panels().chooseTextFile(safeFileName(fileName) + QStringLiteral(".txt"),
                                   [owner = QPointer(m_page.owner()), this, text](std::optional<QString> path) {
        // No path means that nothing was chosen, which ends the export without a message.
        if (!owner || !path)
            return;
        QString error;
        // The text is written as UTF-8; a failure is both logged and shown, as the user is waiting
        // for the file.
        if (!AtomicFile::write(*path, text.toUtf8(), &error)) {
            m_page.print(QStringLiteral("Failed to export text: ") + error);
            m_page.showAlert(QStringLiteral("导出失败"), error);
            return;
        }
        m_page.print(QStringLiteral("Text exported successfully to: ") + *path);
        m_page.showAlert(QStringLiteral("导出成功"), QStringLiteral("文本已导出到：") + QFileInfo(*path).fileName());
    });
}

void SessionTextActions::share(const QString& sessionId)
{
    m_page.print(QStringLiteral("Sharing session: ") + sessionId);
    const auto found = textAndFileName(sessionId, QStringLiteral("No text to share for session: "));
    if (!found)
        return;
    m_page.later(0ms, [this, found] {
        // The web view may have gone between the request and this call, and then no menu is shown.
        if (!m_page.webView())
            return;
        // The text and name found earlier travel with the menu, so a choice made later acts on
        // what was looked up when sharing was asked for, even if the session has changed since.
        m_page.panels().showShareMenu([owner = QPointer(m_page.owner()), this, found](HistoryPanels::ShareChoice choice) {
            if (!owner)
                return;
            switch (choice) {
            case HistoryPanels::ShareChoice::Copy: m_page.panels().copyToClipboard(found->first); break;
            case HistoryPanels::ShareChoice::SaveAsText: exportTextToFile(found->first, found->second); break;
            case HistoryPanels::ShareChoice::Mail: mailText(found->first); break;
            }
        });
    });
}

void SessionTextActions::mailText(const QString& text)
{
    // A true result needs no message. The copying function is passed in so that the text can go to
    // the clipboard when no mail can be opened, which is what the alert below tells the user.
    if (MailUrl::openOrCopy(text, m_openUrl, [this](const QString& copied) { m_page.panels().copyToClipboard(copied); }))
        return;
    m_page.print(QStringLiteral("Failed to open mail, text copied to clipboard"));
    m_page.showAlert(QStringLiteral("无法打开邮件"), QStringLiteral("文本已复制到剪贴板，可粘贴到邮件中。"));
}
