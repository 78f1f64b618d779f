/*
 * Presents two byte arrays with a file between them as one random-access device. open() fixes the
 * file's length once, size() and readData() derive the three ranges from it, and a read serves the
 * range that pos() falls in.
 */
#include "FileUploadBody.h"

#include "platform/store/RegularFile.h"

#include <algorithm>
#include <cstring>

Result<std::unique_ptr<QIODevice>, QString> FileUploadBody::open(QByteArray before, const QString& filePath, QByteArray after)
{
    Result<std::unique_ptr<QFile>, QString> opened = RegularFile::openForReading(filePath);
    if (!opened.ok())
        return opened.error();
    std::unique_ptr<QFile> file = std::move(opened).value();
    const qint64 fileSize = file->size();
    std::unique_ptr<QIODevice> body(new FileUploadBody(std::move(before), std::move(file), fileSize, std::move(after)));
    // Unbuffered, so that readData() finds pos() at the first byte wanted.
    body->QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return body;
}

FileUploadBody::FileUploadBody(QByteArray before, std::unique_ptr<QFile> file, qint64 fileSize, QByteArray after)
    : m_before(std::move(before)), m_file(std::move(file)), m_fileSize(fileSize), m_after(std::move(after))
{
}

qint64 FileUploadBody::size() const
{
    return m_before.size() + m_fileSize + m_after.size();
}

bool FileUploadBody::seek(qint64 position)
{
    return position >= 0 && position <= size() && QIODevice::seek(position);
}

qint64 FileUploadBody::readData(char* data, qint64 maxSize)
{
    const qint64 position = pos();
    const qint64 fileEnd = m_before.size() + m_fileSize;
    // With 10 bytes before and a 100-byte file, position 10 is file offset 0 and position 110 the
    // first byte after. One call stays within one range.
    if (position < m_before.size()) {
        const qint64 count = std::min(maxSize, qint64(m_before.size()) - position);
        std::memcpy(data, m_before.constData() + position, size_t(count));
        return count;
    }
    if (position < fileEnd) {
        if (!m_file->seek(position - m_before.size()))
            return -1;
        const qint64 count = m_file->read(data, std::min(maxSize, fileEnd - position));
        // No byte here means the file failed or ended before m_fileSize; 0 would not tell that
        // from a plain end.
        return count > 0 ? count : -1;
    }
    const qint64 count = std::min(maxSize, size() - position);
    if (count <= 0)
        return 0;
    std::memcpy(data, m_after.constData() + (position - fileEnd), size_t(count));
    return count;
}
