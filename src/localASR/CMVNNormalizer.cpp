/*
 * Turns the text of a statistics file into two equally long float vectors, then shifts and scales
 * feature rows with them. Loading reads and decodes the whole file, and a line-by-line state
 * machine fills the vectors through the number helpers and checks their lengths against the
 * declared dimension. Only a load that passes all of this sets the loaded flag, without which
 * normalising returns an error, so loading must come first. FeaturePipeline calls the in-place
 * form on each batch of newly stacked rows, since a row normalised twice would be wrong.
 */
#include "CMVNNormalizer.h"

#include "localASR/CMVNError.h"
#include "util/Logger.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

QString firstValues(const std::vector<float>& values)
{
    QStringList parts;
    for (size_t i = 0; i < values.size() && i < 5; ++i)
        parts << QString::asprintf("%.4f", double(values[i]));
    return parts.join(QStringLiteral(", "));
}

// A "\r\n" pair counts as two breaks; the empty line between them is skipped by parseKaldiFormat.
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == '\n' || u == '\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Split at every single white-space character, the Unicode space separators included (a regular
// expression's \s knows only ASCII); two in a row give an empty field.
QStringList fieldsOf(QStringView line)
{
    // Starts with one empty field so that last() is valid from the first character on.
    QStringList fields(1);
    for (QChar c : line) {
        if (c.isSpace())
            fields.append(QString());
        else
            fields.last().append(c);
    }
    return fields;
}

// A decimal integer with an optional sign, nothing else.
std::optional<qint64> strictInteger(QStringView field)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(field).hasMatch())
        return std::nullopt;
    // The pattern bounds no length, so a number too big for 64 bits gets this far and is turned
    // away by ok.
    bool ok = false;
    const qint64 value = field.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<float> strictFloat(QStringView piece)
{
    for (QChar c : piece) {
        if (c.unicode() > 127)
            return std::nullopt; // not ASCII: no number
    }
    QByteArray text = piece.toLatin1();
    if (text.startsWith('+') && text.size() > 1 && text[1] != '-' && text[1] != '+')
        text.remove(0, 1); // from_chars takes no plus sign
    const char* const begin = text.constData();
    const char* const stop = begin + text.size();
    float value = 0;
    const auto [end, error] = std::from_chars(begin, stop, value);
    // Checked before the error code: "1.5abc" parses as 1.5 but stops at the "a", so it is
    // refused, while an out-of-range number is consumed whole and goes on to the next test.
    if (end != stop)
        return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Still a number, only beyond float's range: it reads as ±inf, or ±0 when it is tiny.
        double wide = 0;
        // Reading again as double tells the two cases apart: 1e39 gives inf and 1e-50 gives 0. If
        // double cannot hold it either, the exponent's sign decides: 1e400 gives inf, 1e-400 gives
        // 0.
        const bool huge = std::from_chars(begin, stop, wide).ec == std::errc()
                              ? std::abs(wide) >= 1.0
                              : !text.contains("e-") && !text.contains("E-");
        const float magnitude = huge ? std::numeric_limits<float>::infinity() : 0.0f;
        return text.startsWith('-') ? -magnitude : magnitude;
    }
    if (error != std::errc())
        return std::nullopt;
    return value;
}

} // namespace

std::vector<float> CMVNNormalizer::parseNumbers(QStringView text)
{
    QString cleaned = text.toString();
    cleaned.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    std::vector<float> numbers;
    qsizetype start = -1;
    // Runs one step past the last character, so that a number ending the text is taken too.
    for (qsizetype i = 0; i <= cleaned.size(); ++i) {
        const bool space = i == cleaned.size() || cleaned[i].isSpace();
        if (!space && start < 0)
            start = i;
        if (space && start >= 0) {
            if (auto value = strictFloat(QStringView(cleaned).mid(start, i - start)))
                numbers.push_back(*value);
            start = -1;
        }
    }
    return numbers;
}

