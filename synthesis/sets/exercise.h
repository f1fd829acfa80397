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
//
// A realistic exercise (a code of the second kind) draws the realistic machine: a structural
// mode the student finds with the kurtogram, slip, a constant or fluctuating speed, one or two
// hidden faults each with its severity, noise by a signal-to-noise ratio and a machine class;
// its student also grades the severity zone of its records' overall velocity.
//
// A phase exercise (a code of the third kind) hides one of the faults that share 1x and 2x on
// the realistic machine measured at every point (both bearings' three directions and the
// tacho): static or couple imbalance, a bent shaft, parallel or angular misalignment, looseness.
// One channel shows them alike; the phases and the directions tell them apart.
enum class ExerciseKind { Ideal, Realistic, Phase };
struct Exercise {
    std::uint64_t seed = 0;
    ExerciseKind kind = ExerciseKind::Ideal;
    CycleInputs machine;              // acquisition, bearing, gear pair, mode and the hidden faults
    std::vector<std::string> faults;  // the hidden faults' names (the generator's), in table order
    int zone = 0;  // a realistic exercise: its first record's zone, 1 = A .. 4 = D; else 0
};

// The faults an exercise may hide, in the frozen order of the fault table's pool: every
// defect of today's table, not the noise and the running gear pair, which are states.
const std::vector<FaultSwitches::Flag>& findable_faults();
// The faults a phase exercise hides (and scores), in their frozen order.
const std::vector<FaultSwitches::Flag>& phase_faults();
// The faults an exercise of this kind scores.
const std::vector<FaultSwitches::Flag>& scored_faults(ExerciseKind kind);

// The exercise of a seed. A drawn exercise is kept only when every hidden fault shows in its
// view by the margin below in the exercise's first record; else the draw goes on from where
// it stands, so that a seed still gives one exercise, and one that can be solved.
Exercise draw_exercise(std::uint64_t seed, ExerciseKind kind = ExerciseKind::Ideal);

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
// A realistic exercise's code has a leading version symbol, R: "RXXXXX-XXXXXX" (twelve
// symbols), a phase exercise's P, so that every code of the first kind keeps the exercise it
// gives.
inline constexpr std::uint64_t kExerciseSeeds = 819628286980801ULL;  // 31^10
std::string exercise_code(std::uint64_t seed,
                          ExerciseKind kind = ExerciseKind::Ideal);  // seed < kExerciseSeeds
// The seed of a code of the first kind, or none when it is not one.
std::optional<std::uint64_t> exercise_seed(const std::string& code);
// The seed and kind of a code of either kind, or none when it is not a valid code.
struct ExerciseCode {
    std::uint64_t seed = 0;
    ExerciseKind kind = ExerciseKind::Ideal;
};
std::optional<ExerciseCode> parse_exercise_code(const std::string& code);

// The score of a diagnosis: each fault found, missed or reported wrongly.
struct Diagnosis {
    std::vector<std::string> found, missed, false_alarms;
    int score_percent =
        0;  // found / (hidden + false alarms), 100 for an empty set rightly left empty
    bool zone_graded = false, zone_right = false;  // a realistic exercise's zone
};
Diagnosis score_diagnosis(const FaultSwitches& hidden, const FaultSwitches& reported,
                          const std::vector<FaultSwitches::Flag>& pool = findable_faults());
// A realistic exercise's score counts the zone as one more item: (found + zone right) /
// (hidden + false alarms + 1). `zone` and `graded` are 1 = A .. 4 = D (graded 0: not graded).
Diagnosis score_diagnosis(const Exercise& exercise, const FaultSwitches& reported, int graded);

}  // namespace vibsim
