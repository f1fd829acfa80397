/*
 * Turns settings given by key into a SetOptions, or into one Czech message that refuses them.
 * Values arrive one at a time through read, which finds the key's table row, choice or handler and
 * stores the value. What settings mean together is checked in finish, because they may come in any
 * order. The first failure is kept in message_ and stops the steps after it. The set given_
 * remembers which keys were named, which lets the checks tell a default from a request. Finally,
 * option_settings turns finished options into the settings that describe the set.
 */
#include "set_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <thread>

#include "exercise.h"
#include "fault_names.h"
#include "learning_options.h"
#include "machines.h"
#include "parameters.h"
#include "parse_text.h"

namespace vibsim {
namespace {

namespace R = ranges;

// True when at least one fault that is switched on is marked as an impact in the fault table; the
// ideal machine's sampling check depends on it.
bool impact_fault_on(const FaultSwitches& f) {
    for (const FaultInfo& i : kFaultTable)
        if (i.impact && f.*i.flag) return true;
    return false;
}

// The keys of the realistic machine alone, refused for the ideal one: its settings of the
// table, then the choices and lists it reads.
std::vector<std::string> realistic_keys() {
    std::vector<std::string> k;
    for (const Parameter& q : kParameters)
        if (q.scope == ParameterScope::Realistic) k.emplace_back(q.key);
    for (const Choice& c : kChoices)
        if (c.scope == ParameterScope::Realistic) k.emplace_back(c.key);
    // These two have handlers of their own and come from neither table above, so they are listed
    // by hand. Another such key known to the realistic machine alone would have to be added here
    // to be refused for the ideal one.
    for (const char* own : {"modes", "severity"}) k.emplace_back(own);
    return k;
}

// A value as text: the command line's as it is; a number in plain notation with a dot and the
// fewest digits that read back exactly (how a refusal quotes it).
std::string text(const SettingValue& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<long long>(&v)) return std::to_string(*i);
    // Plain notation can be long: the largest double has 309 digits before the dot, and the
    // smallest ones need over 320 characters after "0.". The buffer holds any finite value, so the
    // result code is not looked at.
    char buf[400];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, std::get<double>(v), std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

// A whole number in [lo, hi]: a text of digits, a whole number, or a decimal one that is whole.
template <typename T>
bool whole_value(const SettingValue& v, T lo, T hi, T& out) {
    // Text is parsed straight into T and does not pass through floating point, so a long seed
    // keeps all its digits.
    if (const auto* s = std::get_if<std::string>(&v)) return parse_integer<T>(*s, lo, hi, out);
    // From here on the value is a number: 3 and 3.0 both give 3, while 3.5, an infinity and NaN
    // are refused.
    long double x = 0;
    if (const auto* i = std::get_if<long long>(&v))
        x = static_cast<long double>(*i);
    else if (const double d = std::get<double>(v); std::isfinite(d) && d == std::floor(d))
        x = d;
    else
        return false;
    // The range is tested before the cast, since converting a floating value that does not fit the
    // integer type is undefined.
    if (x < static_cast<long double>(lo) || x > static_cast<long double>(hi)) return false;
    out = static_cast<T>(x);
    return true;
}

// A decimal number in [lo, hi]: a text with a dot, or a number as it is.
bool decimal_value(const SettingValue& v, double lo, double hi, double& out) {
    if (const auto* s = std::get_if<std::string>(&v)) return parse_decimal(*s, lo, hi, out);
    const double d = std::holds_alternative<long long>(v)
                         ? static_cast<double>(std::get<long long>(v))
                         : std::get<double>(v);
    // NaN compares false with both bounds and would pass them, so finiteness is tested as well.
    if (!std::isfinite(d) || d < lo || d > hi) return false;
    out = d;
    return true;
}

}  // namespace

const R::Range<int>& job_range() {
    // hardware_concurrency may return 0 when the count is not known; the default is then one job.
    // The range is worked out on the first call and kept.
    static const R::Range<int> jobs{
        1, 256, static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))};
    return jobs;
}

// The underscores of a key become dashes on the command line: "group_by" gives "--group-by".
std::string option_of(std::string_view key) {
    std::string o = "--" + std::string(key);
    for (char& c : o)
        if (c == '_') c = '-';
    return o;
}

