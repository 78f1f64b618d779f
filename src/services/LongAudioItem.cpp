/*
 * Fills an item through the template that the detail record uses too.
 */
#include "LongAudioItem.h"

std::optional<LongAudioItem> LongAudioItem::fromJson(const JsonNode& node, QString* problem)
{
    LongAudioItem item;
    JsonFields fields(node, typeName());
    readSharedFields(fields, item);
    return fields.result(item, problem);
}
