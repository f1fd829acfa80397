/*
 * Turns the command line of the generator into a ParsedOptions and builds the Czech help text. The
 * arguments pass once through a loop that hands the set's settings to a SetOptionReader and keeps
 * the file settings apart, because the format can be settled only when the output's name, the
 * channels and the number of records are all known. Failures collect in the reader, whose state
 * decides at the end between generating and an error; a request such as help or a new exercise
 * code leaves early with an answer of its own. The help is assembled as laid-out text and then
 * wrapped by characters, not bytes.
 */
#include "generator_options.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <sstream>

#include "data_format.h"
#include "exercise.h"
#include "faults.h"
#include "machines.h"
#include "parameters.h"
#include "parse_text.h"
#include "ranges.h"
#include "time_grid.h"

namespace vibsim {
namespace {

namespace R = ranges;

// Each fault's identifier and its Czech name, a line each, for the help.
std::string fault_glossary(const std::string& indent) {
    std::string s;
    for (const FaultInfo& f : kFaultTable) {
        std::string name = f.name;
        // Pads the name to 23 bytes so that the Czech names line up, but keeps at least two spaces
        // after a long one: a 4-letter name gets 19 spaces, a 22-letter one gets 2 and pushes its
        // Czech name one column to the right.
        name.resize(std::max<std::size_t>(name.size() + 2, 23), ' ');
        s += indent + name + f.czech + "\n";
    }
    return s;
}

// What the generator alone is told: where the records go and in which format.
struct FileOptions {
    // Empty when --format is not given; choose_format then goes by the output's extension.
    std::optional<DataFormat> named_format;
    // Three states: empty when --wav is not given, false for float, true for pcm24. choose_format
    // tests the presence first, so --wav float is refused for a CSV file just as --wav pcm24 is.
    std::optional<bool> wav_pcm24;  // --wav: the samples of a WAV file
};

// An answer without a set: help, version, the catalogue, or a fresh exercise code (with
// --model realistic a realistic one; nothing else goes with it).
std::optional<ParsedOptions> without_set(const std::vector<std::string>& args,
                                         const std::string& option) {
    ParsedOptions answer;
    if (option == "--help" || option == "-h")
        answer.action = ParsedOptions::Action::Help;
    else if (option == "--version")
        answer.action = ParsedOptions::Action::Version;
    else if (option == "--list-machines")
        answer.action = ParsedOptions::Action::ListMachines;
    else if (option == "--manual")
        answer.action = ParsedOptions::Action::Manual;
    else if (option != "--new-exercise")
        return std::nullopt;
    // The plain answers end here without a look at the other arguments; only --new-exercise goes
    // on to check what stands beside it.
    if (option != "--new-exercise") return answer;
    answer.action = ParsedOptions::Action::NewExercise;
    // Scans the list from its start, not from the position of --new-exercise, so a --model that
    // stands before it counts too.
    for (std::size_t j = 0; j < args.size(); ++j) {
        const std::string& a = args[j];
        if (a == "--new-exercise") continue;
        // Turns the captured answer into an error and returns a copy, which the callers below pass
        // on as the function's result: the first unsuitable argument ends the scan and gives the
        // message.
        auto refuse = [&answer](std::string message) {
            answer.action = ParsedOptions::Action::Error;
            answer.message = std::move(message);
            return answer;
        };
        std::string model;
        if (a == "--phase") {  // an exercise of phase and direction
            answer.new_exercise = ExerciseKind::Phase;
            continue;
        }
        // Both spellings are taken: in --model realistic, ++j steps over the value so that it is
        // not tested as an option; in --model=realistic, substr(8) drops the 8 characters of
        // --model=. A --model at the end of the list has no value and falls to the refusal.
        if (a == "--model" && j + 1 < args.size())
            model = args[++j];
        else if (a.rfind("--model=", 0) == 0)
            model = a.substr(8);
        else
            return refuse("Volbu „" + a +
                          "“ nelze spojit s --new-exercise (jen --model nebo --phase).");
        // The word ideal is accepted and leaves the kind as it is.
        if (model == "realistic" && answer.new_exercise != ExerciseKind::Phase)
            answer.new_exercise = ExerciseKind::Realistic;
        else if (model != "ideal")
            return refuse("Volba --model přijímá ideal nebo realistic, zadáno: „" + model + "“.");
    }
    return answer;
}

// The setting of an option --key of the set's reader: "t_max" for "--t-max" (an option is
// spelled with hyphens only); empty for none.
std::string key_of(const std::string& option) {
    // The underscore is ruled out before the hyphens are converted; afterwards --t_max and --t-max
    // would both read t_max and could not be told apart.
    if (option.rfind("--", 0) != 0 || option.find('_') != std::string::npos) return {};
    std::string key = option.substr(2);
    for (char& c : key)
        if (c == '-') c = '_';
    // A name the reader does not know also ends as the empty key, which read_arguments reports
    // unless the option is one of the generator's own.
    return SetOptionReader::knows(key) ? key : std::string();
}

// One of the generator's own options; false for none.
bool file_option(ParsedOptions& out, SetOptionReader& reader, FileOptions& f,
                 const std::string& option, const std::string& value) {
    GeneratorOptions& o = out.options;
    // Stores the value in the given field; after a failure the field keeps what it held.
    auto file_name = [&](std::string& name) {
        // "-" is standard output; an empty name would silently write nowhere.
        if (value.empty())
            reader.fail("Volba " + option +
                        " potřebuje jméno souboru (pro standardní výstup zadejte -), zadáno: „“.");
        else
            name = value;
    };
    if (option == "--output") {
        file_name(o.output);
    } else if (option == "--metadata") {
        file_name(o.metadata);
    } else if (option == "--format") {
        // The choice is kept in f and not written to o.format, so that choose_format can tell a
        // named format from the default.
        f.named_format = format_named(value);
        if (!f.named_format)
            reader.fail("Volba " + option + " přijímá " + format_names() + ", zadáno: „" + value +
                        "“.");
    } else if (option == "--wav") {
        // Only the sample type is noted here. Whether the format is WAV cannot be judged yet,
        // since --format or --output may still follow in the list.
        if (value == "float" || value == "pcm24")
            f.wav_pcm24 = value == "pcm24";
        else
            reader.fail("Volba " + option + " přijímá float nebo pcm24, zadáno: „" + value + "“.");
    } else {
        // read_arguments calls this just for the names handled above and ignores the result. A new
        // option of this kind has to be added both here and to the test of `own` there.
        return false;
    }
    return true;
}

// Reads the arguments: the set's settings into the reader, the files' into `f`; an option
// given twice would silently lose one value, so it is refused. The answer when the call makes
// no set (help, version, a fresh exercise code), else none.
std::optional<ParsedOptions> read_arguments(ParsedOptions& out, SetOptionReader& reader,
                                            FileOptions& f, const std::vector<std::string>& args) {
    // The generator's own options seen so far; for the set's settings reader.given answers the
    // same question.
    std::set<std::string> own_given;
    // Stops at the first failure, so what follows is not looked at: --help after an unknown option
    // does not bring up the help, while --help before it does.
    for (std::size_t i = 0; i < args.size() && !reader.failed(); ++i) {
        std::string option = args[i], value;
        if (option == "--components") {  // the one option without a value
            reader.read("components", std::string());
            continue;
        }
        // Compares the whole argument, before it is split at the equals sign. The values of
        // earlier options have been stepped over by then, so in --output --help the second word is
        // a file name and not a request.
        if (std::optional<ParsedOptions> answer = without_set(args, option)) return answer;
        // Renamed before the test for repeats, so -o a.csv --output b.csv is refused as one option
        // given twice.
        if (option == "-o") option = "--output";
        // The split is at the first equals sign, so the value may hold more of them:
        // --severity=bpfo=0.5 gives --severity and bpfo=0.5. It needs two leading hyphens;
        // -o=x.csv stays whole and is reported as unknown.
        const std::size_t eq = option.find('=');
        const bool inline_value = option.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inline_value) {
            value = option.substr(eq + 1);
            option = option.substr(0, eq);
        }
        const std::string key = key_of(option);
        const bool own = option == "--output" || option == "--metadata" || option == "--format" ||
                         option == "--wav";
        if (key.empty() && !own) {
            // Here args[i] is still the argument as typed, with any =value, because i moves on
            // only when a separate value is taken.
            reader.fail("Neznámá volba „" + args[i] + "“. Přehled voleb: vibsim-gen --help");
            break;
        }
        // The insertion both records the name and tells, by a false `second`, that it was there
        // already. It runs only for the generator's own options, so the set's keys never enter
        // own_given.
        if ((own && !own_given.insert(option).second) || (!own && reader.given(key))) {
            reader.fail("Volba " + option + " je zadána dvakrát; zadejte ji jednou.");
            break;
        }
        if (!inline_value) {
            if (i + 1 >= args.size()) {
                reader.fail("Volba " + option + " potřebuje hodnotu.");
                break;
            }
            // Moving i on consumes the value, so the loop does not read it as an option. It is
            // taken as it stands, even with a leading hyphen, which the - for standard output
            // needs.
            value = args[++i];
        }
        if (!own)
            reader.read(key, value);
        else
            file_option(out, reader, f, option, value);
    }
    return std::nullopt;
}

// The format: as named, else by the output's extension (a name without one, and standard
// output, is CSV, as every earlier version wrote), and what the format can hold.
void choose_format(SetOptionReader& p, GeneratorOptions& o, const FileOptions& f) {
    const CycleInputs& in = o.inputs;
    const std::optional<DataFormat> by_name = format_of_file(o.output);
    const bool has_extension = o.output != kStandardOutput && !suffix_of(o.output).empty();
    // A named format wins over the extension, so a file with an unknown extension is accepted once
    // --format is given. For standard output or a name without an extension no branch may apply,
    // and o.format then keeps the value it came with.
    if (f.named_format)
        o.format = *f.named_format;
    else if (by_name)
        o.format = *by_name;
    else if (has_extension)
        p.fail("Soubor „" + o.output +
               "“ má příponu, podle které nelze poznat formát: zvolte jej " + "volbou --format (" +
               format_names() + ") nebo příponou " + format_extensions() + ".");
    std::string format = format_info(o.format).name;
    // The upper-case name serves the messages only. The cast to unsigned char is needed because
    // toupper is undefined for a negative char other than EOF.
    for (char& c : format) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const long long count = records_to_make(o);
    // From here on each refusal is guarded by p.failed(), so the first reason found is the one
    // reported. The destination and the number of records are checked before the narrower options.
    if (!p.failed() && !format_info(o.format).stream && o.output == kStandardOutput)
        p.fail("Formát " + format +
               " nelze psát na standardní výstup: zadejte soubor volbou --output.");
    else if (!p.failed() && !format_info(o.format).many_records && count > 1)
        p.fail("Soubor " + format + " pojme jeden záznam, vybráno jich je " + text_of(count) +
               ": zvolte jeden volbou --record K.");
    // Components and single precision live in a container's datasets; a CSV line or a sound
    // has no room for them (CSV stays the double-precision text it always was).
    const bool container = format_info(o.format).parts;
    if (!p.failed() && o.components && !container)
        p.fail("Složky záznamů (--components) zapíše jen soubor HDF5 nebo MATLAB (--format " +
               formats_with(&FormatInfo::parts) + "), ne " + format + ".");
    // Stands after the container test, so a format without room for components is reported before
    // anything check_components finds.
    if (!p.failed()) p.check_components();
    // A list of one channel, or an empty one, passes whatever the format.
    if (!p.failed() && o.inputs.channels.size() > 1 && !format_info(o.format).channels)
        p.fail("Více kanálů záznamu (--channels) zapíše jen formát " +
               formats_with(&FormatInfo::channels) + " (--format), ne " + format + ".");
    if (!p.failed() && o.float32 && !container)
        p.fail("Volba --dtype float32 platí jen pro soubory HDF5 a MATLAB; " + format +
               " zůstává v dvojnásobné přesnosti.");
    // Any --wav, float included, demands the WAV format. With pcm24 the format changes from Wav to
    // WavPcm24 here, so a test for DataFormat::Wav placed further down would miss it; float leaves
    // Wav as it is.
    if (!p.failed() && f.wav_pcm24 && o.format != DataFormat::Wav)
        p.fail("Volba --wav platí jen pro formát WAV (--format wav nebo přípona .wav).");
    else if (f.wav_pcm24 && *f.wav_pcm24)
        o.format = DataFormat::WavPcm24;
    // (Every channel's samples are in the one records variable.)
    const std::size_t values =
        sample_count(in.fs, in.t_max) * std::max<std::size_t>(in.channels.size(), 1);
    // An empty channel list was counted as one channel above, otherwise `values` would be 0 and
    // say nothing about the size. For example, 1000 samples on 3 channels make 3000 values a
    // record, and on an empty list 1000.
    if (!p.failed() && o.format == DataFormat::Mat7 && !fits_mat7(count, values))
        p.fail("Sada je pro formát MATLAB 7 příliš velká (záznamů: " + text_of(count) +
               ", vzorků v záznamu: " + text_of(values) +
               "; víc než 2 GB v jedné proměnné): zvolte --format mat (MATLAB 7.3), "
               "nebo méně záznamů.");
}

}  // namespace