// The refusals are shared by two callers, so each message takes the setting's name from here: the
// bare key for Python, the option for the command line. The methods below add the Czech noun in
// the case the sentence needs.
std::string Naming::name(std::string_view key) const {
    return speaker == Speaker::Python ? std::string(key) : option_of(key);
}
// Nominative, for a sentence in which the setting is the subject.
std::string Naming::subject(std::string_view key) const {
    return (speaker == Speaker::Python ? "Parametr " : "Volba ") + name(key);
}
// Accusative, for a setting that something is done to. The Python noun has the same form as in the
// nominative, so just the command line's word differs from subject.
std::string Naming::object(std::string_view key) const {
    return (speaker == Speaker::Python ? "Parametr " : "Volbu ") + name(key);
}
// Instrumental: "by means of" the setting.
std::string Naming::by(std::string_view key) const {
    return (speaker == Speaker::Python ? "parametrem " : "volbou ") + name(key);
}
// Genitive, for something that belongs to the setting.
std::string Naming::of(std::string_view key) const {
    return (speaker == Speaker::Python ? "parametru " : "volby ") + name(key);
}
const char* Naming::several() const { return speaker == Speaker::Python ? "Parametry" : "Volby"; }

// Each key's reading of its value. The table's settings are added from their rows.
struct SetOptionReader::Handlers {
    using Read = void (*)(SetOptionReader&, const std::string& key, const SettingValue&);
    // The transparent comparison lets knows look up a string_view without building a string first.
    std::map<std::string, Read, std::less<>> by_key;

