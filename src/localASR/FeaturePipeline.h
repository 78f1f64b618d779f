#pragma once

#include "base/Result.h"
#include "localASR/AudioPreprocessor.h"
#include "localASR/FbankFeatureExtractor.h"
#include "localASR/FeatureMatrix.h"

#include <optional>
#include <vector>

class CMVNNormalizer;
class LFRProcessor;

// The features one recognition hands to the model, made as its samples arrive: the filter-bank
// rows of each block of samples are stacked straight into the output, where CMVN normalises them
// while they are still in cache, so neither the samples nor the filter-bank matrix exist whole.
// The rows are those of extractFeatures(), LFRProcessor::process() and
// CMVNNormalizer::normalize() run one after the other on all the samples, bit for bit, and so are
// the log lines (written by finish()) with the service's shape lines between them.
//
// One pipeline is fed by one thread; recognitions on several threads run pipelines of their own
// at once over a shared extractor, stacking and statistics. They must outlive the pipeline.
class FeaturePipeline : public AudioPreprocessor::PcmSink {
public:
    // cmvn may be null (no statistics); its errors are those of normalize().
    FeaturePipeline(const FbankFeatureExtractor& extractor, const LFRProcessor& lfr, const CMVNNormalizer* cmvn);
    FeaturePipeline(const FeaturePipeline&) = delete;
    FeaturePipeline& operator=(const FeaturePipeline&) = delete;

    // Takes the output's storage for about this many samples at once; more still fit.
    void expect(qint64 samples) override;
    // 16-bit PCM, converted as pcmDataToFloatArray() converts it.
    void write(const qint16* samples, qint64 count) override;
    void append(const float* samples, qint64 count);

    // The rows of every sample given, and the log lines; once.
    Result<FeatureMatrix> finish();

    // All the samples at once.
    static Result<FeatureMatrix> run(const std::vector<float>& samples, const FbankFeatureExtractor& extractor,
                                     const LFRProcessor& lfr, const CMVNNormalizer* cmvn);

private:
    float* sampleSpace(qint64 count);
    // Makes the rows of the whole frames at hand and stacks every output row they complete.
    void makeRows();
    // The same from `samples`, which hold every sample from number `start` up to m_sampleCount.
    void makeRowsFrom(const float* samples, qint64 start);
    // Room for the filter-bank rows up to (not including) `end`; returns row `first`'s place.
    float* rowPlace(qint64 first, qint64 end);
    void stackUpTo(qint64 outputEnd);

    const LFRProcessor& m_lfr;
    const CMVNNormalizer* m_cmvn;
    FbankFeatureExtractor::RowMaker m_maker;
    FeatureValues m_samples; // the samples from m_samplesStart on, not yet in a made row
    qint64 m_samplesStart = 0;
    qint64 m_sampleCount = 0; // given so far
    FeatureValues m_rows; // filter-bank rows from m_rowsStart on (below 0: row 0 repeated)
    qint64 m_rowsStart = 0;
    qint64 m_rowsMade = 0;
    FeatureMatrix m_features;
    std::optional<Error> m_cmvnError;
};
