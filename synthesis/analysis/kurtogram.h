#pragma once
#include <cstddef>
#include <memory>
#include <vector>

namespace vibsim {

// The fast kurtogram (J. Antoni, "Fast computation of the kurtogram for the detection of
// transient faults", MSSP 21 (2007) 108-124): the spectral kurtosis of a record over a tree of
// bands, the band where impacts stand out of the noise, which sets the envelope's band on a
// machine whose resonances are not known beforehand.
//
// The tree: level 0 is the whole band 0 .. fs/2; each band of level k is split into two halves
// (level k + 1) by a pair of quasi-analytic FIR filters, each half decimated by two, and into
// thirds (level k + log2 3, written k + 1.6) by three filters, each third decimated by three.
// The thirds are leaves: only the halves are split again. Band b of a level has the bandwidth
// fs / 2^(level + 1) and the centre (b + 1/2) bandwidth. The kurtosis of a band is that of its
// complex envelope c, K = <|c - <c>|^4> / <|c - <c>|^2>^2 - 2 (0 for Gaussian noise; level 0, the
// real record itself, K - 3), over its samples past the filter's transient. The filters are the
// published ones: a 17-tap lowpass (Hamming-windowed sinc, cut-off 0.4 of Nyquist) shifted to
// the centres fs/8 and 3 fs/8 of the two halves, and a 25-tap one with 2/3 of that cut-off
// shifted to the centres of the three thirds. The decimated upper half is turned back to
// positive frequencies by (-1)^(m+1), as published.
struct KurtogramBand {
    double level = 0;
    double centre = 0, bandwidth = 0;  // Hz
    double kurtosis = 0;
};

struct Kurtogram {
    int fs = 0;
    // Row by row from level 0 (0, 1, 1.585, 2, 2.585, ..., top): each row's level and its
    // bands' kurtosis from the lowest band to the highest (2^k bands on level k, 3 x 2^k on
    // level k + log2 3).
    std::vector<double> levels;
    std::vector<std::vector<double>> rows;
    KurtogramBand best;  // the band of the largest kurtosis
    KurtogramBand band(std::size_t row, std::size_t column) const;
};

// The deepest level a record of n samples admits: its bands keep at least 64 samples.
int max_kurtogram_level(std::size_t n);

// The kurtogram of y (n samples at fs) up to `level` (1 .. max_kurtogram_level(n)); a level
// outside that throws std::invalid_argument. The object keeps its buffers from record to
// record (a record of the same length touches no fresh memory); one thread per object.
class FastKurtogram {
  public:
    FastKurtogram();
    ~FastKurtogram();
    FastKurtogram(const FastKurtogram&) = delete;
    FastKurtogram& operator=(const FastKurtogram&) = delete;
    // Valid until the next call.
    const Kurtogram& compute(const double* y, std::size_t n, int fs, int level = 6);

  private:
    struct Buffers;
    std::unique_ptr<Buffers> buffers_;
    Kurtogram result_;
};

// The same for one record, with buffers of its own; any thread.
Kurtogram fast_kurtogram(const double* y, std::size_t n, int fs, int level = 6);

}  // namespace vibsim
