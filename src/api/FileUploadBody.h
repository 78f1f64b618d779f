#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <memory>

// The body of a file upload as one read-only device: the bytes before the file, the file as it is
// on disk, the bytes after it. The file is read as the body is, never held whole; its length is
// taken when it is opened, and a file that then ends early fails the read. Used on one thread.
class FileUploadBody final : public QIODevice {
public:
    // The body, or why the file does not open for reading as a regular file.
    static Result<std::unique_ptr<QIODevice>, QString> open(QByteArray before, const QString& filePath, QByteArray after);

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 position) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    FileUploadBody(QByteArray before, std::unique_ptr<QFile> file, qint64 fileSize, QByteArray after);

    QByteArray m_before;
    std::unique_ptr<QFile> m_file;
    qint64 m_fileSize;
    QByteArray m_after;
};
