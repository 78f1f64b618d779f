#pragma once

#include "localASR/FeatureMatrix.h"

#include <functional>

// Low-frame-rate stacking: each filter-bank row is spliced with its neighbours (7 rows of 80 give
// 560 values) and only every sixth spliced row is kept, one row per 60 ms. Rows before the start
// repeat the first row, rows after the end the last; nothing is zero-padded.
//
// Immutable; safe to share between threads (each stacking into rows of its own).
class LFRProcessor {
public:
    explicit LFRProcessor(int lfrM = 7, int lfrN = 6);

    // Called on the calling thread for each block of output rows right after they are written
    // (in order, about 256 kB each), so that a next stage can work on them while they are still
    // in cache.
    using RowsWritten = std::function<void(qint64 firstRow, qint64 rowCount)>;

    // Output row k is the concatenation of input rows clamp(k·rowStep + o, 0, T − 1) for
    // o = −leftContext … +rightContext. rowStep 1 splices every row; rowStep n keeps only the
    // spliced rows 0, n, 2n, … (never building the others).
    static FeatureMatrix spliceFeatures(const FeatureMatrix& features, int leftContext, int rightContext,
                                        int rowStep = 1);
    // The same rows written into `spliced` (not `features` itself), whose storage is kept and
    // reused when large enough.
    static void spliceFeatures(const FeatureMatrix& features, int leftContext, int rightContext, int rowStep,
                               FeatureMatrix& spliced, const RowsWritten& rowsWritten = {});

    // Splicing with (lfrM − 1) / 2 rows on the left and the rest on the right, keeping every
    // lfrN-th spliced row from row 0: ⌈T / lfrN⌉ rows of lfrM × D values.
    FeatureMatrix process(const FeatureMatrix& features) const;
    // The same rows written into `stacked` (not `features` itself), reusing its storage.
    void process(const FeatureMatrix& features, FeatureMatrix& stacked, const RowsWritten& rowsWritten = {}) const;

    int lfrM() const { return m_lfrM; }
    // Rows kept of T input rows: ⌈T / lfrN⌉.
    qint64 keptRows(qint64 inputRows) const;

    // The stacking of input rows that come a few at a time. Output rows [first, end) are made
    // of the input rows [windowStart(first), windowEnd(end)), in which a number below 0 stands
    // for row 0 and a number from T up for row T − 1.
    qint64 windowStart(qint64 firstOutput) const;
    qint64 windowEnd(qint64 endOutput) const;
    // Writes outputRows rows of lfrM × columns values from the window's rows, given one after
    // the other with the edge rows repeated as they stand in.
    void stackWindow(const float* window, int columns, qint64 outputRows, float* out) const;
    // The log lines of process() for T input rows of D values.
    void logStacking(qint64 inputRows, int columns) const;

private:
    int leftContext() const { return (m_lfrM - 1) / 2; }
    int rightContext() const { return (m_lfrM - 1) - leftContext(); }

    int m_lfrM;
    int m_lfrN;
};