    // On a refusal out keeps its old value and failed_ is set. Callers test failed_ before they
    // use the number; since read does not start after a failure, a set flag there means this very
    // value was refused.
    static void whole(SetOptionReader& r, const std::string& key, const SettingValue& v,
                      long long lo, long long hi, long long& out) {
        if (!whole_value<long long>(v, lo, hi, out))
            r.fail(r.naming_.subject(key) + " přijímá celé číslo od " + text_of(lo) + " do " +
                   text_of(hi) + ", zadáno: „" + text(v) + "“.");
    }
    template <typename T>
    static void whole_in(SetOptionReader& r, const std::string& key, const SettingValue& v,
                         const R::Range<T>& range, T& out) {
        // Read in the widest type and narrowed after the check. The bounds come from a range of T,
        // so an accepted number fits T.
        long long x = 0;
        whole(r, key, v, static_cast<long long>(range.min), static_cast<long long>(range.max), x);
        if (!r.failed_) out = static_cast<T>(x);
    }
    // One of the names of a choice; `pick` takes its index.
    template <typename Pick>
    static void choice(SetOptionReader& r, const std::string& key, const SettingValue& v,
                       const Choice& c, Pick pick) {
        const std::string t = text(v);
        // A choice is made by name alone: a number gets -1 even if it would be a valid index, and
        // is quoted back in the refusal.
        const int k = std::holds_alternative<std::string>(v) ? c.index_of(t) : -1;
        if (k >= 0) return pick(k);
        r.fail(r.naming_.subject(key) + " přijímá " + c.listed() + ", zadáno: „" + t + "“.");
    }
    // The index of a record in a set, from 0.
    static void record_index(SetOptionReader& r, const std::string& key, const SettingValue& v,
                             std::optional<long long>& out) {
        // The bound is the largest set possible, not this set's size, because "records" may be
        // read after this key. check_bearing_and_records compares the index with the real size
        // later.
        long long index = 0;
        if (whole_value<long long>(v, 0, R::records.max - 1, index))
            out = index;
        else
            r.fail(r.naming_.subject(key) + " přijímá pořadí záznamu od 0, zadáno: „" + text(v) +
                   "“.");
    }
    // A setting of the table: in its range, as a whole number where it is one, then held
    // as the engine holds it.
    static void parameter(SetOptionReader& r, const Parameter& q, const SettingValue& v) {
        // The range of a row is in the user's unit, so the value is checked and quoted in that
        // unit first and goes through to_engine just before it is stored.
        if (q.integer) {
            long long x = 0;
            whole(r, q.key, v, static_cast<long long>(q.range.min),
                  static_cast<long long>(q.range.max), x);
            if (!r.failed_) q.set(r.options_.inputs, q.to_engine(static_cast<double>(x)));
            return;
        }
        double x = 0;
        if (!decimal_value(v, q.range.min, q.range.max, x))
            return r.fail(r.naming_.subject(q.key) + " přijímá číslo od " + text_of(q.range.min) +
                          " do " + text_of(q.range.max) + " " + q.unit +
                          " (desetinná tečka), zadáno: „" + text(v) + "“.");
        q.set(r.options_.inputs, q.to_engine(x));
    }
    // "F:ZETA:GAIN[,F:ZETA:GAIN...]": one to three structural modes; each value may be a range
    // "LO..HI" from which every record draws its own.
    static void modes(SetOptionReader& r, const std::string& value) {
        // The modes are written in place while reading. After a refusal some of them may already
        // be replaced although mode_count is not, so the options must not be used then.
        RealisticModel& m = r.options_.inputs.realistic;
        const std::string usage =
            r.naming_.subject("modes") + " přijímá jeden až " + text_of(R::max_modes) +
            " módy F:ZETA:ZISK oddělené čárkou (frekvence " + text_of(R::mode_freq.min) + " až " +
            text_of(R::mode_freq.max) + " Hz, poměrný útlum " + text_of(R::mode_zeta.min) + " až " +
            text_of(R::mode_zeta.max) + ", zisk " + text_of(R::mode_gain.min) + " až " +
            text_of(R::mode_gain.max) + ", desetinná tečka; rozsah OD..DO losuje každý záznam " +
            "svou hodnotu), zadáno: „" + value + "“.";
        // A value, or a range whose upper end goes to `to` (0 when the value is fixed).
        auto value_or_range = [](const std::string& text, const R::Range<double>& range, double& lo,
                                 double& to) {
            const std::size_t dots = text.find("..");
            // Reset first, so that a fixed value also clears an upper end left from the defaults.
            // "2000..2500" gives lo 2000 and to 2500; "2000..2000" leaves to at 0 and counts as
            // fixed.
            to = 0;
            if (dots == std::string::npos) return parse_decimal(text, range.min, range.max, lo);
            double hi = 0;
            if (!parse_decimal(text.substr(0, dots), range.min, range.max, lo) ||
                !parse_decimal(text.substr(dots + 2), range.min, range.max, hi) || hi < lo)
                return false;
            if (hi > lo) to = hi;
            return true;
        };
        const std::vector<std::string> items = split(value, ',');
        // The upper limit has to be tested before the loop, which uses the item's position as an
        // index into the modes of the model.
        if (items.empty() || items.size() > static_cast<std::size_t>(R::max_modes))
            return r.fail(usage);
        for (std::size_t k = 0; k < items.size(); ++k) {
            const std::vector<std::string> parts = split(items[k], ':');
            StructuralMode& mode = m.modes[k];
            if (parts.size() != 3 || !value_or_range(parts[0], R::mode_freq, mode.f, mode.f_to) ||
                !value_or_range(parts[1], R::mode_zeta, mode.zeta, mode.zeta_to) ||
                !value_or_range(parts[2], R::mode_gain, mode.gain, mode.gain_to))
                return r.fail(usage);
        }
        // Set last, once each item has been accepted. Modes beyond this count keep their defaults
        // and are not looked at by the check in check_machine_and_model.
        m.mode_count = static_cast<int>(items.size());
    }
    // "NAME=V,...": the severity 0..1 of faults of the table, each named once.
    // The channels a record holds: names of the table joined by commas, each once, or "all".
    static void channels(SetOptionReader& r, const std::string& list) {
        const Naming& n = r.naming_;
        std::vector<ChannelId>& out = r.options_.inputs.channels;
        std::string bad;
        // On failure, bad carries the name that was not recognised, for the message.
        if (!parse_channels(list, out, bad)) {
            std::string known;
            for (const ChannelInfo& c : kChannels)
                known += std::string(known.empty() ? "" : ", ") + c.name;
            return r.fail(n.subject("channels") + ": neznámý kanál „" + bad + "“; kanály jsou " +
                          known + " (nebo all, všechny).");
        }
        // Compares each channel with those before it. A repeated channel is refused, not dropped,
        // so the caller's list and the record's channels agree.
        for (std::size_t k = 0; k < out.size(); ++k)
            for (std::size_t j = 0; j < k; ++j)
                if (out[j] == out[k])
                    return r.fail(n.subject("channels") + " uvádí kanál " +
                                  channel_info(out[k]).name + " dvakrát; uveďte ho jednou.");
    }
    // Stores each severity by its fault row. Whether the fault is switched on cannot be asked yet,
    // since "faults" may be read later, so the rows are noted in severity_named_ and
    // realistic_consistency checks them at the end.
    static void severities(SetOptionReader& r, const std::string& value) {
        const Naming& n = r.naming_;
        const std::vector<std::string> items = split(value, ',');
        if (items.empty())
            return r.fail(n.subject("severity") +
                          " potřebuje aspoň jednu poruchu s mírou (zápis porucha=míra, např. "
                          "bpfo=0.4).");
        for (const std::string& item : items) {
            const std::size_t eq = item.find('=');
            const std::string name = item.substr(0, eq);
            const std::size_t row = severity_row(name);
            if (row == kFaultCount)
                return r.fail(n.subject("severity") + ": neznámá porucha „" + name +
                              "“; možné jsou: " + fault_names(false) +
                              " (zápis porucha=míra, např. bpfo=0.4).");
            double v = 0;
            if (eq == std::string::npos ||
                !parse_decimal(item.substr(eq + 1), R::severity.min, R::severity.max, v))
                return r.fail(n.subject("severity") + " přijímá u poruchy " + name +
                              " míru od 0 do 1 (desetinná tečka), zadáno: „" + item + "“.");
            // The insert both detects a fault named twice and notes the row for the later check.
            if (!r.severity_named_.insert(row).second)
                return r.fail(n.subject("severity") + ": míra poruchy " + name +
                              " je zadána dvakrát; zadejte ji jednou.");
            r.options_.inputs.realistic.severity[row] = v;
        }
    }
    static void faults(SetOptionReader& r, const std::string& value) {
        FaultSwitches& out = r.options_.inputs.faults;
        // The list replaces the default faults and does not add to them. An empty text splits into
        // no names and so switches every fault off, the noise included.
        out = FaultSwitches{};
        for (const std::string& name : split(value, ',')) {
            bool known = false;
            for (const FaultInfo& f : kFaultTable)
                if (name == f.name) {
                    out.*f.flag = true;
                    known = true;
                }
            if (!known)
                return r.fail(r.naming_.subject("faults") + ": neznámá porucha „" + name +
                              "“; možné jsou: " + fault_names(true) +
                              " (oddělené čárkou, prázdný seznam: žádné).");
        }
    }
    // The names are just checked and collected here. Bearing, sampling rate and speed are taken
    // from the catalogue in check_machine_and_model, when it is known which of them were given
    // separately.
    static void machines(SetOptionReader& r, const std::string& key, const std::string& value) {
        std::vector<std::string>& out = r.options_.machines;
        for (const std::string& name : split(value, ',')) {
            if (!machine_named(name))
                return r.fail(r.naming_.subject(key) + ": neznámý stroj „" + name +
                              "“; možné jsou: " + machine_names() +
                              (r.naming_.speaker == Naming::Speaker::Python
                                   ? " (více strojů jako seznam; přehled: vibsim.MACHINES)."
                                   : " (více strojů oddělte čárkou; přehled: vibsim-gen "
                                     "--list-machines)."));
            if (std::find(out.begin(), out.end(), name) != out.end())
                return r.fail(r.naming_.subject(key) + ": stroj " + name +
                              " je zadán dvakrát; každý stroj zadejte jednou.");
            out.push_back(name);
        }
        // An empty text yields no names, so the loop above has nothing to refuse and the missing
        // machine is reported here.
        if (out.empty())
            r.fail(r.naming_.subject(key) + " potřebuje jméno stroje: " + machine_names() + ".");
    }

