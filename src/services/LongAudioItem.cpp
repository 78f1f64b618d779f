#include "LongAudioItem.h"

std::optional<LongAudioItem> LongAudioItem::fromJson(const QJsonValue& value, QString* problem)
{
    LongAudioItem item;
    JsonFields fields(value, typeName());
    readSharedFields(fields, item);
    return fields.result(item, problem);
}
