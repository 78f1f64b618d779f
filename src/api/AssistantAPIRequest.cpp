/*
 * Builds the multipart upload of a spoken instruction, with the same boundary in the body and in
 * the request so that the two agree.
 */
#include "AssistantAPIRequest.h"

#include "api/MultipartFormBody.h"

// The caller supplies the boundary, which must not occur inside any part, or the body would split
// there.
APIRequest AssistantAPIRequest::build() const
{
    const RecognizeAudioAssistantRequest& r = assistantRequest;
    const MultipartFormBody::TextParts parts{
        {QStringLiteral("file_type"), r.fileType},
        {QStringLiteral("app_id"), r.appID},
        {QStringLiteral("app_name"), r.appName},
        {QStringLiteral("os_type"), r.osType},
        {QStringLiteral("out_language"), r.outLanguage},
        {QStringLiteral("version"), r.version},
        {QStringLiteral("over_over"), MultipartFormBody::flag(r.overOver)},
        {QStringLiteral("source_text"), r.sourceText},
    };
    // The selected text sits inside the multipart bytes, where no JSON member name marks it, so
    // privateTexts lists it by value; without a selection the list is empty.
    return APIRequest{
        .url = APIRequest::endpoint(QStringLiteral("qasr/recognize_assistant")),
        .method = QStringLiteral("POST"),
        .multipartData = MultipartFormBody::build(boundary, parts, r.fileType, r.audioData),
        .multipartFormBoundary = boundary,
        .privateMembers = {QStringLiteral("text")},
        .privateTexts = r.sourceText ? QStringList{*r.sourceText} : QStringList(),
    };
}