    // The entries capture nothing, because only such lambdas convert to the plain function pointer
    // Read; whatever they need comes through the reader passed in. The entry for "components"
    // ignores its value: naming the key switches it on.
    Handlers() {
        // Composite values are read from their text; a number given to them is refused as
        // the text it spells.
        by_key = {
            {"faults", [](auto& r, auto&, auto& v) { faults(r, text(v)); }},
            {"records",
             [](auto& r, auto& k, auto& v) { whole_in(r, k, v, R::records, r.options_.records); }},
            {"seed",
             [](auto& r, auto& k, auto& v) {
                 // Read apart from whole, whose long long ends at half of what an unsigned 64-bit
                 // seed can hold.
                 std::uint64_t s = 0;
                 if (whole_value<std::uint64_t>(v, 0, UINT64_MAX, s))
                     r.options_.seed = s;
                 else
                     r.fail(r.naming_.subject(k) +
                            " přijímá celé číslo od 0 do 18446744073709551615, zadáno: „" +
                            text(v) + "“.");
             }},
            {"record",
             [](auto& r, auto& k, auto& v) { record_index(r, k, v, r.options_.only_record); }},
            {"first", [](auto& r, auto& k, auto& v) { record_index(r, k, v, r.options_.first); }},
            {"count",
             [](auto& r, auto& k, auto& v) {
                 // Read through a local, because the option is optional and must stay empty after
                 // a refusal; whether the range fits the set is left to check_bearing_and_records.
                 long long c = 0;
                 whole(r, k, v, R::records.min, R::records.max, c);
                 if (!r.failed_) r.options_.count = c;
             }},
            {"exercise", [](auto& r, auto&, auto& v) { r.options_.exercise = text(v); }},
            {"machine", [](auto& r, auto& k, auto& v) { machines(r, k, text(v)); }},
            {"vary",
             [](auto& r, auto&, auto& v) {
                 // The parser returns its refusal as text, and check turns a text that is not
                 // empty into a failure.
                 r.check(parse_vary(text(v), r.options_.design.vary, r.naming_));
             }},
            {"degradation",
             [](auto& r, auto&, auto& v) {
                 // A flag of its own is needed because a Degradation has a fault row even when no
                 // degradation was asked for.
                 r.options_.design.degrading = true;
                 r.check(parse_degradation(text(v), r.options_.design.degradation, r.naming_));
             }},
            {"split",
             [](auto& r, auto&, auto& v) {
                 r.check(parse_split(text(v), r.options_.design.split, r.naming_));
             }},
            {"group_by", [](auto& r, auto&,
                            auto& v) { r.check(parse_group_by(text(v), r.group_by_, r.naming_)); }},
            {"run_length",
             [](auto& r, auto& k, auto& v) {
                 whole_in(r, k, v, R::records, r.options_.design.run_length);
             }},
            {"conditions",
             [](auto& r, auto& k, auto& v) {
                 whole_in(r, k, v, R::Range<int>{1, 1000000, 1}, r.options_.design.conditions);
             }},
            {"dtype",
             [](auto& r, auto& k, auto& v) {
                 // This choice goes into options_.float32 and not into the machine's inputs, so it
                 // is described here and picked by its own lambda; index 1 is "float32".
                 static const Choice precision{
                     "dtype", ParameterScope::Machine, {"float64", "float32"}, "", nullptr,
                     nullptr};
                 choice(r, k, v, precision, [&](int c) { r.options_.float32 = c == 1; });
             }},
            {"jobs",
             [](auto& r, auto& k, auto& v) { whole_in(r, k, v, job_range(), r.options_.jobs); }},
            {"modes", [](auto& r, auto&, auto& v) { modes(r, text(v)); }},
            {"severity", [](auto& r, auto&, auto& v) { severities(r, text(v)); }},
            {"components", [](auto& r, auto&, auto&) { r.options_.components = true; }},
            {"channels", [](auto& r, auto&, auto& v) { channels(r, text(v)); }},
        };
    }
    static const Handlers& all() {
        // Built on the first use and then shared by all readers. Nothing about one reading is kept
        // in it, so readers do not affect each other.
        static const Handlers h;
        return h;
    }
    // The table's settings by their rows.
    static const Parameter* row(std::string_view key) {
        for (const Parameter& q : kParameters)
            if (key == q.key) return &q;
        return nullptr;
    }
};

