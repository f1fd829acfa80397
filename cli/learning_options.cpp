/*
 * Turns the texts of the learning-set options into the design of a data set and then checks the
 * design against the rest of the options. Each parser handles the value of one option by itself
 * and returns an empty string on success or a Czech message on failure. design_options comes after
 * them: it reads the variations, degradation and split already stored in the options, refuses
 * combinations that contradict each other, and fills in what follows from the others, such as
 * bearings, speeds, the grouping and the seed. Faults are passed around as row numbers of
 * kFaultTable, with kFaultCount meaning that none was found.
 */
#include "learning_options.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "faults.h"
#include "machines.h"
#include "parameters.h"
#include "parse_text.h"
#include "random_source.h"
#include "ranges.h"

namespace vibsim {
namespace {

namespace R = ranges;

// A parameter --vary draws: its name, what it sets, its admitted range and unit; a setting of
// the table takes them from its row.
struct VariedInfo {
    // Compared with the part of an item before its first dot, so a name holding a dot would never
    // be found.
    const char* name;
    Variation::What what;
    // Both ends of a requested interval must lie in it; parse_vary also quotes it in its message.
    R::Range<double> range;
    // Empty for a quantity without a unit; range_text then leaves out the space before it too.
    const char* unit;
};
// The row found is used without a test for null, so this may be called only for a quantity that
// varied_setting knows.
VariedInfo of_setting(const char* name, Variation::What what) {
    const Parameter* q = varied_setting(what);
    return {name, what, q->range, q->unit};
}
// The order here is the order in which error messages list the names. variation_name searches the
// same table, so a quantity without a row would get an empty name.
const VariedInfo kVaried[] = {
    {"speed", Variation::What::Speed, R::input_freq, "Hz"},
    {"severity", Variation::What::Severity, R::severity, ""},
    of_setting("slip", Variation::What::Slip),
    {"resonance", Variation::What::Resonance, R::mode_freq, "Hz"},
    of_setting("snr", Variation::What::Snr),
    of_setting("load-zone", Variation::What::LoadZone),
};

// Noise is told apart by its flag, a pointer to member, not by its name, so renaming its row
// changes nothing here. fault_row skips it by the same test, which keeps the list offered in
// messages equal to what is accepted.
std::string fault_names_but_noise() {
    std::string s;
    for (const FaultInfo& f : kFaultTable)
        if (f.flag != &FaultSwitches::noise) s += (s.empty() ? "" : ", ") + std::string(f.name);
    return s;
}

// The row of a fault other than noise by its name; kFaultCount for none.
std::size_t fault_row(const std::string& name) {
    for (std::size_t k = 0; k < kFaultCount; ++k)
        if (name == kFaultTable[k].name && kFaultTable[k].flag != &FaultSwitches::noise) return k;
    return kFaultCount;
}

std::string range_text(const R::Range<double>& r, const char* unit) {
    return text_of(r.min) + " až " + text_of(r.max) + (*unit ? std::string(" ") + unit : "");
}

}  // namespace

// Gives back the spelling parse_vary accepts: the fault's name is joined after a dot for a
// severity, and other quantities use the table's name as it is.
std::string variation_name(const Variation& v) {
    for (const VariedInfo& i : kVaried)
        if (i.what == v.what)
            return v.what == Variation::What::Severity
                       ? std::string("severity.") + kFaultTable[v.fault_row].name
                       : i.name;
    return {};
}

// Items are appended to `out` one by one as they pass, without clearing it first. After an error,
// the items before the faulty one are still there, so the caller must not use the list then.
std::string parse_vary(const std::string& value, std::vector<Variation>& out) {
    std::string names;
    for (const VariedInfo& i : kVaried)
        names += (names.empty() ? "" : ", ") + std::string(i.name) +
                 (i.what == Variation::What::Severity ? ".PORUCHA" : "");
    const std::vector<std::string> items = split(value, ',');
    if (items.empty())
        return "Volba --vary potřebuje aspoň jeden parametr JMÉNO=OD:DO (" + names + ").";
    std::set<std::string> seen;
    for (const std::string& item : items) {
        // Without an equals sign `eq` is npos and substr takes the whole item as the name; the
        // missing range is caught further down. A missing dot likewise makes `head` the whole
        // name.
        const std::size_t eq = item.find('=');
        const std::string name = item.substr(0, eq);
        const std::size_t dot = name.find('.');
        const std::string head = name.substr(0, dot);
        const VariedInfo* info = nullptr;
        for (const VariedInfo& i : kVaried)
            if (head == i.name) info = &i;
        // The two sides must agree: a severity needs a dot and a fault, and nothing else may have
        // one. Both a bare "severity" and "speed.x" are refused here.
        if (!info || (dot != std::string::npos) != (info->what == Variation::What::Severity))
            return "Volba --vary: neznámý parametr „" + name + "“; možné jsou: " + names +
                   " (zápis JMÉNO=OD:DO, např. speed=20:40,severity.bpfo=0.1:1).";
        Variation v{info->what, 0, 0, 0};
        if (info->what == Variation::What::Severity) {
            v.fault_row = fault_row(name.substr(dot + 1));
            if (v.fault_row == kFaultCount)
                return "Volba --vary: neznámá porucha „" + name.substr(dot + 1) +
                       "“ u míry poruchy; možné jsou: " + fault_names_but_noise() + ".";
        }
        // The full name is the key, not the head, so severities of two different faults may stand
        // in one list while the same one twice may not.
        if (!seen.insert(name).second)
            return "Volba --vary: parametr " + name + " je zadán dvakrát; zadejte jej jednou.";
        const std::vector<std::string> ends =
            eq == std::string::npos ? std::vector<std::string>{} : split(item.substr(eq + 1), ':');
        // The size is tested first, since ends[0] and ends[1] exist only when it is 2. An item
        // without an equals sign has no ends and gets this message as well.
        if (ends.size() != 2 || !parse_decimal(ends[0], info->range.min, info->range.max, v.lo) ||
            !parse_decimal(ends[1], info->range.min, info->range.max, v.hi))
            return "Volba --vary přijímá u parametru " + name + " rozsah OD:DO v mezích " +
                   range_text(info->range, info->unit) + " (desetinná tečka), zadáno: „" + item +
                   "“.";
        // Equal ends pass, which makes an interval of a single value. For speed=40:20 the message
        // suggests speed=20:40.
        if (v.hi < v.lo)
            return "Volba --vary: rozsah parametru " + name + " je obrácený (" + ends[0] + " > " +
                   ends[1] + "); zadejte nejprve dolní mez, např. " + name + "=" + ends[1] + ":" +
                   ends[0] + ".";
        out.push_back(v);
    }
    return {};
}

// The first item is the fault and the rest are key=value pairs in any order. `out` is reset before
// reading, so a key left out keeps the default of Degradation; after an error it may be partly
// filled.
std::string parse_degradation(const std::string& value, Degradation& out) {
    const std::string usage =
        "Volba --degradation přijímá poruchu a volitelně onset=ZLOMEK (začátek poškození jako "
        "zlomek životnosti běhu, 0 až 0.99, výchozí 0.5), rate=R (rychlost exponenciálního "
        "růstu, 0 až 50, výchozí 5) a interval=S (sekundy mezi záznamy běhu, 0.001 až 10000000, "
        "výchozí 600), např. bpfo,onset=0.3,rate=4; zadáno: „" +
        value + "“.";
    const std::vector<std::string> items = split(value, ',');
    if (items.empty()) return usage;
    out = Degradation{};
    out.fault_row = fault_row(items[0]);
    if (out.fault_row == kFaultCount)
        return "Volba --degradation: neznámá porucha „" + items[0] +
               "“; možné jsou: " + fault_names_but_noise() + ".";
    std::set<std::string> seen;
    for (std::size_t k = 1; k < items.size(); ++k) {
        const std::size_t eq = items[k].find('=');
        const std::string key = items[k].substr(0, eq);
        const std::string v = eq == std::string::npos ? std::string() : items[k].substr(eq + 1);
        // The insertion comes first, so a repeated key fails before its value could overwrite the
        // earlier one. An unknown key ends in the final false.
        const bool ok = seen.insert(key).second &&
                        (key == "onset"      ? parse_decimal(v, 0.0, 0.99, out.onset)
                         : key == "rate"     ? parse_decimal(v, 0.0, 50.0, out.rate)
                         : key == "interval" ? parse_decimal(v, 0.001, 1e7, out.interval)
                                             : false);
        if (!ok) return usage;
    }
    return {};
}

// Names and fractions are filled in step, so that one index means the same part in both;
// design_options relies on it. A share of 0 is accepted, but at least two parts are required.
std::string parse_split(const std::string& value, SplitPlan& out) {
    const std::string usage =
        "Volba --split přijímá části JMÉNO=PODÍL oddělené čárkou (jména z malých písmen, číslic "
        "a _, podíly od 0 do 1 s desetinnou tečkou, dohromady 1), např. "
        "train=0.7,val=0.15,test=0.15; zadáno: „" +
        value + "“.";
    out.names.clear();
    out.fractions.clear();
    double sum = 0;
    for (const std::string& item : split(value, ',')) {
        const std::size_t eq = item.find('=');
        const std::string name = item.substr(0, eq);
        double f = 0;
        const bool named = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        });
        if (eq == std::string::npos || !named || !parse_decimal(item.substr(eq + 1), 0.0, 1.0, f))
            return usage;
        if (std::find(out.names.begin(), out.names.end(), name) != out.names.end())
            return "Volba --split: část " + name + " je zadána dvakrát.";
        out.names.push_back(name);
        out.fractions.push_back(f);
        sum += f;
    }
    if (out.names.size() < 2) return usage;
    // Decimal shares such as 0.7 and 0.15 have no exact binary form, so their sum is compared with
    // 1 within a tolerance.
    if (std::fabs(sum - 1.0) > 1e-9)
        return "Volba --split: podíly částí dávají dohromady " + text_of(sum) +
               ", ne 1; upravte je (např. train=0.7,val=0.15,test=0.15).";
    return {};
}

