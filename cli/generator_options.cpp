#include "generator_options.h"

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
#include "ranges.h"
#include "time_grid.h"

namespace vibsim {
namespace {

namespace R = ranges;

// Worker threads: by default one per core. The output does not depend on their number.
const R::Range<int> kJobs{1, 256,
                          static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))};

template <typename T>
std::string text_of(T v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// A whole number in [lo, hi], the whole text and nothing else.
template <typename T>
bool parse_integer(const std::string& text, T lo, T hi, T& out) {
    const char* end = text.data() + text.size();
    T v{};
    const auto r = std::from_chars(text.data(), end, v);
    if (r.ec != std::errc() || r.ptr != end || v < lo || v > hi) return false;
    out = v;
    return true;
}

// A decimal number with a dot, the whole text, in [lo, hi].
bool parse_decimal(const std::string& text, double lo, double hi, double& out) {
    const char* end = text.data() + text.size();
    double v = 0;
    const auto r = std::from_chars(text.data(), end, v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

std::string fault_list() {
    std::string s;
    for (const FaultInfo& f : kFaultTable) s += (s.empty() ? "" : ", ") + std::string(f.name);
    return s;
}

bool impact_fault_on(const FaultSwitches& f) {
    for (const FaultInfo& i : kFaultTable)
        if (i.impact && f.*i.flag) return true;
    return false;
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
                 text_of(r.max) + ", zadáno: \"" + value + "\".");
    }
    void decimal(const std::string& option, const std::string& value, const R::Range<double>& r,
                 double& out, const char* unit) {
        if (!parse_decimal(value, r.min, r.max, out))
            fail("Volba " + option + " přijímá číslo od " + text_of(r.min) + " do " +
                 text_of(r.max) + " " + unit + " (desetinná tečka), zadáno: \"" + value + "\".");
    }
    // The index of a record in a set, from 0.
    void record_index(const std::string& option, const std::string& value,
                      std::optional<long long>& out) {
        long long index = 0;
        if (parse_integer<long long>(value, 0, R::records.max - 1, index))
            out = index;
        else
            fail("Volba " + option + " přijímá pořadí záznamu od 0, zadáno: \"" + value + "\".");
    }
    // A file name; "-" is standard output. An empty name would silently write nowhere.
    void file_name(const std::string& option, const std::string& value, std::string& out) {
        if (value.empty())
            fail("Volba " + option +
                 " potřebuje jméno souboru (pro standardní výstup zadejte -), zadáno: \"\".");
        else
            out = value;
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
                fail("Volba --faults: neznámá porucha \"" + name + "\"; možné jsou: " +
                     fault_list() + " (oddělené čárkou, prázdný seznam: žádná).");
                return;
            }
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
};

}  // namespace

