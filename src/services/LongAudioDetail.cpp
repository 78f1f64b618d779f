/*
 * Borrows the item's shared reader, so both records accept the same members, and adds only the
 * optional audio address.
 */
#include "LongAudioDetail.h"

#include "services/LongAudioItem.h"

std::optional<LongAudioDetail> LongAudioDetail::fromJson(const JsonNode& node, QString* problem)
{
    LongAudioDetail detail;
    JsonFields fields(node, typeName());
    LongAudioItem::readSharedFields(fields, detail);
    fields.optional(QStringLiteral("audio_url"), detail.audioUrl);
    return fields.result(detail, problem);
}
