#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One row of the recording-history page: a local session or a server record, in display form.
struct WebSessionData {
    QString id;        // the local session's id or the server record's id; comes back as sessionId
    QString timestamp; // display text of the creation time
    QString duration;  // "%d:%02d"
    QString recognizedText;
    QString status;      // display text
    QString statusColor; // "#RRGGBB"
    qint64 wordCount = 0;
    bool isLocal = false;
    std::optional<QString> serverId;
    std::optional<qint64> uploadAttempts;
    std::optional<QString> lastError;
    std::optional<qint64> uploadProgress; // percent, 0 to 100
    std::optional<QString> audioUrl;
    std::optional<QString> summary;
    std::optional<QStringList> keypoints;
    std::optional<QString> topic;
    std::optional<QString> mindMapUrl;

    // Every field under its own name; absent ones are left out.
    QJsonObject toJson() const;
    static QJsonArray toJson(const QList<WebSessionData>& rows);
    // The detail page's object: exactly 13 keys, absent values as null (upload attempts, last
    // error, progress and mind-map address are not part of it).
    QJsonObject detailObject() const;

    bool operator==(const WebSessionData&) const = default;

private:
    // The members every form of the row has.
    QJsonObject sharedMembers() const;
};
