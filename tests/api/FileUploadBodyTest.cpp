/*
 * Checks a device that presents a file between a head and a tail as one stream, without regard to
 * the size of the reads. It also covers paths that must not open and a file that shrinks after
 * opening.
 */
#include "api/FileUploadBody.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QString writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    // EXPECT rather than ASSERT, which can't be used in a function that returns a value.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    return path;
}

// Everything the device gives, read in pieces of the size.
QByteArray readAll(QIODevice& device, qint64 piece)
{
    QByteArray all;
    while (!device.atEnd()) {
        const QByteArray read = device.read(piece);
        // A failed read can leave atEnd() false, so without this the loop would never end.
        if (read.isEmpty())
            break;
        all += read;
    }
    return all;
}

} // namespace

TEST(FileUploadBody, ReadsTheFileBetweenItsFramingInPiecesOfAnySize)
{
    QTemporaryDir folder(TestEnvironment::home() + u"/body-XXXXXX"_s);
    const QString path = writeFile(folder.filePath(u"a.m4a"_s), "0123456789");
    // The file's bytes span offsets 6 to 16. Pieces of 3 cross its end, pieces of 4 cross its
    // start, and 100 takes in everything at once.
    for (const qint64 piece : {1, 3, 4, 100}) {
        SCOPED_TRACE(piece);
        auto body = FileUploadBody::open("<head>", path, "<tail>");
        ASSERT_TRUE(body.ok()) << body.error().toStdString();
        // 6 bytes of head, 10 of file and 6 of tail.
        EXPECT_EQ(body.value()->size(), 22);
        EXPECT_EQ(readAll(*body.value(), piece), "<head>0123456789<tail>");
        // Goes back from the end into the head, so the file must be read from its start again.
        ASSERT_TRUE(body.value()->seek(4));
        EXPECT_EQ(readAll(*body.value(), piece), "d>0123456789<tail>");
    }
}

TEST(FileUploadBody, OnlyARegularFileOpensAndOneCutShortFailsTheRead)
{
    QTemporaryDir folder(TestEnvironment::home() + u"/body-XXXXXX"_s);
    const QString fifo = folder.filePath(u"fifo"_s);
    // Opening a FIFO for reading normally blocks until a writer comes, so a plain open would hang
    // here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, folder.path(), folder.filePath(u"missing"_s)}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(FileUploadBody::open("h", path, "t").ok());
    }

    const QString path = writeFile(folder.filePath(u"a.m4a"_s), "0123456789");
    auto body = FileUploadBody::open("h", path, "t");
    ASSERT_TRUE(body.ok());
    // Cut after opening, when the body already counts on 10 bytes of file.
    ASSERT_TRUE(QFile::resize(path, 4));
    // The tail must not follow the 4 bytes left, or the short body would look complete.
    EXPECT_EQ(readAll(*body.value(), 3), "h0123");
    // Lets the reader tell a failed read from a finished one.
    EXPECT_FALSE(body.value()->atEnd());
}
