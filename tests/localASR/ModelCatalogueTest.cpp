// The catalogue's strict decoding, install folders, and how the current model is found.
#include "localASR/AvailableModelsManager.h"
#include "localASR/ModelPathManager.h"
#include "platform/store/AppPaths.h"
#include "support/TestEnvironment.h"
#include "util/SettingsManager.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Checks how catalogue JSON becomes model entries, how their install folders expand, and how the
// path code picks a model from catalogue, setting and disk. Three things are shared by the whole
// process: the cached catalogue, the model path setting and the files below the models folder. The
// fixture therefore clears folder and setting before a test, and cache and setting after it. Its
// tests first put in a catalogue of their own, then create small files in the expanded install
// folders to make a model look downloaded.
const QString ModelPathKey = QStringLiteral("/vorlin/local_asr/model_path");

// A minimal entry whose install path starts with the prefix that expands to the models folder, so
// a file touched in its expanded folder lies where the path code looks. Fields not named here keep
// their defaults, and toJson still writes a key such as "speed" for them.
AvailableModel entry(const QString& id, std::vector<ModelFile> files = {})
{
    return AvailableModel{.id = id, .name = id + QStringLiteral(" name"), .sizeMb = 10, .files = std::move(files),
                          .installPath = QStringLiteral("~/Library/Application Support/vorlin/models/") + id,
                          .requirements = {.minMacos = QStringLiteral("14.6"), .minRamGb = 4}};
}

// Creates the parent folders too, as QFile does not. The contents do not matter, because the tests
// depend on names and sizes only.
void touch(const QString& path, qint64 size = 1)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QByteArray(size, 'x'));
}

class ModelPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Models left by an earlier test would count as downloaded and change which one is
        // current.
        QDir(ModelPathManager::modelsRootDirectory()).removeRecursively();
        SettingsManager::set(std::nullopt, ModelPathKey);
    }
    void TearDown() override
    {
        // Without a cached list the next query reads the bundled catalogue again instead of this
        // test's entries.
        AvailableModelsManager::shared().setCachedModels(std::nullopt);
        SettingsManager::set(std::nullopt, ModelPathKey);
    }
    // An empty list is cached like any other, so useCatalogue({}) means a catalogue without
    // models, not a return to the bundled one.
    static void useCatalogue(std::vector<AvailableModel> models)
    {
        AvailableModelsManager::shared().setCachedModels(std::move(models));
    }
};

} // namespace

TEST(ModelCatalogue, TheBundledCatalogueReads)
{
    AvailableModelsManager::shared().setCachedModels(std::nullopt);
    const std::vector<AvailableModel> models = AvailableModelsManager::shared().getAvailableModels();
    // Stops here on an empty list, since the loop below would then pass without checking anything.
    ASSERT_FALSE(models.empty());
    for (const AvailableModel& model : models) {
        // The slash keeps out a sibling folder whose name merely begins like the models folder.
        EXPECT_TRUE(model.expandedInstallPath().startsWith(ModelPathManager::modelsRootDirectory() + QLatin1Char('/')));
        for (const ModelFile& file : model.files)
            EXPECT_TRUE(file.url.startsWith(QStringLiteral("https://"))) << file.url.toStdString();
    }
    // Cached from now on, even when the cache holds an empty list.
    AvailableModelsManager::shared().setCachedModels(std::vector<AvailableModel>{});
    EXPECT_TRUE(AvailableModelsManager::shared().getAvailableModels().empty());
    // This test has no fixture to clear the cache, and the empty list would otherwise reach later
    // tests.
    AvailableModelsManager::shared().setCachedModels(std::nullopt);
}

