#pragma once
// The machine's numeric settings, each declared once: its key (the Python keyword; "--" and
// the key with "-" for "_" is the generator's option), its name among a file's settings, the
// model it belongs to, its range, default and decimals in the unit it is typed in, that unit,
// how the engine holds it (a percentage as a fraction), the window's field, and where
// CycleInputs keeps it. The generator's options and their checks, the window's fields and the
// tests of their defaults follow this table.
#include <cstddef>
#include <string>

#include "cycle.h"
#include "ranges.h"

namespace vibsim {

// Whose setting it is: every machine's, or the realistic machine's alone (refused for the
// ideal one).
enum class ParameterScope { Machine, Realistic };

struct Parameter {
    const char* key;    // Python keyword
    const char* field;  // name among a file's settings
    ParameterScope scope;
    ranges::Range<double> range;  // as typed: min, max, default, decimals
    bool integer;                 // a whole number
    const char* unit;             // of the typed value ("" for a ratio)
    // The engine holds the typed value divided by this (100: a percentage as a fraction).
    double per;
    const char* form;  // the window's field
    double (*get)(const CycleInputs&);
    void (*set)(CycleInputs&, double);

    // "--t-max" for "t_max".
    std::string option() const;
    // The typed value as the engine holds it, and back (a division, as the engine always
    // took a percentage: the same bits as every earlier version).
    double to_engine(double typed) const { return typed / per; }
    double typed(const CycleInputs& in) const { return per == 1.0 ? get(in) : per * get(in); }
};

namespace detail {
template <typename T>
constexpr ranges::Range<double> wide(const ranges::Range<T>& r) {
    return {static_cast<double>(r.min), static_cast<double>(r.max), static_cast<double>(r.value),
            r.decimals};
}
}  // namespace detail

// The rows, in the order of the generator's help. (The modes, the severities and the settings
// that are choices of names have their own parsers.)
inline constexpr Parameter kParameters[] = {
    {"f0", "f0", ParameterScope::Machine, detail::wide(ranges::input_freq), false, "Hz", 1,
     "doubleSpinBox_InputFreq", [](const CycleInputs& in) { return in.f0; },
     [](CycleInputs& in, double v) { in.f0 = v; }},
    {"fs", "fs", ParameterScope::Machine, detail::wide(ranges::sampling_freq), true, "Hz", 1,
     "spinBox_SamplingFreq", [](const CycleInputs& in) { return double(in.fs); },
     [](CycleInputs& in, double v) { in.fs = static_cast<int>(v); }},
    {"t_max", "t_max", ParameterScope::Machine, detail::wide(ranges::t_max), false, "s", 1,
     "doubleSpinBox_t_max", [](const CycleInputs& in) { return in.t_max; },
     [](CycleInputs& in, double v) { in.t_max = v; }},
    {"rolling_elements", "rolling_elements", ParameterScope::Machine,
     detail::wide(ranges::rolling_elements), true, "", 1, "spinBox_rolling_elements",
     [](const CycleInputs& in) { return double(in.bearing.n); },
     [](CycleInputs& in, double v) { in.bearing.n = static_cast<int>(v); }},
    {"ball_diameter", "ball_diameter", ParameterScope::Machine, detail::wide(ranges::ball_diameter),
     false, "mm", 1, "spinBox_ball_diameter", [](const CycleInputs& in) { return in.bearing.d; },
     [](CycleInputs& in, double v) { in.bearing.d = v; }},
    {"pitch_diameter", "pitch_diameter", ParameterScope::Machine,
     detail::wide(ranges::pitch_diameter), false, "mm", 1, "spinBox_pitch_diameter",
     [](const CycleInputs& in) { return in.bearing.p; },
     [](CycleInputs& in, double v) { in.bearing.p = v; }},
    {"contact_angle", "contact_angle", ParameterScope::Machine, detail::wide(ranges::contact_angle),
     false, "°", 1, "spinBox_contact_angle",
     [](const CycleInputs& in) { return in.bearing.theta_deg; },
     [](CycleInputs& in, double v) { in.bearing.theta_deg = v; }},
    {"pinion", "pinion", ParameterScope::Machine, detail::wide(ranges::pinion), true, "", 1,
     "spinBox_pinion", [](const CycleInputs& in) { return double(in.gearbox.pinion); },
     [](CycleInputs& in, double v) { in.gearbox.pinion = static_cast<int>(v); }},
    {"gear", "gear", ParameterScope::Machine, detail::wide(ranges::gear), true, "", 1,
     "spinBox_gear", [](const CycleInputs& in) { return double(in.gearbox.gear); },
     [](CycleInputs& in, double v) { in.gearbox.gear = static_cast<int>(v); }},
    {"slip", "slip_percent", ParameterScope::Realistic, ranges::slip_percent, false, "%", 100,
     "doubleSpinBox_slip", [](const CycleInputs& in) { return in.realistic.slip; },
     [](CycleInputs& in, double v) { in.realistic.slip = v; }},
    {"load_zone", "load_zone", ParameterScope::Realistic, ranges::load_zone, false, "", 1,
     "doubleSpinBox_load_zone", [](const CycleInputs& in) { return in.realistic.load_zone; },
     [](CycleInputs& in, double v) { in.realistic.load_zone = v; }},
    {"f_end",
     "f_end",
     ParameterScope::Realistic,
     {ranges::input_freq.min, ranges::input_freq.max, 50.0, ranges::input_freq.decimals},
     false,
     "Hz",
     1,
     "doubleSpinBox_f_end",
     [](const CycleInputs& in) { return in.realistic.f_end; },
     [](CycleInputs& in, double v) { in.realistic.f_end = v; }},
    {"depth", "depth_percent", ParameterScope::Realistic, ranges::depth_percent, false, "%", 100,
     "doubleSpinBox_depth", [](const CycleInputs& in) { return in.realistic.depth; },
     [](CycleInputs& in, double v) { in.realistic.depth = v; }},
    {"period", "period", ParameterScope::Realistic, ranges::period, false, "s", 1,
     "doubleSpinBox_period", [](const CycleInputs& in) { return in.realistic.period; },
     [](CycleInputs& in, double v) { in.realistic.period = v; }},
    {"snr", "snr_db", ParameterScope::Realistic, ranges::snr_db, false, "dB", 1,
     "doubleSpinBox_snr", [](const CycleInputs& in) { return in.realistic.snr_db; },
     [](CycleInputs& in, double v) { in.realistic.snr_db = v; }},
};

// The row of a key, or null.
const Parameter* parameter_named(const std::string& key);

// The machine every front end opens on: the table's defaults, the realistic machine's own
// (RealisticModel's, its modes' damping exact), imbalance and a running gear pair, impacts with
// their lines. The window, the generator and Python start from these very bits.
CycleInputs default_inputs();

}  // namespace vibsim