// The defaults are in place before the first read, so a key that is not given keeps its default
// and the checks in finish work on complete options.
SetOptionReader::SetOptionReader(Naming naming) : naming_(naming) {
    options_.inputs = default_inputs();  // the window's defaults
    options_.records = R::records.value;
    options_.jobs = job_range().value;
}

// Looks in the same three places as read, so a key known here is not refused there as unknown. It
// says nothing about the value.
bool SetOptionReader::knows(std::string_view key) {
    return Handlers::row(key) || choice_named(std::string(key)) ||
           Handlers::all().by_key.count(key) > 0;
}

void SetOptionReader::fail(std::string message) {
    // The first refusal wins. Later checks may therefore call fail in a row without hiding the
    // message that came before.
    if (failed_) return;
    failed_ = true;
    message_ = std::move(message);
}

void SetOptionReader::check(const std::string& message) {
    if (!message.empty()) fail(message);
}

bool SetOptionReader::read(const std::string& key, const SettingValue& value) {
    if (failed_) return false;
    // The key is noted before its value is read, so a second mention is refused whatever its
    // value. The checks in finish ask this same set whether a key was given.
    if (!given_.insert(key).second) {
        fail(naming_.subject(key) + " je zadána dvakrát; zadejte ji jednou.");
        return false;
    }
    // The order decides who reads a key: a row of the parameter table comes first, then a choice,
    // then the handlers. A handler whose key is also in a table would not be reached.
    if (const Parameter* q = Handlers::row(key))
        Handlers::parameter(*this, *q, value);
    else if (const Choice* c = choice_named(key))
        Handlers::choice(*this, key, value, *c, [&](int k) { c->set(options_.inputs, k); });
    else if (const auto h = Handlers::all().by_key.find(key); h != Handlers::all().by_key.end())
        h->second(*this, key, value);
    else
        fail(naming_.subject(key) + ": neznámé nastavení.");
    return !failed_;
}

