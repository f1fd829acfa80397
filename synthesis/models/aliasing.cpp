/*
 * Finds the switched-on faults whose highest line can pass half the sampling frequency, and words
 * the warning from that list.
 */
#include "aliasing.h"

#include <cmath>

namespace vibsim {

namespace {
// The top of the draw of a record's shaft frequency, f0 x U(0.95, 1.05).
constexpr double kHighestJitter = 1.05;
}  // namespace

std::vector<AliasedLine> aliased_lines(const CycleInputs& in) {
    // Taking the top of the jitter catches a line that only some records push over the limit: f0 =
    // 100 is tested at 105.
    const double f0c = in.f0 * kHighestJitter;
    const LineFrequencies lines{f0c, bearing_kinematics(f0c, in.bearing),
                                gear_kinematics(f0c, in.gearbox), in.waveform_real};
    const FaultSwitches on = with_gear_pair(in.faults);
    std::vector<AliasedLine> out;
    for (const FaultInfo& f : kFaultTable) {
        if (!(on.*f.flag) || !f.top_line) continue;
        const double top = f.top_line(lines);
        // Dividing by 2.0 keeps the half of an odd rate: 10001 gives 5000.5. A line exactly at the
        // limit is not reported.
        if (top > in.fs / 2.0) out.push_back({f.name, top});
    }
    return out;
}

std::string aliasing_warning(const CycleInputs& in) {
    const std::vector<AliasedLine> lines = aliased_lines(in);
    if (lines.empty()) return {};
    // Half an odd rate ends in ",5" (the decimal comma).
    const std::string half = std::to_string(in.fs / 2) + (in.fs % 2 ? ",5" : "");
    std::string s = "Čáry nad polovinou vzorkovací frekvence (" + half +
                    " Hz) se v záznamu objeví na jiné frekvenci (aliasing): ";
    for (std::size_t i = 0; i < lines.size(); ++i)
        s += (i ? ", " : "") + std::string(lines[i].fault) + " až " +
             std::to_string(std::llround(lines[i].frequency)) + " Hz";
    return s + ". Štítky uvádějí skutečné frekvence; zvyšte vzorkovací frekvenci.";
}

}  // namespace vibsim
