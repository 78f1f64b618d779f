#pragma once

#include "base/Result.h"
#include "localASR/FeatureMatrix.h"

#include <vector>

class CMVNNormalizer;
class FbankFeatureExtractor;
class LFRProcessor;

// The features one recognition hands to the model, in one pass: the filter-bank rows are made
// a block at a time and stacked straight into the output, where CMVN normalises each block while
// it is still in cache, so the full filter-bank matrix never exists. The rows are those of
// extractFeatures(), LFRProcessor::process() and CMVNNormalizer::normalize() run one after the
// other, bit for bit, and so are the log lines with the service's shape lines between them.
//
// Keeps no state: recognitions on several threads run it at once, each into storage of its own.
class FeaturePipeline {
public:
    // cmvn may be null (no statistics); its errors are those of normalize().
    static Result<FeatureMatrix> run(const std::vector<float>& samples, const FbankFeatureExtractor& extractor,
                                     const LFRProcessor& lfr, const CMVNNormalizer* cmvn);
};
