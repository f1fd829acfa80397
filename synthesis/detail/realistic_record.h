#pragma once
// One realistic record as its faults' models build it: the shaft's angle, the kinematics, the
// modes and the level of a severity, and the two ways a model adds its component (lines of a
// shape scaled to a velocity, and a train of impacts ringing the modes). Each fault's model is
// a column of its row of the fault table (realistic_models in faults.h); the record's maker
// (realistic_model.cpp) calls them in the table's order of the sum.
#include <vector>

#include "cycle.h"
#include "random_source.h"
#include "realistic_parts.h"

namespace vibsim::detail {

class RealisticLevels;

struct RealisticRecord {
    const CycleInputs& in;
    const ShaftAngle& angle;
    const BearingFreqs& b;  // the bearing's frequencies as ratios to the shaft's
    const GearboxFreqs& g;  // the gear pair's, likewise
    CycleResult& r;
    RealisticScratch& rs;
    const RealisticLevels& levels;
    double step;      // the grid's, s
    double severe;    // the overall velocity of a fault of severity 1 (m/s)
    double healthy;   // that of a healthy part
    RecordView into;  // where the current component's impacts go

    // The lines the current component draws, as ratios to the shaft angle and relative
    // amplitudes; scaled() turns them into the record's lines.
    std::vector<RealisticLine>& shape() { return rs.shape; }
    bool harmonic_lines() const { return !in.waveform_real; }

    // The lines of shape() and a train of `train_amp` (0: none) at `train_ratio` x the shaft
    // angle every `spacing`, loaded by the zone through which it turns `turn_ratio` times a
    // shaft turn (0: a full load), scaled to `velocity` (m/s): the lines go to the record's,
    // and the train's scaled amplitude is returned.
    double scaled(double velocity, double train_ratio, double spacing, double train_amp,
                  double turn_ratio);
    // An impact train: a defect whose angle is `ratio` x the shaft angle strikes every
    // `spacing` of it, each impact weighted by the load zone through which it turns
    // `turn_ratio` times a shaft turn from the angle psi0 (0: a full load). Its realised mean
    // rate, the number of spacings over their span, goes to `rate`.
    void impacts(RandomSource& draw, double ratio, double spacing, double amp, double turn_ratio,
                 double psi0, double& rate);
};

}  // namespace vibsim::detail
