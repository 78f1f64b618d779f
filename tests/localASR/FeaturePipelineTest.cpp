// The one-pass front end against its steps run one after the other: rows, errors and log lines.
#include "localASR/AudioPreprocessor.h"
#include "localASR/CMVNError.h"
#include "localASR/CMVNNormalizer.h"
#include "localASR/FbankFeatureExtractor.h"
#include "localASR/FeaturePipeline.h"
#include "localASR/LFRProcessor.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace {

std::vector<float> samplesFor(qint64 frames)
{
    std::mt19937 random{unsigned(frames)};
    std::normal_distribution<float> value(0.0f, 0.1f);
    std::vector<float> samples(size_t(frames > 0 ? 400 + 160 * (frames - 1) + 97 : 200));
    for (float& s : samples)
        s = value(random);
    return samples;
}

// Statistics of `dimension` values that change every value they touch.
CMVNNormalizer statistics(int dimension)
{
    QString shift;
    QString scale;
    for (int i = 0; i < dimension; ++i) {
        shift += QStringLiteral(" %1").arg(-1.0 - i * 0.001);
        scale += QStringLiteral(" %1").arg(0.5 + i * 0.0005);
    }
    const QString path = TestEnvironment::home() + QStringLiteral("/pipeline-%1.mvn").arg(dimension);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("<AddShift> %1 %1\n<LearnRateCoef> 0 [%2 ]\n<Rescale> %1 %1\n<LearnRateCoef> 0 [%3 ]\n")
                   .arg(dimension)
                   .arg(shift, scale)
                   .toUtf8());
    file.close();
    CMVNNormalizer cmvn;
    EXPECT_FALSE(cmvn.loadFromFile(path));
    return cmvn;
}

Result<FeatureMatrix> stepByStep(const std::vector<float>& samples, const LFRProcessor& lfr, const CMVNNormalizer* cmvn)
{
    const FeatureMatrix stacked = lfr.process(FbankFeatureExtractor().extractFeatures(samples));
    return cmvn ? cmvn->normalize(stacked) : Result<FeatureMatrix>(stacked);
}

// The messages of the log lines, without time, level and place.
QStringList messages(const QString& log)
{
    QStringList lines;
    for (const QString& line : log.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << line.mid(line.indexOf(QStringLiteral(" - ")) + 3);
    return lines;
}

} // namespace

// Lengths around the blocks of stacked rows (58 rows of 560 values, made of 348 filter-bank rows),
// and stacks whose windows overlap, touch or leave rows out between them.
TEST(FeaturePipeline, GivesTheRowsOfTheStepsOneAfterTheOther)
{
    const CMVNNormalizer cmvn = statistics(560);
    const LFRProcessor usual;
    for (const qint64 frames : {0, 1, 2, 6, 7, 13, 347, 348, 349, 353, 696, 697, 1000}) {
        SCOPED_TRACE(frames);
        const std::vector<float> samples = samplesFor(frames);
        for (const CMVNNormalizer* statistics : {&cmvn, static_cast<const CMVNNormalizer*>(nullptr)}) {
            const auto streamed = FeaturePipeline::run(samples, FbankFeatureExtractor(), usual, statistics);
            ASSERT_TRUE(streamed.ok());
            EXPECT_EQ(streamed.value(), stepByStep(samples, usual, statistics).value());
        }
    }
    struct Stack {
        int m;
        int n;
    };
    for (const Stack stack : {Stack{1, 1}, Stack{5, 2}, Stack{2, 7}, Stack{3, 5}}) {
        const LFRProcessor lfr(stack.m, stack.n);
        for (const qint64 frames : {1, 4, 5, 6, 500, 2001}) {
            SCOPED_TRACE(testing::Message() << stack.m << "/" << stack.n << ": " << frames);
            const std::vector<float> samples = samplesFor(frames);
            const auto streamed = FeaturePipeline::run(samples, FbankFeatureExtractor(), lfr, nullptr);
            ASSERT_TRUE(streamed.ok());
            EXPECT_EQ(streamed.value(), stepByStep(samples, lfr, nullptr).value());
        }
    }
}

