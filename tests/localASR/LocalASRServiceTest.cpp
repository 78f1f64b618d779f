// Recognition from end to end on tiny models, the load state and the errors the caller sees.
#include "base/Dispatch.h"
#include "localASR/LocalASRError.h"
#include "localASR/LocalASRService.h"
#include "localASR/ModelPathManager.h"
#include "support/AudioFixtures.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "util/SettingsManager.h"
#include "TestModels.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Drives the recognition service on a tiny model whose answer depends only on the number of
// feature rows, so the expected text is known in advance. Each test gets its own folder with model
// and vocabulary, and the path reaches the service through the shared setting, which has to be
// written before the service is created. The service loads the model at a preload or at the first
// recognition, and completions are awaited on the main thread. Several tests therefore swap files
// on disk and then create a new service or request a new load, because a loaded model does not
// look at them again.
const QString ModelPathKey = QStringLiteral("/vorlin/local_asr/model_path");

// Replaces whatever the file held. The folder must exist, since QFile creates none, and the
// QFile's destructor flushes and closes, so the contents can be read as soon as this returns. A
// failed ASSERT leaves only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

// The "length" model answers [T, T + 1] for T rows; one second of audio gives 17 rows, which
// this vocabulary spells "你好".
QByteArray greetingTokens()
{
    QStringList tokens;
    for (int i = 0; i < 20; ++i)
        tokens << QStringLiteral("\"<blank>\"");
    // Ids 17 and 18 are the model's answer for 17 rows. With 16 rows it would answer 16 and 17,
    // and the greeting would not come out whole, so the text also checks the row count.
    tokens[17] = QStringLiteral("\"你\"");
    tokens[18] = QStringLiteral("\"好\"");
    return (QLatin1Char('[') + tokens.join(QLatin1Char(',')) + QLatin1Char(']')).toUtf8();
}

// Statistics that change nothing: add 0, then multiply by 1. The width has to be that of a stacked
// row, 7 × 80 = 560, or normalising fails.
QByteArray usualMvn()
{
    QString zeros;
    QString ones;
    for (int i = 0; i < 560; ++i) {
        zeros += QStringLiteral(" 0");
        ones += QStringLiteral(" 1");
    }
    return QStringLiteral("<Nnet>\n<AddShift> 560 560\n<LearnRateCoef> 0 [%1 ]\n<Rescale> 560 560\n"
                          "<LearnRateCoef> 0 [%2 ]\n</Nnet>\n").arg(zeros, ones).toUtf8();
}

class LocalASRServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Counts over all tests of the process, so files broken by one test are not found by the
        // next.
        static int counter = 0;
        m_folder = TestEnvironment::home() + QStringLiteral("/service-models/%1").arg(++counter);
        m_modelPath = makeTestModel(QStringLiteral("length"), m_folder + QStringLiteral("/model.onnx"));
        ASSERT_FALSE(m_modelPath.isEmpty());
        writeFile(m_folder + QStringLiteral("/tokens.json"), greetingTokens());
        SettingsManager::set(SettingsStore::Value(m_modelPath), ModelPathKey);
        m_service = LocalASRService::create();
    }
    void TearDown() override { SettingsManager::set(std::nullopt, ModelPathKey); }

    // Runs one recognition and waits for its completion on the main thread.
    Result<QString> recognize(const QByteArray& audio)
    {
        // The completion writes to these locals by reference, hence the wait before returning. The
        // thread is noted inside the completion, the only place where it can be seen. If nothing
        // arrives, the caller gets an error result and no empty optional is read.
        std::optional<Result<QString>> result;
        bool onMain = false;
        m_service->recognizeAudio(audio, [&](const Result<QString>& r) {
            onMain = Dispatch::isMainThread();
            result = r;
        });
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return result.has_value(); }));
        EXPECT_TRUE(onMain);
        return result.value_or(Result<QString>(Error{.description = QStringLiteral("no completion")}));
    }

    static QByteArray oneSecondOfSpeech()
    {
        // A plain tone will do for speech, because the model answers from the number of rows and
        // not from their values.
        return AudioFixtures::m4a(TestEnvironment::home() + QStringLiteral("/speech.m4a"),
                                  AudioFixtures::tone(16000, 1, 16000, 220), 16000, 1);
    }

    QString m_folder;
    QString m_modelPath;
    // Tests that need a service with nothing loaded replace this one.
    std::shared_ptr<LocalASRService> m_service;
};

} // namespace

