#pragma once

#include "history/BridgePage.h"
#include "history/HistoryRecords.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

// What the history page asks to do with a recording's text: copy it, export it to a text file,
// or share it (copy, save as text, or a new mail).
//
// Main thread only; a part of the bridge, whose page and recordings it holds by reference. The
// panels' answers do nothing once the bridge is gone.
class SessionTextActions {
public:
    // The mail of the share menu; false when nothing took the address.
    using OpenUrl = std::function<bool(const QUrl&)>;

    SessionTextActions(const BridgePage& page, const HistoryRecords& records, OpenUrl openUrl);
    Q_DISABLE_COPY_MOVE(SessionTextActions)

    void copyText(const QString& text);
    void exportText(const QString& sessionId);
    void share(const QString& sessionId);

private:
    // The recording's text and the export's file name, local sessions first; none, with the
    // line and the id printed, when there is no recording or it has no text.
    std::optional<std::pair<QString, QString>> textAndFileName(const QString& sessionId, const QString& noTextLine) const;
    void exportTextToFile(const QString& text, const QString& fileName);
    // A new mail with the text, else the text on the clipboard and an alert that says so.
    void mailText(const QString& text);

    const BridgePage& m_page;
    const HistoryRecords& m_records;
    OpenUrl m_openUrl;
};
