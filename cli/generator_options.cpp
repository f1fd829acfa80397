#include "generator_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "data_format.h"
#include "exercise.h"
#include "learning_options.h"
#include "machines.h"
#include "parameters.h"
#include "parse_text.h"
#include "ranges.h"
#include "time_grid.h"

namespace vibsim {
namespace {

namespace R = ranges;

// Worker threads: by default one per core. The output does not depend on their number.
const R::Range<int> kJobs{1, 256,
                          static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))};

// The options of the realistic machine alone, refused for the ideal one and with an exercise:
// its settings of the table, then those that have parsers of their own.
std::vector<std::string> realistic_options() {
    std::vector<std::string> o;
    for (const Parameter& q : kParameters)
        if (q.scope == ParameterScope::Realistic) o.push_back(q.option());
    for (const char* own : {"--speed", "--noise-color", "--modes", "--severity", "--machine-class"})
        o.emplace_back(own);
    return o;
}

std::string fault_list() {
    std::string s;
    for (const FaultInfo& f : kFaultTable) s += (s.empty() ? "" : ", ") + std::string(f.name);
    return s;
}

std::string fault_list_without_noise() {
    std::string s;
    for (const FaultInfo& f : kFaultTable)
        if (f.flag != &FaultSwitches::noise) s += (s.empty() ? "" : ", ") + std::string(f.name);
    return s;
}

bool impact_fault_on(const FaultSwitches& f) {
    for (const FaultInfo& i : kFaultTable)
        if (i.impact && f.*i.flag) return true;
    return false;
}

// Each fault's identifier and its Czech name, a line each, for the help.
std::string fault_glossary(const std::string& indent) {
    std::string s;
    for (const FaultInfo& f : kFaultTable) {
        std::string name = f.name;
        name.resize(std::max<std::size_t>(name.size() + 2, 23), ' ');
        s += indent + name + f.czech + "\n";
    }
    return s;
}

// "bpfo, bpfi, bsf a gearbox-local": the faults the sampling gate switches off.
std::string impact_fault_list() {
    std::vector<std::string> names;
    for (const FaultInfo& i : kFaultTable)
        if (i.impact) names.emplace_back(i.name);
    std::string s;
    for (std::size_t k = 0; k < names.size(); ++k)
        s += (k == 0 ? "" : k + 1 == names.size() ? " a " : ", ") + names[k];
    return s;
}

struct Parser {
    ParsedOptions result;
    bool failed = false;