TEST_F(LocalASRServiceTest, RecognisesARecordingFromEndToEnd)
{
    writeFile(m_folder + QStringLiteral("/am.mvn"), usualMvn());
    EXPECT_TRUE(m_service->isModelAvailable());
    // Has to exist before the recognition starts, or the lines of the load and the first steps
    // would be missed.
    const LogCapture log;
    const auto text = recognize(oneSecondOfSpeech());
    ASSERT_TRUE(text.ok()) << text.error().description.toStdString();
    EXPECT_EQ(text.value(), QStringLiteral("你好"));
    // The log tells each step but not what was said, nor the ids that spell it.
    const QString lines = log.text();
    EXPECT_FALSE(lines.contains(QStringLiteral("你好"))) << lines.toStdString();
    // The line breaks in these fragments matter: they prove that nothing follows the length. The
    // length 2 is that of the two-character greeting.
    for (const char* step : {"[TokenDecoder] ✅ 解码完成: 长度 2\n", "[LocalASR] ✅ 识别成功: 长度 2\n",
                             "[LocalASR] 识别成功: 长度 2\n", " 个 tokens: [未记录内容]\n"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(step))) << step;
    // The recognition loaded the model and left it loaded.
    EXPECT_TRUE(m_service->isModelLoaded());
    EXPECT_EQ(m_service->modelPath(), m_modelPath);
}

TEST_F(LocalASRServiceTest, ErrorsTheCallerSees)
{
    // The description is compared as a beginning only, since the audio error goes on with details
    // of its own. The 200 samples are half of a 400-sample frame, so no feature row arises.
    struct Case { const char* name; QByteArray audio; QString description; };
    const std::vector<Case> cases = {
        {"too short for one frame", AudioFixtures::wav(std::vector<qint16>(200, 100), 16000, 1),
         QStringLiteral("模型推理失败: 识别结果为空")},
        {"not audio", QByteArray("plain text, no audio"), QStringLiteral("音频预处理失败: ")},
    };
    for (const Case& c : cases) {
        const auto result = recognize(c.audio);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_TRUE(result.error().description.startsWith(c.description)) << result.error().description.toStdString();
    }
}

TEST_F(LocalASRServiceTest, AMissingCustomModelFailsAtOnce)
{
    // Changed after SetUp created the service, which must notice it all the same.
    SettingsManager::set(SettingsStore::Value(m_folder + QStringLiteral("/gone.onnx")), ModelPathKey);
    EXPECT_FALSE(m_service->isModelAvailable());
    m_service->preloadModel();
    // Without a model file no preload may start, so there is nothing to wait for here.
    EXPECT_FALSE(m_service->isPreloading());

    std::optional<Result<QString>> result;
    m_service->recognizeAudio(oneSecondOfSpeech(), [&](const Result<QString>& r) { result = r; });
    ASSERT_TRUE(result.has_value()); // before recognizeAudio returned
    EXPECT_EQ(result->error().code, int(LocalASRError::Code::ModelNotAvailable));
    EXPECT_EQ(result->error().description, QStringLiteral("本地识别模型不可用，请检查模型路径设置"));

    // Taken unchanged, whether the file exists or not; an empty setting counts as none.
    EXPECT_EQ(LocalASRService::create()->modelPath(), m_folder + QStringLiteral("/gone.onnx"));
    SettingsManager::set(SettingsStore::Value(QString()), ModelPathKey);
    EXPECT_EQ(LocalASRService::create()->modelPath(), ModelPathManager::shared().modelFilePath());
}

TEST_F(LocalASRServiceTest, PreloadUnloadAndReloadOnDemand)
{
    m_service->unloadModel(); // not loaded: only a log line
    m_service->preloadModel();
    // This wait would also end if no preload had ever begun; only the next check shows that the
    // model was loaded.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !m_service->isPreloading(); }));
    EXPECT_TRUE(m_service->isModelLoaded());
    m_service->unloadModel();
    EXPECT_FALSE(m_service->isModelLoaded());
    EXPECT_EQ(recognize(oneSecondOfSpeech()).value(), QStringLiteral("你好"));
    EXPECT_TRUE(m_service->isModelLoaded());
}

