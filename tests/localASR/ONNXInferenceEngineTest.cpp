// Input binding by name, output choice and greedy CTC on real ONNX Runtime sessions.
#include "localASR/ONNXInferenceEngine.h"
#include "localASR/ONNXInferenceError.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "TestModels.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using ElementType = ONNXInferenceEngine::ElementType;

// Runs the engine on small generated models to check how inputs are bound and an output chosen,
// then feeds plain arrays to the static decoding functions. loaded() has the model of a kind
// written into the test's home and returns an engine after loadModel(), which must come before
// runInference(). A failed load is reported but the engine is returned all the same, so the test
// goes on to its own assertions. Most session tests use rowsWithMinimumAt(), whose zero column
// decides what a model that negates the features will pick.
std::unique_ptr<ONNXInferenceEngine> loaded(const QString& kind)
{
    const QString path = makeTestModel(kind, TestEnvironment::home() + QStringLiteral("/models/%1.onnx").arg(kind));
    auto engine = std::make_unique<ONNXInferenceEngine>(path);
    const auto error = engine->loadModel();
    EXPECT_FALSE(error) << (error ? error->description.toStdString() : std::string());
    return engine;
}

// Rows of 560 ones with a single 0 at the given column: the minimum of the row.
FeatureMatrix rowsWithMinimumAt(const std::vector<int>& columns)
{
    // One row per entry, in order; each entry must lie in 0 to 559, as it is used as an index into
    // the row.
    FeatureMatrix features = FeatureMatrix::zeros(qint64(columns.size()), 560);
    std::fill(features.values.begin(), features.values.end(), 1.0f);
    for (size_t r = 0; r < columns.size(); ++r)
        features.row(qint64(r))[columns[r]] = 0.0f;
    return features;
}

} // namespace

TEST(ONNXEngine, FeaturesGoToTheFirstInputAndCtcLogitsArePreferred)
{
    const auto engine = loaded(QStringLiteral("identity"));
    // "ctc_logits" is −speech, so each row's argmax is where the features are smallest.
    const auto ids = engine->runInference(rowsWithMinimumAt({0, 3, 3, 0, 3, 7, 7}));
    ASSERT_TRUE(ids.ok()) << ids.error().description.toStdString();
    // The rows pick 0, 3, 3, 0, 3, 7, 7. Merging neighbours gives 0, 3, 0, 3, 7, and dropping the
    // blank 0 leaves 3, 3, 7; the blank between the 3s keeps them apart.
    EXPECT_EQ(ids.value(), (std::vector<qint64>{3, 3, 7}));
}

TEST(ONNXEngine, BindsTheKnownScalarsAndDefaultsTheRest)
{
    const auto engine = loaded(QStringLiteral("probe"));
    // Set up after loading, so the input list and the warning looked for below must be logged by
    // the run itself.
    const LogCapture log;
    const auto ids = engine->runInference(rowsWithMinimumAt({1, 2, 3, 4, 5}));
    ASSERT_TRUE(ids.ok()) << ids.error().description.toStdString();
    // The 5 is the number of rows passed in. Both zeros survive, so these ids were taken as they
    // are and not put through the CTC collapse, which would drop them.
    EXPECT_EQ(ids.value(), (std::vector<qint64>{0, 1, 5, 0})); // language, textnorm, rows, x
    const QString text = log.text();
    EXPECT_TRUE(text.contains(QStringLiteral("[ONNX] 模型所需输入: [\"speech\", \"speech_lengths\", \"language\", \"textnorm\", \"x\"]")));
    EXPECT_TRUE(text.contains(QStringLiteral("[WARNING]")));
    EXPECT_TRUE(text.contains(QStringLiteral("[ONNX] 未处理的输入: x，尝试使用默认值 (int32=0)")));
    // Only x falls back to a default; the other four inputs must be recognised without a warning.
    EXPECT_EQ(text.count(QStringLiteral("未处理的输入")), 1);
}

TEST(ONNXEngine, FallsBackToTheLargestOutput)
{
    const auto fallback = loaded(QStringLiteral("fallback"));
    const auto ids = fallback->runInference(rowsWithMinimumAt({0}));
    ASSERT_TRUE(ids.ok()) << ids.error().description.toStdString();
    // One row of features could give at most one id by greedy decoding, and column 0 is the blank,
    // so these three ids must come from another output of the model.
    EXPECT_EQ(ids.value(), (std::vector<qint64>{7, 8, 9}));

    const auto empty = loaded(QStringLiteral("empty"));
    const auto failed = empty->runInference(rowsWithMinimumAt({0}));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, int(ONNXInferenceError::Code::InferenceFailed));
    // A run without a usable output is an error, not an empty list of ids.
    EXPECT_EQ(failed.error().description, QStringLiteral("ONNX 推理失败: 无效的输出"));
}

