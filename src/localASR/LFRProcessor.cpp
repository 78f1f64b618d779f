/*
 * Builds stacked rows in two ways that give the same values. process() splices a whole matrix in
 * blocks and can report each block once it is written. The window methods serve a caller that
 * holds only part of the input: it asks windowStart() and windowEnd() which rows it needs, lays
 * them out with the edge repeats, then calls stackWindow(), with logStacking() after the work.
 */
#include "LFRProcessor.h"

#include "util/Logger.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 BlockBytes = 256 * 1024;

} // namespace

// Both are at least 1: m_lfrN is a divisor in keptRows(), and an m_lfrM of 0 would leave output
// rows without values.
LFRProcessor::LFRProcessor(int lfrM, int lfrN) : m_lfrM(std::max(lfrM, 1)), m_lfrN(std::max(lfrN, 1)) {}

FeatureMatrix LFRProcessor::spliceFeatures(const FeatureMatrix& features, int leftContext, int rightContext,
                                           int rowStep)
{
    FeatureMatrix spliced;
    spliceFeatures(features, leftContext, rightContext, rowStep, spliced);
    return spliced;
}

void LFRProcessor::spliceFeatures(const FeatureMatrix& features, int leftContext, int rightContext, int rowStep,
                                  FeatureMatrix& spliced, const RowsWritten& rowsWritten)
{
    const qint64 t = features.rows;
    const int d = features.columns;
    const int width = leftContext + rightContext + 1;
    const qint64 kept = t > 0 ? (t - 1) / rowStep + 1 : 0;
    spliced.reshape(kept, width * d);
    // The two lower bounds of 1 keep the division below defined when rows have no columns, and
    // keep the loop advancing when one row exceeds BlockBytes. Rows of 560 floats take 2240 bytes,
    // so a block is 117 rows.
    const qint64 rowBytes = std::max<qint64>(qint64(spliced.columns) * qint64(sizeof(float)), 1);
    const qint64 blockRows = std::max<qint64>(BlockBytes / rowBytes, 1);
    for (qint64 first = 0; first < kept; first += blockRows) {
        const qint64 end = std::min(first + blockRows, kept);
        for (qint64 k = first; k < end; ++k) {
            float* out = spliced.row(k);
            const qint64 centre = k * rowStep;
            if (centre - leftContext >= 0 && centre + rightContext < t) {
                // Away from the edges the rows spliced are stored one after the other.
                std::memcpy(out, features.row(centre - leftContext), size_t(width) * size_t(d) * sizeof(float));
                continue;
            }
            for (int o = -leftContext; o <= rightContext; ++o) {
                // With contexts of 3, rowStep 6 and t = 20 the centres are 0, 6, 12 and 18, and
                // the last row takes inputs 15 to 19, then 19 twice more. t is at least 1 here, so
                // the clamp's bounds are in order.
                const qint64 source = std::clamp<qint64>(centre + o, 0, t - 1);
                std::memcpy(out, features.row(source), size_t(d) * sizeof(float));
                out += d;
            }
        }
        if (rowsWritten)
            rowsWritten(first, end - first);
    }
}

FeatureMatrix LFRProcessor::process(const FeatureMatrix& features) const
{
    FeatureMatrix stacked;
    process(features, stacked);
    return stacked;
}

void LFRProcessor::process(const FeatureMatrix& features, FeatureMatrix& stacked, const RowsWritten& rowsWritten) const
{
    // The rows that LFR drops are never spliced: only every lfrN-th row is built.
    spliceFeatures(features, leftContext(), rightContext(), m_lfrN, stacked, rowsWritten);
    logStacking(features.rows, features.columns);
}

qint64 LFRProcessor::keptRows(qint64 inputRows) const
{
    return inputRows > 0 ? (inputRows - 1) / m_lfrN + 1 : 0;
}

qint64 LFRProcessor::windowStart(qint64 firstOutput) const
{
    return firstOutput * m_lfrN - leftContext();
}

qint64 LFRProcessor::windowEnd(qint64 endOutput) const
{
    // The last output row's window start plus its m_lfrM rows. With 7 and 6, outputs [2, 4) need
    // inputs 9 to 21, so this gives 22.
    return (endOutput - 1) * m_lfrN - leftContext() + m_lfrM;
}

void LFRProcessor::stackWindow(const float* window, int columns, qint64 outputRows, float* out) const
{
    const size_t rowValues = size_t(m_lfrM) * size_t(columns);
    // Successive rows start m_lfrN input rows apart, so the window must hold (outputRows −
    // 1)·m_lfrN + m_lfrM rows.
    for (qint64 j = 0; j < outputRows; ++j, out += rowValues)
        std::memcpy(out, window + j * m_lfrN * columns, rowValues * sizeof(float));
}

// Nothing logs while the rows are stacked, so every line can follow the work.
void LFRProcessor::logStacking(qint64 inputRows, int columns) const
{
    const int left = leftContext();
    const int right = rightContext();
    const int width = columns * m_lfrM;
    const qint64 kept = keptRows(inputRows);
    VLOG_INFO(QStringLiteral("[LFR] 开始特征拼接"));
    VLOG_INFO(QStringLiteral("[LFR]   - 输入: [%1, %2]").arg(inputRows).arg(columns));
    VLOG_INFO(QStringLiteral("[LFR]   - 上下文: 左%1 + 当前 + 右%2 = %3帧").arg(left).arg(right).arg(left + right + 1));
    VLOG_INFO(QStringLiteral("[LFR] ✅ 拼接完成: [%1, %2]").arg(inputRows).arg(width));
    VLOG_INFO(QStringLiteral("[LFR] 开始 LFR 降采样"));
    VLOG_INFO(QStringLiteral("[LFR]   - 输入: [%1, %2]").arg(inputRows).arg(inputRows > 0 ? width : 0));
    VLOG_INFO(QStringLiteral("[LFR]   - LFR 参数: m=%1, n=6").arg(m_lfrM));
    VLOG_INFO(QStringLiteral("[LFR] ✅ 降采样完成: [%1, %2]").arg(kept).arg(kept > 0 ? width : 0));
    VLOG_INFO(QStringLiteral("[LFR]   - 帧数从 %1 降至 %2").arg(inputRows).arg(kept));
}