// Reads all the arguments first, then completes the settings, and only then checks how output,
// metadata and format go together, since the options may come in any order. The result carries the
// action to take and, for an error, the message to show.
ParsedOptions parse_generator_options(const std::vector<std::string>& args) {
    ParsedOptions out;
    SetOptionReader reader;
    FileOptions f;
    // An early answer replaces `out` altogether, so settings read before it are dropped without
    // being completed or checked.
    if (std::optional<ParsedOptions> answer = read_arguments(out, reader, f, args)) return *answer;
    // Has to come after the last option is read and before failed() is asked, so that a failure
    // recorded here still stops the run.
    reader.finish(true);
    GeneratorOptions& o = out.options;
    // Assigns just the SetOptions part of `o`. The file names that read_arguments has already
    // stored in `o` must lie outside that part, or this line would overwrite them.
    static_cast<SetOptions&>(o) = reader.options();
    // Two streams on one output would mix. As the help says, records go to standard output when
    // --output is not given, so --metadata - needs an --output that names a file.
    if (!reader.failed() && o.output == kStandardOutput && o.metadata == kStandardOutput)
        reader.fail("Volby --output a --metadata nemohou obě psát na standardní výstup (-).");
    if (!reader.failed()) choose_format(reader, o, f);
    // Decided last, because choose_format can still fail.
    out.action = reader.failed() ? ParsedOptions::Action::Error : ParsedOptions::Action::Generate;
    out.message = reader.message();
    return out;
}

