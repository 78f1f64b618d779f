#include "LFRProcessor.h"

#include "util/Logger.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 BlockBytes = 256 * 1024;

} // namespace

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
    const int left = (m_lfrM - 1) / 2;
    const int right = (m_lfrM - 1) - left;
    const qint64 t = features.rows;
    const int d = features.columns;
    VLOG_INFO(QStringLiteral("[LFR] 开始特征拼接"));
    VLOG_INFO(QStringLiteral("[LFR]   - 输入: [%1, %2]").arg(t).arg(d));
    VLOG_INFO(QStringLiteral("[LFR]   - 上下文: 左%1 + 当前 + 右%2 = %3帧").arg(left).arg(right).arg(left + right + 1));
    // The rows that LFR drops are never spliced: only every lfrN-th row is built.
    spliceFeatures(features, left, right, m_lfrN, stacked, rowsWritten);
    const int width = d * (left + right + 1);
    VLOG_INFO(QStringLiteral("[LFR] ✅ 拼接完成: [%1, %2]").arg(t).arg(width));
    VLOG_INFO(QStringLiteral("[LFR] 开始 LFR 降采样"));
    VLOG_INFO(QStringLiteral("[LFR]   - 输入: [%1, %2]").arg(t).arg(t > 0 ? width : 0));
    VLOG_INFO(QStringLiteral("[LFR]   - LFR 参数: m=%1, n=6").arg(m_lfrM));
    VLOG_INFO(QStringLiteral("[LFR] ✅ 降采样完成: [%1, %2]").arg(stacked.rows).arg(stacked.columns));
    VLOG_INFO(QStringLiteral("[LFR]   - 帧数从 %1 降至 %2").arg(t).arg(stacked.rows));
}
