#include "LongAudioHistoryResponse.h"

#include "api/JsonPayload.h"

std::optional<LongAudioHistoryResponse> LongAudioHistoryResponse::fromJson(const QJsonValue& value, QString* problem)
{
    LongAudioHistoryResponse page;
    JsonFields fields(value, typeName());
    if (const auto list = fields.requiredValue(QStringLiteral("list"))) {
        QString listProblem;
        if (auto items = JsonPayload<QList<LongAudioItem>>::decode(*list, &listProblem))
            page.list = std::move(*items);
        else
            fields.fail(QStringLiteral("%1.list: %2").arg(typeName(), listProblem));
    }
    if (!fields.ok())
        return fields.result(page, problem);

    const QJsonObject object = value.toObject();
    const QJsonValue hasMore = object.value(QStringLiteral("has_more"));
    if (hasMore.isBool())
        page.hasMore = hasMore.toBool();
    else if (const auto number = JsonFields::integer(hasMore))
        page.hasMore = *number != 0;
    page.pageCount = JsonFields::integer(object.value(QStringLiteral("page_count"))).value_or(0);
    return page;
}