// What the labels of a realistic set state must be in its records: a setting of the noise
// describes the noise only when the noise is on, a severity a fault that is on and whose
// severity nothing else sets. Empty, or the Czech message.
std::string SetOptionReader::realistic_consistency() const {
    const SetOptions& o = options_;
    const Naming& n = naming_;
    const FaultSwitches& on = o.inputs.faults;
    bool snr_varied = false;
    // Drawing the noise level by vary counts as setting it, just like giving snr itself.
    for (const Variation& v : o.design.vary)
        snr_varied = snr_varied || v.what == Variation::What::Snr;
    // By now check_machine_and_model has switched the noise on unless the faults were listed, so
    // this refuses a list that leaves the noise out.
    if (!on.noise && (given("snr") || given("noise_color") || snr_varied)) {
        std::string named;
        for (const char* own : {"snr", "noise_color"})
            if (given(own)) named += (named.empty() ? "" : ", ") + n.name(own);
        if (snr_varied) named += (named.empty() ? "" : ", ") + n.name("vary") + " snr";
        return std::string(n.several()) + " šumu (" + named +
               ") platí jen se zapnutým šumem: přidejte noise do " + n.name("faults") +
               " (bez něj záznamy žádný šum nemají a popisky by jej uváděly).";
    }
    // Goes through the rows the caller named, not the whole severity array, whose other entries
    // are defaults that nobody asked for.
    for (const std::size_t row : severity_named_) {
        const FaultInfo& f = kFaultTable[row];
        if (!(on.*f.flag))
            return n.subject("severity") + " dává míru poruše " + f.name +
                   ", která není zapnuta: přidejte ji do " + n.name("faults") +
                   ", nebo její míru vynechte.";
        // A severity may have one source. A fixed one next to a growth or a draw of the same fault
        // would leave the label open to two readings.
        if (o.design.degrading && o.design.degradation.fault_row == row)
            return std::string("Míru poruchy ") + f.name + " dává běh do selhání (" +
                   n.name("degradation") + "); nelze ji zároveň zadat " + n.by("severity") + ".";
        for (const Variation& v : o.design.vary)
            if (v.what == Variation::What::Severity && v.fault_row == row)
                return std::string("Míru poruchy ") + f.name + " losuje " + n.name("vary") +
                       " severity." + f.name + "; nelze ji zároveň zadat " + n.by("severity") + ".";
    }
    return {};
}

// The machine of the catalogue, the layout of a set built for learning, and what only the
// realistic machine knows.
void SetOptionReader::check_machine_and_model(bool whole_set) {
    SetOptions& o = options_;
    const Naming& n = naming_;
    CycleInputs& in = o.inputs;
    RealisticModel& rm = in.realistic;
    if (!o.machines.empty()) {
        // With several machines, the first one fills the inputs, while design_options collects the
        // bearings of them all. The lookup succeeds because the names were checked when they were
        // read.
        const CatalogueMachine* m = machine_named(o.machines.front());
        // The machine of a public data set: its bearing as the set gives it, and the set's
        // first sampling rate and shaft speed unless others are asked for.
        for (const char* own :
             {"rolling_elements", "ball_diameter", "pitch_diameter", "contact_angle"})
            if (given(own))
                return fail(n.object(own) + " nelze spojit s " + n.name("machine") +
                            ": ložisko dává stroj z katalogu.");
        if (given("bearing_kind"))
            return fail(n.object("bearing_kind") + " nelze spojit s " + n.name("machine") +
                        ": druh ložiska dává stroj z katalogu.");
        in.bearing = m->bearing;
        // The first listed rate and speed are used unless the caller gave others. The catalogue
        // speed is in revolutions per minute: 1800 becomes 30 Hz.
        if (!given("fs")) in.fs = m->rates[0];
        if (!given("f0")) in.f0 = m->rpm[0] / 60.0;
        // The set's machine runs at its published speed, not about it.
        if (!given("speed_spread")) rm.speed_spread = 0.0;
    }
    // Comes after the catalogue machine is applied, since the limit on a varied resonance is
    // compared with the sampling rate just set. It comes before the split by model because a
    // learning set may also be made of the ideal machine.
    check(design_options(o, given_, group_by_, whole_set, n));
    if (failed_) return;
    // The realistic machine's settings mean nothing to the ideal one: said rather than ignored.
    if (in.model != MachineModel::Realistic) {
        for (const ChannelId c : in.channels)
            if (c != kReferenceChannel && c != ChannelId::Tacho)
                return fail(n.subject("channels") + ": ideální stroj se měří jen v jednom místě (" +
                            channel_info(kReferenceChannel).name +
                            ") a otáčkovou značkou (tacho); kanál " + channel_info(c).name +
                            " má jen realistický stroj (" + n.name("model") + " realistic).");
        // Only keys that were given are refused; the defaults of the realistic settings remain in
        // the options and do no harm to an ideal set.
        for (const std::string& own : realistic_keys())
            if (given(own))
                return fail(n.subject(own) + " platí jen pro realistický stroj (" +
                            n.name("model") + " realistic).");
        return;
    }
    // What the realistic machine does unless asked otherwise: impacts without the plain lines
    // of their frequencies (which would hand the answer to the plain spectrum), and its
    // background, which a real sensor always records.
    if (!given("mode")) in.waveform_real = true;
    // Must come before realistic_consistency: with snr given and no fault list, the noise is on by
    // the time that check asks for it. A list that was given is left as it is, with or without
    // noise.
    if (!given("faults")) in.faults.noise = true;
    if (given("f_end") && rm.speed != SpeedProfile::Ramp)
        fail(n.subject("f_end") + " platí jen pro rozběh či doběh (" + n.name("speed") + " ramp).");
    else if ((given("depth") || given("period")) && rm.speed != SpeedProfile::Fluctuation)
        fail(std::string(n.several()) + " " + n.name("depth") + " a " + n.name("period") +
             " platí jen pro kolísání otáček (" + n.name("speed") + " fluctuation).");
    // Asked separately from the test above, because here the profile is right and its end is
    // missing. The default end frequency does not count; the ramp's end has to be named.
    if (rm.speed == SpeedProfile::Ramp && !given("f_end"))
        fail("Rozběh či doběh (" + n.name("speed") + " ramp) potřebuje koncovou frekvenci " +
             n.name("f_end") + ".");
    // The upper end is 0 for a fixed mode, so the larger of the two is the highest frequency a
    // record can draw. At 10000 Hz sampling, a mode of 4000..6000 is refused since 6000 is above
    // 5000. Default modes are tested too, so lowering fs alone can bring this refusal; the message
    // counts modes from 1.
    for (int k = 0; !failed_ && k < rm.mode_count; ++k)
        if (const StructuralMode& mode = rm.modes[static_cast<std::size_t>(k)];
            std::max(mode.f, mode.f_to) >= in.fs / 2.0)
            fail("Mód " + text_of(k + 1) + " (" + text_of(std::max(mode.f, mode.f_to)) +
                 " Hz) musí ležet pod polovinou vzorkovací frekvence (" + text_of(in.fs / 2.0) +
                 " Hz): zvyšte " + n.name("fs") + " nebo snižte frekvenci módu.");
    if (!failed_) check(realistic_consistency());
}

