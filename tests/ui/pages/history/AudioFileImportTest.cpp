// The import of a picked audio file into the recordings folder, on a manager of its own.

#include "history/AudioFileLimit.h"
#include "history/LongRecordingFixture.h"
#include "support/AudioFixtures.h"
#include "support/FileModes.h"
#include "base/SerialQueue.h"
#include "ui/pages/history/AudioFileImport.h"

#include <QRegularExpression>

#include <mutex>

#include <sys/stat.h>

namespace {

// Imports picked files on the fixture's manager, through a worker queue that the tests can block
// and drain. A path goes in through handleFileImport, the copy and the measurement run on
// m_worker, and the outcome comes back to the main thread as an alert and, on success, a listed
// session with its file in the recordings folder. The tests look at those places to tell a
// finished import from a refused or abandoned one. The import is built on first use and can be
// dropped in the middle of a run, which the last test depends on.
class AudioFileImportTest : public LongRecordingFixture {
protected:
    void SetUp() override
    {
        LongRecordingFixture::SetUp();
        // The recognition request is left hanging, so no reply, good or bad, can change an
        // imported session while a test looks at it.
        server().setReply("POST", u"qasr/recognize_long"_s, FakeApiServer::fault(FakeApiServer::Fault::NeverAnswer));
    }

    AudioFileImport& import()
    {
        // m_import is null before the first call and again after a reset(); the next call then
        // builds a new import on the same manager and worker, as the second round of the last test
        // needs.
        if (!m_import) {
            m_import = std::make_unique<AudioFileImport>(AudioFileImport::Options{
                .manager = &manager(),
                .clock = [this] { return m_now; },
                .alert = [this](const QString& title, const QString& message) { m_alerts.append(title + u" / "_s + message); },
                .print = [this](const QString& line) { m_printed.append(line); },
                .worker = &m_worker,
            });
        }
        return *m_import;
    }
    // Imports the file and waits for the outcome on the main thread.
    void importAndWait(const QString& path)
    {
        import().handleFileImport({QUrl::fromLocalFile(path)});
        // A failed ASSERT leaves this helper but not the test that called it, so after a timeout
        // the caller still goes on to its own checks.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !m_import->isImporting(); }));
    }

    // The name x serves to find the folder and is cut off again by absolutePath(). A folder that
    // does not exist yet gives an empty list.
    QStringList copies() const { return QDir(QFileInfo(recordings(u"x"_s)).absolutePath()).entryList(QDir::Files); }

    QTemporaryDir m_picked{TestEnvironment::home() + u"/picked-XXXXXX"_s};
    QStringList m_alerts;
    // Declared before m_import and so destroyed after it: the import holds a plain pointer to this
    // queue.
    SerialQueue m_worker{u"test.audio-import"_s};
    std::unique_ptr<AudioFileImport> m_import;
};

} // namespace

TEST_F(AudioFileImportTest, OnlyARegularFileWithinTheBoundIsTaken)
{
    // Nobody writes to this pipe, so a plain open for reading would block, and an import that
    // tried it would stay busy until the wait runs out.
    const QString fifo = m_picked.filePath(u"live.wav"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Sparse: its size is past the bound, its blocks are not.
    const QString huge = m_picked.filePath(u"huge.wav"_s);
    writeFile(huge, QByteArray());
    // One byte past the bound is the smallest size that must be refused.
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
        // The alerts are emptied for each case, but the session list and the folder are not:
        // something left behind by one case would fail the later ones too.
        m_alerts.clear();
        importAndWait(c.path);
        EXPECT_EQ(m_alerts, QStringList{c.alert});
        EXPECT_TRUE(manager().recordingSessions().isEmpty());
        EXPECT_TRUE(copies().isEmpty()) << copies().join(u", "_s).toStdString();
    }
}

