#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data_format.h"
#include "exercise.h"
#include "set_options.h"

namespace vibsim {

// Everything the generator is told on its command line: the set's settings, and where and in
// which format its records go.
struct GeneratorOptions : SetOptions {
    std::string output = "-";             // "-": standard output
    DataFormat format = DataFormat::Csv;  // as --format names it, or by the output's extension
    std::string metadata;                 // empty: none; "-": standard output
};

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

// Reads the arguments (without the program's name): each option --key is the set's setting
// `key`, read and checked by the set's reader; the output, its format and the metadata are
// the generator's own. Decimal values take a dot.
ParsedOptions parse_generator_options(const std::vector<std::string>& args);

std::string generator_help();
// The same text unwrapped: a line an option (its description from column 25 on), the
// sections' headings ending in a colon; what the help wraps and the manual page sets.
std::string generator_help_text();
// The manual page (man 7 roff, UTF-8) made from that text, so that the two never differ.
std::string generator_manual();

}  // namespace vibsim
