/*
 * Fills a recognition record key by key from a JSON node; the closing result() call decides
 * whether the caller receives the record or nothing.
 */
#include "RecognizeAudioFileResponse.h"

std::optional<RecognizeAudioFileResponse> RecognizeAudioFileResponse::fromJson(const JsonNode& node, QString* problem)
{
    RecognizeAudioFileResponse response;
    JsonFields fields(node, typeName());
    fields.optional(QStringLiteral("text"), response.text);
    fields.optional(QStringLiteral("message"), response.message);
    fields.optional(QStringLiteral("id"), response.id);
    fields.optional(QStringLiteral("over_over"), response.over_over);
    return fields.result(response, problem);
}
