/*
 * Takes the first picked file through quick checks on the main thread, then hands the open file to
 * a serial worker that copies it in chunks and measures the copy. The worker fills an Outcome and
 * posts it back to finish(), which prints its lines, clears the importing flag, and either alerts
 * or adds the session and starts its upload. The stop source links the two threads: the destructor
 * sets it, the copy loop polls it, and the worker checks it again before posting. Paths that end
 * without a session delete the copy.
 */
#include "AudioFileImport.h"

#include "base/Dispatch.h"
#include "base/SerialQueue.h"
#include "history/AudioFileDuration.h"
#include "history/AudioFileLimit.h"
#include "platform/store/RegularFile.h"
#include "util/DecimalText.h"
#include "util/GraphemeClusters.h"
#include "util/Uuid.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

constexpr qsizetype kCopyChunkBytes = 1024 * 1024;
// The longest file name the file systems take, in bytes.
constexpr qsizetype kNameMaxBytes = 255;

// The prefix and the source's name, the name's stem cut (at a character's edge) so that the whole
// fits the file-name limit; an extension of up to 16 bytes stays.
QString copyName(const QString& prefix, const QString& sourceName)
{
    const qsizetype dot = sourceName.lastIndexOf(u'.');
    // A dot at index 0, as in ".hidden", starts no extension; the whole name is then stem.
    QString extension = dot > 0 ? sourceName.mid(dot) : QString();
    // Measured with its dot in UTF-8 bytes. A longer extension is treated as part of the stem,
    // where it may be cut.
    if (extension.toUtf8().size() > 16)
        extension.clear();
    QString stem = sourceName.left(sourceName.size() - extension.size());
    // With a prefix of 37 bytes and ".mp3", the stem may take 255 - 37 - 4 = 214 bytes, which is
    // 71 Chinese characters of three bytes each.
    const qsizetype room = kNameMaxBytes - prefix.toUtf8().size() - extension.toUtf8().size();
    if (stem.toUtf8().size() > room) {
        QString cut;
        // Adding whole clusters keeps an accent with its base letter and never splits a surrogate
        // pair.
        for (const QString& character : graphemeClusters(stem)) {
            if ((cut + character).toUtf8().size() > room)
                break;
            cut += character;
        }
        stem = cut;
    }
    return prefix + stem + extension;
}

SerialQueue& processImportQueue()
{
    static SerialQueue* const queue = new SerialQueue(QStringLiteral("vorlin.audio-import")); // kept for the process
    return *queue;
}

} // namespace

// What the worker found, for the main thread: the lines to print, the copy and its length, or the
// alert of a failure.
struct AudioFileImport::Outcome {
    QStringList lines;
    std::optional<QString> copy;
    double duration = 0;
    QString failure; // the alert's message; empty on success
};

