#pragma once
#include <cstddef>
#include <vector>

#include "decibels.h"
#include "spectrum.h"

namespace vibsim {

// The envelope spectrum of a record, the view in which a bearing defect shows: the record is
// band-passed around the ring of its impacts by zeroing the bins outside [lo, hi] and the
// negative frequencies (an analytic signal), transformed back, its magnitude taken and its
// mean removed; the amplitude spectrum of that envelope has the record spectrum's bins and
// scaling. The plans are kept while the record length stays, as the spectrum's are.
//
// One thread per object (FFTW's planner is not thread-safe).
class EnvelopeSpectrum {
  public:
    EnvelopeSpectrum() = default;
    ~EnvelopeSpectrum();
    EnvelopeSpectrum(const EnvelopeSpectrum&) = delete;
    EnvelopeSpectrum& operator=(const EnvelopeSpectrum&) = delete;

    // f[k] = k fs / n, mag[k] = |E[k]| x 2 / n for k = 0 .. n/2, E the transform of the
    // envelope. The band is taken as it is; band_fault() says whether it can be used.
    // `squared`: the squared envelope |a|^2 instead of |a| (the form the kurtogram's band is
    // demodulated with, after Randall: its lines are the defect's own, without the harmonics
    // that the square root adds), in the record's unit squared.
    void compute(const std::vector<double>& y, int fs, double lo, double hi, std::vector<double>& f,
                 std::vector<double>& mag, bool squared = false);

  private:
    void plan_for(std::size_t n);
    void release();

    std::size_t n_ = 0;
    // fftw_complex[n] each: the band's bins and the analytic signal. Out of place, because
    // FFTW's in-place transform of a length that is not a power of two copies the whole
    // array back and forth, and because the transform leaves its input as it was, so only
    // the last band's bins need zeroing before the next.
    void* analytic_ = nullptr;
    void* signal_ = nullptr;
    void* backward_ = nullptr;                   // fftw_plan
    std::size_t band_first_ = 0, band_end_ = 0;  // the bins written for the last record
    Spectrum of_record_, of_envelope_;
    std::vector<double> envelope_;
};

// Why a band cannot be used for a record sampled at fs: both ends given, 0 <= lo < hi <= fs/2.
enum class BandFault { None, Missing, Reversed, AboveNyquist };
BandFault band_fault(bool has_lo, double lo, bool has_hi, double hi, int fs);

}  // namespace vibsim