    // A sub-parser's verdict: empty, or its message.
    void check(const std::string& message) {
        if (!message.empty()) fail(message);
    }
    void fail(std::string message) {
        if (failed) return;
        failed = true;
        result.action = ParsedOptions::Action::Error;
        result.message = std::move(message);
    }
    template <typename T, typename Range>
    void integer(const std::string& option, const std::string& value, const Range& r, T& out) {
        if (!parse_integer<T>(value, static_cast<T>(r.min), static_cast<T>(r.max), out))
            fail("Volba " + option + " přijímá celé číslo od " + text_of(r.min) + " do " +
                 text_of(r.max) + ", zadáno: „" + value + "“.");
    }
    // A setting of the table: in its range, as a whole number where it is one, then held
    // as the engine holds it.
    void parameter(const std::string& option, const std::string& value, const Parameter& q,
                   CycleInputs& in) {
        if (q.integer) {
            long long v = 0;
            const auto lo = static_cast<long long>(q.range.min);
            const auto hi = static_cast<long long>(q.range.max);
            if (!parse_integer<long long>(value, lo, hi, v))
                return fail("Volba " + option + " přijímá celé číslo od " + text_of(lo) + " do " +
                            text_of(hi) + ", zadáno: „" + value + "“.");
            return q.set(in, q.to_engine(static_cast<double>(v)));
        }
        double v = 0;
        if (!parse_decimal(value, q.range.min, q.range.max, v))
            return fail("Volba " + option + " přijímá číslo od " + text_of(q.range.min) + " do " +
                        text_of(q.range.max) + " " + q.unit + " (desetinná tečka), zadáno: „" +
                        value + "“.");
        q.set(in, q.to_engine(v));
    }
    // The index of a record in a set, from 0.
    void record_index(const std::string& option, const std::string& value,
                      std::optional<long long>& out) {
        long long index = 0;
        if (parse_integer<long long>(value, 0, R::records.max - 1, index))
            out = index;
        else
            fail("Volba " + option + " přijímá pořadí záznamu od 0, zadáno: „" + value + "“.");
    }
    // A file name; "-" is standard output. An empty name would silently write nowhere.
    void file_name(const std::string& option, const std::string& value, std::string& out) {
        if (value.empty())
            fail("Volba " + option +
                 " potřebuje jméno souboru (pro standardní výstup zadejte -), zadáno: „“.");
        else
            out = value;
    }
    // "F:ZETA:GAIN[,F:ZETA:GAIN...]": one to three structural modes; each value may be a range
    // "LO..HI" from which every record draws its own.
    void modes(const std::string& value, RealisticModel& m) {
        const std::string usage =
            "Volba --modes přijímá jeden až " + text_of(R::max_modes) +
            " módy F:ZETA:ZISK oddělené čárkou (frekvence " + text_of(R::mode_freq.min) + " až " +
            text_of(R::mode_freq.max) + " Hz, poměrný útlum " + text_of(R::mode_zeta.min) + " až " +
            text_of(R::mode_zeta.max) + ", zisk " + text_of(R::mode_gain.min) + " až " +
            text_of(R::mode_gain.max) + ", desetinná tečka; rozsah OD..DO losuje každý záznam " +
            "svou hodnotu), zadáno: „" + value + "“.";
        // A value, or a range whose upper end goes to `to` (0 when the value is fixed).
        auto value_or_range = [](const std::string& text, const R::Range<double>& r, double& lo,
                                 double& to) {
            const std::size_t dots = text.find("..");
            to = 0;
            if (dots == std::string::npos) return parse_decimal(text, r.min, r.max, lo);
            double hi = 0;
            if (!parse_decimal(text.substr(0, dots), r.min, r.max, lo) ||
                !parse_decimal(text.substr(dots + 2), r.min, r.max, hi) || hi < lo)
                return false;
            if (hi > lo) to = hi;
            return true;
        };
        const std::vector<std::string> items = split(value, ',');
        if (items.empty() || items.size() > static_cast<std::size_t>(R::max_modes))
            return fail(usage);
        for (std::size_t k = 0; k < items.size(); ++k) {
            const std::vector<std::string> parts = split(items[k], ':');
            StructuralMode& mode = m.modes[k];
            if (parts.size() != 3 || !value_or_range(parts[0], R::mode_freq, mode.f, mode.f_to) ||
                !value_or_range(parts[1], R::mode_zeta, mode.zeta, mode.zeta_to) ||
                !value_or_range(parts[2], R::mode_gain, mode.gain, mode.gain_to))
                return fail(usage);
        }
        m.mode_count = static_cast<int>(items.size());
    }
    // "NAME=V,...": the severity 0..1 of faults of the table, each named once; which were
    // named goes to `named`.
    void severities(const std::string& value, RealisticModel& m, std::set<std::size_t>& named) {
        const std::vector<std::string> items = split(value, ',');
        if (items.empty())
            return fail(
                "Volba --severity potřebuje aspoň jednu poruchu s mírou (zápis "
                "porucha=míra, např. bpfo=0.4).");
        for (const std::string& item : items) {
            const std::size_t eq = item.find('=');
            const std::string name = item.substr(0, eq);
            std::size_t row = kFaultCount;
            for (std::size_t k = 0; k < kFaultCount; ++k)
                if (name == kFaultTable[k].name && kFaultTable[k].flag != &FaultSwitches::noise)
                    row = k;
            if (row == kFaultCount)
                return fail("Volba --severity: neznámá porucha „" + name + "“; možné jsou: " +
                            fault_list_without_noise() + " (zápis porucha=míra, např. bpfo=0.4).");
            double v = 0;
            if (eq == std::string::npos ||
                !parse_decimal(item.substr(eq + 1), R::severity.min, R::severity.max, v))
                return fail("Volba --severity přijímá u poruchy " + name + " míru od 0 do 1 " +
                            "(desetinná tečka), zadáno: „" + item + "“.");
            if (!named.insert(row).second)
                return fail("Volba --severity: míra poruchy " + name +
                            " je zadána dvakrát; zadejte ji jednou.");
            m.severity[row] = v;
        }
    }
    void faults(const std::string& value, FaultSwitches& out) {
        out = FaultSwitches{};
        std::size_t start = 0;
        while (start <= value.size() && !value.empty()) {
            const std::size_t comma = value.find(',', start);
            const std::string name =
                value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            bool known = false;
            for (const FaultInfo& f : kFaultTable)
                if (name == f.name) {
                    out.*f.flag = true;
                    known = true;
                }
            if (!known) {
                fail("Volba --faults: neznámá porucha „" + name + "“; možné jsou: " + fault_list() +
                     " (oddělené čárkou, prázdný seznam: žádné).");
                return;
            }
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
};

// What the labels of a realistic set state must be in its records: a setting of the noise
// describes the noise only when the noise is on, a severity a fault that is on and whose
// severity nothing else sets. Empty, or the Czech message.
std::string realistic_consistency(const GeneratorOptions& o, const std::set<std::string>& given,
                                  const std::set<std::size_t>& severity_named) {
    const FaultSwitches& on = o.inputs.faults;
    bool snr_varied = false;
    for (const Variation& v : o.design.vary)
        snr_varied = snr_varied || v.what == Variation::What::Snr;
    if (!on.noise && (given.count("--snr") || given.count("--noise-color") || snr_varied)) {
        std::string named;
        for (const char* own : {"--snr", "--noise-color"})
            if (given.count(own)) named += (named.empty() ? "" : ", ") + std::string(own);
        if (snr_varied) named += (named.empty() ? "" : ", ") + std::string("--vary snr");
        return "Volby šumu (" + named +
               ") platí jen se zapnutým šumem: přidejte noise do --faults (bez něj záznamy "
               "žádný šum nemají a popisky by jej uváděly).";
    }
    for (const std::size_t row : severity_named) {
        const FaultInfo& f = kFaultTable[row];
        if (!(on.*f.flag))
            return std::string("Volba --severity dává míru poruše ") + f.name +
                   ", která není zapnuta: přidejte ji do --faults, nebo její míru vynechte.";
        if (o.design.degrading && o.design.degradation.fault_row == row)
            return std::string("Míru poruchy ") + f.name +
                   " dává běh do selhání (--degradation); nelze ji zároveň zadat volbou "
                   "--severity.";
        for (const Variation& v : o.design.vary)
            if (v.what == Variation::What::Severity && v.fault_row == row)
                return std::string("Míru poruchy ") + f.name + " losuje --vary severity." + f.name +
                       "; nelze ji zároveň zadat volbou --severity.";
    }
    return {};
}

using Handler = std::function<void(const std::string& option, const std::string& value)>;

// Reads the arguments into the options, each option's value by its handler; an option
// given twice would silently lose one value, so it is refused (`given` holds them). The answer
// when the call makes no set (help, version, a fresh exercise code), else none.
std::optional<ParsedOptions> read_arguments(Parser& p, const std::vector<std::string>& args,
                                            const std::map<std::string, Handler>& with_value,
                                            std::set<std::string>& given) {
    GeneratorOptions& o = p.result.options;
    for (std::size_t i = 0; i < args.size() && !p.failed; ++i) {
        std::string option = args[i], value;
        if (option == "--components") {  // the one option without a value
            if (!given.insert(option).second) {
                p.fail("Volba --components je zadána dvakrát; zadejte ji jednou.");
                break;
            }
            o.components = true;
            continue;
        }
        if (option == "--help" || option == "-h")
            return ParsedOptions{ParsedOptions::Action::Help, o, {}};
        if (option == "--version") return ParsedOptions{ParsedOptions::Action::Version, o, {}};
        if (option == "--list-machines")
            return ParsedOptions{ParsedOptions::Action::ListMachines, o, {}};
        if (option == "--manual") return ParsedOptions{ParsedOptions::Action::Manual, o, {}};
        if (option == "--new-exercise") {
            // With --model realistic a code of a realistic exercise; nothing else goes with it.
            ParsedOptions fresh{ParsedOptions::Action::NewExercise, o, {}};
            for (std::size_t j = 0; j < args.size(); ++j) {
                const std::string& a = args[j];
                if (a == "--new-exercise") continue;
                std::string model;
                if (a == "--model" && j + 1 < args.size())
                    model = args[++j];
                else if (a.rfind("--model=", 0) == 0)
                    model = a.substr(8);
                else
                    return ParsedOptions{
                        ParsedOptions::Action::Error, o,
                        "Volbu „" + a + "“ nelze spojit s --new-exercise (jen --model)."};
                if (model == "realistic")
                    fresh.new_exercise = ExerciseKind::Realistic;
                else if (model != "ideal")
                    return ParsedOptions{
                        ParsedOptions::Action::Error, o,
                        "Volba --model přijímá ideal nebo realistic, zadáno: „" + model + "“."};
            }
            return fresh;
        }
        if (option == "-o") option = "--output";
        const std::size_t eq = option.find('=');
        const bool inline_value = option.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inline_value) {
            value = option.substr(eq + 1);
            option = option.substr(0, eq);
        }
        const auto handler = with_value.find(option);
        if (handler == with_value.end()) {
            p.fail("Neznámá volba „" + args[i] + "“. Přehled voleb: vibsim-gen --help");
            break;
        }
        if (!given.insert(option).second) {
            p.fail("Volba " + option + " je zadána dvakrát; zadejte ji jednou.");
            break;
        }
        if (!inline_value) {
            if (i + 1 >= args.size()) {
                p.fail("Volba " + option + " potřebuje hodnotu.");
                break;
            }
            value = args[++i];
        }
        handler->second(option, value);
    }
    return std::nullopt;
}

// The machine of the catalogue, the layout of a set built for learning, and what only the
// realistic machine knows.
void check_machine_and_model(Parser& p, const std::set<std::string>& given, GroupBy group_by,
                             bool to_files, const std::set<std::size_t>& severity_named) {
    GeneratorOptions& o = p.result.options;
    CycleInputs& in = o.inputs;
    RealisticModel& rm = in.realistic;
    if (!o.machines.empty()) {
        const CatalogueMachine* m = machine_named(o.machines.front());
        // The machine of a public data set: its bearing as the set gives it, and the set's
        // first sampling rate and shaft speed unless others are asked for.
        for (const char* own :
             {"--rolling-elements", "--ball-diameter", "--pitch-diameter", "--contact-angle"})
            if (given.count(own)) {
                p.fail(std::string("Volbu ") + own +
                       " nelze spojit s --machine: ložisko dává stroj z katalogu.");
                return;
            }
        in.bearing = m->bearing;
        if (!given.count("--fs")) in.fs = m->rates[0];
        if (!given.count("--f0")) in.f0 = m->rpm[0] / 60.0;
    }
    p.check(design_options(o, given, group_by, to_files));
    if (p.failed) return;
    // The realistic machine's options mean nothing to the ideal one: said rather than ignored.
    if (in.model != MachineModel::Realistic)
        for (const std::string& own : realistic_options())
            if (given.count(own)) {
                p.fail("Volba " + own + " platí jen pro realistický stroj (--model realistic).");
                return;
            }
    if (in.model == MachineModel::Realistic) {
        if (given.count("--f-end") && rm.speed != SpeedProfile::Ramp)
            p.fail("Volba --f-end platí jen pro rozběh či doběh (--speed ramp).");
        else if ((given.count("--depth") || given.count("--period")) &&
                 rm.speed != SpeedProfile::Fluctuation)
            p.fail("Volby --depth a --period platí jen pro kolísání otáček (--speed fluctuation).");
        if (rm.speed == SpeedProfile::Ramp && !given.count("--f-end"))
            p.fail("Rozběh či doběh (--speed ramp) potřebuje koncovou frekvenci --f-end.");
        for (int k = 0; !p.failed && k < rm.mode_count; ++k)
            if (const StructuralMode& mode = rm.modes[static_cast<std::size_t>(k)];
                std::max(mode.f, mode.f_to) >= in.fs / 2.0)
                p.fail("Mód " + text_of(k + 1) + " (" + text_of(std::max(mode.f, mode.f_to)) +
                       " Hz) musí ležet pod polovinou vzorkovací frekvence (" +
                       text_of(in.fs / 2.0) + " Hz): zvyšte --fs nebo snižte frekvenci módu.");
        if (!p.failed) p.check(realistic_consistency(o, given, severity_named));
        if (p.failed) return;
    }
}

// An exercise is the machine: its own settings, mode and hidden faults, and its records
// come from its seed, so that a class gets the teacher's very records.
void apply_exercise(Parser& p, const std::vector<std::string>& args) {
    GeneratorOptions& o = p.result.options;
    CycleInputs& in = o.inputs;
    if (o.exercise) {
        const std::optional<ExerciseCode> code = parse_exercise_code(*o.exercise);
        if (!code) {
            p.fail("Kód cvičení „" + *o.exercise +
                   "“ není platný: zkontrolujte jej (11 znaků bez pomlčky, u realistického "
                   "cvičení s R na začátku 12; číslice 2–9 a písmena A–Z bez I, L a O; poslední "
                   "znak je kontrolní).");
            return;
        }
        const std::optional<std::uint64_t> seed = code->seed;
        for (const std::string& a : args)
            for (const char* own :
                 {"--f0", "--fs", "--t-max", "--rolling-elements", "--ball-diameter",
                  "--pitch-diameter", "--contact-angle", "--pinion", "--gear", "--faults", "--mode",
                  "--seed", "--model", "--machine"})
                if (a == own || a.rfind(std::string(own) + "=", 0) == 0) {
                    p.fail(std::string("Volbu ") + own +
                           " nelze spojit s --exercise: stroj, poruchy i semínko dává cvičení.");
                    return;
                }
        in = draw_exercise(*seed, code->kind).machine;
        o.seed = *seed;
    }
}

// The bearing's diameters, the ideal machine's sampling gate, and which records of the set.
void check_bearing_and_records(Parser& p) {
    GeneratorOptions& o = p.result.options;
    const CycleInputs& in = o.inputs;
    if (in.bearing.d >= in.bearing.p)
        p.fail("Průměr valivého tělesa (--ball-diameter " + text_of(in.bearing.d) +
               " mm) musí být menší než roztečný průměr (--pitch-diameter " +
               text_of(in.bearing.p) + " mm).");
    // The ideal machine's 3 kHz ring needs the rate; the realistic one's modes are checked above.
    if (in.model == MachineModel::Ideal && impact_fault_on(in.faults) &&
        in.fs < R::impact_sampling_threshold)
        p.fail("Rázové poruchy ideálního modelu (" + impact_fault_list() +
               ") potřebují vzorkovací frekvenci (--fs) alespoň " +
               text_of(R::impact_sampling_threshold) + " Hz, zadáno " + text_of(in.fs) +
               " Hz; realistický model (--model realistic) je nepotřebuje.");
    if (o.only_record && *o.only_record >= o.records)
        p.fail("Volba --record přijímá pořadí od 0 do " + text_of(o.records - 1) +
               " (počet záznamů --records je " + text_of(o.records) + ").");
    if (o.only_record && (o.first || o.count))
        p.fail(
            "Volbu --record nelze spojit s --first a --count (--record K je --first K "
            "--count 1).");
    const long long first = o.first.value_or(0);
    if (!p.failed && first >= o.records)
        p.fail("Volba --first přijímá pořadí od 0 do " + text_of(o.records - 1) +
               " (počet záznamů --records je " + text_of(o.records) + ").");
    if (!p.failed && o.count && first + *o.count > o.records)
        p.fail("Záznamy --first " + text_of(first) + " --count " + text_of(*o.count) +
               " přesahují sadu (záznamů v sadě: " + text_of(o.records) + ", --records).");
    if (o.output == kStandardOutput && o.metadata == kStandardOutput)
        p.fail("Volby --output a --metadata nemohou obě psát na standardní výstup (-).");
}

// The format: as named, else by the output's extension (a name without one, and standard
// output, is CSV, as every earlier version wrote), and what the format can hold.
void choose_format(Parser& p, std::optional<DataFormat> named_format, std::optional<bool> wav_pcm24,
                   bool to_files) {
    GeneratorOptions& o = p.result.options;
    const CycleInputs& in = o.inputs;
    const std::optional<DataFormat> by_name = format_of_file(o.output);
    const bool has_extension = o.output != kStandardOutput && !suffix_of(o.output).empty();
    if (named_format)
        o.format = *named_format;
    else if (by_name)
        o.format = *by_name;
    else if (has_extension)
        p.fail("Soubor „" + o.output +
               "“ má příponu, podle které nelze poznat formát: zvolte jej " + "volbou --format (" +
               format_names() + ") nebo příponou " + format_extensions() + ".");
    std::string format = format_info(o.format).name;
    for (char& c : format) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const long long count = records_to_make(o);
    if (!p.failed && !format_info(o.format).stream && o.output == kStandardOutput)
        p.fail("Formát " + format +
               " nelze psát na standardní výstup: zadejte soubor volbou --output.");
    else if (!p.failed && !format_info(o.format).many_records && count > 1)
        p.fail("Soubor " + format + " pojme jeden záznam, vybráno jich je " + text_of(count) +
               ": zvolte jeden volbou --record K.");
    // Components and single precision live in a container's datasets; a CSV line or a sound
    // has no room for them (CSV stays the double-precision text it always was).
    const bool container = !to_files || format_info(o.format).parts;
    if (!p.failed && o.components && !container)
        p.fail("Složky záznamů (--components) zapíše jen soubor HDF5 nebo MATLAB (--format " +
               formats_with(&FormatInfo::parts) + "), ne " + format + ".");
    if (!p.failed && o.components && in.model != MachineModel::Realistic)
        p.fail("Složky záznamů (--components) dává jen realistický stroj (--model realistic).");
    if (!p.failed && o.float32 && !container)
        p.fail("Volba --dtype float32 platí jen pro soubory HDF5 a MATLAB; " + format +
               " zůstává v dvojnásobné přesnosti.");
    if (!p.failed && wav_pcm24 && o.format != DataFormat::Wav)
        p.fail("Volba --wav platí jen pro formát WAV (--format wav nebo přípona .wav).");
    else if (wav_pcm24 && *wav_pcm24)
        o.format = DataFormat::WavPcm24;
    if (!p.failed && o.format == DataFormat::Mat7 &&
        !fits_mat7(count, sample_count(in.fs, in.t_max)))
        p.fail("Sada je pro formát MATLAB 7 příliš velká (záznamů: " + text_of(count) +
               ", vzorků v záznamu: " + text_of(sample_count(in.fs, in.t_max)) +
               "; víc než 2 GB v jedné proměnné): zvolte --format mat (MATLAB 7.3), "
               "nebo méně záznamů.");
}

}  // namespace

