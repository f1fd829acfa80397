#pragma once
#include <vector>

#include "machine.h"
#include "random_source.h"
#include "record_view.h"

namespace vibsim {

// What gearbox() returns: the gear wave over the grid and the frequencies it is made of.
struct GearboxTuple {
    std::vector<double> wave;
    GearboxFreqs freqs;
};

// Records and pulses the impact models fill, kept from cycle to cycle so that a cycle in the
// steady state allocates nothing: the modulated trains and their modulator, and the two
// pulses, which depend on fs alone and are made again only when it changes.
struct FaultScratch {
    std::vector<double> train, mod;
    std::vector<double> bearing_pulse, gear_pulse;
    int pulse_fs = 0;  // the fs the pulses were made for; 0: not yet
};

// The fault models of one cycle. Constructed with everything the generators need (the
// cycle's jittered input frequency, its grid, shaft wave, geometry and mode) and the random
// source of the cycle; it derives the bearing frequencies and holds no reference to any
// window. Every generator returns a fresh record of the grid's length.
//
// The grid and the shaft wave are held by reference and must outlive the object. One thread
// per object; objects sharing a scratch add onto disjoint parts.
class FaultMethods {
  public:
    FaultMethods(double f0c, const std::vector<double>& t, int fs, double tmax,
                 const std::vector<double>& shaft_wave, const BearingSpecs& bearing,
                 const GearboxSpecs& gearbox, bool waveform_type, RandomSource& rng,
                 FaultScratch* scratch = nullptr);

    BearingFreqs bearing_freqs() const { return {bpfo, bpfi, bsf, ftf}; }
    // The frequencies of gearbox() without building its wave.
    GearboxFreqs gearbox_freqs() const;
    // 0.6 sin(2 pi f_gear t) + 1.0 sin(2 pi f_mesh t) and its frequencies.
    GearboxTuple gearbox() const;
    // acc += the gear wave of gearbox().
    void gear_wave(RecordView acc) const;

    // Each generator comes in two forms: one returns a fresh record of the grid's length, the
    // other adds the same record into `acc` (the cycle's running sum), which saves a
    // temporary record per component. Both make the same random draws in the same order.
    // `acc` may be a part of the record (RecordView::part, starting at a multiple of
    // kHarmonicBlock): it then receives those samples of the component and the draws are
    // still the whole component's, so that parts made by objects with equal random sources
    // (in separate threads, each with its own object) add up to the whole.

    // Harmonic models: sums of sines at multiples or sidebands of a frequency.
    void imbalance(RecordView acc);
    void misalignment_paralel(RecordView acc);
    void misalignment_angular(RecordView acc);
    void bearing_ftf(RecordView acc);
    void gearbox_dist(RecordView acc) const;

    // Impact models: trains of sampled impacts at the defect period.
    void bearing_bpfo(RecordView acc);
    void bearing_bpfi(RecordView acc) const;
    void bearing_bsf(RecordView acc) const;
    void gearbox_local(RecordView acc) const;

    std::vector<double> imbalance() {
        return fresh([this](auto& r) { imbalance(r); });
    }
    std::vector<double> misalignment_paralel() {
        return fresh([this](auto& r) { misalignment_paralel(r); });
    }
    std::vector<double> misalignment_angular() {
        return fresh([this](auto& r) { misalignment_angular(r); });
    }
    std::vector<double> bearing_ftf() {
        return fresh([this](auto& r) { bearing_ftf(r); });
    }
    std::vector<double> gearbox_dist() const {
        return fresh([this](auto& r) { gearbox_dist(r); });
    }
    std::vector<double> bearing_bpfo() {
        return fresh([this](auto& r) { bearing_bpfo(r); });
    }
    std::vector<double> bearing_bpfi() const {
        return fresh([this](auto& r) { bearing_bpfi(r); });
    }
    std::vector<double> bearing_bsf() const {
        return fresh([this](auto& r) { bearing_bsf(r); });
    }
    std::vector<double> gearbox_local() const {
        return fresh([this](auto& r) { gearbox_local(r); });
    }

    const std::vector<double>& t;
    const double f0;  // the jittered cycle frequency f0c
    const int fs;
    const double tmax;
    const std::vector<double>& bearing_inner_wf;  // modulates the inner-race impacts
    const bool waveform_type;                     // true: real impacts only
    const int n;
    const double d, p;  // metres
    const double thetaDeg;
    const int pinion, gear;
    const double fImpact = 3000.0;  // ring of the bearing impacts, Hz
    double ftf, bsf, bpfi, bpfo;

  private:
    std::size_t samples() const { return t.size(); }
    template <typename Add>
    std::vector<double> fresh(Add add) const {
        std::vector<double> r(samples(), 0.0);
        add(r);
        return r;
    }
    // acc += gain x A_c (1 + m A_m mod) A_c train with A_c = 0.7, A_m = 1.5, m = 0.5: the
    // amplitude modulation of an impact train, the carrier amplitude entering twice.
    static void add_modulated(RecordView acc, const double* train, const double* mod, double gain);
    // acc += gain x the bearing impact train of a defect frequency (comb from sample 1).
    void add_bearing_train(RecordView acc, double f_defect, double gain) const;
    // The samples of the scratch record `v` that acc covers, zeroed.
    RecordView zeroed(std::vector<double>& v, RecordView acc) const;

    double step_;
    RandomSource& rng_;
    FaultScratch own_;  // used when the caller keeps no scratch of its own
    FaultScratch& scratch_;
};

}  // namespace vibsim
