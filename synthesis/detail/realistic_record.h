#pragma once
// One realistic record as its faults' models build it: the shaft's angle, the kinematics, the
// modes, and the ways a model adds its component (lines of a shape scaled to a velocity, lines
// of acceleration through the housing, and a train of force pulses ringing the modes). Each
// fault's model is a column of its row of the fault table (realistic_models in faults.h); the
// record's maker (realistic_model.cpp) calls them in the table's order of the sum.
#include <vector>

#include "cycle.h"
#include "random_source.h"
#include "realistic_parts.h"

namespace vibsim::detail {

// The shaft speed (Hz) at which the faults' forces are stated; an impact's strength grows in
// proportion to the speed (the element's rolling speed sets how hard it meets a spall's far
// edge: Sawalhi and Randall's path of the element over the spall, whose change of direction
// at the exit is a fixed angle for a given size).
inline constexpr double kImpactReferenceSpeed = 25.0;

// How the bearing's load weighs each impact of a train.
enum class Contact {
    Fixed,    // a defect fixed in space: every impact has the load at its angle
    Turning,  // a defect that turns through the load zone turn_ratio times a shaft turn
    Element,  // a rolling element's defect: the races in turn, while it faces them
};

// A train of impacts: a defect whose angle is `ratio` x the shaft angle strikes every
// `spacing` of it with force pulses of peak `amp` (m/s^2 per unit of a mode's gain).
struct ImpactTrain {
    double ratio, spacing, amp;
    Contact contact = Contact::Fixed;
    double turn_ratio = 0;  // Turning, Element: turns through the zone a shaft turn
    double angle = 0;       // Fixed: the defect's angle from the load line, rad
    // Where the impacts arise: the drive end's bearing, or the gear mesh by the far one.
    Source source = Source::Bearing;
};

struct RealisticRecord {
    const CycleInputs& in;
    const ShaftAngle& angle;
    const BearingFreqs& b;  // the bearing's frequencies as ratios to the shaft's
    const GearboxFreqs& g;  // the gear pair's, likewise
    CycleResult& r;
    RealisticScratch& rs;
    double step;         // the grid's, s
    double severe;       // the overall velocity of a shaft fault of severity 1 (m/s)
    double healthy;      // that of a healthy shaft
    double speed_ratio;  // the mean speed over the impacts' reference speed
    RecordView into;     // where the current component's impacts go

    // The lines the current component draws, as ratios to the shaft angle and relative
    // amplitudes.
    std::vector<RealisticLine>& shape() { return rs.shape; }
    bool harmonic_lines() const { return !in.waveform_real; }

    // The lines added from here on arise from `s` (how they reach each channel).
    void source(Source s) { rs.sources.emplace_back(rs.lines.size(), s); }
    // The lines of shape() scaled so that their overall velocity (the RMS of all of them,
    // at the mean speed) is `velocity` (m/s), onto the record's lines.
    void at_velocity(double velocity);
    // The lines of shape() as accelerations (m/s^2) times `scale`, each through the housing's
    // response at its frequency, onto the record's lines.
    void through_housing(double scale);
    // The housing's response to a force at f (Hz): its mass line plus each mode's
    // amplification.
    double housing_gain(double f) const;
    // The load on a defect of the outer race at `angle` rad from the load line.
    double outer_load(double at) const;
    // A train of impacts from the fault's own stream: its times with slip, each impact's
    // strength varying by the set coefficient and weighed by its contact, each a force pulse
    // ringing the modes. Its realised mean rate, the number of spacings over their span, goes
    // to `rate`.
    void impacts(RandomSource& draw, const ImpactTrain& t, double& rate);
};

}  // namespace vibsim::detail