// A preload and two recognitions that all find no model share one load.
TEST_F(LocalASRServiceTest, OneLoadServesEveryoneWaitingForIt)
{
    // Made before the preload, so that encoding the audio does not take up time between the
    // preload and the two requests.
    const QByteArray audio = oneSecondOfSpeech();
    const LogCapture log;
    std::vector<Result<QString>> results;
    m_service->preloadModel();
    for (int i = 0; i < 2; ++i)
        m_service->recognizeAudio(audio, [&](const Result<QString>& r) { results.push_back(r); });
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return results.size() == 2 && !m_service->isPreloading(); }));
    for (const auto& result : results)
        EXPECT_TRUE(result.ok() && result.value() == QStringLiteral("你好"));
    // The line is written when a model is initialised, so one occurrence means one load for all
    // three requests.
    EXPECT_EQ(log.text().count(QStringLiteral("[LocalASR] 初始化 ONNX 模型: ")), 1);
    EXPECT_TRUE(m_service->isModelLoaded());
}

TEST_F(LocalASRServiceTest, AFailedLoadCanBeRetried)
{
    // An object with a text value is no usable vocabulary and makes the whole load fail, whereas a
    // missing tokens.json does not.
    writeFile(m_folder + QStringLiteral("/tokens.json"), R"({"a": "x"})");
    m_service->preloadModel();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !m_service->isPreloading(); }));
    EXPECT_FALSE(m_service->isModelLoaded());
    // The recognition tries the load again and passes on the error of that load.
    const auto failed = recognize(oneSecondOfSpeech());
    EXPECT_EQ(failed.error().description, QStringLiteral("未知错误: 不支持的 tokens 文件格式"));

    writeFile(m_folder + QStringLiteral("/tokens.json"), greetingTokens());
    // The same service succeeds once the file is good, so a failure must not be remembered.
    EXPECT_EQ(recognize(oneSecondOfSpeech()).value(), QStringLiteral("你好"));
}

TEST_F(LocalASRServiceTest, CompanionFilesAreOptionalButABrokenModelIsNot)
{
    // A broken am.mvn is skipped; without tokens.json nothing decodes to text.
    writeFile(m_folder + QStringLiteral("/am.mvn"), "<AddShift> 560 560\n");
    EXPECT_EQ(recognize(oneSecondOfSpeech()).value(), QStringLiteral("你好"));

    // Statistics of another width load, but cannot normalise the rows.
    writeFile(m_folder + QStringLiteral("/am.mvn"), "<AddShift> 2 2\n<LearnRateCoef> 0 [ 1 2 ]\n<Rescale> 2 2\n"
                                                     "<LearnRateCoef> 0 [ 1 1 ]\n");
    // The previous service has its model loaded and would not read the new am.mvn.
    m_service = LocalASRService::create();
    EXPECT_EQ(recognize(oneSecondOfSpeech()).error().description,
              QStringLiteral("未知错误: CMVN 维度不匹配: 期望 2, 实际 560"));
    // Left in place, the width error would come first and hide the cases below.
    QFile::remove(m_folder + QStringLiteral("/am.mvn"));

    // Created while tokens.json is still there: the empty result below shows that the file is
    // looked for at the load, not at creation.
    auto withoutTokens = LocalASRService::create();
    QFile::remove(m_folder + QStringLiteral("/tokens.json"));
    m_service = withoutTokens;
    EXPECT_EQ(recognize(oneSecondOfSpeech()).error().description, QStringLiteral("模型推理失败: 识别结果为空"));

    // The file still exists, so the model counts as available and the error comes from the loader
    // instead.
    writeFile(m_modelPath, "not a model");
    m_service = LocalASRService::create();
    const auto broken = recognize(oneSecondOfSpeech());
    EXPECT_TRUE(broken.error().description.startsWith(QStringLiteral("未知错误: ONNX 模型加载失败: ")))
        << broken.error().description.toStdString();
}