// An exercise is the machine: its own settings, mode and hidden faults, and its records
// come from its seed, so that a class gets the teacher's very records.
void SetOptionReader::apply_exercise() {
    SetOptions& o = options_;
    const std::optional<ExerciseCode> code = parse_exercise_code(*o.exercise);
    if (!code)
        return fail("Kód cvičení „" + *o.exercise +
                    "“ není platný: zkontrolujte jej (11 znaků bez pomlčky, u realistického "
                    "cvičení s R a u cvičení fáze s P na začátku 12; číslice 2–9 a písmena A–Z bez "
                    "I, L a O; poslední "
                    "znak je kontrolní).");
    // What the exercise decides itself may not be given beside it. Just the keys the caller named
    // are refused; their defaults are simply replaced below.
    for (const char* own : {"f0", "fs", "t_max", "rolling_elements", "ball_diameter",
                            "pitch_diameter", "contact_angle", "pinion", "gear", "faults", "mode",
                            "seed", "model", "machine", "channels"})
        if (given(own))
            return fail(naming_.object(own) + " nelze spojit s " + naming_.name("exercise") +
                        ": stroj, poruchy i semínko dává cvičení.");
    // Replaces the inputs as a whole, with what check_machine_and_model put there, so it has to
    // run after that step and before the checks of the bearing and the sampling rate. Options held
    // outside the inputs, such as the number of records, stay.
    o.inputs = draw_exercise(code->seed, code->kind).machine;
    o.seed = code->seed;
}

// The bearing's diameters, the ideal machine's sampling gate, and which records of the set.
void SetOptionReader::check_bearing_and_records() {
    // Runs after an exercise has been applied, so it judges the machine that will really be used,
    // the caller's or the exercise's.
    const SetOptions& o = options_;
    const Naming& n = naming_;
    const CycleInputs& in = o.inputs;
    // Equal diameters are refused as well.
    if (in.bearing.d >= in.bearing.p)
        fail("Průměr valivého tělesa (" + n.name("ball_diameter") + " " + text_of(in.bearing.d) +
             " mm) musí být menší než roztečný průměr (" + n.name("pitch_diameter") + " " +
             text_of(in.bearing.p) + " mm).");
    // The ideal machine's 3 kHz ring needs the rate; the realistic one's modes are checked above.
    if (in.model == MachineModel::Ideal && impact_fault_on(in.faults) &&
        in.fs < R::impact_sampling_threshold)
        fail("Rázové poruchy ideálního modelu (" + impact_fault_list() +
             ") potřebují vzorkovací frekvenci (" + n.name("fs") + ") alespoň " +
             text_of(R::impact_sampling_threshold) + " Hz, zadáno " + text_of(in.fs) +
             " Hz; realistický model (" + n.name("model") + " realistic) je nepotřebuje.");
    // Indexes count from 0, so a set of 100 records ends at 99. The comparison had to wait until
    // here, where the final number of records is known.
    if (o.only_record && *o.only_record >= o.records)
        fail(n.subject("record") + " přijímá pořadí od 0 do " + text_of(o.records - 1) +
             " (počet záznamů " + n.name("records") + " je " + text_of(o.records) + ").");
    // record is a short form of first with count 1; giving both forms would select the records
    // twice.
    if (o.only_record && (o.first || o.count))
        fail(n.object("record") + " nelze spojit s " + n.name("first") + " a " + n.name("count") +
             " (" + n.name("record") + " K je " + n.name("first") + " K " + n.name("count") +
             " 1).");
    // Without first, the piece starts at the beginning, and count alone then takes the leading
    // records.
    const long long first = o.first.value_or(0);
    if (!failed_ && first >= o.records)
        fail(n.subject("first") + " přijímá pořadí od 0 do " + text_of(o.records - 1) +
             " (počet záznamů " + n.name("records") + " je " + text_of(o.records) + ").");
    // In a set of 100, first 90 with count 10 ends exactly at the last record and passes, while
    // count 11 gives 101 and is refused.
    if (!failed_ && o.count && first + *o.count > o.records)
        fail("Záznamy " + n.name("first") + " " + text_of(first) + " " + n.name("count") + " " +
             text_of(*o.count) + " přesahují sadu (záznamů v sadě: " + text_of(o.records) + ", " +
             n.name("records") + ").");
}

