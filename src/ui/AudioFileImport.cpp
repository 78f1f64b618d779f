/*
 * Turns the first picked file into an upload session in one synchronous pass: check it, copy it,
 * measure the copy, register the session, start the upload. From the empty-list check on, a step
 * that fails raises an alert and returns, so each later step can rely on the earlier ones.
 * Measuring and uploading work from the copy, not from the user's file.
 */
#include "AudioFileImport.h"

#include "history/AudioFileDuration.h"
#include "util/DecimalText.h"
#include "util/Uuid.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

// m_manager is read from m_options, not from the moved-from parameter, so m_options must stay
// declared first.
AudioFileImport::AudioFileImport(Options options) : m_options(std::move(options)), m_manager(m_options.manager) {}

void AudioFileImport::print(const QString& text) const
{
    m_options.print(QStringLiteral("[RecordingControlArea] ") + text);
}

void AudioFileImport::handleFileImport(const QList<QUrl>& files)
{
    // The QPointer is null once the manager is destroyed; the import then ends without an alert.
    if (!m_manager)
        return;
    if (files.isEmpty())
        return m_options.alert(QStringLiteral("错误"), QStringLiteral("未选择文件"));
    // A URL that is not a local file gives an empty path, which the readability check below
    // refuses.
    const QString path = files.first().toLocalFile();
    print(QStringLiteral("选择了文件: ") + path);
    // Linux grants no per-file access; a file we may not read is refused the same way.
    if (!QFileInfo(path).isReadable()) {
        print(QStringLiteral("无法获取文件访问权限"));
        return m_options.alert(QStringLiteral("权限错误"), QStringLiteral("无法访问所选文件，请重试"));
    }
    const std::optional<QString> copy = copyAudioFileToDocuments(path);
    if (!copy)
        return m_options.alert(QStringLiteral("错误"), QStringLiteral("无法复制音频文件"));
    print(QStringLiteral("文件已复制到: ") + *copy);
    const double duration = getAudioDuration(*copy);
    // Zero is getAudioDuration's failure value, so the copy is removed here before it can be left
    // without a session.
    if (duration == 0) {
        QFile::remove(*copy);
        return m_options.alert(QStringLiteral("错误"), QStringLiteral("无法读取音频文件信息，请确保文件格式正确"));
    }
    const LongRecordingSession session = LongRecordingSession::forFile(*copy, duration, m_options.clock());
    // uploadSession gets only the id, so the session is added first.
    m_manager->addUploadedSession(session);
    print(QStringLiteral("录音会话已创建，ID: %1, 时长: %2秒").arg(session.id, DecimalText::shortest(duration)));
    m_options.alert(QStringLiteral("上传成功"), QStringLiteral("音频文件已添加，正在处理..."));
    m_manager->uploadSession(session.id);
}

std::optional<QString> AudioFileImport::copyAudioFileToDocuments(const QString& path)
{
    // The fresh UUID keeps two imports of the same name apart: "a.mp3" becomes "<UUID>_a.mp3".
    // QFile::copy does not overwrite, so a name already taken would fail the import.
    const QString name = Uuid::newText() + u'_' + QFileInfo(path).fileName();
    const QString destination = m_manager->recordingsFolder() + u'/' + name;
    QFile source(path);
    if (!source.copy(destination)) {
        print(QStringLiteral("文件复制失败: ") + source.errorString());
        return std::nullopt;
    }
    print(QStringLiteral("文件复制成功: ") + name);
    return destination;
}

double AudioFileImport::getAudioDuration(const QString& path)
{
    const Result<double> seconds = AudioFileDuration::seconds(path);
    if (!seconds.ok()) {
        print(QStringLiteral("无法读取音频文件时长: ") + seconds.error().localizedDescription());
        return 0;
    }
    // A length that is no number cannot be uploaded meaningfully: refused like an unreadable file.
    if (!std::isfinite(*seconds))
        return 0;
    print(QStringLiteral("音频时长: %1秒").arg(DecimalText::shortest(*seconds)));
    return *seconds;
}
