#pragma once

#include "base/Result.h"
#include "localASR/FeatureMatrix.h"

#include <QString>

#include <limits>
#include <optional>
#include <vector>

// Mean and variance normalisation of the stacked rows with the statistics of "am.mvn": the text
// form of a Kaldi network whose AddShift vector holds the negated means and whose Rescale vector
// holds the inverse standard deviations. y[j] = (x[j] + negMean[j]) × invStddev[j].
//
// Loaded once on the loading thread; afterwards only read, so normalize() may run on several
// threads at once.
class CMVNNormalizer {
public:
    // Reads and parses the file; errors are CMVNError values.
    std::optional<Error> loadFromFile(const QString& path);
    std::optional<Error> parseKaldiFormat(const QString& text);
    // The numbers of a piece of text: brackets removed, split at white space, every piece that is
    // a whole float (C locale; exponents, inf and nan included) taken, the others skipped.
    static std::vector<float> parseNumbers(QStringView text);

    Result<FeatureMatrix> normalize(FeatureMatrix features) const;
    // The same in place, for every row or for the rowCount rows from firstRow (as far as the
    // matrix reaches); on an error no row is changed.
    std::optional<Error> normalizeInPlace(FeatureMatrix& features, qint64 firstRow = 0,
                                          qint64 rowCount = std::numeric_limits<qint64>::max()) const;

    const std::vector<float>& negMean() const { return m_negMean; }
    const std::vector<float>& invStddev() const { return m_invStddev; }
    qint64 featureDim() const { return m_featureDim; }
    bool isLoaded() const { return m_isLoaded; }

private:
    std::vector<float> m_negMean;
    std::vector<float> m_invStddev;
    qint64 m_featureDim = 0;
    bool m_isLoaded = false;
};
