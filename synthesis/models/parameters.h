#pragma once
// The machine's numeric settings, each declared once: its key (the Python keyword; "--" and
// the key with "-" for "_" is the generator's option), its name among a file's settings, the
// model it belongs to, its range, default and decimals in the unit it is typed in, that unit,
// how the engine holds it (a percentage as a fraction), the window's field, and where
// CycleInputs keeps it. The generator's options and their checks, the window's fields and the
// tests of their defaults follow this table.
#include <array>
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
    // Its words: the value's name in the generator's help (--f0 HZ); what it is, in Czech
    // as the help's line begins (the window's tooltip and the messages take it too); what the
    // help says after the range; what the tooltip says after it.
    const char* metavar = "";
    const char* czech = "";
    const char* help_note = "";
    const char* tip = "";
    // Whether the help states its default (the end of a ramp has none: the ramp asks for it).
    bool stated_default = true;
    // Whether a file states a whole value as a whole number (the bearing's geometry, as every
    // earlier version wrote it; a bearing of a public data set keeps its decimals).
    bool whole_as_integer = false;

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
// that are choices of names have their own readers.)
inline constexpr Parameter kParameters[] = {
    {"f0", "f0", ParameterScope::Machine, detail::wide(ranges::input_freq), false, "Hz", 1,
     "doubleSpinBox_InputFreq", [](const CycleInputs& in) { return in.f0; },
     [](CycleInputs& in, double v) { in.f0 = v; }, "HZ", "otáčková frekvence hřídele (jmenovitá)",
     "", ".\nV každém záznamu se od jmenovité liší náhodně o ±5\u00a0%.", true},
    {"fs", "fs", ParameterScope::Machine, detail::wide(ranges::sampling_freq), true, "Hz", 1,
     "spinBox_SamplingFreq", [](const CycleInputs& in) { return double(in.fs); },
     [](CycleInputs& in, double v) { in.fs = static_cast<int>(v); }, "HZ", "vzorkovací frekvence",
     "", "", true},
    {"t_max", "t_max", ParameterScope::Machine, detail::wide(ranges::t_max), false, "s", 1,
     "doubleSpinBox_t_max", [](const CycleInputs& in) { return in.t_max; },
     [](CycleInputs& in, double v) { in.t_max = v; }, "S", "délka záznamu", "",
     "; zároveň perioda obnovy během simulace", true},
    {"rolling_elements", "rolling_elements", ParameterScope::Machine,
     detail::wide(ranges::rolling_elements), true, "", 1, "spinBox_rolling_elements",
     [](const CycleInputs& in) { return double(in.bearing.n); },
     [](CycleInputs& in, double v) { in.bearing.n = static_cast<int>(v); }, "N",
     "počet valivých těles (kuliček nebo válečků)", "", "", true},
    {"ball_diameter", "ball_diameter", ParameterScope::Machine, detail::wide(ranges::ball_diameter),
     false, "mm", 1, "spinBox_ball_diameter", [](const CycleInputs& in) { return in.bearing.d; },
     [](CycleInputs& in, double v) { in.bearing.d = v; }, "MM", "průměr valivého tělesa",
     " na tisíciny, menší než roztečný",
     ".\nMusí být menší než roztečný průměr: nejvýše roztečný průměr − 1 mm.", true, true},
    {"pitch_diameter", "pitch_diameter", ParameterScope::Machine,
     detail::wide(ranges::pitch_diameter), false, "mm", 1, "spinBox_pitch_diameter",
     [](const CycleInputs& in) { return in.bearing.p; },
     [](CycleInputs& in, double v) { in.bearing.p = v; }, "MM",
     "roztečný průměr (průměr kružnice středů valivých těles)", " na tisíciny",
     ".\nMusí být větší než průměr valivého tělesa: nejméně ten průměr + 1 mm.", true, true},
    {"contact_angle", "contact_angle", ParameterScope::Machine, detail::wide(ranges::contact_angle),
     false, "°", 1, "spinBox_contact_angle",
     [](const CycleInputs& in) { return in.bearing.theta_deg; },
     [](CycleInputs& in, double v) { in.bearing.theta_deg = v; }, "STUPNĚ", "stykový úhel",
     " na setiny", "; 0° pro kuličková ložiska s hlubokou drážkou", true, true},
    {"pinion", "pinion", ParameterScope::Machine, detail::wide(ranges::pinion), true, "", 1,
     "spinBox_pinion", [](const CycleInputs& in) { return double(in.gearbox.pinion); },
     [](CycleInputs& in, double v) { in.gearbox.pinion = static_cast<int>(v); }, "ZUBY",
     "počet zubů pastorku (vstup)", "", "", true},
    {"gear", "gear", ParameterScope::Machine, detail::wide(ranges::gear), true, "", 1,
     "spinBox_gear", [](const CycleInputs& in) { return double(in.gearbox.gear); },
     [](CycleInputs& in, double v) { in.gearbox.gear = static_cast<int>(v); }, "ZUBY",
     "počet zubů kola (výstup)", "", "", true},
    {"slip", "slip_percent", ParameterScope::Realistic, ranges::slip_percent, false, "%", 100,
     "doubleSpinBox_slip", [](const CycleInputs& in) { return in.realistic.slip; },
     [](CycleInputs& in, double v) { in.realistic.slip = v; }, "PROCENTA",
     "skluz valivých těles: směrodatná odchylka rozestupu rázů", " periody", " periody", true},
    {"load_zone", "load_zone", ParameterScope::Realistic, ranges::load_zone, false, "", 1,
     "doubleSpinBox_load_zone", [](const CycleInputs& in) { return in.realistic.load_zone; },
     [](CycleInputs& in, double v) { in.realistic.load_zone = v; }, "ε",
     "činitel rozložení zatížení ε (0,5: zatížena polovina ložiska)", "", "", true},
    {"impact_cv", "impact_cv_percent", ParameterScope::Realistic, ranges::impact_cv_percent, false,
     "%", 100, "doubleSpinBox_impact_cv",
     [](const CycleInputs& in) { return in.realistic.impact_cv; },
     [](CycleInputs& in, double v) { in.realistic.impact_cv = v; }, "PROCENTA",
     "proměnlivost síly rázů: variační koeficient od rázu k rázu", "", "", true},
    {"outer_angle", "outer_angle_deg", ParameterScope::Realistic, ranges::outer_angle_deg, false,
     "°", 1, "doubleSpinBox_outer_angle",
     [](const CycleInputs& in) { return in.realistic.outer_angle_deg; },
     [](CycleInputs& in, double v) { in.realistic.outer_angle_deg = v; }, "STUPNĚ",
     "poloha vady vnějšího kroužku od směru zatížení",
     " (0: střed zatěžovací zóny, 90: na 3 hodinách, 180: na 12 hodinách)",
     ".\n0: střed zatěžovací zóny (6 hodin), 90: 3 hodiny, 180: 12 hodin.", true},
    {"speed_spread", "speed_spread_percent", ParameterScope::Realistic,
     ranges::speed_spread_percent, false, "%", 100, "doubleSpinBox_speed_spread",
     [](const CycleInputs& in) { return in.realistic.speed_spread; },
     [](CycleInputs& in, double v) { in.realistic.speed_spread = v; }, "PROCENTA",
     "náhodná odchylka otáček záznamu od jmenovitých (±)",
     "; stroj z katalogu běží bez ní, není-li zadána",
     ".\nStroj z katalogu běží na svých otáčkách, není-li zadána.", true},
    {"f_end",
     "f_end",
     ParameterScope::Realistic,
     {ranges::input_freq.min, ranges::input_freq.max, 50.0, ranges::input_freq.decimals},
     false,
     "Hz",
     1,
     "doubleSpinBox_f_end",
     [](const CycleInputs& in) { return in.realistic.f_end; },
     [](CycleInputs& in, double v) { in.realistic.f_end = v; },
     "HZ",
     "koncová frekvence rozběhu či doběhu",
     "",
     "",
     false},
    {"depth", "depth_percent", ParameterScope::Realistic, ranges::depth_percent, false, "%", 100,
     "doubleSpinBox_depth", [](const CycleInputs& in) { return in.realistic.depth; },
     [](CycleInputs& in, double v) { in.realistic.depth = v; }, "PROCENTA",
     "hloubka kolísání otáček", "", "", true},
    {"period", "period", ParameterScope::Realistic, ranges::period, false, "s", 1,
     "doubleSpinBox_period", [](const CycleInputs& in) { return in.realistic.period; },
     [](CycleInputs& in, double v) { in.realistic.period = v; }, "S", "perioda kolísání otáček", "",
     "", true},
    {"snr", "snr_db", ParameterScope::Realistic, ranges::snr_db, false, "dB", 1,
     "doubleSpinBox_snr", [](const CycleInputs& in) { return in.realistic.snr_db; },
     [](CycleInputs& in, double v) { in.realistic.snr_db = v; }, "DB", "odstup signálu od šumu",
     " vůči 10\u00a0m/s² RMS",
     ".\nPlatí se zaškrtnutým Šumem: pozadí stroje (hluk konstrukce a šum snímače) má RMS "
     "10\u00a0m/s²\u00a0·\u00a010^(−odstup/20), stejné pro zdravý i poškozený stroj; 10\u00a0m/s² "
     "je úroveň silné vady vnějšího kroužku výchozího stroje při 25\u00a0Hz.",
     true},
};

