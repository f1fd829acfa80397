#pragma once
#include <array>
#include <cstddef>
#include <vector>

#include "faults.h"
#include "indicators.h"
#include "shaft_angle.h"

namespace vibsim {

// Which machine a record is made of: the ideal one of every earlier version (impacts on the
// sample grid, perfectly periodic, one fixed ring, constant speed; its records' bytes are
// pinned), or the realistic one below.
enum class MachineModel { Ideal, Realistic };

// A mode of the structure between the bearing and the sensor, which every impact excites:
// h(t) = gain e^(-zeta w t) sin(w sqrt(1 - zeta^2) t), w = 2 pi f.
struct StructuralMode {
    double f = 3000.0;  // natural frequency, Hz
    // Damping ratio; 0.106 is the ideal model's ring, a decay of 2000 1/s at 3 kHz.
    double zeta = 2000.0 / (2.0 * 3.14159265358979323846 * 3000.0);
    double gain = 1.0;
    // For a data set whose records must not share one transmission path: the upper ends of
    // ranges from which each record draws its own frequency, damping and gain, uniformly
    // (0: the value above is fixed).
    double f_to = 0, zeta_to = 0, gain_to = 0;

    bool drawn() const { return f_to > 0 || zeta_to > 0 || gain_to > 0; }
};

enum class NoiseColor { White, Pink };

// The realistic machine, with defaults from the bearing-diagnostics literature (Antoni and
// Randall's cyclostationary model of a localised defect; Randall and Antoni's tutorial,
// MSSP 25, 2011):
// - impacts at their exact times in continuous time, from the shaft's integrated angle, each
//   response evaluated at its sub-sample offset;
// - random slip: each spacing of consecutive impacts is the kinematic one times
//   (1 + slip xi), xi standard normal cut at +-3, so that the mean rate stays the kinematic
//   one while the high harmonics of the envelope spectrum smear;
// - a radial load fixed in space (Stribeck): q(psi) = [1 - (1 - cos psi) / (2 eps)]^(3/2) in
//   the zone, 0 outside; the outer-race defect sits at the zone's centre, the inner-race
//   defect turns with the shaft, the rolling element with the cage;
// - one to three structural modes;
// - the speed constant, a ramp or a fluctuation;
// - a severity 0..1 for each fault (0: healthy, the record as without the fault);
// - noise by its signal-to-noise ratio, white or pink.
struct RealisticModel {
    double slip = 0.01;      // standard deviation of an impact spacing over its mean, 0..0.05
    double load_zone = 0.5;  // the load-distribution factor eps: 0.5 loads half the bearing
    std::array<StructuralMode, 3> modes{};
    int mode_count = 1;  // 1..3: the first modes are used
    SpeedProfile speed = SpeedProfile::Constant;
    double f_end = 50.0;   // a ramp's end speed (nominal, as f0 is its start), Hz
    double depth = 0.05;   // a fluctuation's depth, 0..0.5 of the speed
    double period = 1.0;   // a fluctuation's period, s
    double snr_db = 20.0;  // the noise, relative to the record without it
    NoiseColor noise = NoiseColor::White;
    // The class of the severity standard the machine belongs to: it sets the levels (a fault
    // of severity 1 lies in zone D of its class, 0.3 in zone B) and the zone of each record.
    MachineClass machine_class = MachineClass::I;
    // The severity of each fault of the fault table, by its row; the gear pair's row scales
    // the running gear pair's lines.
    std::array<double, kFaultCount> severity = filled(1.0);

    static constexpr std::array<double, kFaultCount> filled(double v) {
        std::array<double, kFaultCount> a{};
        for (double& x : a) x = v;
        return a;
    }
};

class RandomSource;

// The times (s, within t_max) at which a defect whose angle is `ratio` x the shaft angle passes
// phase0 + spacing x k, k = 0, 1, ...: the exact kinematic times when slip is 0; otherwise each
// spacing is the kinematic one times (1 + slip xi), a random walk around them whose mean rate
// stays the kinematic one. Into `out`, which is cleared first.
void defect_impact_times(const ShaftAngle& angle, double ratio, double spacing, double phase0,
                         double slip, double t_max, RandomSource& rng, std::vector<double>& out);

// The load factor of a rolling element at angle psi (rad) from the load line: 1 at the
// centre of the zone, 0 outside it.
double load_factor(double psi, double eps);

}  // namespace vibsim
