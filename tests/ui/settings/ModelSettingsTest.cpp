// The local model cards with a catalogue whose files the fake server serves: the card status,
// the shared download state across pages, the alerts and what follows them.
#include "localASR/ModelPathManager.h"
#include "support/FakeApiServer.h"
#include "support/LogCapture.h"
#include "ui/settings/ModelSettingsViewModel.h"
#include "ui/settings/SettingsFixture.h"

#include <QAbstractItemModelTester>
#include <QCryptographicHash>
#include <QDir>

namespace {

// Takes the local model cards through real downloads from a fake server. SetUp() fills a catalogue
// of two models, which appear as rows 0 and 1 once a page's models object has been loaded. The
// download state is shared and lives outside the pages, so a download outlasts the page that began
// it, and waitForEnd() waits on that state. Afterwards the tests look at the alert, the card
// roles, the log and the number of catalogue reads, which grows when a success alert is closed.
const QString kModelPathKey = QStringLiteral("/vorlin/local_asr/model_path");

class ModelSettingsTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        // The base part comes first, since the rest builds on the fixture's own state.
        SettingsFixture::SetUp();
        // Counts the tests run in this process, giving ids such as small-1 and then small-2. The
        // id ends the install path, so files left by one test do not make another test's card look
        // downloaded.
        static int run = 0;
        ++run;
        catalogue = {model(QStringLiteral("small-%1").arg(run)), model(QStringLiteral("large-%1").arg(run))};
        // The "files/" prefix has to match the addresses that model() builds, or the downloads
        // would miss these replies.
        for (const auto& [name, body] : bodies())
            m_server.setReply("GET", QStringLiteral("files/") + name, {.body = body, .contentType = "application/octet-stream"});
    }

    // The files the fake server serves.
    static std::vector<std::pair<QString, QByteArray>> bodies()
    {
        // Served replies and expected checksums both come from this list, so they agree by
        // construction. A changed body needs no second edit.
        return {{QStringLiteral("model.onnx"), QByteArray(4000, 'm')}, {QStringLiteral("tokens.json"), "[\"a\"]"}};
    }

    AvailableModel model(const QString& id) const
    {
        AvailableModel m{.id = id, .name = id + QStringLiteral(" 模型"), .description = QStringLiteral("说明 ") + id,
                         .language = QStringLiteral("中文"), .sizeMb = 230, .accuracy = QStringLiteral("高"),
                         .installPath = QStringLiteral("~/Library/Application Support/vorlin/models/") + id};
        // The address is taken from the running server, so a model can be built only once m_server
        // exists; as a member it does before SetUp() runs.
        for (const auto& [name, body] : bodies())
            m.files.push_back({.name = name, .url = m_server.baseUrl().toString() + QStringLiteral("files/") + name,
                               .required = true,
                               .sha256 = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex())});
        return m;
    }

    // Puts a model's files in place, as an earlier download would have.
    static void install(const AvailableModel& m)
    {
        // An empty model.onnx without tokens.json is enough for a card to count as downloaded, so
        // that status does not depend on the checksum.
        QDir().mkpath(m.expandedInstallPath());
        QFile file(m.expandedInstallPath() + QStringLiteral("/model.onnx"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    static QVariant role(ModelSettingsViewModel& models, int row, LocalModelListModel::Role role)
    {
        return models.models()->data(models.models()->index(row), role);
    }

    // Returns at once when nothing is downloading, so download() must have been called before. A
    // timeout ends this helper, not the test that called it.
    void waitForEnd() { ASSERT_TRUE(TestEnvironment::waitUntil([this] { return !downloads().isDownloading(); })); }

    FakeApiServer m_server;
};

} // namespace

TEST_F(ModelSettingsTest, RowsCarryEachCardsStatusAndPassTheModelTester)
{
    install(catalogue[1]);
    // The stored value is the path of the model file, not of its folder; a card is in use when
    // that file lies in its install folder.
    store(kModelPathKey, catalogue[1].expandedInstallPath() + QStringLiteral("/model.onnx"));
    const auto page = makePage();
    ModelSettingsViewModel& models = *page->models();
    QAbstractItemModelTester tester(models.models(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    LogCapture log;
    models.load();

    ASSERT_EQ(models.models()->rowCount(), 2);
    EXPECT_EQ(role(models, 0, LocalModelListModel::NameRole).toString(), catalogue[0].name);
    EXPECT_EQ(role(models, 0, LocalModelListModel::SizeMbRole).toLongLong(), 230);
    EXPECT_FALSE(role(models, 0, LocalModelListModel::IsDownloadedRole).toBool());
    EXPECT_FALSE(role(models, 0, LocalModelListModel::IsCurrentModelRole).toBool());
    // A card without files reports an empty path, which openFolder() and copyPath() also depend
    // on.
    EXPECT_EQ(role(models, 0, LocalModelListModel::ModelPathRole).toString(), QString());
    EXPECT_TRUE(role(models, 1, LocalModelListModel::IsDownloadedRole).toBool());
    EXPECT_TRUE(role(models, 1, LocalModelListModel::IsCurrentModelRole).toBool());
    EXPECT_EQ(role(models, 1, LocalModelListModel::ModelPathRole).toString(), catalogue[1].expandedInstallPath());
    const QString text = log.text();
    EXPECT_TRUE(text.contains(QStringLiteral("[Settings] 加载了 2 个可用模型")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Settings] 模型: %1, 描述: %2").arg(catalogue[0].name, catalogue[0].description)));

    // A stored path outside every install folder marks no card; a model in use whose files are
    // gone keeps its mark beside the download button.
    store(kModelPathKey, QStringLiteral("/elsewhere/model.onnx"));
    // The mark follows the stored path after another load(), while the downloaded state comes from
    // the files and stays.
    models.load();
    EXPECT_FALSE(role(models, 1, LocalModelListModel::IsCurrentModelRole).toBool());
    EXPECT_TRUE(role(models, 1, LocalModelListModel::IsDownloadedRole).toBool());
    store(kModelPathKey, catalogue[0].expandedInstallPath() + QStringLiteral("/model.onnx"));
    models.load();
    EXPECT_TRUE(role(models, 0, LocalModelListModel::IsCurrentModelRole).toBool());
    EXPECT_FALSE(role(models, 0, LocalModelListModel::IsDownloadedRole).toBool());
}

TEST_F(ModelSettingsTest, ASuccessShowsItsAlertAndTheCatalogueIsReadAgainAfterItCloses)
{
    // The other model starts out installed and in use, so the test can see the mark move from row
    // 1 to row 0.
    install(catalogue[1]);
    store(kModelPathKey, catalogue[1].expandedInstallPath() + QStringLiteral("/model.onnx"));
    const auto page = makePage();
    ModelSettingsViewModel& models = *page->models();
    models.load();
    LogCapture log;

    models.download(0);
    EXPECT_TRUE(downloads().isDownloading());
    EXPECT_EQ(downloads().downloadProgress(), 0.0);
    // The progress is recorded as it changes because it is back at 0 once the download has ended.
    std::vector<double> progress;
    QObject::connect(&downloads(), &ModelDownloadState::downloadProgressChanged, [&] { progress.push_back(downloads().downloadProgress()); });
    waitForEnd();
    ASSERT_TRUE(models.alertVisible());
    EXPECT_FALSE(models.alertIsWarning());
    EXPECT_EQ(models.alertTitle(), QStringLiteral("模型下载完成"));
    const QString path = catalogue[0].expandedInstallPath() + QStringLiteral("/model.onnx");
    EXPECT_EQ(models.alertText(), QStringLiteral("模型已成功下载到:\n%1\n\n已自动设置为当前使用的模型").arg(path));
    EXPECT_EQ(downloads().downloadProgress(), 0.0);
    // With two files, one finished file is 1 / 2. That value is exact in binary, so std::find can
    // compare it directly.
    EXPECT_NE(std::find(progress.begin(), progress.end(), 0.5), progress.end());

    // The cards keep their state until the alert is closed.
    const int reads = catalogueReads;
    EXPECT_FALSE(role(models, 0, LocalModelListModel::IsDownloadedRole).toBool());
    models.closeAlert();
    EXPECT_FALSE(models.alertVisible());
    EXPECT_EQ(catalogueReads, reads + 1);
    EXPECT_TRUE(role(models, 0, LocalModelListModel::IsDownloadedRole).toBool());
    EXPECT_TRUE(role(models, 0, LocalModelListModel::IsCurrentModelRole).toBool()); // "使用中" moved
    EXPECT_FALSE(role(models, 1, LocalModelListModel::IsCurrentModelRole).toBool());

    const QString text = log.text();
    EXPECT_EQ(text.count(QStringLiteral("[Settings] 开始下载模型: ") + catalogue[0].name), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("[Settings] 下载进度: 50%")));
    EXPECT_EQ(text.count(QStringLiteral("[Settings] ✅ 模型下载成功: ") + path), 1);
    // The log capture began after the first load(), so the single line comes from the reload on
    // closing.
    EXPECT_EQ(text.count(QStringLiteral("[Settings] 加载了 2 个可用模型")), 1);
}

TEST_F(ModelSettingsTest, AFailureShowsTheWarningAlertAndReadsNothingAgain)
{
    // Replaces the good reply from SetUp(), so the download fails on the model file.
    m_server.setReply("GET", QStringLiteral("files/model.onnx"), FakeApiServer::json("{}", 404));
    const auto page = makePage();
    ModelSettingsViewModel& models = *page->models();
    models.load();
    LogCapture log;
    models.download(1);
    waitForEnd();
    ASSERT_TRUE(models.alertVisible());
    EXPECT_TRUE(models.alertIsWarning());
    EXPECT_EQ(models.alertTitle(), QStringLiteral("下载失败"));
    EXPECT_TRUE(models.alertText().startsWith(QStringLiteral("下载失败: "))) << models.alertText().toStdString();
    EXPECT_TRUE(log.text().contains(QStringLiteral("[Settings] ❌ 模型下载失败: ") + models.alertText()));
    const int reads = catalogueReads;
    models.closeAlert();
    // A failure changed nothing on disk that the cards show, so closing this alert leaves the
    // count as it was.
    EXPECT_EQ(catalogueReads, reads);
}

TEST_F(ModelSettingsTest, ASecondStartOnlyWarnsAndAPageMadeMidDownloadShowsItAndItsEnd)
{
    // The 300 ms delay keeps the download running while the first page is destroyed and the second
    // one made.
    m_server.setReply("GET", QStringLiteral("files/model.onnx"),
                      {.body = bodies().front().second, .fault = FakeApiServer::Fault::Delay, .delay = std::chrono::milliseconds(300)});
    auto first = makePage();
    first->models()->load();
    LogCapture log;
    first->models()->download(0);
    // Refused because row 0 is still downloading: it leaves one warning in the log and does not
    // replace the running download.
    first->models()->download(1);
    EXPECT_EQ(log.text().count(QStringLiteral("[WARNING]")), 1);
    EXPECT_TRUE(log.text().contains(QStringLiteral("[Settings] 已有下载任务进行中")));

    first.reset(); // the user went to another page
    const auto second = makePage();
    second->models()->load();
    // Compares addresses: the new page shows the same state object, not a copy that would miss the
    // end of the download.
    EXPECT_TRUE(second->models()->downloadState() == &downloads());
    EXPECT_TRUE(downloads().isDownloading());
    waitForEnd();
    // The alert appears on the page that is there at the end, even though another page started the
    // download.
    EXPECT_TRUE(second->models()->alertVisible());
    EXPECT_EQ(log.text().count(QStringLiteral("模型下载成功")), 1);
    // A single request shows that neither the refused start nor the new page fetched the file
    // again.
    EXPECT_EQ(m_server.requests(QStringLiteral("files/model.onnx")).size(), 1);
}

TEST_F(ModelSettingsTest, NoPageNoAlert)
{
    auto page = makePage();
    page->models()->load();
    page->models()->download(0);
    // The page goes before the download ends, so there is nobody to show the alert to.
    page.reset();
    waitForEnd();
    EXPECT_TRUE(QFile::exists(catalogue[0].expandedInstallPath() + QStringLiteral("/model.onnx")));
    // The download itself completed, but its result is not kept for a page made later.
    EXPECT_FALSE(makePage()->models()->alertVisible());
}

TEST_F(ModelSettingsTest, ProgressShowsClampedWholePercentsNeverRoundedUp)
{
    struct Case {
        double reported;
        int percent;
    };
    // In doubles 0.29 × 100 is 28.999999999999996, so plain truncation would show 28, and 0.57 and
    // 0.58 behave alike. Rounding to nearest would instead turn 0.999 into 100 before the end.
    // Values outside 0 to 1 are clamped, but NaN and infinity give 0, so infinity is not treated
    // like 1.7.
    for (const Case c : {Case{0.999, 99}, Case{0.999999, 99}, Case{1.0, 100}, Case{0.5, 50}, Case{0.29, 29},
                         Case{0.57, 57}, Case{0.58, 58}, Case{1.0 / 3, 33}, Case{2.0 / 3, 66}, Case{0.0, 0},
                         Case{-0.2, 0}, Case{1.7, 100}, Case{std::nan(""), 0},
                         Case{std::numeric_limits<double>::infinity(), 0}}) {
        // Names the reported value in a failure message, since the cases share one check.
        SCOPED_TRACE(c.reported);
        EXPECT_EQ(ModelDownloadState::percent(ModelDownloadState::shownFraction(c.reported)), c.percent);
    }
}

TEST_F(ModelSettingsTest, AnInstalledModelsFolderOpensAndItsPathIsCopiedWhole)
{
    install(catalogue[0]);
    const auto page = makePage();
    ModelSettingsViewModel& models = *page->models();
    models.load();
    models.openFolder(0);
    models.copyPath(0);
    // The folder is opened as a file URL but copied as a plain path, in both cases with the
    // leading "~" expanded.
    EXPECT_EQ(effects.openedUrls, QList<QUrl>{QUrl::fromLocalFile(catalogue[0].expandedInstallPath())});
    EXPECT_EQ(effects.clipboard, QStringList{catalogue[0].expandedInstallPath()});

    // Not installed (or no such row): no path, nothing opens or is copied.
    effects = {};
    models.openFolder(1);
    models.copyPath(1);
    // The catalogue has two rows, so row 7 is out of range and must be ignored like a model that
    // is not installed.
    models.openFolder(7);
    EXPECT_TRUE(effects.openedUrls.isEmpty());
    EXPECT_TRUE(effects.clipboard.isEmpty());
}
