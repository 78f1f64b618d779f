// Reading am.mvn (Kaldi text form) and normalising with it.
#include "localASR/CMVNError.h"
#include "localASR/CMVNNormalizer.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Each number gets a leading space, so the list can follow an opening bracket directly. The values
// run first, first + step and so on: numbers(3, -1, -0.01) gives " -1 -1.01 -1.02".
QString numbers(int count, double first, double step)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral(" %1").arg(first + i * step);
    return text;
}

// The dimension goes into the third field of both section headers, while count sets the length of
// both vectors. Passing different values, such as 600 and 560, therefore makes a file whose header
// disagrees with its data. The empty last string makes the join end the text with a newline.
QString usualFile(int dimension, int count, const QString& newline = QStringLiteral("\n"))
{
    return QStringList{QStringLiteral("<Nnet>"), QStringLiteral("<Splice> 560 560"),
                       QStringLiteral("[ 0 ]"),
                       QStringLiteral("<AddShift> 560 %1").arg(dimension),
                       QStringLiteral("<LearnRateCoef> 0 [") + numbers(count, -1, -0.01) + QStringLiteral(" ]"),
                       QStringLiteral("<Rescale> 560 %1").arg(dimension),
                       QStringLiteral("<LearnRateCoef> 0 [") + numbers(count, 0.5, 0.001) + QStringLiteral(" ]"),
                       QStringLiteral("</Nnet>"), QString()}
        .join(newline);
}

// Replaces whatever an earlier call left under the same name, so a test may reuse one file name
// for several texts. The file is not opened in text mode, so the newlines under test reach the
// disk unchanged, and it is closed when the function returns, before the caller reads it.
QString writeFile(const QString& name, const QString& text)
{
    const QString path = TestEnvironment::home() + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text.toUtf8());
    return path;
}

} // namespace

