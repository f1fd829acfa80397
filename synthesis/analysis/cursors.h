#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace vibsim {

// The harmonic and sideband cursors of a spectrum, as vibration analysers have them: a
// click snaps to the peak it meant, and the cursor draws the multiples or the sidebands of
// that frequency and names the characteristic frequency it meets.

// The bin a click at bin `near` means: the largest within one bin of it, or, where that lies
// on a line's flank, the top of that flank up to `reach` bins further (the 0 Hz bin left out).
std::size_t snap_bin(const std::vector<double>& mag, std::size_t near, std::size_t reach = 8);

// 1 x f .. count x f.
std::vector<double> harmonic_lines(double f, int count = 10);
// centre - k x spacing and centre + k x spacing for k = 1 .. count, ascending, above 0 Hz.
std::vector<double> sideband_lines(double centre, double spacing, int count = 5);

// A characteristic frequency of the last record, by name: "BPFO", "Hřídel", "Zubová", ...
struct NamedFrequency {
    std::string name;
    double freq;
};
// "≈ BPFO", "≈ 2× BPFI", or "≈ 3× BPFO = 2× BPFI" where several coincide: every named
// frequency with a multiple (1 .. 10) within one bin of f, nearest first (each at its
// nearest multiple); empty when none has.
std::string nearest_characteristic(double f, double bin, const std::vector<NamedFrequency>& named);

}  // namespace vibsim
