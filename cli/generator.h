#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vibsim {

// The headless generator: parses the arguments (without the program's name), synthesises
// the records with the window's cycle and writes them in the window's CSV table format, row
// by row, plus the JSON metadata. Returns the exit status: 0 done, 2 bad input (nothing
// written), 1 a write that failed later (nothing half written left behind).
// `progress` asks for a progress line on err.
int run_generator(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
                  bool progress);

}  // namespace vibsim
