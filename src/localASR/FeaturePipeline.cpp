#include "FeaturePipeline.h"

#include "localASR/CMVNNormalizer.h"
#include "localASR/FbankFeatureExtractor.h"
#include "localASR/LFRProcessor.h"
#include "util/Logger.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// The output rows of one block, in bytes: they and the filter-bank rows they are made of stay in
// cache until CMVN has been over them.
constexpr qint64 BlockBytes = 128 * 1024;
constexpr int Mel = FbankFeatureExtractor::NumMelBins;

} // namespace

Result<FeatureMatrix> FeaturePipeline::run(const std::vector<float>& samples, const FbankFeatureExtractor& extractor,
                                           const LFRProcessor& lfr, const CMVNNormalizer* cmvn)
{
    FbankFeatureExtractor::RowStream fbank(extractor, samples);
    const qint64 t = fbank.rows();
    FeatureMatrix features;
    features.reshape(lfr.keptRows(t), lfr.lfrM() * Mel);
    const qint64 blockRows = std::max<qint64>(BlockBytes / (qint64(lfr.lfrM()) * Mel * qint64(sizeof(float))), 1);

    // The filter-bank rows of one block's window, window row v at (v − start) · Mel. Rows that no
    // output row is made of (a step longer than the stack) are still made, for their log lines.
    std::vector<float> window(size_t(lfr.windowEnd(blockRows) - lfr.windowStart(0)) * Mel);
    const auto skipTo = [&](qint64 row) {
        while (fbank.rowsMade() < row)
            fbank.make(std::min<qint64>(row - fbank.rowsMade(), qint64(window.size()) / Mel), window.data());
    };
    std::optional<Error> cmvnError;
    qint64 previousStart = lfr.windowStart(0);
    for (qint64 first = 0; first < features.rows; first += blockRows) {
        const qint64 end = std::min(first + blockRows, features.rows);
        const qint64 start = lfr.windowStart(first);
        const qint64 stop = lfr.windowEnd(end);
        const auto row = [&](qint64 v) { return window.data() + (v - start) * Mel; };
        // The rows this window shares with the last one move to their new places.
        const qint64 shared = std::max<qint64>(start, 0);
        if (shared < fbank.rowsMade()) {
            const float* from = window.data() + (shared - previousStart) * Mel;
            std::memmove(row(shared), from, size_t(fbank.rowsMade() - shared) * Mel * sizeof(float));
        }
        skipTo(shared);
        fbank.make(std::min(stop, t) - fbank.rowsMade(), row(fbank.rowsMade()));
        for (qint64 v = start; v < 0; ++v)
            std::memcpy(row(v), row(0), Mel * sizeof(float));
        for (qint64 v = t; v < stop; ++v)
            std::memcpy(row(v), row(t - 1), Mel * sizeof(float));
        lfr.stackWindow(row(start), Mel, end - first, features.row(first));
        if (cmvn && !cmvnError)
            cmvnError = cmvn->normalizeInPlace(features, first, end - first);
        previousStart = start;
    }
    if (cmvn && features.rows == 0)
        cmvnError = cmvn->normalizeInPlace(features); // a normaliser that is not loaded says so
    skipTo(t);
    fbank.finish();

    VLOG_INFO(QStringLiteral("[LocalASR] Fbank 特征形状: [%1, 80]").arg(t));
    lfr.logStacking(t, t > 0 ? Mel : 0); // no rows have no width
    VLOG_INFO(QStringLiteral("[LocalASR] LFR 处理后特征形状: [%1, %2]").arg(features.rows).arg(features.columns));
    if (cmvnError)
        return *cmvnError;
    return features;
}
