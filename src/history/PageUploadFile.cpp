/*
 * Takes a posted file from its Base64 text to bytes and gives it a new name for storing. The
 * payload is cut out first, and its size can be judged from the length before decode spends memory
 * on it.
 */
#include "PageUploadFile.h"

#include "util/Uuid.h"

#include <algorithm>

namespace PageUploadFile {

namespace {

bool isBase64Letter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'/';
}

bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

qsizetype padding(const QString& base64)
{
    if (base64.endsWith(u"=="))
        return 2;
    return base64.endsWith(u'=') ? 1 : 0;
}

} // namespace

QString base64Payload(const QString& fileData)
{
    const QString marker = QStringLiteral("base64,");
    const qsizetype at = fileData.indexOf(marker);
    return at < 0 ? fileData : fileData.mid(at + marker.size());
}

qint64 decodedSize(const QString& base64)
{
    // Four characters stand for three bytes, less one for each "=": "TWE=" gives 4 / 4 * 3 - 1 =
    // 2.
    return qint64(base64.size()) / 4 * 3 - padding(base64);
}

std::optional<QByteArray> decode(const QString& base64)
{
    if (base64.size() % 4 != 0)
        return std::nullopt;
    // At most two "=" count as padding, so in "T===" the second character is checked as a letter
    // and fails. Empty text passes and decodes to no bytes.
    const qsizetype letters = base64.size() - padding(base64);
    for (qsizetype i = 0; i < letters; ++i) {
        if (!isBase64Letter(base64.at(i)))
            return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

QString storedFileName(const QString& fileName)
{
    const QString lastComponent = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    const qsizetype dot = lastComponent.lastIndexOf(u'.');
    // "a/b.tar.gz" gives "gz"; "memo" has no dot and gives none.
    QString extension = dot < 0 ? QString() : lastComponent.mid(dot + 1);
    if (extension.size() > 10 || !std::all_of(extension.begin(), extension.end(), isAsciiLetterOrDigit))
        extension.clear();
    return QStringLiteral("upload_") + Uuid::newText() + u'.' + extension;
}

} // namespace PageUploadFile
