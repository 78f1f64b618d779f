#pragma once

#include "services/LongAudioItem.h"

#include <QList>

// One page of the server's long-audio history. Only the list is strict: one item that does not
// read fails the page; "has_more" and "page_count" fall back to false and 0 when they do not read.
struct LongAudioHistoryResponse {
    bool hasMore = false;  // "has_more": a Boolean, or an integer where non-zero means true
    qint64 pageCount = 0;  // "page_count": an integer
    QList<LongAudioItem> list; // "list"

    static QString typeName() { return QStringLiteral("LongAudioHistoryResponse"); }
    static std::optional<LongAudioHistoryResponse> fromJson(const JsonNode& node, QString* problem);

    bool operator==(const LongAudioHistoryResponse&) const = default;
};