ParsedOptions parse_generator_options(const std::vector<std::string>& args) {
    Parser p;
    GeneratorOptions& o = p.result.options;
    std::optional<DataFormat> named_format;
    std::optional<bool> wav_pcm24;  // --wav: the samples of a WAV file
    CycleInputs& in = o.inputs;
    // The window's defaults: its form's values, imbalance and a running gear pair, harmonic.
    in.f0 = R::input_freq.value;
    in.fs = R::sampling_freq.value;
    in.t_max = R::t_max.value;
    in.bearing = {R::rolling_elements.value, double(R::ball_diameter.value),
                  double(R::pitch_diameter.value), double(R::contact_angle.value)};
    in.gearbox = {R::pinion.value, R::gear.value};
    in.faults = FaultSwitches::of({&FaultSwitches::imbalance, &FaultSwitches::gearbox});
    in.waveform_real = false;
    o.records = R::records.value;
    o.jobs = kJobs.value;

    int ball = R::ball_diameter.value, pitch = R::pitch_diameter.value;
    int n = in.bearing.n, angle = R::contact_angle.value;
    using Handler = std::function<void(const std::string& option, const std::string& value)>;
    const std::map<std::string, Handler> with_value = {
        {"--f0", [&](auto& k, auto& v) { p.decimal(k, v, R::input_freq, in.f0, "Hz"); }},
        {"--fs", [&](auto& k, auto& v) { p.integer(k, v, R::sampling_freq, in.fs); }},
        {"--t-max", [&](auto& k, auto& v) { p.decimal(k, v, R::t_max, in.t_max, "s"); }},
        {"--rolling-elements", [&](auto& k, auto& v) { p.integer(k, v, R::rolling_elements, n); }},
        {"--ball-diameter", [&](auto& k, auto& v) { p.integer(k, v, R::ball_diameter, ball); }},
        {"--pitch-diameter", [&](auto& k, auto& v) { p.integer(k, v, R::pitch_diameter, pitch); }},
        {"--contact-angle", [&](auto& k, auto& v) { p.integer(k, v, R::contact_angle, angle); }},
        {"--pinion", [&](auto& k, auto& v) { p.integer(k, v, R::pinion, in.gearbox.pinion); }},
        {"--gear", [&](auto& k, auto& v) { p.integer(k, v, R::gear, in.gearbox.gear); }},
        {"--faults", [&](auto&, auto& v) { p.faults(v, in.faults); }},
        {"--mode",
         [&](auto& k, auto& v) {
             if (v == "real" || v == "harmonic")
                 in.waveform_real = v == "real";
             else
                 p.fail("Volba " + k + " přijímá real nebo harmonic, zadáno: \"" + v + "\".");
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
                        "zadáno: \"" +
                        v + "\".");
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
                        " do " + text_of(R::records.max) + ", zadáno: \"" + v + "\".");
         }},
        {"--exercise", [&](auto&, auto& v) { o.exercise = v; }},
        {"--jobs", [&](auto& k, auto& v) { p.integer(k, v, kJobs, o.jobs); }},
        {"--output", [&](auto& k, auto& v) { p.file_name(k, v, o.output); }},
        {"--metadata", [&](auto& k, auto& v) { p.file_name(k, v, o.metadata); }},
        {"--format",
         [&](auto& k, auto& v) {
             named_format = format_named(v);
             if (!named_format)
                 p.fail("Volba " + k + " přijímá " + format_names() + ", zadáno: \"" + v + "\".");
         }},
        {"--wav",
         [&](auto& k, auto& v) {
             if (v == "float" || v == "pcm24")
                 wav_pcm24 = v == "pcm24";
             else
                 p.fail("Volba " + k + " přijímá float nebo pcm24, zadáno: \"" + v + "\".");
         }},
    };

    p.result.action = ParsedOptions::Action::Generate;
    std::set<std::string> given;  // an option given twice would silently lose one value
    for (std::size_t i = 0; i < args.size() && !p.failed; ++i) {
        std::string option = args[i], value;
        if (option == "--help" || option == "-h") return {ParsedOptions::Action::Help, o, {}};
        if (option == "--version") return {ParsedOptions::Action::Version, o, {}};
        if (option == "--new-exercise") return {ParsedOptions::Action::NewExercise, o, {}};
        if (option == "-o") option = "--output";
        const std::size_t eq = option.find('=');
        const bool inline_value = option.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inline_value) {
            value = option.substr(eq + 1);
            option = option.substr(0, eq);
        }
        const auto handler = with_value.find(option);
        if (handler == with_value.end()) {
            p.fail("Neznámá volba \"" + args[i] + "\". Přehled voleb: vibsim-gen --help");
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
    if (p.failed) return p.result;

    in.bearing = {n, double(ball), double(pitch), double(angle)};
    if (o.exercise) {
        // The exercise is the machine: its own settings, mode and hidden faults, and its
        // records come from its seed, so that a class gets the teacher's very records.
        const std::optional<std::uint64_t> seed = exercise_seed(*o.exercise);
        if (!seed) {
            p.fail("Kód cvičení \"" + *o.exercise +
                   "\" není platný: zkontrolujte jej (11 znaků z číslic 2–9 a písmen A–Z bez I, "
                   "L a O; poslední znak je kontrolní).");
            return p.result;
        }
        for (const std::string& a : args)
            for (const char* own : {"--f0", "--fs", "--t-max", "--rolling-elements",
                                    "--ball-diameter", "--pitch-diameter", "--contact-angle",
                                    "--pinion", "--gear", "--faults", "--mode", "--seed"})
                if (a == own || a.rfind(std::string(own) + "=", 0) == 0) {
                    p.fail(std::string("Volbu ") + own +
                           " nelze spojit s --exercise: stroj, poruchy i semínko dává cvičení.");
                    return p.result;
                }
        in = draw_exercise(*seed).machine;
        o.seed = *seed;
        ball = static_cast<int>(in.bearing.d);
        pitch = static_cast<int>(in.bearing.p);
    }
    if (ball >= pitch)
        p.fail("Průměr valivého tělesa (--ball-diameter " + text_of(ball) +
               " mm) musí být menší než roztečný průměr (--pitch-diameter " + text_of(pitch) +
               " mm).");
    if (impact_fault_on(in.faults) && in.fs < R::impact_sampling_threshold)
        p.fail("Poruchy " + impact_fault_list() +
               " potřebují vzorkovací frekvenci (--fs) alespoň " +
               text_of(R::impact_sampling_threshold) + " Hz, zadáno " + text_of(in.fs) + " Hz.");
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
               " přesahují sadu o " + text_of(o.records) + " záznamech (--records).");
    if (o.output == kStandardOutput && o.metadata == kStandardOutput)
        p.fail("Volby --output a --metadata nemohou obě psát na standardní výstup (-).");
    if (p.failed) return p.result;

    // The format: as named, else by the output's extension. A name without an extension
    // (and standard output) is CSV, as every earlier version wrote.
    const std::optional<DataFormat> by_name = format_of_file(o.output);
    const bool has_extension = o.output != kStandardOutput && !suffix_of(o.output).empty();
    if (named_format)
        o.format = *named_format;
    else if (by_name)
        o.format = *by_name;
    else if (has_extension)
        p.fail("Soubor \"" + o.output + "\" má příponu, ze které nepoznám formát: zvolte jej " +
               "volbou --format (" + format_names() + ") nebo příponou " + format_extensions() +
               ".");
    std::string format = format_info(o.format).name;
    for (char& c : format) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const long long count = records_to_make(o);
    if (!p.failed && o.format != DataFormat::Csv && o.output == kStandardOutput)
        p.fail("Formát " + format +
               " nelze psát na standardní výstup: zadejte soubor volbou --output.");
    else if (!p.failed && !format_info(o.format).many_records && count > 1)
        p.fail("Soubor " + format + " pojme jeden záznam, vybráno jich je " + text_of(count) +
               ": zvolte jeden volbou --record K.");
    if (!p.failed && wav_pcm24 && o.format != DataFormat::Wav)
        p.fail("Volba --wav platí jen pro formát WAV (--format wav nebo přípona .wav).");
    else if (wav_pcm24 && *wav_pcm24)
        o.format = DataFormat::WavPcm24;
    if (!p.failed && o.format == DataFormat::Mat7 &&
        !fits_mat7(count, sample_count(in.fs, in.t_max)))
        p.fail("Sada je pro formát MATLAB 7 příliš velká (" + text_of(count) + " záznamů po " +
               text_of(sample_count(in.fs, in.t_max)) +
               " vzorcích, víc než 2 GB v jedné proměnné): zvolte --format mat (MATLAB 7.3), "
               "nebo méně záznamů.");
    return p.result;
}

