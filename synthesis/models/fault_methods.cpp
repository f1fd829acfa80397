#include "fault_methods.h"

#include <algorithm>
#include <cmath>

#include "constants.h"
#include "faults.h"
#include "harmonic_sum.h"
#include "impact_train.h"
#include "record_math.h"
#include "time_grid.h"
#include "wide_clones.h"

namespace vibsim {
namespace {

constexpr double kGearRing = 2000.0;  // ring of a local tooth fault, Hz

// Lines at h x f + k x f_side for the harmonics h = 1 .. H and the sidebands k = -K .. K,
// amplitude harm[h - 1] x side[k + K]: the spectral family of a modulated bearing defect.
template <std::size_t H, std::size_t S>
std::vector<Tone> sideband_family(double f, const double (&harm)[H], double f_side,
                                  const double (&side)[S]) {
    static_assert(S % 2 == 1, "sidebands lie symmetrically around each harmonic");
    const int k_max = static_cast<int>(S / 2);
    std::vector<Tone> tones;
    for (std::size_t h = 1; h <= H; ++h)
        for (int k = -k_max; k <= k_max; ++k)
            tones.push_back(
                {static_cast<double>(h) * f + k * f_side, harm[h - 1] * side[k + k_max]});
    return tones;
}

}  // namespace

FaultMethods::FaultMethods(const CycleMachine& m, RandomSource& rng, FaultScratch* scratch)
    : t(m.t),
      f0(m.f0c),
      fs(m.fs),
      tmax(m.t_max),
      bearing_inner_wf(m.shaft_wave),
      waveform_type(m.waveform_real),
      n(m.bearing.n),
      d(m.bearing.d / 1000.0),
      p(m.bearing.p / 1000.0),
      thetaDeg(m.bearing.theta_deg),
      pinion(m.gearbox.pinion),
      gear(m.gearbox.gear),
      step_(grid_step(m.t.size(), m.t_max)),
      rng_(rng),
      scratch_(scratch ? *scratch : own_) {
    const BearingFreqs k = bearing_kinematics(f0, m.bearing);
    ftf = k.ftf;
    bsf = k.bsf;
    bpfo = k.bpfo;
    bpfi = k.bpfi;
    if (scratch_.pulse_fs != fs) {
        scratch_.bearing_pulse = bearing_pulse(fs, fImpact);
        scratch_.gear_pulse = gear_pulse(fs, kGearRing);
        scratch_.pulse_fs = fs;
    }
    // Sized here, so that models adding onto parts of one record from several threads only
    // ever touch their own samples of the scratch records.
    if (scratch_.train.size() != samples()) scratch_.train.assign(samples(), 0.0);
    if (scratch_.mod.size() != samples()) scratch_.mod.assign(samples(), 0.0);
}

RecordView FaultMethods::zeroed(std::vector<double>& v, RecordView acc) const {
    const RecordView part = RecordView(v).part(acc.first(), acc.first() + acc.size());
    std::fill(part.begin(), part.end(), 0.0);
    return part;
}

BearingFreqs bearing_kinematics(double f0c, const BearingSpecs& bearing) {
    // Rolling-bearing kinematics with r = (d / p) cos(theta), diameters in metres.
    const double d = bearing.d / 1000.0, p = bearing.p / 1000.0;
    const int n = bearing.n;
    const double r = (d / p) * rmath::cos(bearing.theta_deg * kPi / 180.0);
    BearingFreqs f;
    f.ftf = f0c / 2.0 * (1.0 - r);
    f.bsf = f0c / 2.0 * (p / d) * (1.0 - r * r);
    f.bpfo = n * f0c / 2.0 * (1.0 - r);
    f.bpfi = n * f0c / 2.0 * (1.0 + r);
    return f;
}

GearboxFreqs gear_kinematics(double f0c, const GearboxSpecs& gearbox) {
    const double f_pin = f0c;
    return {kGearRing, f_pin, f_pin * gearbox.pinion / gearbox.gear, f_pin * gearbox.pinion};
}

GearboxFreqs FaultMethods::gearbox_freqs() const { return gear_kinematics(f0, {pinion, gear}); }

void FaultMethods::gear_wave(RecordView acc) const {
    const GearboxFreqs g = gearbox_freqs();
    add_harmonic_sum(acc, step_, {{g.f_gear, 0.6}, {g.f_mesh, 1.0}});
}

void FaultMethods::first_two(RecordView acc, double lo1, double hi1, double lo2, double hi2) {
    const double a1 = rng_.uniform(lo1, hi1);
    const double a2 = rng_.uniform(lo2, hi2);
    add_harmonic_sum(acc, step_, {{f0, a1}, {2 * f0, a2}});
}

void FaultMethods::imbalance(RecordView acc) { first_two(acc, 0.85, 1.1, 0.3, 0.5); }

void FaultMethods::misalignment_paralel(RecordView acc) {
    const double a1 = rng_.uniform(0.05, 0.1);
    const double a2 = rng_.uniform(1.9, 2.5);
    const double a3 = rng_.uniform(0.3, 0.5);
    add_harmonic_sum(acc, step_, {{f0, a1}, {2 * f0, a2}, {3 * f0, a3}});
}

void FaultMethods::misalignment_angular(RecordView acc) {
    const double a1 = rng_.uniform(0.2, 0.4);
    const double a2 = rng_.uniform(1.4, 1.7);
    const double a3 = rng_.uniform(0.7, 0.9);
    add_harmonic_sum(acc, step_, {{f0, a1}, {2 * f0, a2}, {3 * f0, a3}});
}

// On one channel a couple imbalance shows as a static one does, a 1x with a little 2x: only
// the phase between the two bearings tells them apart.
void FaultMethods::imbalance_couple(RecordView acc) { first_two(acc, 0.85, 1.1, 0.3, 0.5); }

// A bow turns with the shaft: a dominant 1x, and a 2x where it bends near the coupling.
void FaultMethods::bent_shaft(RecordView acc) { first_two(acc, 0.7, 0.9, 0.3, 0.5); }

void FaultMethods::looseness(RecordView acc) {
    const double g = rng_.uniform(0.85, 1.15);
    std::vector<Tone> tones;
    for (const LoosenessLine& l : kLoosenessLines) tones.push_back({l.order * f0, g * l.amp});
    add_harmonic_sum(acc, step_, tones);
}

void FaultMethods::bearing_ftf(RecordView acc) {
    const double g = rng_.uniform(0.85, 1.15);
    add_harmonic_sum(acc, step_,
                     {{ftf, g * 1.2}, {2 * ftf, g * 1.1}, {3 * ftf, g * 0.9}, {4 * ftf, g * 0.7}});
}

void FaultMethods::gearbox_dist(RecordView acc) const {
    // Sidebands at f_mesh + k f_pin, k = -3 .. 3; the mesh line itself (k = 0) comes from the
    // gear wave, which a distributed fault switches on.
    const GearboxFreqs g = gearbox_freqs();
    static constexpr double kAmps[7] = {0.2, 0.4, 0.6, 0.0, 0.6, 0.4, 0.2};
    std::vector<Tone> tones;
    for (int k = -3; k <= 3; ++k) tones.push_back({g.f_mesh + k * g.f_pin, kAmps[k + 3]});
    add_harmonic_sum(acc, step_, tones);
}

void FaultMethods::add_bearing_train(RecordView acc, double f_defect, double gain) const {
    const std::size_t period = comb_period(fs, f_defect, samples());
    add_impact_train(acc, samples(), 1, period, scratch_.bearing_pulse, gain);
}

namespace {

VIBSIM_WIDE_CLONES void add_modulated_to(double* acc, std::size_t n, const double* train,
                                         const double* mod, double gain) {
    constexpr double a_c = 0.7, a_m = 1.5, m = 0.5;
    for (std::size_t i = 0; i < n; ++i)
        acc[i] += gain * (a_c * (1.0 + m * a_m * mod[i]) * (a_c * train[i]));
}

}  // namespace

void FaultMethods::add_modulated(RecordView acc, const double* train, const double* mod,
                                 double gain) {
    add_modulated_to(acc.data(), acc.size(), train, mod, gain);
}

void FaultMethods::bearing_bpfo(RecordView acc) {
    const double g = rng_.uniform(0.85, 1.15);  // drawn in both modes
    add_bearing_train(acc, bpfo, 3.3);
    if (!waveform_type)
        add_harmonic_sum(
            acc, step_,
            {{bpfo, g * 0.6}, {2 * bpfo, g * 0.6}, {3 * bpfo, g * 0.4}, {4 * bpfo, g * 0.2}});
}

void FaultMethods::bearing_bpfi(RecordView acc) const {
    // Impacts modulated by the shaft rotation, which carries the defect through the load zone.
    const RecordView train = zeroed(scratch_.train, acc);
    add_bearing_train(train, bpfi, 1.0);
    add_modulated(acc, train.data(), bearing_inner_wf.data() + acc.first(), 10.0);
    if (!waveform_type) {
        // Three harmonics of BPFI with sidebands at the shaft frequency.
        static constexpr double kHarm[3] = {1.2, 0.7, 0.4};
        static constexpr double kSide[5] = {0.2, 0.5, 1.0, 0.5, 0.2};
        add_harmonic_sum(acc, step_, sideband_family(bpfi, kHarm, f0, kSide));
    }
}

void FaultMethods::bearing_bsf(RecordView acc) const {
    // A rolling-element defect strikes with the opposite sign and is modulated by the cage.
    const RecordView train = zeroed(scratch_.train, acc);
    add_bearing_train(train, bsf, -1.0);
    const RecordView cage = zeroed(scratch_.mod, acc);
    add_harmonic_sum(cage, step_, {{ftf, 1.0}});
    add_modulated(acc, train.data(), cage.data(), 10.0);
    if (!waveform_type) {
        // Four harmonics of BSF with sidebands at the cage frequency.
        static constexpr double kHarm[4] = {1.2, 0.9, 0.7, 0.5};
        static constexpr double kSide[3] = {0.4, 1.0, 0.4};
        add_harmonic_sum(acc, step_, sideband_family(bsf, kHarm, ftf, kSide));
    }
}

void FaultMethods::gearbox_local(RecordView acc) const {
    // One hit per output-shaft revolution, the first a quarter of a mesh period in.
    const GearboxFreqs g = gearbox_freqs();
    std::size_t s0 = 0;
    if (!round_samples(0.25 * fs / g.f_mesh, samples(), s0)) return;
    const std::size_t period = comb_period(fs, g.f_gear, samples());
    add_impact_train(acc, samples(), s0, period, scratch_.gear_pulse, 2.0);
}

namespace fault_models {
void imbalance(FaultMethods& m, RecordView y) { m.imbalance(y); }
void misalignment_parallel(FaultMethods& m, RecordView y) { m.misalignment_paralel(y); }
void misalignment_angular(FaultMethods& m, RecordView y) { m.misalignment_angular(y); }
void bpfo(FaultMethods& m, RecordView y) { m.bearing_bpfo(y); }
void bpfi(FaultMethods& m, RecordView y) { m.bearing_bpfi(y); }
void bsf(FaultMethods& m, RecordView y) { m.bearing_bsf(y); }
void ftf(FaultMethods& m, RecordView y) { m.bearing_ftf(y); }
void gear_pair(FaultMethods& m, RecordView y) { m.gear_wave(y); }
void gearbox_dist(FaultMethods& m, RecordView y) { m.gearbox_dist(y); }
void gearbox_local(FaultMethods& m, RecordView y) { m.gearbox_local(y); }
void imbalance_couple(FaultMethods& m, RecordView y) { m.imbalance_couple(y); }
void bent_shaft(FaultMethods& m, RecordView y) { m.bent_shaft(y); }
void looseness(FaultMethods& m, RecordView y) { m.looseness(y); }
}  // namespace fault_models

}  // namespace vibsim
