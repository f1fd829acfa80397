#pragma once
#include <optional>
#include <string>
#include <vector>

#include "faults.h"
#include "machine.h"

namespace vibsim {

// One vertical mark on a spectrum: a characteristic frequency of an enabled fault, or one
// of its multiples. The display draws it as it is told and computes nothing.
struct FaultMark {
    double freq;
    const char* color;  // an SVG colour keyword
    bool solid;         // solid at the frequency itself, dotted at its multiples
    std::string label;  // UTF-8; empty: kept out of the legend
    // Where the frequency sweeps within the record (a run-up, a fluctuating speed), Hz: a band
    // from lo to hi beside the line; lo == hi when the speed is constant.
    double sweep_lo = 0, sweep_hi = 0;
};

// The fault switches, and the frequencies the marks stand at.
struct MarkInputs {
    FaultSwitches faults;  // noise and the gear faults have no marks of their own
    double f0 = 0;         // the nominal shaft frequency, not the cycle's jittered one
    // The last cycle's frequencies; before the first cycle there is nothing to mark.
    std::optional<BearingFreqs> bearing;
    std::optional<GearboxFreqs> gearbox;
    // The last record's speed range as ratios: to its mean speed, which the bearing and gear
    // frequencies are taken at, and to its start, where the nominal shaft frequency stands.
    // 1, 1: a constant speed, no band.
    double mean_lo = 1, mean_hi = 1, start_lo = 1, start_hi = 1;
};

// The marks of every enabled fault, in the order they are drawn and listed in the legend:
// imbalance, parallel and angular misalignment, outer race, inner race, rolling element,
// cage, gear pair.
std::vector<FaultMark> fault_marks(const MarkInputs& in);

}  // namespace vibsim