ParsedOptions parse_generator_options(const std::vector<std::string>& args, bool to_files) {
    Parser p;
    GeneratorOptions& o = p.result.options;
    std::optional<DataFormat> named_format;
    std::optional<bool> wav_pcm24;  // --wav: the samples of a WAV file
    CycleInputs& in = o.inputs;
    RealisticModel& rm = in.realistic;
    in = default_inputs();  // the window's defaults
    o.records = R::records.value;
    o.jobs = kJobs.value;

    GroupBy group_by = GroupBy::None;
    std::set<std::size_t> severity_named;  // the fault-table rows --severity names
    std::map<std::string, Handler> with_value = {
        {"--faults", [&](auto&, auto& v) { p.faults(v, in.faults); }},
        {"--mode",
         [&](auto& k, auto& v) {
             if (v == "real" || v == "harmonic")
                 in.waveform_real = v == "real";
             else
                 p.fail("Volba " + k + " přijímá real nebo harmonic, zadáno: „" + v + "“.");
         }},
        {"--records", [&](auto& k, auto& v) { p.integer(k, v, R::records, o.records); }},
        {"--seed",
         [&](auto& k, auto& v) {
             std::uint64_t s = 0;
             if (parse_integer<std::uint64_t>(v, 0, UINT64_MAX, s))
                 o.seed = s;
             else
                 p.fail("Volba " + k +
                        " přijímá celé číslo od 0 do 18446744073709551615, "
                        "zadáno: „" +
                        v + "“.");
         }},
        {"--record", [&](auto& k, auto& v) { p.record_index(k, v, o.only_record); }},
        {"--first", [&](auto& k, auto& v) { p.record_index(k, v, o.first); }},
        {"--count",
         [&](auto& k, auto& v) {
             long long count = 0;
             if (parse_integer<long long>(v, R::records.min, R::records.max, count))
                 o.count = count;
             else
                 p.fail("Volba " + k + " přijímá celé číslo od " + text_of(R::records.min) +
                        " do " + text_of(R::records.max) + ", zadáno: „" + v + "“.");
         }},
        {"--exercise", [&](auto&, auto& v) { o.exercise = v; }},
        {"--machine",
         [&](auto& k, auto& v) {
             for (const std::string& name : split(v, ',')) {
                 if (!machine_named(name))
                     return p.fail("Volba " + k + ": neznámý stroj „" + name +
                                   "“; možné jsou: " + machine_names() +
                                   " (více strojů oddělte čárkou; přehled: vibsim-gen "
                                   "--list-machines).");
                 if (std::find(o.machines.begin(), o.machines.end(), name) != o.machines.end())
                     return p.fail("Volba " + k + ": stroj " + name +
                                   " je zadán dvakrát; každý stroj zadejte jednou.");
                 o.machines.push_back(name);
             }
             if (o.machines.empty())
                 p.fail("Volba " + k + " potřebuje jméno stroje: " + machine_names() + ".");
         }},
        {"--vary", [&](auto&, auto& v) { p.check(parse_vary(v, o.design.vary)); }},
        {"--degradation",
         [&](auto&, auto& v) {
             o.design.degrading = true;
             p.check(parse_degradation(v, o.design.degradation));
         }},
        {"--split", [&](auto&, auto& v) { p.check(parse_split(v, o.design.split)); }},
        {"--group-by", [&](auto&, auto& v) { p.check(parse_group_by(v, group_by)); }},
        {"--run-length",
         [&](auto& k, auto& v) { p.integer(k, v, R::records, o.design.run_length); }},
        {"--conditions",
         [&](auto& k, auto& v) {
             p.integer(k, v, R::Range<int>{1, 1000000, 1}, o.design.conditions);
         }},
        {"--dtype",
         [&](auto& k, auto& v) {
             if (v == "float32" || v == "float64")
                 o.float32 = v == "float32";
             else
                 p.fail("Volba " + k + " přijímá float64 nebo float32, zadáno: „" + v + "“.");
         }},
        {"--jobs", [&](auto& k, auto& v) { p.integer(k, v, kJobs, o.jobs); }},
        {"--output", [&](auto& k, auto& v) { p.file_name(k, v, o.output); }},
        {"--metadata", [&](auto& k, auto& v) { p.file_name(k, v, o.metadata); }},
        {"--format",
         [&](auto& k, auto& v) {
             named_format = format_named(v);
             if (!named_format)
                 p.fail("Volba " + k + " přijímá " + format_names() + ", zadáno: „" + v + "“.");
         }},
        {"--model",
         [&](auto& k, auto& v) {
             if (v == "ideal" || v == "realistic")
                 in.model = v == "ideal" ? MachineModel::Ideal : MachineModel::Realistic;
             else
                 p.fail("Volba " + k + " přijímá ideal nebo realistic, zadáno: „" + v + "“.");
         }},
        {"--speed",
         [&](auto& k, auto& v) {
             if (v == "constant")
                 rm.speed = SpeedProfile::Constant;
             else if (v == "ramp")
                 rm.speed = SpeedProfile::Ramp;
             else if (v == "fluctuation")
                 rm.speed = SpeedProfile::Fluctuation;
             else
                 p.fail("Volba " + k + " přijímá constant, ramp nebo fluctuation, zadáno: „" + v +
                        "“.");
         }},
        {"--noise-color",
         [&](auto& k, auto& v) {
             if (v == "white" || v == "pink")
                 rm.noise = v == "pink" ? NoiseColor::Pink : NoiseColor::White;
             else
                 p.fail("Volba " + k + " přijímá white nebo pink, zadáno: „" + v + "“.");
         }},
        {"--machine-class",
         [&](auto& k, auto& v) {
             const char* const names[] = {"I", "II", "III", "IV"};
             for (int c = 0; c < 4; ++c)
                 if (v == names[c]) return void(rm.machine_class = MachineClass(c));
             p.fail("Volba " + k + " přijímá třídu stroje I, II, III nebo IV, zadáno: „" + v +
                    "“.");
         }},
        {"--modes", [&](auto&, auto& v) { p.modes(v, rm); }},
        {"--severity", [&](auto&, auto& v) { p.severities(v, rm, severity_named); }},
        {"--wav",
         [&](auto& k, auto& v) {
             if (v == "float" || v == "pcm24")
                 wav_pcm24 = v == "pcm24";
             else
                 p.fail("Volba " + k + " přijímá float nebo pcm24, zadáno: „" + v + "“.");
         }},
    };

    for (const Parameter& q : kParameters)
        with_value.emplace(q.option(),
                           [&p, &in, &q](auto& k, auto& v) { p.parameter(k, v, q, in); });

    p.result.action = ParsedOptions::Action::Generate;
    std::set<std::string> given;
    if (std::optional<ParsedOptions> answer = read_arguments(p, args, with_value, given))
        return *answer;
    if (!p.failed) check_machine_and_model(p, given, group_by, to_files, severity_named);
    if (!p.failed && o.exercise) apply_exercise(p, args);
    if (!p.failed) check_bearing_and_records(p);
    if (!p.failed) choose_format(p, named_format, wav_pcm24, to_files);
    return p.result;
}

