#include "FeaturePipeline.h"

#include "localASR/CMVNNormalizer.h"
#include "localASR/LFRProcessor.h"
#include "util/Logger.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int Mel = FbankFeatureExtractor::NumMelBins;
constexpr qint64 Shift = FbankFeatureExtractor::FrameShift;
constexpr qint64 Length = FbankFeatureExtractor::FrameLength;
// Filter-bank rows made at a time: their samples, the rows and the stacked rows made of them stay
// in cache until CMVN has been over them.
constexpr qint64 BlockRows = 192;
constexpr qint64 BlockSamples = BlockRows * Shift + (Length - Shift);

} // namespace

FeaturePipeline::FeaturePipeline(const FbankFeatureExtractor& extractor, const LFRProcessor& lfr,
                                 const CMVNNormalizer* cmvn)
    : m_lfr(lfr), m_cmvn(cmvn), m_maker(extractor), m_rowsStart(std::min<qint64>(lfr.windowStart(0), 0))
{
}

void FeaturePipeline::expect(qint64 samples)
{
    const qint64 rows = m_lfr.keptRows(FbankFeatureExtractor::frameCount(samples));
    if (rows > 0)
        m_features.values.reserve(size_t(rows) * size_t(m_lfr.lfrM()) * Mel);
}

void FeaturePipeline::write(const qint16* samples, qint64 count)
{
    AudioPreprocessor::pcmToFloats(samples, count, sampleSpace(count));
    if (qint64(m_samples.size()) >= BlockSamples)
        makeRows();
}

void FeaturePipeline::append(const float* samples, qint64 count)
{
    // Enough samples to finish the frames begun before these; the frames after them are made
    // where they lie, and only the samples of the frame still unfinished are kept.
    const qint64 start = m_sampleCount;
    const qint64 head = std::min(count, Length);
    std::copy_n(samples, head, sampleSpace(head));
    makeRows();
    if (head == count)
        return;
    m_sampleCount = start + count;
    makeRowsFrom(samples, start);
    m_samplesStart = m_rowsMade * Shift;
    m_samples.assign(samples + (m_samplesStart - start), samples + count);
}

float* FeaturePipeline::sampleSpace(qint64 count)
{
    const size_t held = m_samples.size();
    m_samples.resize(held + size_t(count));
    m_sampleCount += count;
    return m_samples.data() + held;
}

float* FeaturePipeline::rowPlace(qint64 first, qint64 end)
{
    const size_t needed = size_t(end - m_rowsStart) * Mel;
    if (m_rows.size() < needed)
        m_rows.resize(needed);
    return m_rows.data() + (first - m_rowsStart) * Mel;
}

void FeaturePipeline::makeRows()
{
    makeRowsFrom(m_samples.data(), m_samplesStart);
    // The samples before the next frame are in no row still to be made.
    const qint64 next = m_rowsMade * Shift;
    if (next > m_samplesStart) {
        m_samples.erase(m_samples.begin(), m_samples.begin() + (next - m_samplesStart));
        m_samplesStart = next;
    }
}

void FeaturePipeline::makeRowsFrom(const float* samples, qint64 start)
{
    const qint64 whole = m_sampleCount >= Length ? (m_sampleCount - Length) / Shift + 1 : 0;
    while (whole > m_rowsMade) {
        const qint64 first = m_rowsMade;
        const qint64 end = std::min(whole, first + BlockRows);
        m_maker.make(samples + (first * Shift - start), end - first, rowPlace(first, end));
        m_rowsMade = end;
        if (first == 0) {
            for (qint64 v = m_rowsStart; v < 0; ++v) // rows before the start repeat the first
                std::memcpy(rowPlace(v, 0), rowPlace(0, 1), Mel * sizeof(float));
        }
        qint64 ready = m_features.rows;
        while (m_lfr.windowEnd(ready + 1) <= m_rowsMade)
            ++ready;
        stackUpTo(ready);
    }
}

void FeaturePipeline::stackUpTo(qint64 outputEnd)
{
    const qint64 first = m_features.rows;
    if (outputEnd <= first)
        return;
    const int columns = m_lfr.lfrM() * Mel;
    m_features.values.resize(size_t(outputEnd) * size_t(columns));
    m_features.rows = outputEnd;
    m_features.columns = columns;
    m_lfr.stackWindow(rowPlace(m_lfr.windowStart(first), m_rowsMade), Mel, outputEnd - first, m_features.row(first));
    if (m_cmvn && !m_cmvnError)
        m_cmvnError = m_cmvn->normalizeInPlace(m_features, first, outputEnd - first);
    // The rows before the next output row's window are in no output row still to be made.
    const qint64 keep = std::min(m_lfr.windowStart(outputEnd), m_rowsMade);
    if (keep > m_rowsStart) {
        m_rows.erase(m_rows.begin(), m_rows.begin() + (keep - m_rowsStart) * Mel);
        m_rowsStart = keep;
    }
}

Result<FeatureMatrix> FeaturePipeline::finish()
{
    makeRows();
    const qint64 t = FbankFeatureExtractor::frameCount(m_sampleCount);
    if (t > m_rowsMade) { // the one frame of an input shorter than a frame
        m_maker.makeShort(m_samples.data(), int(m_sampleCount), rowPlace(0, 1));
        m_rowsMade = 1;
        for (qint64 v = m_rowsStart; v < 0; ++v)
            std::memcpy(rowPlace(v, 0), rowPlace(0, 1), Mel * sizeof(float));
    }
    const qint64 kept = m_lfr.keptRows(t);
    if (kept > 0) {
        const qint64 end = std::max(m_lfr.windowEnd(kept), t);
        rowPlace(t, end);
        for (qint64 v = t; v < end; ++v) // rows after the end repeat the last
            std::memcpy(rowPlace(v, end), rowPlace(t - 1, end), Mel * sizeof(float));
        m_rowsMade = end;
        stackUpTo(kept);
    } else if (m_cmvn) {
        m_cmvnError = m_cmvn->normalizeInPlace(m_features); // a normaliser that is not loaded says so
    }
    m_samples = FeatureValues();
    m_rows = FeatureValues();

    FbankFeatureExtractor::logExtraction(m_sampleCount);
    VLOG_INFO(QStringLiteral("[LocalASR] Fbank 特征形状: [%1, 80]").arg(t));
    m_lfr.logStacking(t, t > 0 ? Mel : 0); // no rows have no width
    VLOG_INFO(QStringLiteral("[LocalASR] LFR 处理后特征形状: [%1, %2]").arg(m_features.rows).arg(m_features.columns));
    if (m_cmvnError)
        return *m_cmvnError;
    return std::move(m_features);
}

Result<FeatureMatrix> FeaturePipeline::run(const std::vector<float>& samples, const FbankFeatureExtractor& extractor,
                                           const LFRProcessor& lfr, const CMVNNormalizer* cmvn)
{
    FeaturePipeline pipeline(extractor, lfr, cmvn);
    pipeline.expect(qint64(samples.size()));
    pipeline.append(samples.data(), qint64(samples.size()));
    return pipeline.finish();
}
