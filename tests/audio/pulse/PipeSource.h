#pragma once

#include "support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/ioctl.h>

// A FIFO-fed input source of the test's own, loaded into the test environment's sound server and
// unloaded at the end, so unread data never leaks into another test.
class PipeSource {
public:
    explicit PipeSource(int rateHz = 16000, int channels = 1)
        : m_name(QStringLiteral("vorlin_test_") + QUuid::createUuid().toString(QUuid::Id128).left(8))
    {
        QString output;
        const int status = TestEnvironment::run(
            QStringLiteral("pactl"),
            {QStringLiteral("load-module"), QStringLiteral("module-pipe-source"), QStringLiteral("source_name=") + m_name,
             QStringLiteral("file=") + fifoPath(), QStringLiteral("format=s16le"),
             QStringLiteral("rate=%1").arg(rateHz), QStringLiteral("channels=%1").arg(channels)},
            &output);
        EXPECT_EQ(status, 0) << output.toStdString();
        m_module = output.trimmed();
    }
    ~PipeSource()
    {
        m_fifo.close();
        if (!m_module.isEmpty())
            TestEnvironment::run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), m_module});
    }

    QString name() const { return m_name; }
    QString fifoPath() const { return m_folder.filePath(QStringLiteral("source.fifo")); }

    // 16-bit little-endian samples, channels interleaved.
    void write(const QByteArray& pcm)
    {
        if (!m_fifo.isOpen()) {
            m_fifo.setFileName(fifoPath());
            ASSERT_TRUE(m_fifo.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        }
        ASSERT_EQ(m_fifo.write(pcm), pcm.size());
    }

    // Waits until the server has read everything written so far.
    bool waitUntilRead(std::chrono::milliseconds timeout = TestEnvironment::Patience)
    {
        return TestEnvironment::waitUntil(
            [this] {
                int unread = 0;
                return m_fifo.isOpen() && ::ioctl(m_fifo.handle(), FIONREAD, &unread) == 0 && unread == 0;
            },
            timeout);
    }

private:
    QTemporaryDir m_folder;
    QString m_name;
    QString m_module;
    QFile m_fifo;
};