std::string generator_help() {
    std::ostringstream s;
    s << "Použití: vibsim-gen [VOLBY]\n"
         "Vytvoří sadu syntetických vibračních záznamů rotačního stroje (hřídel, valivé ložisko,\n"
         "ozubený převod) se zvolenými poruchami a zapíše je jako tabulku CSV: řádek 0 je časová\n"
         "osa v sekundách, každý další řádek jeden záznam; nebo do souboru HDF5 či MATLAB (časová\n"
         "osa t, záznamy records, štítky a nastavení v souboru) nebo jeden záznam jako zvuk WAV.\n"
         "Stejné volby a stejné semínko dávají bajtově stejný výstup. Desetinná čísla se zadávají\n"
         "s tečkou.\n\n"
         "Sběr dat:\n"
      << "  --f0 HZ                vstupní (jmenovitá) frekvence hřídele, " << R::input_freq.min
      << " až " << R::input_freq.max << " Hz (výchozí " << R::input_freq.value << ")\n"
      << "  --fs HZ                vzorkovací frekvence, " << R::sampling_freq.min << " až "
      << R::sampling_freq.max << " Hz (výchozí " << R::sampling_freq.value << ")\n"
      << "  --t-max S              délka záznamu, " << R::t_max.min << " až " << R::t_max.max
      << " s (výchozí " << R::t_max.value << ")\n"
      << "Ložisko:\n"
      << "  --rolling-elements N   počet valivých těles, " << R::rolling_elements.min << " až "
      << R::rolling_elements.max << " (výchozí " << R::rolling_elements.value << ")\n"
      << "  --ball-diameter MM     průměr valivého tělesa, " << R::ball_diameter.min << " až "
      << R::ball_diameter.max << " mm, menší než roztečný (výchozí " << R::ball_diameter.value
      << ")\n"
      << "  --pitch-diameter MM    roztečný průměr, " << R::pitch_diameter.min << " až "
      << R::pitch_diameter.max << " mm (výchozí " << R::pitch_diameter.value << ")\n"
      << "  --contact-angle DEG    stykový úhel, " << R::contact_angle.min << " až "
      << R::contact_angle.max << "° (výchozí " << R::contact_angle.value << ")\n"
      << "Převodovka:\n"
      << "  --pinion TEETH         zuby pastorku (vstup), " << R::pinion.min << " až "
      << R::pinion.max << " (výchozí " << R::pinion.value << ")\n"
      << "  --gear TEETH           zuby výstupního kola, " << R::gear.min << " až " << R::gear.max
      << " (výchozí " << R::gear.value << ")\n"
      << "Poruchy a průběh:\n"
      << "  --faults LIST          poruchy oddělené čárkou, prázdný seznam: žádná\n"
      << "                         (" << fault_list() << ";\n"
      << "                         výchozí imbalance,gearbox); " << impact_fault_list() << "\n"
      << "                         potřebují --fs alespoň " << R::impact_sampling_threshold
      << " Hz\n"
      << "  --mode real|harmonic   real: ložiskové vady jen jako rázy; harmonic: rázy\n"
         "                         a spektrální čáry vady (výchozí harmonic)\n"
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
         "  --new-exercise         vypíše nový kód cvičení\n"
      << "  --jobs N               počet vláken, " << kJobs.min << " až " << kJobs.max
      << " (výchozí počet jader, zde " << kJobs.value
      << "); výstup na něm nezávisí\n"
         "  -o, --output FILE      výstupní soubor (bez volby nebo s - standardní výstup, CSV)\n"
         "  --format F             formát: csv, hdf5, mat (MATLAB 7.3, jakkoli velká sada),\n"
         "                         mat7 (MATLAB 7, čte jej GNU Octave i SciPy; sada do 2 GB)\n"
         "                         nebo wav (jeden záznam); bez volby podle přípony (.csv,\n"
         "                         .h5, .hdf5, .mat = MATLAB 7.3, .wav), jméno bez přípony\n"
         "                         je CSV\n"
         "  --wav float|pcm24      vzorky WAV: 32bitová plovoucí čárka (výchozí) nebo\n"
         "                         24bitový PCM (čte jej každý přehrávač i modul wave)\n"
         "  --metadata FILE        soubor JSON s nastavením, semínky a frekvencemi záznamů\n"
         "                         (- standardní výstup)\n"
         "  -h, --help             tento přehled\n"
         "  --version              verze programu\n\n"
         "Chybné volby ukončí program s kódem 2 dřív, než cokoli zapíše. Soubory se zapisují\n"
         "pod dočasným jménem a nahradí dřívější až celé; když zápis selže (kód 1) nebo je\n"
         "program přerušen (Ctrl+C: kód 130, SIGTERM: 143), dřívější soubory zůstanou beze "
         "změny.\n";
    return s.str();
}

}  // namespace vibsim