std::optional<Error> CMVNNormalizer::loadFromFile(const QString& path)
{
    VLOG_INFO(QStringLiteral("[CMVN] 开始加载 CMVN 参数: ") + path);
    if (!QFile::exists(path))
        return CMVNError::fileNotFound(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return CMVNError::fileReadFailed(path);
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    // The decoder's error state means something only after the conversion above, and readAll()
    // reports a failed read only through file.error().
    if (decoder.hasError() || file.error() != QFileDevice::NoError)
        return CMVNError::fileReadFailed(path);
    if (auto error = parseKaldiFormat(text))
        return error;
    VLOG_INFO(QStringLiteral("[CMVN] ✅ CMVN 参数加载成功"));
    VLOG_INFO(QStringLiteral("[CMVN]   - 特征维度: %1").arg(m_featureDim));
    VLOG_INFO(QStringLiteral("[CMVN]   - neg_mean 前5个值: ") + firstValues(m_negMean));
    VLOG_INFO(QStringLiteral("[CMVN]   - inv_stddev 前5个值: ") + firstValues(m_invStddev));
    m_isLoaded = true;
    return std::nullopt;
}

std::optional<Error> CMVNNormalizer::parseKaldiFormat(const QString& text)
{
    enum class Section { None, Shift, Scale };
    Section section = Section::None;
    bool vectorOpen = false;
    std::vector<float> gathered;

    // Stores the gathered numbers under the current section, replacing what it held; with no
    // section seen yet they are dropped.
    auto close = [&] {
        if (section == Section::Shift) {
            m_negMean = gathered;
            VLOG_INFO(QStringLiteral("[CMVN] 解析 neg_mean: %1 个值").arg(m_negMean.size()));
        } else if (section == Section::Scale) {
            m_invStddev = gathered;
            VLOG_INFO(QStringLiteral("[CMVN] 解析 inv_stddev: %1 个值").arg(m_invStddev.size()));
        }
        gathered.clear();
        vectorOpen = false;
    };
    auto gather = [&](QStringView piece) {
        const std::vector<float> numbers = parseNumbers(piece);
        gathered.insert(gathered.end(), numbers.begin(), numbers.end());
    };

    qsizetype lineStart = 0;
    // The end of the text counts as a line break, so a last line without one is still parsed.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i]))
            continue;
        const QString line = text.mid(lineStart, i - lineStart).trimmed();
        lineStart = i + 1;
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("<AddShift>"))) {
            section = Section::Shift;
            const QStringList fields = fieldsOf(line);
            // For "<AddShift> 560 560" the fields are the tag, 560 and 560, and the last one
            // becomes the dimension.
            if (fields.size() > 2) {
                if (auto dim = strictInteger(fields[2])) {
                    m_featureDim = *dim;
                    VLOG_INFO(QStringLiteral("[CMVN] 检测到特征维度: %1").arg(*dim));
                }
            }
        } else if (line.startsWith(QLatin1String("<Rescale>"))) {
            section = Section::Scale;
        } else if (line.startsWith(QLatin1String("<LearnRateCoef>"))) {
            gathered.clear();
            vectorOpen = true;
            // Numbers between the tag and the bracket are not part of the vector. Without a "]" on
            // this line the vector stays open and the following lines add to it.
            const qsizetype bracket = line.indexOf(QLatin1Char('['));
            if (bracket >= 0) {
                const QStringView rest = QStringView(line).mid(bracket + 1);
                gather(rest);
                if (rest.contains(QLatin1Char(']')))
                    close();
            }
        } else if (vectorOpen) {
            gather(line);
            if (line.contains(QLatin1Char(']')))
                close();
        }
    }

    if (m_negMean.empty() || m_invStddev.empty())
        return CMVNError::parseFailedEmpty();
    if (m_negMean.size() != m_invStddev.size())
        return CMVNError::dimensionMismatch(qint64(m_negMean.size()), qint64(m_invStddev.size()));
    const qint64 length = qint64(m_negMean.size());
    // With no dimension declared, the vectors' own length is taken; a declared 560 with 400 values
    // is an error.
    if (m_featureDim == 0)
        m_featureDim = length;
    else if (m_featureDim != length)
        return CMVNError::dimensionMismatch(m_featureDim, length);
    return std::nullopt;
}

Result<FeatureMatrix> CMVNNormalizer::normalize(FeatureMatrix features) const
{
    if (auto error = normalizeInPlace(features))
        return *error;
    return features;
}

std::optional<Error> CMVNNormalizer::normalizeInPlace(FeatureMatrix& features, qint64 firstRow, qint64 rowCount) const
{
    if (!m_isLoaded)
        return CMVNError::notLoaded();
    // Comes after the loaded check, so an unloaded normaliser reports itself even for no rows,
    // which FeaturePipeline::finish() relies on. It comes before the width check because a matrix
    // without rows has 0 columns.
    if (features.rows == 0)
        return std::nullopt;
    if (features.columns != m_featureDim)
        return CMVNError::dimensionMismatch(m_featureDim, features.columns);
    const float* shift = m_negMean.data();
    const float* scale = m_invStddev.data();
    // [firstRow, firstRow + rowCount) within [0, rows), without overflowing.
    const qint64 begin = std::clamp<qint64>(firstRow, 0, features.rows);
    qint64 end = begin;
    // Comparing with rows - rowCount avoids the sum overflowing: with 100 rows, firstRow 0 and the
    // default rowCount, the right side is hugely negative and end becomes 100. A negative firstRow
    // uses up part of the count: -5 with 8 rows covers rows 0 to 2.
    if (rowCount > 0)
        end = firstRow > features.rows - rowCount ? features.rows : std::max(firstRow + rowCount, begin);
    for (qint64 r = begin; r < end; ++r) {
        float* row = features.row(r);
        for (int j = 0; j < features.columns; ++j)
            row[j] = (row[j] + shift[j]) * scale[j];
    }
    return std::nullopt;
}