namespace {

// The characters of a UTF-8 line (its bytes but the continuation bytes).
std::size_t characters(const std::string& line) {
    std::size_t n = 0;
    // A continuation byte has the form 10xxxxxx, so masking with 0xC0 leaves 0x80. The letter ř is
    // the bytes C5 99: C5 gives C0 and counts, 99 gives 80 and does not, which makes one
    // character.
    for (const unsigned char c : line) n += (c & 0xC0) != 0x80;
    return n;
}

// The help wrapped at `width` characters: a longer line breaks at its last space that fits,
// and goes on under its own text (an option's description under the descriptions' column,
// a paragraph at the margin).
std::string wrapped(const std::string& text, std::size_t width) {
    // Must agree with the column at which generator_help_text lays out its descriptions; otherwise
    // the wrapped lines would not stand under the text they continue.
    constexpr std::size_t kColumn = 25;  // where the options' descriptions start
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        const std::size_t lead = line.find_first_not_of(' ');
        // Two spaces and a hyphen at the start mark an option's line, which continues at kColumn.
        // Another line continues at its own indentation, and one of spaces alone, where there is
        // no first character to find, takes 0 instead of npos.
        const std::size_t indent = line.rfind("  -", 0) == 0   ? kColumn
                                   : lead == std::string::npos ? 0
                                                               : lead;
        while (characters(line) > width) {
            // The last space whose left part fits.
            std::size_t cut = std::string::npos;
            // The search begins behind the indentation, because a break inside it would put out a
            // blank line and gain nothing.
            for (std::size_t at = line.find(' ', indent); at != std::string::npos;
                 at = line.find(' ', at + 1)) {
                // The left part only grows from space to space, so after the first one that is too
                // long no later one can fit.
                if (characters(line.substr(0, at)) > width) break;
                cut = at;
            }
            // Without a usable space the line stays longer than the width. Requiring a cut beyond
            // the indentation also makes the loop end: the rest, indented again, is then always
            // shorter than the line before.
            if (cut == std::string::npos || cut <= indent) break;
            out += line.substr(0, cut) + "\n";
            // The space at the cut is dropped. At width 10, "aaaa bbbb cccc" has spaces at 4 and
            // 9; the left part up to 9 fits, so "aaaa bbbb" goes out and "cccc" remains.
            line = std::string(indent, ' ') + line.substr(cut + 1);
        }
        out += line;
        // The line break is added only where the text had one, so a text without a final newline
        // stays without it.
        if (end < text.size()) out += "\n";
        // After the last line without a newline this is one past the size, which ends the loop.
        start = end + 1;
    }
    return out;
}

}  // namespace