std::vector<Setting> option_settings(const GeneratorOptions& o, std::size_t samples) {
    std::vector<Setting> s = set_settings(o.inputs, samples);
    if (o.machines.size() == 1) s.push_back({"machine", o.machines[0]});
    if (o.machines.size() > 1) s.push_back({"machine", o.machines});
    const std::vector<Setting> design = design_settings(o.design);
    s.insert(s.end(), design.begin(), design.end());
    if (o.components) s.push_back({"components", component_names(o.inputs)});
    if (o.float32) s.push_back({"dtype", std::string("float32")});
    return s;
}

namespace {

// The characters of a UTF-8 line (its bytes but the continuation bytes).
std::size_t characters(const std::string& line) {
    std::size_t n = 0;
    for (const unsigned char c : line) n += (c & 0xC0) != 0x80;
    return n;
}

// The help wrapped at `width` characters: a longer line breaks at its last space that fits,
// and goes on under its own text (an option's description under the descriptions' column,
// a paragraph at the margin).
std::string wrapped(const std::string& text, std::size_t width) {
    constexpr std::size_t kColumn = 25;  // where the options' descriptions start
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        const std::size_t lead = line.find_first_not_of(' ');
        const std::size_t indent = line.rfind("  -", 0) == 0   ? kColumn
                                   : lead == std::string::npos ? 0
                                                               : lead;
        while (characters(line) > width) {
            // The last space whose left part fits.
            std::size_t cut = std::string::npos;
            for (std::size_t at = line.find(' ', indent); at != std::string::npos;
                 at = line.find(' ', at + 1)) {
                if (characters(line.substr(0, at)) > width) break;
                cut = at;
            }
            if (cut == std::string::npos || cut <= indent) break;
            out += line.substr(0, cut) + "\n";
            line = std::string(indent, ' ') + line.substr(cut + 1);
        }
        out += line;
        if (end < text.size()) out += "\n";
        start = end + 1;
    }
    return out;
}

}  // namespace