// The settings that are one of a few names: the key (as the numeric rows'), whose it is, the
// names in the order of the engine's values, the words before them in a refusal ("třídu
// stroje I, II, III nebo IV"), and where CycleInputs keeps the value (as its index).
struct Choice {
    const char* key;
    ParameterScope scope;
    std::array<const char*, 4> names;  // null after the last
    const char* lead;
    int (*get)(const CycleInputs&);
    void (*set)(CycleInputs&, int);

    std::size_t count() const {
        std::size_t k = 0;
        while (k < names.size() && names[k]) ++k;
        return k;
    }
    // The index of a name, or -1.
    int index_of(const std::string& name) const;
    // "real nebo harmonic", "constant, ramp nebo fluctuation".
    std::string listed() const;
    const char* name_in(const CycleInputs& in) const { return names[std::size_t(get(in))]; }
};

inline constexpr Choice kChoices[] = {
    {"mode",
     ParameterScope::Machine,
     {"real", "harmonic"},
     "",
     [](const CycleInputs& in) { return in.waveform_real ? 0 : 1; },
     [](CycleInputs& in, int k) { in.waveform_real = k == 0; }},
    {"model",
     ParameterScope::Machine,
     {"ideal", "realistic"},
     "",
     [](const CycleInputs& in) { return static_cast<int>(in.model); },
     [](CycleInputs& in, int k) { in.model = MachineModel(k); }},
    {"speed",
     ParameterScope::Realistic,
     {"constant", "ramp", "fluctuation"},
     "",
     [](const CycleInputs& in) { return static_cast<int>(in.realistic.speed); },
     [](CycleInputs& in, int k) { in.realistic.speed = SpeedProfile(k); }},
    {"noise_color",
     ParameterScope::Realistic,
     {"white", "pink"},
     "",
     [](const CycleInputs& in) { return static_cast<int>(in.realistic.noise); },
     [](CycleInputs& in, int k) { in.realistic.noise = NoiseColor(k); }},
    {"bearing_kind",
     ParameterScope::Realistic,
     {"ball", "roller"},
     "",
     [](const CycleInputs& in) { return in.bearing.rollers ? 1 : 0; },
     [](CycleInputs& in, int k) { in.bearing.rollers = k == 1; }},
    {"machine_class",
     ParameterScope::Realistic,
     {"I", "II", "III", "IV"},
     "třídu stroje ",
     [](const CycleInputs& in) { return static_cast<int>(in.realistic.machine_class); },
     [](CycleInputs& in, int k) { in.realistic.machine_class = MachineClass(k); }},
};

// The row of a key, or null.
const Parameter* parameter_named(const std::string& key);
const Choice* choice_named(const std::string& key);
// The name of a machine class ("I" .. "IV").
const char* class_name(MachineClass c);

// The row's line of the generator's help: "  --f0 HZ" to column 25, what it is, its range in
// its unit, what the help adds, its default.
std::string parameter_help(const Parameter& q);

// The machine every front end opens on: the table's defaults, the realistic machine's own
// (RealisticModel's, its modes' damping exact), imbalance and a running gear pair, impacts with
// their lines. The window, the generator and Python start from these very bits.
CycleInputs default_inputs();

}  // namespace vibsim
