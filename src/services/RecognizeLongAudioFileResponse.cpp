/*
 * Reads the two members of an upload reply independently, so one may be present without the other.
 */
#include "RecognizeLongAudioFileResponse.h"

#include "api/JsonFields.h"

RecognizeLongAudioFileResponse RecognizeLongAudioFileResponse::fromMembers(const QJsonObject& object)
{
    return {.id = JsonFields::textMember(object, QStringLiteral("id")),
            .text = JsonFields::textMember(object, QStringLiteral("text"))};
}