TEST_F(AudioFileImportTest, ALongNameIsShortenedToFitTheFileNameLimitKeepingItsExtension)
{
    // Under this mask a file created with the usual 0666 ends up as 0644, so the 0600 expected at
    // the end has to come from the import itself.
    const FileModes::ScopedUmask umask(022);
    // With .wav the source name has 244 bytes, which the file system takes. The 37 characters put
    // in front of the copy's name would make it 281, past the limit of 255.
    const QString stem = QString(80, u'录'); // 240 bytes in UTF-8
    const QString source = writeFile(m_picked.filePath(stem + u".wav"_s), AudioFixtures::wav(std::vector<qint16>(16000, 200), 16000, 1));
    importAndWait(source);
    EXPECT_EQ(m_alerts, QStringList{u"上传成功 / 音频文件已添加，正在处理..."_s});
    ASSERT_EQ(manager().recordingSessions().size(), 1);
    const QString name = QFileInfo(manager().recordingSessions().first().audioFilePath).fileName();
    // The limit counts bytes; name.size() would count UTF-16 units, a third of the bytes for these
    // characters.
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}_"_s).match(name).hasMatch()) << name.toStdString();
    EXPECT_TRUE(name.endsWith(u".wav"_s));
    // mid(37) drops the 36 characters of the UUID and the underscore, chopped(4) drops .wav. The
    // rest must be a beginning of the stem, which a character cut in the middle of its bytes would
    // not be.
    EXPECT_TRUE(stem.startsWith(name.mid(37).chopped(4))) << name.toStdString();
    // 255 - 37 - 4 leaves 214 bytes for the stem, enough for 71 whole characters of 3 bytes, so a
    // copy that keeps 60 or fewer has lost too much.
    EXPECT_GT(name.size(), 37 + 4 + 60) << "only what does not fit is cut";
    // 16000 samples on one channel at 16000 a second.
    EXPECT_DOUBLE_EQ(manager().recordingSessions().first().duration, 1.0);
    EXPECT_EQ(FileModes::permissions(manager().recordingSessions().first().audioFilePath), 0600) << "the user's alone";
}

// The copy and the measurement are the worker's; the main thread only starts them and takes the
// outcome, so it goes on (reading the hot keys) meanwhile.
TEST_F(AudioFileImportTest, TheCopyAndTheMeasurementRunOffTheMainThreadWithABusyState)
{
    const QString source = writeFile(m_picked.filePath(u"talk.wav"_s), AudioFixtures::wav(std::vector<qint16>(16000, 200), 16000, 1));
    std::mutex held;
    // Locked before the blocking job is queued, so the import's job has to wait behind it. The
    // busy state then lasts until unlock() and does not hang on timing.
    std::unique_lock hold(held);
    m_worker.async([&held] { std::lock_guard wait(held); }); // the worker is busy until released
    const std::shared_ptr<int> changes = std::make_shared<int>(0);
    QObject::connect(&import(), &AudioFileImport::isImportingChanged, &m_context, [changes] { ++*changes; });

    import().handleFileImport({QUrl::fromLocalFile(source)});
    EXPECT_TRUE(import().isImporting());
    EXPECT_EQ(*changes, 1);
    import().handleFileImport({QUrl::fromLocalFile(source)});
    // A second pick during an import is dropped, not queued: a single session and a single copy
    // are there at the end.
    EXPECT_TRUE(m_printed.contains(u"[RecordingControlArea] 上一个文件仍在导入，已忽略本次选择"_s));
    EXPECT_TRUE(manager().recordingSessions().isEmpty());
    EXPECT_TRUE(m_alerts.isEmpty());
    hold.unlock();

    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !import().isImporting(); }));
    // One change to busy and one back, so the ignored pick raised no change of its own.
    EXPECT_EQ(*changes, 2);
    ASSERT_EQ(manager().recordingSessions().size(), 1);
    EXPECT_EQ(copies().size(), 1);
    EXPECT_EQ(m_alerts, QStringList{u"上传成功 / 音频文件已添加，正在处理..."_s});
}

TEST_F(AudioFileImportTest, AnImportWhoseOwnerGoesLeavesNoCopyAndListsNothing)
{
    const QString source = writeFile(m_picked.filePath(u"talk.wav"_s), AudioFixtures::wav(std::vector<qint16>(16000, 200), 16000, 1));
    for (const bool workerFirst : {false, true}) {
        SCOPED_TRACE(workerFirst ? "the outcome waits on the main thread" : "the owner goes before the copy");
        std::mutex held;
        std::unique_lock hold(held);
        m_worker.async([&held] { std::lock_guard wait(held); });
        import().handleFileImport({QUrl::fromLocalFile(source)});
        if (workerFirst) {
            // Released before the sync, which would otherwise wait forever behind the blocked job.
            hold.unlock();
            m_worker.sync([] {}); // the outcome is queued for the main thread
        }
        m_import.reset();
        if (!workerFirst)
            hold.unlock();
        // The queue is serial, so this returns after the jobs ahead of it: the copy has been made
        // or given up, and nothing uses the mutex any more when it leaves scope.
        m_worker.sync([] {});
        TestEnvironment::spin(50ms); // the queued outcome, if any
        EXPECT_TRUE(copies().isEmpty()) << copies().join(u", "_s).toStdString();
        EXPECT_TRUE(manager().recordingSessions().isEmpty());
        EXPECT_TRUE(m_alerts.isEmpty());
    }
}
