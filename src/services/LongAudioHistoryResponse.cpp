/*
 * Decodes a page in two stages: the list goes through JsonFields and can fail the page, then the
 * paging members are read straight from the node and cannot.
 */
#include "LongAudioHistoryResponse.h"

#include "api/JsonPayload.h"
#include "base/JsonInteger.h"

std::optional<LongAudioHistoryResponse> LongAudioHistoryResponse::fromJson(const JsonNode& node, QString* problem)
{
    LongAudioHistoryResponse page;
    JsonFields fields(node, typeName());
    if (const auto list = fields.requiredValue(QStringLiteral("list"))) {
        QString listProblem;
        // The list's own problem is prefixed with the type and member name, so the message tells
        // where reading failed.
        if (auto items = JsonPayload<QList<LongAudioItem>>::decode(*list, &listProblem))
            page.list = std::move(*items);
        else
            fields.fail(QStringLiteral("%1.list: %2").arg(typeName(), listProblem));
    }
    // Must come before the plain return below, which reports no problem.
    if (!fields.ok())
        return fields.result(page, problem);

    if (const std::optional<JsonNode> hasMore = node.member(QStringLiteral("has_more"))) {
        if (hasMore->value.isBool())
            page.hasMore = hasMore->value.toBool();
        else if (const auto number = JsonInteger::read<qint64>(*hasMore))
            page.hasMore = *number != 0;
    }
    if (const std::optional<JsonNode> pageCount = node.member(QStringLiteral("page_count")))
        page.pageCount = JsonInteger::read<qint64>(*pageCount).value_or(0);
    return page;
}
