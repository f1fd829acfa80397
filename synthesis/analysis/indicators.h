#pragma once
#include <cstddef>
#include <vector>

#include "spectrum.h"

namespace vibsim {

// The machine classes of the vibration-severity standard for machines measured on their
// non-rotating parts (ISO 10816-1, ISO 20816-1): I small machines (to some 15 kW), II medium
// ones (15 to 75 kW, or to 300 kW on special foundations), III large machines on rigid
// foundations, IV large machines on soft foundations.
enum class MachineClass { I, II, III, IV };
// Zone A: new machines; B: unrestricted long-term operation; C: restricted operation;
// D: vibration that can damage the machine.
enum class Zone { A, B, C, D };

// The zone boundaries A/B, B/C and C/D of a class: overall velocity, mm/s RMS, 10 to 1000 Hz.
struct ZoneBounds {
    double ab, bc, cd;
};
inline constexpr ZoneBounds kZoneBounds[] = {
    {0.71, 1.8, 4.5}, {1.12, 2.8, 7.1}, {1.8, 4.5, 11.2}, {2.8, 7.1, 18.0}};
inline const ZoneBounds& zone_bounds(MachineClass c) { return kZoneBounds[static_cast<int>(c)]; }

// The standard's band of the overall velocity, Hz.
inline constexpr double kSeverityBandLo = 10.0, kSeverityBandHi = 1000.0;

// The zone of an overall velocity (mm/s RMS) for a class. A value on a boundary belongs to the
// higher zone: 4.5 mm/s is zone D for class I, as a limit that is reached is exceeded.
Zone severity_zone(double velocity_rms_mm_s, MachineClass c);
char zone_letter(Zone z);  // 'A' .. 'D'

// What an analyser reads first from a record: its RMS, its peak (largest |y|), its
// peak-to-peak (max - min), the crest factor (peak / RMS) and the kurtosis (the fourth central
// moment over the squared variance: 1.5 for a sine, 3 for Gaussian noise, far more for a
// train of impacts). RMS, peak and peak-to-peak in the record's unit; all 0 for an empty or
// constant record's crest factor and kurtosis.
struct Indicators {
    double rms = 0, peak = 0, peak_peak = 0, crest = 0, kurtosis = 0;
};
Indicators indicators(const double* y, std::size_t n);

// Integration in the frequency domain: each bin of the record's spectrum divided by i 2 pi f
// once (acceleration to velocity) or twice (to displacement), every bin below the low cut-off
// set to zero (an integrator's gain grows without bound towards 0 Hz: below the cut-off
// nothing is kept, the mean included). The plans are kept while the record length stays.
// One thread per object.
class Integrator {
  public:
    // `may_thread`: the transforms may use FFTW's threads for long records; a worker that
    // already keeps a core busy passes false.
    explicit Integrator(bool may_thread = true) : may_thread_(may_thread) {}
    ~Integrator();
    Integrator(const Integrator&) = delete;
    Integrator& operator=(const Integrator&) = delete;

    // out[i]: the record integrated `times` (1 or 2) times, in the record's unit times s or
    // s^2 (m/s^2 to m/s or m).
    void integrate(const double* y, std::size_t n, int fs, int times, double f_lo,
                   std::vector<double>& out);
    void integrate(const std::vector<double>& y, int fs, int times, double f_lo,
                   std::vector<double>& out) {
        integrate(y.data(), y.size(), fs, times, f_lo, out);
    }
    // The RMS of the record integrated `times` times (0: as it is) within [lo, hi] Hz, from its
    // spectrum by Parseval's theorem: one transform, no way back.
    double band_rms(const double* y, std::size_t n, int fs, int times, double lo, double hi);
    double band_rms(const std::vector<double>& y, int fs, int times, double lo, double hi) {
        return band_rms(y.data(), y.size(), fs, times, lo, hi);
    }

  private:
    void plan_for(std::size_t n);
    void release();

    bool may_thread_;
    std::size_t n_ = 0;
    double* real_ = nullptr;
    void* bins_ = nullptr;      // fftw_complex[n/2 + 1]
    void* forward_ = nullptr;   // fftw_plan
    void* backward_ = nullptr;  // fftw_plan
};

// The quantities an analyser shows an acceleration record in, and the amplitude conventions
// of a spectrum's lines.
enum class Quantity { Acceleration, AccelerationG, Velocity, Displacement };
enum class Convention { Peak, Rms, PeakPeak };
inline constexpr double kStandardGravity = 9.80665;  // m/s^2 in one g

// The amplitude spectrum of an acceleration (m/s^2, 0-peak lines at f) in a quantity and a
// convention: m/s^2 or g, velocity in mm/s, displacement in um (each line divided by 2 pi f
// once or twice, nothing below f_lo), and each line as its peak, its RMS (peak / sqrt 2) or
// its peak-to-peak (2 x peak). Into out, as long as mag.
void spectrum_as(Quantity q, Convention c, double f_lo, const double* f, const double* mag,
                 std::size_t n, double* out);

// The overall velocity of an acceleration record in m/s^2, as the standard takes it: mm/s
// RMS over 10 to 1000 Hz.
inline double overall_velocity(Integrator& integrator, const double* acceleration, std::size_t n,
                               int fs) {
    return 1000.0 * integrator.band_rms(acceleration, n, fs, 1, kSeverityBandLo, kSeverityBandHi);
}
// The same from the record's amplitude spectrum (Spectrum::compute of its n samples: bins
// f[k], amplitudes 2 |X_k| / n), by Parseval's theorem without a transform of its own: how
// the cycle takes it, since it has the spectrum anyway.
double overall_velocity(const std::vector<double>& f, const std::vector<double>& mag,
                        std::size_t n);

}  // namespace vibsim
