#include "MultipartFormBody.h"

#include "util/Uuid.h"

namespace MultipartFormBody {

QString newBoundary()
{
    return QStringLiteral("Boundary-") + Uuid::newText();
}

QByteArray build(const QString& boundary, const TextParts& parts, const QString& fileType, const QByteArray& audio)
{
    const QByteArray crlf("\r\n");
    const QByteArray delimiter = "--" + boundary.toUtf8() + crlf;
    QByteArray body;
    for (const auto& [name, value] : parts) {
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
    body += audio + crlf;
    body += "--" + boundary.toUtf8() + "--" + crlf;
    return body;
}

} // namespace MultipartFormBody
