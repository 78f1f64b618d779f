/*
 * Takes a file posted by the history page through a chain of checks, each of which ends the work
 * with a failure result when it does not hold. The order is missing fields, size, decoding,
 * manager, then saving. A saved file becomes a session that is added to the manager and uploaded
 * by its id. The page's success result means that the file was saved and queued, not that the
 * upload has finished.
 */
#include "PageUploadReceiver.h"

#include "history/AudioFileDuration.h"
#include "history/AudioFileLimit.h"
#include "history/PageUploadFile.h"
#include "platform/store/AtomicFile.h"

#include <QJsonObject>

#include <cmath>

PageUploadReceiver::PageUploadReceiver(const BridgePage& page, const HistoryRecords& records, Options options)
    : m_page(page), m_records(records), m_options(std::move(options))
{
}

void PageUploadReceiver::receive(const std::optional<JSMessage>& message)
{
    if (!message || !message->fileName || !message->fileData || !message->fileSize) {
        m_page.print(QStringLiteral("上传文件参数不完整"));
        return sendUploadResult(false, QStringLiteral("文件参数不完整"));
    }
    m_page.print(QStringLiteral("接收到上传文件请求: %1, 大小: %2 字节").arg(*message->fileName, QString::number(*message->fileSize)));
    const QString base64 = PageUploadFile::base64Payload(*message->fileData);
    // The limit is checked on the size worked out from the text, before the decoded copy is
    // allocated. The size the page states is only logged: 8 characters ending in one "=" count as
    // 8 / 4 * 3 - 1 = 5 bytes, whatever it says.
    if (PageUploadFile::decodedSize(base64) > m_options.maximumBytes) {
        m_page.print(QStringLiteral("文件过大: %1 字节").arg(PageUploadFile::decodedSize(base64)));
        return sendUploadResult(false, AudioFileLimit::tooLargeMessage());
    }
    const std::optional<QByteArray> bytes = PageUploadFile::decode(base64);
    if (!bytes) {
        m_page.print(QStringLiteral("Base64解码失败"));
        return sendUploadResult(false, QStringLiteral("文件数据解析失败"));
    }
    m_page.print(QStringLiteral("Base64解码成功，数据大小: %1 字节").arg(bytes->size()));
    LongRecordingManager* manager = m_records.manager();
    if (!manager) {
        m_page.print(QStringLiteral("longRecordingManager 为 nil"));
        return sendUploadResult(false, QStringLiteral("文件保存失败: 录音管理器不可用"));
    }
    // In the recordings folder, which the upload reads from and nothing cleans behind its back.
    const QString path = manager->recordingsFolder() + u'/' + PageUploadFile::storedFileName(*message->fileName);
    QString error;
    // Readable and writable by the owner alone, as the other recordings in this folder are kept.
    if (!AtomicFile::write(path, *bytes, &error, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        m_page.print(QStringLiteral("保存文件失败: ") + error);
        return sendUploadResult(false, QStringLiteral("文件保存失败: ") + error);
    }
    m_page.print(QStringLiteral("文件已保存到: ") + path);
    queueUploadedFile(path, *message->fileName);
    sendUploadResult(true);
}

void PageUploadReceiver::queueUploadedFile(const QString& path, const QString& fileName)
{
    m_page.print(QStringLiteral("创建录音会话: ") + fileName);
    // Stays 0 when the length cannot be read or is not finite; the file is queued all the same.
    double duration = 0;
    const Result<double> measured = AudioFileDuration::seconds(path);
    if (!measured.ok())
        m_page.print(QStringLiteral("无法读取音频文件时长: ") + measured.error().localizedDescription());
    else if (std::isfinite(*measured))
        duration = *measured;
    const LongRecordingSession session = LongRecordingSession::forFile(path, duration, m_options.clock());
    // Not checked for null here: receive has done so before saving, and a new caller must do the
    // same.
    LongRecordingManager* manager = m_records.manager();
    // Added before the upload starts, since uploadSession is given only the id and not the
    // session.
    manager->addUploadedSession(session);
    m_page.print(QStringLiteral("录音会话已创建，ID: ") + session.id);
    manager->uploadSession(session.id);
    m_options.queued();
}

void PageUploadReceiver::sendUploadResult(bool success, const std::optional<QString>& error)
{
    QJsonObject result{{QStringLiteral("success"), success}};
    if (error)
        result.insert(QStringLiteral("error"), *error);
    m_page.evaluateReporting(BridgePage::guardedCall(QStringLiteral("onUploadComplete"), BridgePage::compactJson(result)),
                             QStringLiteral("上传结果已发送到Web"), QStringLiteral("发送上传结果失败: "));
}