std::string generator_help() { return wrapped(generator_help_text(), 80); }

std::string generator_help_text() {
    std::ostringstream s;
    s << "Použití: vibsim-gen [VOLBY]\n"
         "Vytvoří sadu syntetických vibračních záznamů rotačního stroje (hřídel, valivé\n"
         "ložisko, převodovka) se zvolenými poruchami a zapíše je jako tabulku CSV: řádek 0\n"
         "je časová osa v sekundách, každý další řádek jeden záznam; nebo do souboru HDF5\n"
         "či MATLAB (časová osa t, záznamy records, štítky a nastavení v souboru) nebo jeden\n"
         "záznam jako zvuk WAV. Stejné volby a stejné semínko dávají bajtově stejný výstup.\n"
         "Desetinná čísla se zadávají s tečkou.\n\n"
         "Sběr dat:\n"
      << "  --f0 HZ                otáčková frekvence hřídele (jmenovitá), " << R::input_freq.min
      << " až " << R::input_freq.max << " Hz (výchozí " << R::input_freq.value << ")\n"
      << "  --fs HZ                vzorkovací frekvence, " << R::sampling_freq.min << " až "
      << R::sampling_freq.max << " Hz (výchozí " << R::sampling_freq.value << ")\n"
      << "  --t-max S              délka záznamu, " << R::t_max.min << " až " << R::t_max.max
      << " s (výchozí " << R::t_max.value << ")\n"
      << "Ložisko:\n"
      << "  --machine JMÉNO        stroj veřejné sady dat (" << machine_names()
      << "): jeho ložisko, první vzorkovací frekvence a otáčky sady (--fs a --f0 je "
         "změní); přehled: --list-machines\n"
      << "  --rolling-elements N   počet valivých těles, " << R::rolling_elements.min << " až "
      << R::rolling_elements.max << " (výchozí " << R::rolling_elements.value << ")\n"
      << "  --ball-diameter MM     průměr valivého tělesa, " << R::ball_diameter.min << " až "
      << R::ball_diameter.max << " mm na tisíciny, menší než roztečný (výchozí "
      << R::ball_diameter.value << ")\n"
      << "  --pitch-diameter MM    roztečný průměr, " << R::pitch_diameter.min << " až "
      << R::pitch_diameter.max << " mm na tisíciny (výchozí " << R::pitch_diameter.value << ")\n"
      << "  --contact-angle STUPNĚ stykový úhel, " << R::contact_angle.min << " až "
      << R::contact_angle.max << "° na setiny (výchozí " << R::contact_angle.value << ")\n"
      << "Převodovka:\n"
      << "  --pinion ZUBY          počet zubů pastorku (vstup), " << R::pinion.min << " až "
      << R::pinion.max << " (výchozí " << R::pinion.value << ")\n"
      << "  --gear ZUBY            počet zubů kola (výstup), " << R::gear.min << " až "
      << R::gear.max << " (výchozí " << R::gear.value << ")\n"
      << "Poruchy a složky signálu:\n"
      << "  --faults SEZNAM        oddělené čárkou (prázdný seznam: žádné; výchozí\n"
         "                         imbalance,gearbox):\n"
      << fault_glossary("                           ")
      << "                         rázové poruchy ideálního modelu (" << impact_fault_list()
      << ")\n"
         "                         potřebují --fs alespoň "
      << R::impact_sampling_threshold << " Hz\n"
      << "  --mode real|harmonic   model vad ložiska: real jen rázy; harmonic rázy\n"
         "                         i spektrální čáry (výchozí harmonic)\n"
         "Model stroje:\n"
      << "  --model ideal|realistic  ideal: dosavadní ideální stroj (výchozí; rázy na mřížce\n"
         "                         vzorků, přesně periodické, jedna rezonance, stálé otáčky);\n"
         "                         realistic: rázy v přesných časech s náhodným skluzem,\n"
         "                         zatěžovací zóna, módy konstrukce, proměnné otáčky,\n"
         "                         míra poruch a šum daný odstupem; jen pro něj platí:\n"
      << "  --slip PROCENTA        skluz: směrodatná odchylka rozestupu rázů,\n"
         "                         "
      << R::slip_percent.min << " až " << R::slip_percent.max << " % periody (výchozí "
      << R::slip_percent.value << ")\n"
      << "  --load-zone ε          činitel rozložení zatížení, " << R::load_zone.min << " až "
      << R::load_zone.max << "\n                         (výchozí " << R::load_zone.value
      << ": zatížena polovina ložiska)\n"
      << "  --modes F:Z:G,...      jeden až " << R::max_modes
      << " módy konstrukce: frekvence Hz (pod fs/2),\n"
         "                         poměrný útlum (0 až 1), zisk (výchozí 3000:0.106:1);\n"
         "                         rozsah OD..DO (např. 2000..5000:0.05..0.15:1) losuje\n"
         "                         každý záznam svůj mód (v popiscích)\n"
      << "  --speed constant|ramp|fluctuation\n"
         "                         otáčky v záznamu: stálé (výchozí), rozběh či doběh od --f0\n"
         "                         do --f-end, nebo kolísání o --depth % s periodou --period s\n"
      << "  --f-end HZ             koncová frekvence rozběhu či doběhu, " << R::input_freq.min
      << " až " << R::input_freq.max << " Hz\n"
      << "  --depth PROCENTA       hloubka kolísání otáček, " << R::depth_percent.min << " až "
      << R::depth_percent.max << " % (výchozí " << R::depth_percent.value << ")\n"
      << "  --period S             perioda kolísání, " << R::period.min << " až " << R::period.max
      << " s (výchozí " << R::period.value << ")\n"
      << "  --severity P=M,...     míra poruchy P od 0 (zdravý stroj) do 1 (výchozí 1)\n"
      << "  --snr DB               odstup signálu od šumu, " << R::snr_db.min << " až "
      << R::snr_db.max << " dB (výchozí " << R::snr_db.value << ")\n"
      << "  --noise-color white|pink  bílý (výchozí) nebo růžový šum\n"
      << "  --machine-class I|II|III|IV  třída stroje podle normy mohutnosti vibrací\n"
         "                         (ISO 10816-1): I malé stroje (výchozí), II střední, III\n"
         "                         velké na tuhém, IV velké na poddajném základu; míra 1\n"
         "                         každé poruchy leží v pásmu D, míra 0,3 v pásmu B\n"
         "Sada:\n"
      << "  --records N            počet záznamů, " << R::records.min << " až " << R::records.max
      << " (výchozí " << R::records.value << ")\n"
      << "  --seed S               semínko sady, celé číslo 0 až 18446744073709551615;\n"
         "                         bez něj se vylosuje a zapíše do metadat\n"
         "  --record K             vytvoří jen záznam K (od 0) sady, stejný jako v celé sadě\n"
         "  --first K --count M    vytvoří jen záznamy K až K+M-1 sady (díl pro dávkový\n"
         "                         systém; díly dohromady dají celou sadu)\n"
      << "  --exercise KÓD         záznamy cvičení s tímto kódem (stroj, průběh a skryté\n"
         "                         poruchy dává cvičení; odpověď je v metadatech)\n"
         "  --new-exercise         vypíše nový kód cvičení (s --model realistic kód\n"
         "                         realistického cvičení: hledá se pásmo, poruchy i pásmo\n"
         "                         mohutnosti vibrací)\n"
      << "  --jobs N               počet vláken, " << kJobs.min << " až " << kJobs.max
      << " (výchozí počet jader, zde " << kJobs.value
      << "); výstup na něm nezávisí\n"
         "  -o, --output SOUBOR    výstupní soubor (bez volby nebo s - standardní výstup,\n"
         "                         CSV)\n"
      << "  --format FORMÁT        " << format_help()
      << "\n"
         "  --wav float|pcm24      vzorky WAV: 32bitová plovoucí čárka (výchozí) nebo\n"
         "                         24bitový PCM (čte jej každý přehrávač i modul wave)\n"
         "  --metadata SOUBOR      soubor JSON s nastavením, semínky a frekvencemi záznamů\n"
         "                         (- standardní výstup)\n"
         "  --list-machines        vypíše stroje katalogu s jejich ložisky a zdroji\n"
         "  --manual               vypíše tento přehled jako manuálovou stránku (roff)\n"
         "Sady pro učení (realistický stroj; jen --vary speed a --machine i ideální):\n"
         "  --vary P=OD:DO,...     každý běh losuje své hodnoty (v popiscích): speed (Hz), "
         "severity.PORUCHA (0 až 1), slip (%), resonance (Hz, první mód), snr (dB), load-zone; "
         "např. speed=20:40,severity.bpfo=0.1:1\n"
         "  --run-length N         běh je N po sobě jdoucích záznamů (výchozí 1): jeden stroj v "
         "jedné provozní podmínce, losuje --vary jednou\n"
         "  --conditions N         běhy se střídají v N provozních podmínkách, každá se svými "
         "otáčkami (z --vary speed, nebo otáčky sady stroje --machine)\n"
         "  --machine A,B,...      více strojů katalogu: běhy se mezi nimi střídají\n"
         "  --degradation P[,onset=Z][,rate=R][,interval=S]\n"
         "                         porucha P roste v každém běhu od zdravého stavu k selhání v "
         "posledním záznamu běhu: od zlomku onset jeho životnosti (výchozí 0.5) exponenciálně "
         "s rychlostí rate (výchozí 5); záznamy jsou interval s od sebe (výchozí 600); popisky "
         "uvádějí uplynulý čas elapsed_s a zbývající životnost rul_s\n"
         "  --split ČÁST=PODÍL,... rozdělí sadu (např. train=0.7,val=0.15,test=0.15; podíly "
         "dají 1) tak, že žádná skupina není ve dvou částech\n"
         "  --group-by machine|condition|run\n"
         "                         skupina rozdělení: stroj, provozní podmínka, nebo běh "
         "(výchozí)\n"
         "  --components           zapíše i každou složku záznamu zvlášť (hřídel, poruchy, "
         "šum; HDF5 a MATLAB): jejich součet v uvedeném pořadí je záznam bit po bitu\n"
         "  --dtype float64|float32  přesnost záznamů v HDF5 a MATLAB (výchozí float64)\n"
         "  -h, --help             tento přehled\n"
         "  --version              verze programu\n\n"
         "Chybné volby ukončí program s kódem 2 dřív, než cokoli zapíše. Soubory se\n"
         "zapisují pod dočasným jménem a nahradí dřívější až celé; když zápis selže\n"
         "(kód 1) nebo je program přerušen (Ctrl+C: kód 130, SIGTERM: 143, zavřený\n"
         "terminál, SIGHUP: 129), dřívější soubory zůstanou beze změny; co po sobě nechal\n"
         "běh ukončený natvrdo (SIGKILL), odklidí příští běh do téhož souboru.\n";
    return s.str();
}

}  // namespace vibsim
