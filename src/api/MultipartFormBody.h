#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The multipart/form-data body of the audio uploads: the text parts whose value is present, in
// order, then the file part "file" named "audio.<fileType>" and typed "audio/<fileType>", then the
// closing line. Lines end in CR LF; values are written as they are.
namespace MultipartFormBody {

using TextParts = QList<QPair<QString, std::optional<QString>>>;

// "Boundary-" followed by a new UUID in upper case; a fresh one for every request.
QString newBoundary();

// The bytes around the file's: the text parts and the file part's header, then the file's end
// and the closing line.
struct Framing {
    QByteArray beforeFile;
    QByteArray afterFile;
};
Framing framing(const QString& boundary, const TextParts& parts, const QString& fileType);

QByteArray build(const QString& boundary, const TextParts& parts, const QString& fileType, const QByteArray& audio);

inline std::optional<QString> flag(std::optional<bool> value)
{
    if (!value)
        return std::nullopt;
    return *value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace MultipartFormBody