// Samples given a part at a time, as a decoder gives them (16-bit PCM or floats, parts shorter
// than a frame, than a frame's shift, longer than a block), with or without a length told first,
// give the rows of all of them given at once.
TEST(FeaturePipeline, SamplesInPartsGiveTheRowsOfAllAtOnce)
{
    const CMVNNormalizer cmvn = statistics(560);
    const LFRProcessor usual;
    const LFRProcessor gapped(2, 7);
    for (const qint64 frames : {0, 1, 2, 7, 400, 1000}) {
        std::vector<qint16> pcm = [&] {
            std::vector<qint16> made;
            for (float s : samplesFor(frames))
                made.push_back(qint16(s * 30000));
            return made;
        }();
        const std::vector<float> samples = AudioPreprocessor::pcmDataToFloatArray(
            QByteArray(reinterpret_cast<const char*>(pcm.data()), qsizetype(pcm.size() * 2)));
        for (const auto& [lfr, statistics] : {std::pair{&usual, &cmvn}, std::pair{&gapped, static_cast<const CMVNNormalizer*>(nullptr)}}) {
            const FeatureMatrix whole = FeaturePipeline::run(samples, FbankFeatureExtractor(), *lfr, statistics).value();
            for (const qint64 part : {1, 159, 401, 4096, 40000}) {
                for (const bool told : {false, true}) {
                    SCOPED_TRACE(testing::Message() << frames << " frames, parts of " << part << (told ? ", told" : ""));
                    const FbankFeatureExtractor extractor;
                    FeaturePipeline fromPcm(extractor, *lfr, statistics);
                    FeaturePipeline fromFloats(extractor, *lfr, statistics);
                    if (told)
                        fromPcm.expect(qint64(pcm.size()) / 2); // a hint short of the real length
                    for (qint64 at = 0; at < qint64(pcm.size()); at += part) {
                        const qint64 count = std::min<qint64>(part, qint64(pcm.size()) - at);
                        fromPcm.write(pcm.data() + at, count);
                        fromFloats.append(samples.data() + at, count);
                    }
                    EXPECT_EQ(fromPcm.finish().value(), whole);
                    EXPECT_EQ(fromFloats.finish().value(), whole);
                }
            }
        }
    }
}

// The steps' lines in their order, every progress line once, with the service's shape lines
// after the filter bank's and the stacking's; also when rows at the end are in no stacked row,
// and when there are no rows at all (every shape then 0 by 0).
TEST(FeaturePipeline, WritesTheLogLinesOfTheSteps)
{
    struct Case {
        int m;
        int n;
        qint64 frames;
    };
    for (const Case c : {Case{7, 6, 1234}, Case{2, 7, 1204}, Case{7, 6, 0}}) {
        SCOPED_TRACE(testing::Message() << c.n << ": " << c.frames);
        const LFRProcessor lfr(c.m, c.n);
        const std::vector<float> samples = samplesFor(c.frames);
        QStringList expected;
        {
            const LogCapture log;
            stepByStep(samples, lfr, nullptr);
            expected = messages(log.text());
        }
        const qint64 lfrStart = expected.indexOf(QStringLiteral("[LFR] 开始特征拼接"));
        ASSERT_GT(lfrStart, 0);
        expected.insert(lfrStart, QStringLiteral("[LocalASR] Fbank 特征形状: [%1, 80]").arg(c.frames));
        expected << QStringLiteral("[LocalASR] LFR 处理后特征形状: [%1, %2]")
                        .arg(lfr.keptRows(c.frames))
                        .arg(c.frames > 0 ? c.m * 80 : 0);
        if (c.frames > 0) {
            EXPECT_EQ(expected.count(QStringLiteral("[Fbank] 处理进度: 1200/%1").arg(c.frames)), 1);
        }

        const LogCapture log;
        ASSERT_TRUE(FeaturePipeline::run(samples, FbankFeatureExtractor(), lfr, nullptr).ok());
        EXPECT_EQ(messages(log.text()), expected);
    }
}

TEST(FeaturePipeline, StatisticsThatDoNotFitAreTheNormalisersError)
{
    const LFRProcessor lfr;
    const CMVNNormalizer narrow = statistics(80);
    const CMVNNormalizer unloaded;
    for (const qint64 frames : {0, 1, 700}) {
        SCOPED_TRACE(frames);
        const std::vector<float> samples = samplesFor(frames);
        for (const CMVNNormalizer* cmvn : {&narrow, &unloaded}) {
            const auto streamed = FeaturePipeline::run(samples, FbankFeatureExtractor(), lfr, cmvn);
            const auto steps = stepByStep(samples, lfr, cmvn);
            ASSERT_EQ(streamed.ok(), steps.ok());
            if (!steps.ok()) {
                EXPECT_EQ(streamed.error().description, steps.error().description);
            }
        }
    }
    EXPECT_FALSE(FeaturePipeline::run(samplesFor(700), FbankFeatureExtractor(), lfr, &narrow).ok());
}

// Two recognitions at once share the extractor's FFT plan and the model's statistics, nothing else.
TEST(FeaturePipeline, RecognitionsAtOnceGetTheirOwnRows)
{
    const CMVNNormalizer cmvn = statistics(560);
    const LFRProcessor lfr;
    const std::vector<float> inputs[] = {samplesFor(3000), samplesFor(2500)};
    std::vector<FeatureMatrix> expected;
    for (const std::vector<float>& samples : inputs)
        expected.push_back(FeaturePipeline::run(samples, FbankFeatureExtractor(), lfr, &cmvn).value());
    bool same[2] = {true, true};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            for (int run = 0; run < 4; ++run)
                same[i] = same[i] && FeaturePipeline::run(inputs[i], FbankFeatureExtractor(), lfr, &cmvn).value() == expected[size_t(i)];
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(same[0]);
    EXPECT_TRUE(same[1]);
}