TEST(CMVN, ReadsTheUsualFileWithAnyNewline)
{
    for (const QString& newline : {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")}) {
        CMVNNormalizer cmvn;
        // The load returns an optional error, so a false result means success.
        ASSERT_FALSE(cmvn.loadFromFile(writeFile(QStringLiteral("am.mvn"), usualFile(560, 560, newline))));
        EXPECT_TRUE(cmvn.isLoaded());
        EXPECT_EQ(cmvn.featureDim(), 560);
        ASSERT_EQ(cmvn.negMean().size(), 560u);
        ASSERT_EQ(cmvn.invStddev().size(), 560u);
        // Index 1 gives -1 + 1 * -0.01 = -1.01, and index 559, the last, gives 0.5 + 559 * 0.001 =
        // 1.059. Together they show that order and length survive the parse.
        EXPECT_FLOAT_EQ(cmvn.negMean()[1], -1.01f);
        EXPECT_FLOAT_EQ(cmvn.invStddev()[559], 0.5f + 0.559f);
    }
}

TEST(CMVN, VectorsOverSeveralLinesAndOddNumbers)
{
    // The declared dimension of 3 fits only if the skipped words are not counted as values. The
    // double space in the Rescale header leaves its third field empty, which is accepted here.
    const QString text = QStringLiteral(
        "<LearnRateCoef> 0 [ 9 9 ]\n"            // before any section: read and dropped
        "<AddShift> 3 3\n"
        "<LearnRateCoef> 0 [ 1.5 -2e1\n"
        "  word 3, +4 ]\n"                       // "3," and "word" are skipped
        "<Rescale>\t3  3\n"
        "<LearnRateCoef> 0 [\n"
        " 1 \t inf  -INF\n"
        "]\n");
    CMVNNormalizer cmvn;
    ASSERT_FALSE(cmvn.parseKaldiFormat(text));
    EXPECT_EQ(cmvn.negMean(), (std::vector<float>{1.5f, -20.0f, 4.0f}));
    ASSERT_EQ(cmvn.invStddev().size(), 3u);
    EXPECT_EQ(cmvn.invStddev()[0], 1.0f);
    // std::isinf is true for both signs, so the sign is tested separately.
    EXPECT_TRUE(std::isinf(cmvn.invStddev()[1]) && cmvn.invStddev()[1] > 0);
    EXPECT_TRUE(std::isinf(cmvn.invStddev()[2]) && cmvn.invStddev()[2] < 0);
    EXPECT_EQ(cmvn.featureDim(), 3);

    // Only the count is compared, because a NaN never equals itself. The brackets, the hexadecimal
    // form and the lone minus add nothing to it.
    EXPECT_EQ(CMVNNormalizer::parseNumbers(u"[ 1 nan 0x10 1e-3 .5 - ]").size(), 4u); // 1, nan, 1e-3, .5
    // Beyond float's range a number still counts, so a vector keeps its length.
    const std::vector<float> extremes = CMVNNormalizer::parseNumbers(u"1e50 -1e400 1e-50 -1e-400");
    ASSERT_EQ(extremes.size(), 4u);
    EXPECT_EQ(extremes[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(extremes[1], -std::numeric_limits<float>::infinity());
    EXPECT_EQ(extremes[2], 0.0f);
    // Negative zero compares equal to 0.0f, so only signbit shows that the sign was kept.
    EXPECT_TRUE(extremes[3] == 0.0f && std::signbit(extremes[3]));
}

// The header splits at every single white-space character, so its third field (the dimension,
// here 7 against two-value vectors) is found behind any of them; two in a row give an empty field.
TEST(CMVN, HeaderFieldsSplitAtEveryWhiteSpace)
{
    // Both vectors hold two values, so the AddShift header put in front alone decides whether the
    // text is accepted.
    const QString vectors = QStringLiteral("\n<LearnRateCoef> 0 [ 1 2 ]\n<Rescale> 2 2\n<LearnRateCoef> 0 [ 3 4 ]\n");
    for (const char16_t space : {u' ', u'\t', u'\u00A0', u'\u1680', u'\u2003', u'\u202F', u'\u3000'}) {
        const QString s(QChar{space});
        CMVNNormalizer cmvn;
        const auto error = cmvn.parseKaldiFormat(QStringLiteral("<AddShift>") + s + u'2' + s + u'7' + vectors);
        ASSERT_TRUE(error) << int(space);
        EXPECT_EQ(error->description, QStringLiteral("CMVN 维度不匹配: 期望 7, 实际 2")) << int(space);

        CMVNNormalizer doubled;
        // The fields are the tag, an empty one, 7 and 2, so the third is 7 and the parse fails. If
        // runs of white space were merged, the third would be 2 and the text would fit.
        EXPECT_TRUE(doubled.parseKaldiFormat(QStringLiteral("<AddShift>") + s + s + u'7' + s + u'2' + vectors)) << int(space);
        CMVNNormalizer fitting;
        // With the two numbers swapped the third field is 2, which matches; the 7 in the second
        // field is not checked against the vectors.
        EXPECT_FALSE(fitting.parseKaldiFormat(QStringLiteral("<AddShift>") + s + u'7' + s + u'2' + vectors)) << int(space);
        EXPECT_EQ(fitting.featureDim(), 2) << int(space);
    }
}

TEST(CMVN, BadFilesAreErrors)
{
    struct Case { const char* name; QString text; CMVNError::Code code; QString description; };
    // An empty description means that only the code is compared. In the second case the header's
    // dimension of 0 is not held against the vectors: the error expects 2, the length of the first
    // vector.
    const std::vector<Case> cases = {
        {"dimension in header", usualFile(600, 560), CMVNError::Code::DimensionMismatch,
         QStringLiteral("CMVN 维度不匹配: 期望 600, 实际 560")},
        {"vectors differ", QStringLiteral("<AddShift> 0 0\n<LearnRateCoef> 0 [ 1 2 ]\n<Rescale>\n<LearnRateCoef> 0 [ 1 ]\n"),
         CMVNError::Code::DimensionMismatch, QStringLiteral("CMVN 维度不匹配: 期望 2, 实际 1")},
        {"no rescale", QStringLiteral("<AddShift> 2 2\n<LearnRateCoef> 0 [ 1 2 ]\n"),
         CMVNError::Code::ParseFailedEmpty, QStringLiteral("CMVN 文件解析失败: 未找到有效数据")},
        {"empty", QString(), CMVNError::Code::ParseFailedEmpty, QString()},
    };
    for (const Case& c : cases) {
        CMVNNormalizer cmvn;
        const auto error = cmvn.loadFromFile(writeFile(QStringLiteral("bad.mvn"), c.text));
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code, int(c.code)) << c.name;
        if (!c.description.isEmpty()) {
            EXPECT_EQ(error->description, c.description) << c.name;
        }
        // A failed load must not leave the object reporting itself as loaded, even when one vector
        // was read, as in the case without a Rescale section.
        EXPECT_FALSE(cmvn.isLoaded()) << c.name;
    }
    CMVNNormalizer cmvn;
    const QString missing = TestEnvironment::home() + QStringLiteral("/none.mvn");
    EXPECT_EQ(cmvn.loadFromFile(missing)->description, QStringLiteral("CMVN 文件不存在: ") + missing);
}

TEST(CMVN, NormalisesAddingFirst)
{
    CMVNNormalizer empty;
    EXPECT_EQ(empty.normalize(FeatureMatrix::zeros(1, 2)).error().description, QStringLiteral("CMVN 参数未加载"));

    CMVNNormalizer cmvn;
    ASSERT_FALSE(cmvn.loadFromFile(writeFile(
        QStringLiteral("small.mvn"), QStringLiteral("<AddShift> 2 2\n<LearnRateCoef> 0 [ -1 -2 ]\n"
                                                    "<Rescale> 2 2\n<LearnRateCoef> 0 [ 2 0.5 ]\n"))));
    FeatureMatrix rows = FeatureMatrix::zeros(2, 2);
    rows.values = {3, 4, 1, 2};
    const auto normalised = cmvn.normalize(rows);
    ASSERT_TRUE(normalised.ok());
    // Each value is shifted, then scaled: (3 - 1) * 2 = 4 and (4 - 2) * 0.5 = 1, while the second
    // row becomes zeros. Scaling first would turn the 3 into 3 * 2 - 1 = 5.
    EXPECT_EQ(normalised.value().values, (std::vector<float>{4, 1, 0, 0}));
    // A default-constructed matrix is accepted, whereas a row of the wrong width is refused.
    EXPECT_TRUE(cmvn.normalize(FeatureMatrix{}).ok());
    EXPECT_EQ(cmvn.normalize(FeatureMatrix::zeros(1, 80)).error().description,
              QStringLiteral("CMVN 维度不匹配: 期望 2, 实际 80"));
}

// A range of rows is normalised alone, as far as the matrix reaches; a refusal changes no row.
TEST(CMVN, NormalisesARangeOfRowsInPlace)
{
    CMVNNormalizer cmvn;
    ASSERT_FALSE(cmvn.loadFromFile(writeFile(
        QStringLiteral("range.mvn"), QStringLiteral("<AddShift> 2 2\n<LearnRateCoef> 0 [ -1 -2 ]\n"
                                                    "<Rescale> 2 2\n<LearnRateCoef> 0 [ 2 0.5 ]\n"))));
    // Normalising in place changes its argument, so each case needs a new matrix. All rows are 3,
    // 4 and become 4, 1, which shows exactly which rows were touched.
    auto rows = [] {
        FeatureMatrix m = FeatureMatrix::zeros(3, 2);
        m.values = {3, 4, 3, 4, 3, 4};
        return m;
    };
    struct Case {
        qint64 first;
        qint64 count;
        std::vector<float> values;
    };
    // The range is clipped to rows 0 to 2. Starting at -2 with a count of 3 covers rows -2, -1 and
    // 0, so only row 0 changes. Starting at 1 with the largest count would overflow a plain first
    // + count, yet must still reach the last row. The lowest start with the largest count ends
    // before row 0 and changes nothing.
    const Case cases[] = {
        {0, std::numeric_limits<qint64>::max(), {4, 1, 4, 1, 4, 1}},
        {1, 1, {3, 4, 4, 1, 3, 4}},
        {2, 5, {3, 4, 3, 4, 4, 1}},
        {3, 1, {3, 4, 3, 4, 3, 4}},
        {-2, 3, {4, 1, 3, 4, 3, 4}},
        {1, 0, {3, 4, 3, 4, 3, 4}},
        {1, std::numeric_limits<qint64>::max(), {3, 4, 4, 1, 4, 1}},
        {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), {3, 4, 3, 4, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "+" << c.count);
        FeatureMatrix m = rows();
        // A range that is empty or wholly outside the matrix is no error.
        EXPECT_FALSE(cmvn.normalizeInPlace(m, c.first, c.count));
        EXPECT_EQ(m.values, c.values);
    }

    FeatureMatrix wide = FeatureMatrix::zeros(2, 3);
    wide.values = {1, 2, 3, 4, 5, 6};
    const FeatureMatrix before = wide;
    // Three columns do not fit two-value parameters, so the call returns an error. Comparing the
    // whole matrix afterwards also covers the row inside the requested range.
    EXPECT_TRUE(cmvn.normalizeInPlace(wide, 0, 1));
    EXPECT_EQ(wide, before);
}
