#pragma once

#include "localASR/FeatureMatrix.h"

#include <vector>

// Log-mel filter-bank features of 16 kHz samples: one row of 80 values for each 25 ms frame
// (400 samples) taken every 10 ms (160 samples). The numbers are a contract with the model and
// its statistics file, not a general front end: a Hamming window with the constant 6.283185,
// a 512-point FFT whose power is 4·|X[k]|² with DC and Nyquist combined in bin 0, 80 triangles
// on the bin edges of the mel scale to 8 kHz (no normalisation), ln(E + 1e-10) floored at −10.
// Everything is computed in float, in a fixed order (each triangle's products summed four side by
// side, the log a polynomial within 1 unit in the last place), without fused multiply-adds: the
// same rows on every run (FFTW may round otherwise on another processor).
//
// Immutable after construction; extractFeatures() may run on several threads at once, each into
// rows of its own.
class FbankFeatureExtractor {
public:
    static constexpr int SampleRate = 16000;
    static constexpr int FrameLength = 400;
    static constexpr int FrameShift = 160;
    static constexpr int NumMelBins = 80;
    static constexpr int FftSize = 512;

    FbankFeatureExtractor();

    // One row per frame; no rows for 240 samples or fewer.
    FeatureMatrix extractFeatures(const std::vector<float>& samples) const;
    // The same rows written into `rows`, whose storage is kept and reused when large enough.
    void extractFeatures(const std::vector<float>& samples, FeatureMatrix& rows) const;

    // Rows made from samples at hand, for a caller that has them a part at a time. The
    // extractor must outlive it; one thread at a time.
    class RowMaker {
    public:
        explicit RowMaker(const FbankFeatureExtractor& extractor);
        RowMaker(const RowMaker&) = delete;
        RowMaker& operator=(const RowMaker&) = delete;

        // The rows of `count` whole frames, NumMelBins values each, one after the other: `samples`
        // holds the first frame's FrameLength samples and FrameShift more for each further frame.
        void make(const float* samples, qint64 count, float* out);
        // The row of the one frame of an input shorter than a frame (`available` samples, more
        // than 240), zero-padded.
        void makeShort(const float* samples, int available, float* out);

    private:
        void makeFrame(const float* samples, int available, float* out);

        const FbankFeatureExtractor& m_extractor;
        // FFT input and output, aligned at least as FFTW's planning arrays were.
        alignas(64) float m_frame[FftSize]; // the padding past the frame stays zero
        alignas(64) float m_spectrum[FftSize + 2];
    };

    // The log lines of extractFeatures() for an input of N samples, written after its rows are
    // made (nothing logs while they are): the start, the framing, a progress line for every
    // hundredth row, the end.
    static void logExtraction(qint64 sampleCount);

    // Frames of N samples: (N − 400) / 160 + 1, truncated toward zero, at least 0.
    static qint64 frameCount(qint64 sampleCount);
    // The 82 FFT-bin edges of the 80 triangles.
    static std::vector<int> binEdges();
    // 80 rows of 257 weights.
    static std::vector<std::vector<float>> melFilterBank();

private:
    // Consecutive filters whose weights take as many groups of four.
    struct FilterRun {
        int groups = 0;
        int first = 0; // the first filter
        int count = 0;
    };

    // The row of one windowed frame, zero-padded to FftSize (the FFT leaves it unchanged).
    void computeFrame(float* frame, float* spectrum, float* row) const;

    std::vector<float> m_window; // FrameLength values
    std::vector<FilterRun> m_runs;
    std::vector<int> m_starts; // each filter's first non-zero bin
    std::vector<float> m_weights; // each filter's groups from its first bin on, in filter order
};
