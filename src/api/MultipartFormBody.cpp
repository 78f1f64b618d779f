/*
 * Writes the bytes around an audio file in a multipart body. framing() makes both ends, so the
 * file itself can be streamed between them, and build() joins them around audio held in memory.
 * The request's Content-Type header must name the same boundary.
 */
#include "MultipartFormBody.h"

#include "util/Uuid.h"

namespace MultipartFormBody {

QString newBoundary()
{
    return QStringLiteral("Boundary-") + Uuid::newText();
}

Framing framing(const QString& boundary, const TextParts& parts, const QString& fileType)
{
    const QByteArray crlf("\r\n");
    const QByteArray delimiter = "--" + boundary.toUtf8() + crlf;
    Framing result;
    QByteArray& body = result.beforeFile;
    for (const auto& [name, value] : parts) {
        // Only an absent value drops the part; an empty text is sent as an empty part.
        if (!value)
            continue;
        body += delimiter;
        body += "Content-Disposition: form-data; name=\"" + name.toUtf8() + "\"" + crlf + crlf;
        body += value->toUtf8() + crlf;
    }
    const QByteArray type = fileType.toUtf8();
    body += delimiter;
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"audio." + type + "\"" + crlf;
    body += "Content-Type: audio/" + type + crlf + crlf;
    // The leading CR LF belongs to the closing delimiter, not to the audio.
    result.afterFile = crlf + "--" + boundary.toUtf8() + "--" + crlf;
    return result;
}

QByteArray build(const QString& boundary, const TextParts& parts, const QString& fileType, const QByteArray& audio)
{
    const Framing around = framing(boundary, parts, fileType);
    return around.beforeFile + audio + around.afterFile;
}

} // namespace MultipartFormBody
