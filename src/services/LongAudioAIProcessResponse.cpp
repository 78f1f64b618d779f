/*
 * Reads the four members through one JsonFields, so a member of the wrong type surfaces only in
 * the final result(), where the caller gets no record and the reason in problem.
 */
#include "LongAudioAIProcessResponse.h"

#include "api/JsonFields.h"

std::optional<LongAudioAIProcessResponse> LongAudioAIProcessResponse::fromJson(const JsonNode& node, QString* problem)
{
    LongAudioAIProcessResponse response;
    JsonFields fields(node, typeName());
    fields.optional(QStringLiteral("processed_text"), response.processedText);
    fields.optional(QStringLiteral("summary"), response.summary);
    fields.optional(QStringLiteral("keywords"), response.keywords);
    fields.optional(QStringLiteral("todos"), response.todos);
    return fields.result(response, problem);
}
