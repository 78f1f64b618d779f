/*
 * Turns the two filled-in request structs into APIRequest values: the upload becomes a multipart
 * form, the input report a JSON object. Both build() methods are const and only read their struct,
 * so every field, the upload's boundary included, must be set before the call.
 */
#include "QASRRequests.h"

#include "api/MultipartFormBody.h"

APIRequest QASRRequest::build() const
{
    const RecognizeAudioFileRequest& r = recognizeRequest;
    const MultipartFormBody::TextParts parts{
        {QStringLiteral("file_type"), r.fileType},
        {QStringLiteral("app_id"), r.AppID},
        {QStringLiteral("app_name"), r.AppName},
        {QStringLiteral("os_type"), r.OsType},
        {QStringLiteral("out_language"), r.outLanguage},
        {QStringLiteral("version"), r.version},
        {QStringLiteral("over_over"), MultipartFormBody::flag(r.over_over)},
        {QStringLiteral("enable_custom_prompt"), MultipartFormBody::flag(r.enableCustomPrompt)},
    };
    // The same boundary goes into the encoded body and into the request's own field; a receiver
    // splits the form by the announced boundary, so the two must stay equal. fileType is likewise
    // used twice, as a form field and for the file part.
    return APIRequest{
        .url = APIRequest::endpoint(QStringLiteral("qasr/recognize")),
        .method = QStringLiteral("POST"),
        .multipartData = MultipartFormBody::build(boundary, parts, r.fileType, r.audioData),
        .multipartFormBoundary = boundary,
        .privateMembers = {QStringLiteral("text")},
    };
}

APIRequest QASRUpdateRequest::build() const
{
    const RecognizeRecordUpdateReq& r = updateRequest;
    QJsonObject body;
    APIRequest::insertPresent(body, QStringLiteral("id"), r.id);
    APIRequest::insertPresent(body, QStringLiteral("app_id"), r.appID);
    APIRequest::insertPresent(body, QStringLiteral("app_name"), r.appName);
    APIRequest::insertPresent(body, QStringLiteral("text_input_method"), r.textInputMethod);
    APIRequest::insertPresent(body, QStringLiteral("os_type"), r.osType);
    APIRequest::insertPresent(body, QStringLiteral("model_name"), r.modelName);
    // Tests for presence, not for value: a count of 0 is still sent as 0, and only an absent count
    // leaves the key out.
    if (r.wordsCount)
        body.insert(QStringLiteral("words_count"), *r.wordsCount);
    return APIRequest{
        .url = APIRequest::endpoint(QStringLiteral("qasr/recognize/update")),
        .method = QStringLiteral("POST"),
        .headers = APIRequest::jsonContentType(),
        .parameters = body,
    };
}