// A setting of the table's line of the help.
std::string help_of(const char* key) { return parameter_help(*parameter_named(key)); }

// The width of 80 counts characters, so Czech letters of two bytes do not make the lines come out
// short.
std::string generator_help() { return wrapped(generator_help_text(), 80); }

// The help before wrapping, where some lines run well past 80 characters and rely on wrapped() to
// break them. The limits and defaults inserted from the ranges, the tables and job_range() follow
// those sources; the default number of jobs is the one for the machine it runs on.
std::string generator_help_text() {
    std::ostringstream s;
    // wrapped() treats each line by itself and does not join them. An option must therefore start
    // with two spaces and a hyphen, and a description broken by hand must bring its own 25 spaces;
    // one left as a single long line gets them when it is wrapped. The keys given to help_of are
    // dereferenced without a test, so each has to name a parameter of the table, spelled with
    // underscores as in t_max.
    s << "Použití: vibsim-gen [VOLBY]\n"
         "Vytvoří sadu syntetických vibračních záznamů rotačního stroje (hřídel, valivé\n"
         "ložisko, převodovka) se zvolenými poruchami a zapíše je jako tabulku CSV: řádek 0\n"
         "je časová osa v sekundách, každý další řádek jeden záznam; nebo do souboru HDF5\n"
         "či MATLAB (časová osa t, záznamy records, štítky a nastavení v souboru) nebo jeden\n"
         "záznam jako zvuk WAV. Stejné volby a stejné semínko dávají bajtově stejný výstup.\n"
         "Desetinná čísla se zadávají s tečkou.\n\n"
         "Sběr dat:\n"
      << help_of("f0") << help_of("fs") << help_of("t_max") << "Ložisko:\n"
      << "  --machine JMÉNO        stroj veřejné sady dat (" << machine_names()
      << "): jeho ložisko, první vzorkovací frekvence a otáčky sady (--fs a --f0 je "
         "změní); přehled: --list-machines\n"
      << help_of("rolling_elements") << help_of("ball_diameter") << help_of("pitch_diameter")
      << help_of("contact_angle") << "Převodovka:\n"
      << help_of("pinion") << help_of("gear") << "Poruchy a složky signálu:\n"
      << "  --faults SEZNAM        oddělené čárkou (prázdný seznam: žádné; výchozí\n"
         "                         imbalance,gearbox):\n"
      << fault_glossary("                           ")
      << "                         rázové poruchy ideálního modelu (" << impact_fault_list()
      << ")\n"
         "                         potřebují --fs alespoň "
      << R::impact_sampling_threshold << " Hz\n"
      << "  --mode real|harmonic   model vad ložiska: real jen rázy; harmonic rázy\n"
         "                         i spektrální čáry (výchozí harmonic, realistický stroj\n"
         "                         real)\n"
         "Model stroje:\n"
      << "  --model ideal|realistic  ideal: dosavadní ideální stroj (výchozí; rázy na mřížce\n"
         "                         vzorků, přesně periodické, jedna rezonance, stálé otáčky);\n"
         "                         realistic: rázy v přesných časech s náhodným skluzem,\n"
         "                         zatěžovací zóna, módy konstrukce, proměnné otáčky,\n"
         "                         míra poruch, síla rázů, pozadí stroje daného odstupem\n"
         "                         (bez --faults má šum); jen pro něj platí:\n"
      << help_of("slip") << help_of("load_zone") << help_of("impact_cv") << help_of("outer_angle")
      << "  --bearing-kind ball|roller  druh ložiska: kuličkové (výchozí) či válečkové;\n"
         "                         zatížení se rozkládá s mocninou 3/2, či 10/9 (stroj\n"
         "                         z katalogu dává svůj druh)\n"
      << help_of("speed_spread") << "  --modes F:Z:G,...      jeden až " << R::max_modes
      << " módy konstrukce: frekvence Hz (pod fs/2),\n"
         "                         poměrný útlum (0 až 1), zisk (výchozí 3000:0.106:1);\n"
         "                         rozsah OD..DO (např. 2000..5000:0.05..0.15:1) losuje\n"
         "                         každý záznam svůj mód (v popiscích)\n"
      << "  --speed constant|ramp|fluctuation\n"
         "                         otáčky v záznamu: stálé (výchozí), rozběh či doběh od --f0\n"
         "                         do --f-end, nebo kolísání o --depth % s periodou --period s\n"
      << help_of("f_end") << help_of("depth") << help_of("period")
      << "  --severity P=M,...     míra poruchy P od 0 (zdravý stroj) do 1 (výchozí 1)\n"
      << help_of("snr") << "  --noise-color white|pink  bílý (výchozí) nebo růžový šum\n"
      << "  --machine-class I|II|III|IV  třída stroje podle normy mohutnosti vibrací\n"
         "                         (ISO 10816-1): I malé stroje (výchozí), II střední, III\n"
         "                         velké na tuhém, IV velké na poddajném základu; míra 1\n"
         "                         nevyváženosti či nesouososti je v pásmu D, 0,3 v B\n"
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
         "                         mohutnosti vibrací; s --phase kód cvičení fáze a směru:\n"
         "                         záznamy všech kanálů, skrytá porucha sdílí 1× a 2×)\n"
      << "  --jobs N               počet vláken, " << job_range().min << " až " << job_range().max
      << " (výchozí počet jader, zde " << job_range().value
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
         "  --channels K,...|all   měřicí místa záznamu: de-h, de-v, de-a (ložisko u spojky "
         "horizontálně, vertikálně, axiálně), nde-h, nde-v, nde-a (ložisko u převodovky) a "
         "tacho (impuls 5 V za otáčku); výchozí de-v, záznam jako dřív; více kanálů zapíše "
         "HDF5 a MATLAB (záznamy × kanály × vzorky), WAV (stopa za kanál) nebo CSV (za řádkem "
         "„# kanál K [jednotka]“ "
         "řádek "
         "kanálu, kanály každého záznamu po sobě); ideální stroj má jen de-v a tacho\n"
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