TEST(ONNXEngine, LoadAndRunFailuresAreErrorValues)
{
    ONNXInferenceEngine unloaded(QStringLiteral("/nowhere/model.onnx"));
    // Running before loading yields an error value, and the failed load after it must leave
    // isLoaded() false.
    EXPECT_EQ(unloaded.runInference(rowsWithMinimumAt({0})).error().description, QStringLiteral("ONNX 会话未初始化"));
    const auto missing = unloaded.loadModel();
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code, int(ONNXInferenceError::Code::ModelLoadFailed));
    EXPECT_TRUE(missing->description.startsWith(QStringLiteral("ONNX 模型加载失败: "))) << missing->description.toStdString();
    EXPECT_FALSE(unloaded.isLoaded());

    // This file exists, so unlike the case above the load fails on its contents.
    const QString garbage = TestEnvironment::home() + QStringLiteral("/garbage.onnx");
    QFile file(garbage);
    file.open(QIODevice::WriteOnly);
    file.write("definitely not a protobuf");
    file.close();
    ONNXInferenceEngine bad(garbage);
    EXPECT_TRUE(bad.loadModel());

    // Features of the wrong width fail inside the run and come back as a value.
    const auto identity = loaded(QStringLiteral("identity"));
    // 80 columns where the other tests pass 560.
    const auto wrong = identity->runInference(FeatureMatrix::zeros(2, 80));
    ASSERT_FALSE(wrong.ok());
    EXPECT_TRUE(wrong.error().description.startsWith(QStringLiteral("ONNX 推理失败: ")));
}

TEST(ONNXEngine, GreedyCtcTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The shape is batch, time steps, vocabulary, and the logits lie row after row in one flat
    // array.
    struct Case { const char* name; std::vector<qint64> shape; std::vector<float> logits; std::vector<qint64> ids; };
    // The first case picks 1 (tie with 2), 0, 1 and 0 (three-way tie), which collapses to 1, 1. No
    // comparison with NaN is true, so a later NaN can't replace the best value, while a NaN in
    // column 0 can't be beaten and its row stays blank. Shapes without three dimensions, or with
    // an empty one, give no ids.
    const std::vector<Case> cases = {
        {"ties take the lowest index", {1, 4, 3},
         {0.1f, 0.5f, 0.5f, 0.9f, 0.0f, 0.0f, 0.2f, 0.7f, 0.1f, 0.3f, 0.3f, 0.3f}, {1, 1}},
        {"NaN after column 0 never wins", {1, 1, 3}, {0.1f, nan, 0.2f}, {2}},
        {"NaN in column 0 gives the blank", {1, 2, 3}, {nan, 5.0f, 9.0f, 0.0f, 1.0f, 0.0f}, {1}},
        {"only batch 0", {2, 1, 2}, {0.0f, 1.0f, 1.0f, 0.0f}, {1}},
        {"two dimensions", {2, 2}, {0.0f, 1.0f, 1.0f, 0.0f}, {}},
        {"no vocabulary", {1, 3, 0}, {}, {}},
        {"no batch", {0, 3, 2}, {}, {}},
    };
    for (const Case& c : cases) {
        // The last argument is the size in bytes, 4 for each float.
        EXPECT_EQ(ONNXInferenceEngine::extractTokenIds(QStringLiteral("logits"), ElementType::Float, c.shape,
                                                       c.logits.data(), c.logits.size() * 4),
                  c.ids)
            << c.name;
    }
    // Repeats merge only when adjacent: the 0 between the 5s makes them two tokens, while 3, 3
    // becomes one.
    EXPECT_EQ(ONNXInferenceEngine::ctcCollapse({0, 5, 5, 0, 5, 3, 3}), (std::vector<qint64>{5, 5, 3}));
    EXPECT_EQ(ONNXInferenceEngine::ctcCollapse({}), std::vector<qint64>{});
}

TEST(ONNXEngine, IntegerOutputsAreTakenAsTheyAre)
{
    const std::vector<qint64> int64s = {0, 4, 4, 0, 9, 9};
    // Zeros and repeats stay, and all six values of the 2 by 3 shape are returned, not only the
    // first row.
    EXPECT_EQ(ONNXInferenceEngine::extractTokenIds(QStringLiteral("token_ids"), ElementType::Int64, {2, 3},
                                                   int64s.data(), int64s.size() * 8),
              int64s);
    // Widening to 64 bits must keep the sign and the largest 32-bit value.
    const std::vector<int32_t> int32s = {-1, 0, 2147483647};
    EXPECT_EQ(ONNXInferenceEngine::extractTokenIds(QStringLiteral("tokens"), ElementType::Int32, {3},
                                                   int32s.data(), int32s.size() * 4),
              (std::vector<qint64>{-1, 0, 2147483647}));
    // An element type that isn't handled gives an empty list.
    const std::vector<uint8_t> bytes = {1, 2};
    EXPECT_TRUE(ONNXInferenceEngine::extractTokenIds(QStringLiteral("x"), ElementType::UInt8, {2}, bytes.data(), 2).empty());
}
