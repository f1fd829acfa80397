#pragma once
#include <vector>

#include "machine.h"
#include "random_source.h"
#include "record_view.h"

namespace vibsim {

// One cycle's machine as its fault models see it: the jittered input frequency f0c, the time
// grid and the shaft wave (both held by reference: they must outlive the models), the
// sampling frequency, the record length, the geometry and the waveform mode.
struct CycleMachine {
    double f0c;
    const std::vector<double>& t;
    int fs;
    double t_max;
    const std::vector<double>& shaft_wave;
    BearingSpecs bearing;
    GearboxSpecs gearbox;
    bool waveform_real;  // true: the bearing defects as impacts only
};

// The machine's kinematics at a shaft frequency f0c: the bearing's characteristic frequencies
// (stationary outer race) and the gear pair's. The fault models, the marks and the checks of
// the settings all take them from here.
BearingFreqs bearing_kinematics(double f0c, const BearingSpecs& bearing);
GearboxFreqs gear_kinematics(double f0c, const GearboxSpecs& gearbox);

// Mechanical looseness (a loose foot or bolt, a cracked pedestal): the housing lifts off its
// seat once a turn and the motion clips, so its spectrum holds many harmonics of 1x and,
// where the clipping takes every second turn, the half orders between them (Taylor's and
// Berry's charts of looseness type B and C). The lines' orders and relative heights.
struct LoosenessLine {
    double order, amp;
};
inline constexpr LoosenessLine kLoosenessLines[] = {
    {0.5, 0.3}, {1.0, 1.0},  {1.5, 0.25}, {2.0, 0.7}, {2.5, 0.2},
    {3.0, 0.5}, {3.5, 0.15}, {4.0, 0.35}, {4.5, 0.1}, {5.0, 0.25}};

// Records and pulses the impact models fill, kept from cycle to cycle so that a cycle in the
// steady state allocates nothing: the modulated trains and their modulator, and the two
// pulses, which depend on fs alone and are made again only when it changes.
struct FaultScratch {
    std::vector<double> train, mod;
    std::vector<double> bearing_pulse, gear_pulse;
    int pulse_fs = 0;  // the fs the pulses were made for; 0: not yet
};

// The fault models of one cycle. Constructed with the cycle's machine and its random source;
// it derives the bearing frequencies and holds no reference to any window.
//
// One thread per object; objects sharing a scratch add onto disjoint parts.
class FaultMethods {
  public:
    FaultMethods(const CycleMachine& machine, RandomSource& rng, FaultScratch* scratch = nullptr);

    BearingFreqs bearing_freqs() const { return {bpfo, bpfi, bsf, ftf}; }
    // The gear pair's frequencies: f_pin = f0c, f_gear = f_pin x pinion / gear (the output
    // shaft), f_mesh = f_pin x pinion, and the 2 kHz ring of a local tooth fault.
    GearboxFreqs gearbox_freqs() const;
    // acc += 0.6 sin(2 pi f_gear t) + 1.0 sin(2 pi f_mesh t), the running gear pair.
    void gear_wave(RecordView acc) const;

    // Each generator adds its component into `acc` (the cycle's running sum, so that no
    // temporary record is made). `acc` may be a part of the record (RecordView::part,
    // starting at a multiple of kHarmonicBlock): it then receives those samples of the
    // component and the draws are still the whole component's, so that parts made by objects
    // with equal random sources (in separate threads, each with its own object) add up to the
    // whole.

    // Harmonic models: sums of sines at multiples or sidebands of a frequency.
    void imbalance(RecordView acc);
    void misalignment_paralel(RecordView acc);  // parallel misalignment (the form's spelling)
    void misalignment_angular(RecordView acc);
    void bearing_ftf(RecordView acc);
    void gearbox_dist(RecordView acc) const;
    void imbalance_couple(RecordView acc);
    void bent_shaft(RecordView acc);
    void looseness(RecordView acc);

    // Impact models: trains of sampled impacts at the defect period.
    void bearing_bpfo(RecordView acc);
    void bearing_bpfi(RecordView acc) const;
    void bearing_bsf(RecordView acc) const;
    void gearbox_local(RecordView acc) const;

    const std::vector<double>& t;
    const double f0;  // the jittered cycle frequency f0c
    const int fs;
    const double tmax;
    const std::vector<double>& bearing_inner_wf;  // modulates the inner-race impacts
    // True: the real mode, impacts only (the form's name; "type" is a yes/no here).
    const bool waveform_type;
    const int n;
    const double d, p;  // metres
    const double thetaDeg;
    const int pinion, gear;
    const double fImpact = 3000.0;  // ring of the bearing impacts, Hz
    double ftf, bsf, bpfi, bpfo;

  private:
    std::size_t samples() const { return t.size(); }
    // acc += gain x A_c (1 + m A_m mod) A_c train with A_c = 0.7, A_m = 1.5, m = 0.5: the
    // amplitude modulation of an impact train, the carrier amplitude entering twice.
    // acc += a1 sin(2 pi f0 t) + a2 sin(4 pi f0 t), a1 and a2 drawn from [lo1, hi1], [lo2, hi2].
    void first_two(RecordView acc, double lo1, double hi1, double lo2, double hi2);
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
