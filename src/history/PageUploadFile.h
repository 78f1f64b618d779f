#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// An audio file the history page posts as Base64 text, on its way into the recordings folder.
namespace PageUploadFile {

// The Base64 text of fileData: what follows the first "base64," (the payload of a data
// address), else all of it.
QString base64Payload(const QString& fileData);
// The number of bytes the Base64 text stands for, from its length alone (exact for valid text).
qint64 decodedSize(const QString& base64);
// Strict decoding: the standard alphabet, padded to a multiple of four; any other character
// (white space and line breaks included) fails.
std::optional<QByteArray> decode(const QString& base64);
// "upload_<UUID>.<extension>": the extension after the last dot of the name's last path
// component when it is 1 to 10 ASCII letters and digits, else none (the name then ends in ".").
QString storedFileName(const QString& fileName);

} // namespace PageUploadFile
