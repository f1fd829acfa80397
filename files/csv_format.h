#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace vibsim {

// Room format_value needs at its output: the longest value has 24 characters (sign, 17
// digits, point, "e-308"), and the fixed-size copies that make it fast may write up to 40.
inline constexpr std::size_t kMaxValueChars = 40;

// Writes v with the fewest significant digits that read back to the same double:
// positional with at least one digit after the point when 1e-4 <= |v| < 1e16 or v is zero
// ("0.0", "-0.0", "0.5", "2.0", "0.0001"), otherwise scientific with a signed exponent of at
// least two digits ("1e-05", "1.5e+16"). Returns the end of the text; no terminator.
// Non-finite values (never produced by the engine) are written as "nan", "inf", "-inf".
// About 20 ns a value: Dragonbox digits, laid out by hand.
char* format_value(double v, char* out);

std::string format_value(double v);

// One compiled copy of format_value's layout. Every copy this processor can run, the
// portable one first; all write the same text.
using ValueFormatter = char* (*)(double v, char* out);
std::vector<ValueFormatter> value_formatters();

// Writes the values separated by "," at out, which must have room for
// count x (kMaxValueChars + 1) characters; returns the end of the text.
char* format_values(char* out, const double* values, std::size_t count);

// The platform's text line break: CR LF on Windows, LF elsewhere.
const char* platform_eol();

}  // namespace vibsim