AudioFileImport::AudioFileImport(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_manager(m_options.manager)
{
}

AudioFileImport::~AudioFileImport()
{
    // Only asks and does not wait. The job holds its own file, name, folder and token, so it can
    // run on after this object is gone.
    m_stop.request_stop();
}

void AudioFileImport::print(const QString& text) const
{
    m_options.print(QStringLiteral("[RecordingControlArea] ") + text);
}

void AudioFileImport::setImporting(bool value)
{
    // Set before the signal, so that a listener calling isImporting() sees the new value.
    m_isImporting = value;
    Q_EMIT isImportingChanged();
}

void AudioFileImport::handleFileImport(const QList<QUrl>& files)
{
    if (!m_manager)
        return;
    if (m_isImporting) {
        print(QStringLiteral("上一个文件仍在导入，已忽略本次选择"));
        return;
    }
    if (files.isEmpty())
        return m_options.alert(QStringLiteral("错误"), QStringLiteral("未选择文件"));
    // An address that is not a local file gives an empty path, which the readability check below
    // refuses.
    const QString path = files.first().toLocalFile();
    print(QStringLiteral("选择了文件: ") + path);
    // Linux grants no per-file access; a file we may not read is refused the same way.
    if (!QFileInfo(path).isReadable()) {
        print(QStringLiteral("无法获取文件访问权限"));
        return m_options.alert(QStringLiteral("权限错误"), QStringLiteral("无法访问所选文件，请重试"));
    }
    // The size check and the copy both use this one open file, so replacing the path meanwhile
    // does not change what is copied.
    Result<std::unique_ptr<QFile>, QString> source = RegularFile::openForReading(path);
    if (!source.ok()) {
        print(QStringLiteral("文件复制失败: ") + source.error());
        return m_options.alert(QStringLiteral("错误"), QStringLiteral("无法复制音频文件"));
    }
    // Spares the worker a hopeless copy. A file of exactly the maximum passes here and in the copy
    // loop, which counts again.
    if (source.value()->size() > AudioFileLimit::kMaximumBytes) {
        print(QStringLiteral("文件过大: %1 字节").arg(source.value()->size()));
        return m_options.alert(QStringLiteral("错误"), AudioFileLimit::tooLargeMessage());
    }
    // Raised before the job is queued, so a second choice is refused even while the job still
    // waits; finish() lowers it.
    setImporting(true);
    SerialQueue& worker = m_options.worker ? *m_options.worker : processImportQueue();
    // The folder is read from the manager here, on the main thread, so the worker never touches
    // the manager. The shared_ptr keeps the lambda copyable, which a captured unique_ptr would
    // not.
    worker.async([self = QPointer(this), file = std::shared_ptr<QFile>(std::move(source).value()),
                  name = QFileInfo(path).fileName(), folder = m_manager->recordingsFolder(), stop = m_stop.get_token()] {
        Outcome outcome;
        QString error;
        const std::optional<QString> copy = copyAudioFileToDocuments(*file, name, folder, stop, &error);
        file->close();
        if (!copy) {
            outcome.lines = {QStringLiteral("文件复制失败: ") + error};
            outcome.failure = QStringLiteral("无法复制音频文件");
        } else {
            outcome.copy = copy;
            // Lines are collected rather than printed, because print() belongs to the main thread.
            outcome.lines = {QStringLiteral("文件复制成功: ") + QFileInfo(*outcome.copy).fileName(),
                             QStringLiteral("文件已复制到: ") + *outcome.copy};
            const Result<double, QString> duration = getAudioDuration(*outcome.copy);
            if (duration.ok()) {
                outcome.duration = *duration;
                outcome.lines.append(QStringLiteral("音频时长: %1秒").arg(DecimalText::shortest(*duration)));
            } else {
                outcome.lines.append(QStringLiteral("无法读取音频文件时长: ") + duration.error());
            }
            // The duration is still 0 when measuring failed, so this one test covers both that and
            // a true length of zero. The copy stays in the outcome for finish() to delete.
            if (outcome.duration == 0)
                outcome.failure = QStringLiteral("无法读取音频文件信息，请确保文件格式正确");
        }
        if (stop.stop_requested() && outcome.copy) {
            QFile::remove(*outcome.copy); // nobody is left to list it
            return;
        }
        // The owner can go between the stop check above and this call, so self is tested again on
        // the main thread, where it is used.
        Dispatch::mainAsync([self, outcome] {
            if (self)
                self->finish(outcome);
            else if (outcome.copy)
                QFile::remove(*outcome.copy);
        });
    });
}

void AudioFileImport::finish(const Outcome& outcome)
{
    for (const QString& line : outcome.lines)
        print(line);
    setImporting(false);
    // The manager may have gone while the worker ran. With no failure text, the copy is then
    // removed without an alert.
    if (!outcome.failure.isEmpty() || !m_manager) {
        if (outcome.copy)
            QFile::remove(*outcome.copy);
        if (!outcome.failure.isEmpty())
            m_options.alert(QStringLiteral("错误"), outcome.failure);
        return;
    }
    const LongRecordingSession session = LongRecordingSession::forFile(*outcome.copy, outcome.duration, m_options.clock());
    // The session is added first, since uploadSession() below is given nothing but its id.
    m_manager->addUploadedSession(session);
    print(QStringLiteral("录音会话已创建，ID: %1, 时长: %2秒").arg(session.id, DecimalText::shortest(outcome.duration)));
    m_options.alert(QStringLiteral("上传成功"), QStringLiteral("音频文件已添加，正在处理..."));
    m_manager->uploadSession(session.id);
}

std::optional<QString> AudioFileImport::copyAudioFileToDocuments(QFile& source, const QString& sourceName, const QString& folder,
                                                                 std::stop_token stop, QString* error)
{
    // A fresh UUID for each call lets the same file be imported twice under different names.
    const QString destination = folder + u'/' + copyName(Uuid::newText() + u'_', sourceName);
    QFile copy(destination);
    const auto failed = [&](const QString& why) -> std::optional<QString> {
        // The file is open only if this call created it. When NewOnly refuses a name that exists,
        // that other file is left alone.
        if (copy.isOpen())
            copy.remove();
        *error = why;
        return std::nullopt;
    };
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return failed(copy.errorString());
    // Read to the bound and no further: the file may still be growing.
    QByteArray chunk(kCopyChunkBytes, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        // Polled once per chunk, so a stop takes effect after at most 1 MiB more.
        if (stop.stop_requested())
            return failed(QStringLiteral("导入已取消"));
        const qint64 count = source.read(chunk.data(), chunk.size());
        if (count < 0)
            return failed(source.errorString());
        if (count == 0)
            break;
        copied += count;
        // Counted before writing, so the chunk that crosses the limit never reaches the copy.
        if (copied > AudioFileLimit::kMaximumBytes)
            return failed(AudioFileLimit::tooLargeMessage());
        if (copy.write(chunk.constData(), count) != count)
            return failed(copy.errorString());
    }
    // write() may have left bytes in QFile's buffer; a full disk can show only now, and must fail
    // the import before the path is returned.
    if (!copy.flush())
        return failed(copy.errorString());
    copy.close();
    return destination;
}

Result<double, QString> AudioFileImport::getAudioDuration(const QString& path)
{
    const Result<double> seconds = AudioFileDuration::seconds(path);
    // Returning text makes an error result, returning a number a success.
    if (!seconds.ok())
        return seconds.error().localizedDescription();
    // A length that is no number cannot be uploaded meaningfully: refused like an unreadable file.
    if (!std::isfinite(*seconds))
        return QStringLiteral("时长不是有效的数字");
    return *seconds;
}