// `out` is left as it was when the value is unknown.
std::string parse_group_by(const std::string& value, GroupBy& out) {
    if (value == "machine")
        out = GroupBy::Machine;
    else if (value == "condition")
        out = GroupBy::Condition;
    else if (value == "run")
        out = GroupBy::Run;
    else
        return "Volba --group-by přijímá machine (stroj), condition (provozní podmínky) nebo run "
               "(běh), zadáno: „" +
               value + "“.";
    return {};
}

// Returns an empty string when the options agree or no learning option is in use. It appends to
// the design's machines and speeds, so a second call on the same options would add them twice.
// `given` holds option names with their leading dashes.
std::string design_options(GeneratorOptions& o, const std::set<std::string>& given,
                           GroupBy group_by, bool whole_set) {
    DataDesign& d = o.design;
    const CycleInputs& in = o.inputs;
    const bool realistic = in.model == MachineModel::Realistic;
    for (const char* own : {"--vary", "--degradation", "--split", "--group-by", "--run-length",
                            "--conditions", "--components"})
        d.on = d.on || given.count(own) > 0;
    // Several machines make a learning set even when none of the options above was given.
    d.on = d.on || o.machines.size() > 1;
    if (!d.on) return {};
    if (given.count("--exercise")) {
        return "Volby sad pro učení (--vary, --degradation, --split, --group-by, --run-length, "
               "--conditions, --components, více strojů) nelze spojit s --exercise.";
    }
    bool speed_varied = false;
    for (const Variation& v : d.vary) {
        const std::string name = variation_name(v);
        if (v.what == Variation::What::Speed) {
            speed_varied = true;
            if (given.count("--f0")) {
                return "Volbu --f0 nelze spojit s --vary speed=...: otáčky losuje každá "
                       "provozní podmínka.";
            }
            // Speed is the one quantity an ideal machine can vary, so it skips the checks for a
            // realistic machine below.
            continue;
        }
        if (!realistic) {
            return "Parametr " + name +
                   " volby --vary platí jen pro realistický stroj "
                   "(--model realistic); ideálnímu lze měnit jen otáčky (speed).";
        }
        // The flag is a pointer to member applied to the set's own switches: a severity can be
        // drawn only for a fault that is switched on.
        if (v.what == Variation::What::Severity && !(in.faults.*kFaultTable[v.fault_row].flag)) {
            return std::string("Volba --vary mění míru poruchy ") + kFaultTable[v.fault_row].name +
                   ", která není zapnuta: přidejte ji do --faults.";
        }
        // The upper end decides, and equality is refused too: at fs = 10000 Hz a range up to 5000
        // Hz fails.
        if (v.what == Variation::What::Resonance && v.hi >= in.fs / 2.0) {
            return "Rezonance (--vary resonance) až " + text_of(v.hi) +
                   " Hz musí ležet pod polovinou vzorkovací frekvence (" + text_of(in.fs / 2.0) +
                   " Hz).";
        }
    }
    if (d.degrading) {
        const std::size_t row = d.degradation.fault_row;
        if (!realistic) {
            return "Volba --degradation platí jen pro realistický stroj (--model realistic): "
                   "jen ten zná míru poruchy.";
        }
        if (!(in.faults.*kFaultTable[row].flag)) {
            return std::string("Porucha ") + kFaultTable[row].name +
                   " volby --degradation není zapnuta: přidejte ji do --faults.";
        }
        // Degradation sets this fault's severity itself, so a drawn one would compete with it.
        // Severities of other faults may still be drawn.
        for (const Variation& v : d.vary)
            if (v.what == Variation::What::Severity && v.fault_row == row) {
                return std::string("Míru poruchy ") + kFaultTable[row].name +
                       " dává --degradation; nelze ji zároveň losovat volbou --vary.";
            }
        // Each run is a life to failure: it needs its length.
        if (d.run_length < 2) {
            return "Běh do selhání (--degradation) potřebuje délku běhu --run-length: počet "
                   "záznamů jednoho běhu od zdravého stavu do selhání, aspoň 2.";
        }
    }
    // Bearings follow the order of the machine names. The result of machine_named is used without
    // a null test, so the names must have been checked before.
    for (const std::string& name : o.machines) d.machines.push_back(machine_named(name)->bearing);
    if (given.count("--conditions")) {
        // A condition's speed: drawn, or the catalogue machine's published speed by number.
        const CatalogueMachine* m = o.machines.empty() ? nullptr : machine_named(o.machines[0]);
        // Once this is passed, either the speed is varied or `m` is not null, which the loop below
        // needs.
        if (!speed_varied && (given.count("--f0") || !m)) {
            return "Provozní podmínky (--conditions) se liší otáčkami: zadejte jejich rozsah "
                   "(--vary speed=OD:DO), nebo stroj z katalogu (--machine) bez --f0, jehož "
                   "podmínky jsou otáčky jeho sady.";
        }
        // Speeds come from the first machine only, turned from revolutions per minute into Hz:
        // 1800 becomes 30. Entries that are not positive are skipped.
        if (!speed_varied)
            for (const double rpm : m->rpm)
                if (rpm > 0) d.speeds.push_back(rpm / 60.0);
    } else {
        d.conditions = 0;  // each run its own condition
    }
    if (group_by != GroupBy::None && d.split.names.empty()) {
        return "Volba --group-by platí jen s rozdělením sady (--split).";
    }
    if (!d.split.names.empty()) {
        // Without --group-by, whole runs are kept together.
        d.split.by = group_by == GroupBy::None ? GroupBy::Run : group_by;
        // The check of the parts below needs the record count of the whole set, so it is left out
        // when the caller does not have one.
        if (!whole_set) return {};
        // Each part with a share must get a group of the set. The machines' and the
        // conditions' parts depend on the seed: it is drawn here when none is given.
        if (!o.seed) o.seed = RandomSource::random_seed();
        // The seed is stored in the options rather than kept local, so the split checked here
        // belongs to the seed the options carry from now on.
        const long long groups = group_count(d, o.records);
        const std::vector<long long> sizes = split_sizes(d, *o.seed, groups);
        // A part may stay empty only if its share is 0.
        for (std::size_t i = 0; i < sizes.size(); ++i)
            if (sizes[i] == 0 && d.split.fractions[i] > 0) {
                const char* what = d.split.by == GroupBy::Machine     ? "strojů"
                                   : d.split.by == GroupBy::Condition ? "provozních podmínek"
                                                                      : "běhů";
                const long long need = groups_for_part(d, i);
                // The advice names the option that raises the number of groups. With d.conditions
                // at 0 each run is its own condition, so more conditions come only from more runs:
                // more records or shorter runs.
                const char* more = d.split.by == GroupBy::Machine ? "--machine"
                                   : d.split.by == GroupBy::Condition && d.conditions > 0
                                       ? "--conditions"
                                       : "--records nebo kratší --run-length";
                return "Skupin (" + std::string(what) + ") je v sadě " + text_of(groups) +
                       ": na část " + o.design.split.names[i] + " (podíl " +
                       text_of(d.split.fractions[i]) + ") žádná nezbývá; " +
                       (need > 0 ? "potřebuje jich aspoň " + text_of(need) + " (" + more +
                                       ") nebo větší podíl."
                                 : "zvětšete její podíl.");
            }
    }
    return {};
}

}  // namespace vibsim