void SetOptionReader::check_components() {
    // Asked by finish for a piece of a set but not for a whole one. It looks at the final model,
    // after an exercise may have replaced it.
    if (options_.components && options_.inputs.model != MachineModel::Realistic)
        fail("Složky záznamů (" + naming_.name("components") + ") dává jen realistický stroj (" +
             naming_.name("model") + " realistic).");
}

// To be called once, after the last read: design_options appends to the layout, so a second call
// would add the bearings and speeds again. The steps build on each other, each using inputs
// settled by the one before, and a failure skips the rest. The options are complete when this
// returns true.
bool SetOptionReader::finish(bool whole_set) {
    if (!failed_) check_machine_and_model(whole_set);
    if (!failed_ && options_.exercise) apply_exercise();
    if (!failed_) check_bearing_and_records();
    if (!failed_ && !whole_set) check_components();
    return !failed_;
}

std::string impact_fault_list() {
    // The names are gathered first because the last one is joined differently, by the Czech "and":
    // three names read "x, y a z", two read "x a z", and a single one stands alone.
    std::vector<std::string> names;
    for (const FaultInfo& i : kFaultTable)
        if (i.impact) names.emplace_back(i.name);
    std::string s;
    for (std::size_t k = 0; k < names.size(); ++k)
        s += (k == 0 ? "" : k + 1 == names.size() ? " a " : ", ") + names[k];
    return s;
}

std::vector<Setting> option_settings(const SetOptions& o, std::size_t samples) {
    std::vector<Setting> s = set_settings(o.inputs, samples);
    // A severity that each run draws (--vary severity.X) or that grows over each run
    // (--degradation) is in every record's label, not one setting of the set.
    auto drawn = [&o](std::size_t row) {
        // The degrading flag is asked first, since the fault row holds a value even when no
        // degradation was requested and would otherwise remove that fault's severity.
        if (o.design.degrading && o.design.degradation.fault_row == row) return true;
        for (const Variation& v : o.design.vary)
            if (v.what == Variation::What::Severity && v.fault_row == row) return true;
        return false;
    };
    // set_settings has listed severities as fixed settings; those that differ between records are
    // taken out again by their field name. If the name is not in the list, nothing is erased.
    for (std::size_t row = 0; row < kFaultCount; ++row)
        if (drawn(row)) {
            const std::string name = field_name(std::string("severity_") + kFaultTable[row].name);
            s.erase(std::remove_if(s.begin(), s.end(),
                                   [&name](const Setting& x) { return x.name == name; }),
                    s.end());
        }
    // One machine is written as a plain text and several as a list, so the type of the value
    // depends on their number. Without a catalogue machine there is no such setting.
    if (o.machines.size() == 1) s.push_back({"machine", o.machines[0]});
    if (o.machines.size() > 1) s.push_back({"machine", o.machines});
    // The layout's settings go after the machine and before the optional entries, so the order of
    // the description is fixed by the order of these steps.
    const std::vector<Setting> design = design_settings(o.design);
    s.insert(s.end(), design.begin(), design.end());
    if (o.components) s.push_back({"components", component_names(o.inputs)});
    // Stated only when it differs from the default; a set in float64 has no dtype entry.
    if (o.float32) s.push_back({"dtype", std::string("float32")});
    // Only where channels were asked for, so that a set of the one channel states what every
    // earlier version's did.
    if (!o.inputs.channels.empty()) {
        std::vector<std::string> names;
        for (const ChannelId c : o.inputs.channels) names.emplace_back(channel_info(c).name);
        s.push_back({"channels", names});
    }
    return s;
}

}  // namespace vibsim