TEST(ModelCatalogue, DecodingIsStrict)
{
    // Made by toJson, so the "complete" case also checks that what is written can be read back.
    // The cases below each differ from it in one place.
    const QJsonObject good = entry(QStringLiteral("m"), {ModelFile{.name = QStringLiteral("model.onnx"),
                                                                    .url = QStringLiteral("https://x/model.onnx"),
                                                                    .sizeMb = 12.5, .required = true}})
                                 .toJson();
    auto with = [&](const QString& key, const QJsonValue& value) {
        QJsonObject model = good;
        model.insert(key, value);
        return model;
    };
    // Changes the entry's only file and puts it back as a list of one.
    auto withFile = [&](const QString& key, const QJsonValue& value) {
        QJsonObject file = good.value(QStringLiteral("files")).toArray().at(0).toObject();
        file.insert(key, value);
        return with(QStringLiteral("files"), QJsonArray{file});
    };
    QJsonObject withoutSpeed = good;
    withoutSpeed.remove(QStringLiteral("speed"));
    // The two sizes follow different rules: a file's size_mb may be 12.5, as in the complete
    // entry, while the model's own must be a whole number. A sha256 may be absent, but one that is
    // given needs its 64 characters.
    struct Case { const char* name; QJsonObject model; bool accepted; };
    const std::vector<Case> cases = {
        {"complete", good, true},
        {"an unknown key", with(QStringLiteral("colour"), QStringLiteral("red")), true},
        {"a whole-number size", with(QStringLiteral("size_mb"), 12), true},
        {"sha256", withFile(QStringLiteral("sha256"), QString(64, QLatin1Char('a'))), true},
        {"no speed", withoutSpeed, false},
        {"fractional size", with(QStringLiteral("size_mb"), 12.5), false},
        {"null name", with(QStringLiteral("name"), QJsonValue::Null), false},
        {"text required", withFile(QStringLiteral("required"), QStringLiteral("true")), false},
        {"short sha256", withFile(QStringLiteral("sha256"), QStringLiteral("abc")), false},
        {"incomplete requirements", with(QStringLiteral("requirements"), QJsonObject{{QStringLiteral("min_macos"), QStringLiteral("14")}}), false},
    };
    for (const Case& c : cases) {
        QString error;
        // A good entry always stands before the one under test, so a refusal means that one bad
        // entry rejects the whole catalogue and is not just left out.
        const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("models"), QJsonArray{good, c.model}}}).toJson();
        const auto models = AvailableModelsManager::parseCatalogue(json, &error);
        EXPECT_EQ(models.has_value(), c.accepted) << c.name << ": " << error.toStdString();
    }
    QString error;
    // A list without entries is valid; a missing "models" key or an array at the top is not.
    EXPECT_EQ(AvailableModelsManager::parseCatalogue(R"({"models": []})", &error)->size(), 0u);
    EXPECT_FALSE(AvailableModelsManager::parseCatalogue(R"({"model": []})", &error));
    EXPECT_FALSE(AvailableModelsManager::parseCatalogue(R"([1])", &error));
}

TEST(ModelCatalogue, InstallFoldersAndDownloadedState)
{
    // Only the application support prefix is mapped to this folder. Any other path starting with ~
    // goes to the home folder, and an absolute path stays as it is.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    AvailableModel model = entry(QStringLiteral("m"));
    EXPECT_EQ(model.expandedInstallPath(), data + QStringLiteral("/vorlin/models/m"));
    model.installPath = QStringLiteral("~/voices/m");
    EXPECT_EQ(model.expandedInstallPath(), QDir::homePath() + QStringLiteral("/voices/m"));
    model.installPath = QStringLiteral("/opt/m");
    EXPECT_EQ(model.expandedInstallPath(), QStringLiteral("/opt/m"));

    AvailableModel installed = entry(QStringLiteral("downloaded-state"));
    QDir(installed.expandedInstallPath()).removeRecursively(); // a repeated run starts clean
    EXPECT_FALSE(installed.isDownloaded());
    touch(installed.expandedInstallPath() + QStringLiteral("/model_quant.onnx"));
    EXPECT_TRUE(installed.isDownloaded()); // every model file name counts
}

