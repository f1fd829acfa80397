#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch.h"
#include "cycle.h"
#include "data_format.h"
#include "exercise.h"
#include "learning.h"

namespace vibsim {

// Everything the generator is told on its command line.
struct GeneratorOptions {
    CycleInputs inputs;  // acquisition, bearing, gear pair, faults and mode
    long long records = 5;
    std::optional<std::uint64_t> seed;     // none: one is drawn and written to the metadata
    std::optional<long long> only_record;  // make only this record of the set
    // Make only records first .. first + count - 1 of the set (a shard of it).
    std::optional<long long> first, count;
    std::string output = "-";             // "-": standard output
    DataFormat format = DataFormat::Csv;  // as --format names it, or by the output's extension
    std::string metadata;                 // empty: none; "-": standard output
    std::optional<std::string> exercise;  // the code of an exercise whose records are made
    // The machines of the catalogue (--machine A[,B...]): the first one's bearing, or with
    // several each run's in turn; empty: the set's own bearing.
    std::vector<std::string> machines;
    DataDesign design;        // a set built for learning: its layout (--vary, --split, ...)
    bool components = false;  // each component's own record beside the record
    bool float32 = false;     // records written as 32-bit floats (--dtype float32)
    int jobs = 1;             // worker threads; the parser's default: every core
};

// Which records of the set a run makes: --record K, --first/--count, or all of them.
inline long long first_record(const GeneratorOptions& o) {
    return o.only_record ? *o.only_record : o.first.value_or(0);
}
inline long long records_to_make(const GeneratorOptions& o) {
    return o.only_record ? 1 : o.count.value_or(o.records - first_record(o));
}

// The name that stands for standard output.
inline constexpr const char* kStandardOutput = "-";

struct ParsedOptions {
    enum class Action { Generate, Help, Manual, Version, NewExercise, ListMachines, Error };
    Action action = Action::Error;
    GeneratorOptions options;
    std::string message;  // Czech, for Error: the option and what it accepts
    // NewExercise: the kind of exercise (--model realistic: a realistic one).
    ExerciseKind new_exercise = ExerciseKind::Ideal;
};

// Reads the arguments (without the program's name). Decimal values take a dot. A caller that
// writes no file (the Python module, which may make a piece of a set) passes to_files false:
// what only a file's format limits (components and single precision in a container) is not
// asked of it, nor that each part of a split gets a group of the whole set.
ParsedOptions parse_generator_options(const std::vector<std::string>& args, bool to_files = true);

std::string generator_help();
// The same text unwrapped: a line an option (its description from column 25 on), the
// sections' headings ending in a colon; what the help wraps and the manual page sets.
std::string generator_help_text();
// The manual page (man 7 roff, UTF-8) made from that text, so that the two never differ.
std::string generator_manual();

// The settings of a set as its files state them: the machine's (set_settings), the catalogue
// machines, a learning set's layout, its components and the samples' precision.
std::vector<Setting> option_settings(const GeneratorOptions& o, std::size_t samples);

}  // namespace vibsim
