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
// Randall's cyclostationary model of a localised defect, MSSP 16, 2002; Randall and Antoni's
// tutorial, MSSP 25, 2011; McFadden and Smith's models of the outer and inner race, JSV 96
// and 98, 1984-85; Sawalhi and Randall on a spall's entry and exit, MSSP 22, 2008):
// - impacts at their exact times in continuous time, from the shaft's integrated angle;
// - random slip: each spacing of consecutive impacts is the kinematic one times
//   (1 + slip xi), xi standard normal cut at +-3, so that the mean rate stays the kinematic
//   one while the high harmonics of the envelope spectrum smear;
// - each impact a force pulse of finite length that rings the structure's modes, the record
//   the structure's acceleration (which returns to rest: no net area), its strength growing
//   with the defect's size (the severity) and the rolling speed, varying from impact to impact;
// - a radial load fixed in space (Stribeck): q(psi) = [1 - (1 - cos psi) / (2 eps)]^n in the
//   zone, 0 outside, n = 3/2 for balls and 10/9 for rollers; the outer-race defect sits at a
//   set angle from the load line, the inner-race defect turns with the shaft, the rolling
//   element with the cage;
// - one to three structural modes;
// - the speed constant, a ramp or a fluctuation;
// - a severity 0..1 for each fault (0: healthy, the record as without the fault);
// - the machine's own background (structure-borne noise and the sensor's floor), in absolute
//   units by its signal-to-noise ratio against a fixed reference, white or pink.
struct RealisticModel {
    double slip = 0.01;      // standard deviation of an impact spacing over its mean, 0..0.05
    double load_zone = 0.5;  // the load-distribution factor eps: 0.5 loads half the bearing
    // The coefficient of variation of an impact's strength from one impact to the next.
    double impact_cv = 0.1;
    // Where the outer-race defect sits, degrees from the load line: 0 at the load zone's
    // centre (6 o'clock under a downward load), 90 at 3 o'clock, 180 at 12 o'clock.
    double outer_angle_deg = 0.0;
    // Each record's speed is the nominal one times 1 + spread u, u uniform in [-1, 1].
    double speed_spread = 0.05;
    std::array<StructuralMode, 3> modes{};
    int mode_count = 1;  // 1..3: the first modes are used
    SpeedProfile speed = SpeedProfile::Constant;
    double f_end = 50.0;   // a ramp's end speed (nominal, as f0 is its start), Hz
    double depth = 0.05;   // a fluctuation's depth, 0..0.5 of the speed
    double period = 1.0;   // a fluctuation's period, s
    double snr_db = 20.0;  // the background, against kBackgroundReference
    NoiseColor noise = NoiseColor::White;
    // The class of the severity standard the machine belongs to: it sets the shaft faults'
    // levels (a fault of severity 1 lies in zone D of its class, 0.3 in zone B) and the zone
    // of each record.
    MachineClass machine_class = MachineClass::I;
    // The severity of each fault of the fault table, by its row; the gear pair's row is the
    // share of its rated load that the gear pair carries.
    std::array<double, kFaultCount> severity = filled(1.0);

    static constexpr std::array<double, kFaultCount> filled(double v) {
        std::array<double, kFaultCount> a{};
        for (double& x : a) x = v;
        return a;
    }
};

// The signal-to-noise ratio's reference, an RMS acceleration in m/s^2 (about 1 g): the level
// of a severe outer-race defect (severity 1) of the default machine at 25 Hz through its
// default mode. The background's RMS is this times 10^(-SNR / 20), the same for every record
// of a machine whatever its faults.
inline constexpr double kBackgroundReference = 10.0;

class RandomSource;

// The times (s, within t_max) at which a defect whose angle is `ratio` x the shaft angle passes
// phase0 + spacing x k, k = 0, 1, ...: the exact kinematic times when slip is 0; otherwise each
// spacing is the kinematic one times (1 + slip xi), a random walk around them whose mean rate
// stays the kinematic one. Into `out`, which is cleared first.
void defect_impact_times(const ShaftAngle& angle, double ratio, double spacing, double phase0,
                         double slip, double t_max, RandomSource& rng, std::vector<double>& out);

// The load factor of a rolling element at angle psi (rad) from the load line: 1 at the
// centre of the zone, 0 outside it; balls' exponent 3/2, rollers' 10/9.
double load_factor(double psi, double eps, bool rollers = false);

}  // namespace vibsim