TEST_F(ModelPathTest, CurrentModelFromTheSetting)
{
    const AvailableModel a = entry(QStringLiteral("alpha"));
    const AvailableModel b = entry(QStringLiteral("beta"));
    useCatalogue({a, b});
    EXPECT_EQ(ModelPathManager::shared().currentModel()->id, QStringLiteral("alpha")); // nothing downloaded
    // Beta is second in the catalogue, so being downloaded has to count for more than the order.
    touch(b.expandedInstallPath() + QStringLiteral("/encoder.onnx"));
    EXPECT_EQ(ModelPathManager::shared().currentModel()->id, QStringLiteral("beta")); // first downloaded

    // The folder before the last part naming "model" is taken as the id. In
    // ".../models/alpha/model.onnx" that is "alpha", which wins although only beta is downloaded.
    // A bare "model.onnx" has no folder before it, so the choice falls back to the first
    // downloaded entry.
    struct Case { QString setting; QString id; };
    const std::vector<Case> cases = {
        {a.expandedInstallPath() + QStringLiteral("/model.onnx"), QStringLiteral("alpha")},
        // The last part naming "model" is then the models folder: no entry is called "vorlin".
        {a.expandedInstallPath() + QStringLiteral("/encoder.onnx"), QStringLiteral("beta")},
        {QStringLiteral("model.onnx"), QStringLiteral("beta")},
    };
    for (const Case& c : cases) {
        SettingsManager::set(SettingsStore::Value(c.setting), ModelPathKey);
        EXPECT_EQ(ModelPathManager::shared().currentModel()->id, c.id) << c.setting.toStdString();
    }
}

TEST_F(ModelPathTest, ModelFileAndMissingFiles)
{
    // The path expected when the catalogue has no entry to take a folder from.
    const QString defaultModel = ModelPathManager::modelsRootDirectory() + QStringLiteral("/default/model.onnx");
    useCatalogue({});
    EXPECT_EQ(ModelPathManager::shared().modelFilePath(), defaultModel);
    EXPECT_EQ(ModelPathManager::shared().checkModelFiles(),
              std::make_pair(false, QStringList{QStringLiteral("配置文件中没有找到模型定义")}));

    const AvailableModel model = entry(QStringLiteral("files"), {
        ModelFile{.name = QStringLiteral("model.onnx"), .required = true},
        ModelFile{.name = QStringLiteral("tokens.json"), .required = true},
        ModelFile{.name = QStringLiteral("am.mvn"), .required = false},
    });
    useCatalogue({model});
    const QString folder = model.expandedInstallPath();
    // No file exists yet: the plain name is the answer until a quantised file turns up.
    EXPECT_EQ(ModelPathManager::shared().modelFilePath(), folder + QStringLiteral("/model.onnx"));
    touch(folder + QStringLiteral("/model.onnx"));
    // The optional am.mvn is missing as well but must not be listed.
    EXPECT_EQ(ModelPathManager::shared().checkModelFiles(), std::make_pair(false, QStringList{QStringLiteral("tokens.json")}));
    touch(folder + QStringLiteral("/model_quant.onnx"));
    // With both files present the quantised one is preferred.
    EXPECT_EQ(ModelPathManager::shared().modelFilePath(), folder + QStringLiteral("/model_quant.onnx"));
    // The two model files hold 1 byte each, so the folder comes to 1 + 1 + 1572862 = 1572864
    // bytes, which is 1.5 × 1024 × 1024.
    touch(folder + QStringLiteral("/tokens.json"), 1572864 - 2);
    EXPECT_TRUE(ModelPathManager::shared().checkModelFiles().first);
    EXPECT_DOUBLE_EQ(ModelPathManager::shared().modelSizeMB(), 1.5);

    // An entry that lists no files still needs a model file, so the answer names both accepted
    // ones.
    useCatalogue({entry(QStringLiteral("no-required"))});
    EXPECT_EQ(ModelPathManager::shared().checkModelFiles(),
              std::make_pair(false, QStringList{QStringLiteral("model.onnx 或 model_quant.onnx")}));
}

TEST_F(ModelPathTest, SetupCreatesTheFolders)
{
    const AvailableModel model = entry(QStringLiteral("setup"));
    useCatalogue({model});
    // A false result stands for success here: the folder exists afterwards.
    EXPECT_FALSE(ModelPathManager::setupModelDirectories());
    EXPECT_TRUE(QFileInfo(model.expandedInstallPath()).isDir());
    // Without entries the "default" folder is created, the one modelFilePath falls back to.
    useCatalogue({});
    EXPECT_FALSE(ModelPathManager::setupModelDirectories());
    EXPECT_TRUE(QFileInfo(ModelPathManager::modelsRootDirectory() + QStringLiteral("/default")).isDir());
}
