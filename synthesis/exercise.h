#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cycle.h"

namespace vibsim {

// An exercise for students of diagnostics: a machine, a waveform mode and a hidden set of
// zero to three faults, drawn from a seed by our own rules and our own random source, so that
// one code gives the same exercise on every platform and in every later version. Noise may be
// added as a nuisance; it is not a fault to find. The gear pair always runs.
struct Exercise {
    std::uint64_t seed = 0;
    CycleInputs machine;              // acquisition, bearing, gear pair, mode and the hidden faults
    std::vector<std::string> faults;  // the hidden faults' names (the generator's), in table order
};

// The faults an exercise may hide, in the frozen order of the fault table's pool: every
// defect of today's table, not the noise and the running gear pair, which are states.
const std::vector<FaultSwitches::Flag>& findable_faults();

// The exercise of a seed. A drawn exercise is kept only when every hidden fault shows in its
// view by the margin below in the exercise's first record; else the draw goes on from where
// it stands, so that a seed still gives one exercise, and one that can be solved.
Exercise draw_exercise(std::uint64_t seed);

// How clearly a hidden fault shows in record `record` of an exercise (the record a student
// sees as the exercise's record of that index): the strongest of its lines in its view (the
// largest bin within one bin of each) over the 95th percentile of that view, the level its
// noise reaches there. The percentile runs over the view's bins above 0 Hz (the envelope
// spectrum's up to the band's width, where the envelope of the noise lies).
struct FaultEvidence {
    std::string fault;  // the generator's name
    double ratio = 0;
};
inline constexpr double kExerciseMargin = 3.0;
std::vector<FaultEvidence> exercise_evidence(const Exercise& exercise, std::uint64_t record = 0);

// Exercise codes: ten symbols of an alphabet without look-alikes (no 0, 1, I, L, O) carrying
// the seed, and a check symbol that catches any one mistyped symbol and any two neighbours
// swapped. Written "XXXXX-XXXXXX"; read with or without the dash and spaces, in any case.
inline constexpr std::uint64_t kExerciseSeeds = 819628286980801ULL;  // 31^10
std::string exercise_code(std::uint64_t seed);                       // seed < kExerciseSeeds
// The seed of a code, or none when it is not a valid code.
std::optional<std::uint64_t> exercise_seed(const std::string& code);

// The score of a diagnosis: each fault found, missed or reported wrongly.
struct Diagnosis {
    std::vector<std::string> found, missed, false_alarms;
    int score_percent =
        0;  // found / (hidden + false alarms), 100 for an empty set rightly left empty
};
Diagnosis score_diagnosis(const FaultSwitches& hidden, const FaultSwitches& reported);

}  // namespace vibsim
