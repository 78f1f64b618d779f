// The import of a picked audio file into the recordings folder, on a manager of its own.

#include "history/AudioFileLimit.h"
#include "history/LongRecordingFixture.h"
#include "support/AudioFixtures.h"
#include "ui/AudioFileImport.h"

#include <QRegularExpression>

#include <sys/stat.h>

namespace {

class AudioFileImportTest : public LongRecordingFixture {
protected:
    void SetUp() override
    {
        LongRecordingFixture::SetUp();
        server().setReply("POST", u"qasr/recognize_long"_s, FakeApiServer::fault(FakeApiServer::Fault::NeverAnswer));
    }

    AudioFileImport import()
    {
        return AudioFileImport({
            .manager = &manager(),
            .clock = [this] { return m_now; },
            .alert = [this](const QString& title, const QString& message) { m_alerts.append(title + u" / "_s + message); },
            .print = [this](const QString& line) { m_printed.append(line); },
        });
    }

    QStringList copies() const { return QDir(QFileInfo(recordings(u"x"_s)).absolutePath()).entryList(QDir::Files); }

    QTemporaryDir m_picked{TestEnvironment::home() + u"/picked-XXXXXX"_s};
    QStringList m_alerts;
};

} // namespace

TEST_F(AudioFileImportTest, OnlyARegularFileWithinTheBoundIsTaken)
{
    const QString fifo = m_picked.filePath(u"live.wav"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Sparse: its size is past the bound, its blocks are not.
    const QString huge = m_picked.filePath(u"huge.wav"_s);
    writeFile(huge, QByteArray());
    ASSERT_TRUE(QFile::resize(huge, AudioFileLimit::kMaximumBytes + 1));
    const struct {
        QString path;
        QString alert;
    } cases[] = {
        {fifo, u"错误 / 无法复制音频文件"_s},
        {m_picked.path(), u"错误 / 无法复制音频文件"_s},
        {huge, u"错误 / 文件过大（上限 200 MB）"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        m_alerts.clear();
        import().handleFileImport({QUrl::fromLocalFile(c.path)});
        EXPECT_EQ(m_alerts, QStringList{c.alert});
        EXPECT_TRUE(manager().recordingSessions().isEmpty());
        EXPECT_TRUE(copies().isEmpty()) << copies().join(u", "_s).toStdString();
    }
}

TEST_F(AudioFileImportTest, ALongNameIsShortenedToFitTheFileNameLimitKeepingItsExtension)
{
    const QString stem = QString(80, u'录'); // 240 bytes in UTF-8
    const QString source = writeFile(m_picked.filePath(stem + u".wav"_s), AudioFixtures::wav(std::vector<qint16>(16000, 200), 16000, 1));
    import().handleFileImport({QUrl::fromLocalFile(source)});
    EXPECT_EQ(m_alerts, QStringList{u"上传成功 / 音频文件已添加，正在处理..."_s});
    ASSERT_EQ(manager().recordingSessions().size(), 1);
    const QString name = QFileInfo(manager().recordingSessions().first().audioFilePath).fileName();
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}_"_s).match(name).hasMatch()) << name.toStdString();
    EXPECT_TRUE(name.endsWith(u".wav"_s));
    EXPECT_TRUE(stem.startsWith(name.mid(37).chopped(4))) << name.toStdString();
    EXPECT_GT(name.size(), 37 + 4 + 60) << "only what does not fit is cut";
    EXPECT_DOUBLE_EQ(manager().recordingSessions().first().duration, 1.0);
}
