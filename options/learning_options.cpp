/*
 * Reads the settings of sets built for learning, then checks the layout they make together. Each
 * parser sees the text of one setting alone and returns an empty string or a Czech refusal, so
 * checks that need the machine, the faults or other settings wait for design_options. That
 * function runs after the parsers and also fills in what follows from the settings: the bearings,
 * the condition speeds, the grouping of the split and, for a whole set, the seed. The table
 * kVaried ties the names of varied parameters to their ranges for parsing and messages alike.
 */
#include "learning_options.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "fault_names.h"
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
    const char* name;
    Variation::What what;
    R::Range<double> range;
    const char* unit;
};
// The row is dereferenced without a check, so this fits only a quantity for which varied_setting
// finds a row in the parameter table; the others spell out their range and unit in kVaried.
VariedInfo of_setting(const char* name, Variation::What what) {
    const Parameter* q = varied_setting(what);
    return {name, what, q->range, q->unit};
}
// A quantity listed here is at once accepted by parse_vary, named in its refusals in this order,
// and spelled by variation_name.
const VariedInfo kVaried[] = {
    {"speed", Variation::What::Speed, R::input_freq, "Hz"},
    {"severity", Variation::What::Severity, R::severity, ""},
    of_setting("slip", Variation::What::Slip),
    {"resonance", Variation::What::Resonance, R::mode_freq, "Hz"},
    of_setting("snr", Variation::What::Snr),
    of_setting("load-zone", Variation::What::LoadZone),
};

// An empty unit adds no trailing space, so a severity reads "0 až 1" while a frequency ends in "
// Hz".
std::string range_text(const R::Range<double>& r, const char* unit) {
    return text_of(r.min) + " až " + text_of(r.max) + (*unit ? std::string(" ") + unit : "");
}

}  // namespace

// The reverse of the name parsing in parse_vary. The fault row is read for a severity alone; other
// variations keep 0 there, which does not mean the first fault.
std::string variation_name(const Variation& v) {
    for (const VariedInfo& i : kVaried)
        if (i.what == v.what)
            return v.what == Variation::What::Severity
                       ? std::string("severity.") + kFaultTable[v.fault_row].name
                       : i.name;
    return {};
}

// Variations are appended to out as they are read, so after a refusal out still holds the items
// before the bad one and must not be used.
std::string parse_vary(const std::string& value, std::vector<Variation>& out, const Naming& n) {
    std::string names;
    for (const VariedInfo& i : kVaried)
        names += (names.empty() ? "" : ", ") + std::string(i.name) +
                 (i.what == Variation::What::Severity ? ".PORUCHA" : "");
    const std::vector<std::string> items = split(value, ',');
    if (items.empty())
        return n.subject("vary") + " potřebuje aspoň jeden parametr JMÉNO=OD:DO (" + names + ").";
    std::set<std::string> seen;
    for (const std::string& item : items) {
        const std::size_t eq = item.find('=');
        // Without "=" eq is npos and the whole item becomes the name; the missing range is then
        // refused below, where ends stays empty.
        const std::string name = item.substr(0, eq);
        const std::size_t dot = name.find('.');
        const std::string head = name.substr(0, dot);
        const VariedInfo* info = nullptr;
        for (const VariedInfo& i : kVaried)
            if (head == i.name) info = &i;
        // A dot must be present exactly when the parameter is a severity: both "speed.bpfo" and a
        // bare "severity" are refused here, so the code below can cut at the dot without looking
        // again.
        if (!info || (dot != std::string::npos) != (info->what == Variation::What::Severity))
            return n.subject("vary") + ": neznámý parametr „" + name + "“; možné jsou: " + names +
                   " (zápis JMÉNO=OD:DO, např. speed=20:40,severity.bpfo=0.1:1).";
        Variation v{info->what, 0, 0, 0};
        if (info->what == Variation::What::Severity) {
            v.fault_row = severity_row(name.substr(dot + 1));
            if (v.fault_row == kFaultCount)
                return n.subject("vary") + ": neznámá porucha „" + name.substr(dot + 1) +
                       "“ u míry poruchy; možné jsou: " + fault_names(false) + ".";
        }
        // The full name is compared, not its head, so severities of two different faults can stand
        // in one list while "severity.bpfo" twice cannot.
        if (!seen.insert(name).second)
            return n.subject("vary") + ": parametr " + name +
                   " je zadán dvakrát; zadejte jej jednou.";
        const std::vector<std::string> ends =
            eq == std::string::npos ? std::vector<std::string>{} : split(item.substr(eq + 1), ':');
        // Exactly two ends are needed, each inside the admitted range: "20:40" gives lo 20 and hi
        // 40, while "20" and "20:30:40" split into one and three pieces and are refused.
        if (ends.size() != 2 || !parse_decimal(ends[0], info->range.min, info->range.max, v.lo) ||
            !parse_decimal(ends[1], info->range.min, info->range.max, v.hi))
            return n.subject("vary") + " přijímá u parametru " + name + " rozsah OD:DO v mezích " +
                   range_text(info->range, info->unit) + " (desetinná tečka), zadáno: „" + item +
                   "“.";
        // Equal ends pass, so "20:20" is a range of one value.
        if (v.hi < v.lo)
            return n.subject("vary") + ": rozsah parametru " + name + " je obrácený (" + ends[0] +
                   " > " + ends[1] + "); zadejte nejprve dolní mez, např. " + name + "=" + ends[1] +
                   ":" + ends[0] + ".";
        out.push_back(v);
    }
    return {};
}

std::string parse_degradation(const std::string& value, Degradation& out, const Naming& n) {
    const std::string usage =
        n.subject("degradation") +
        " přijímá poruchu a volitelně onset=ZLOMEK (začátek poškození jako "
        "zlomek životnosti běhu, 0 až 0.99, výchozí 0.5), rate=R (rychlost exponenciálního "
        "růstu, 0 až 50, výchozí 5) a interval=S (sekundy mezi záznamy běhu, 0.001 až 10000000, "
        "výchozí 600), např. bpfo,onset=0.3,rate=4; zadáno: „" +
        value + "“.";
    const std::vector<std::string> items = split(value, ',');
    if (items.empty()) return usage;
    // Start from the defaults, so that a key left out takes its default and not what out held
    // before.
    out = Degradation{};
    out.fault_row = severity_row(items[0]);
    if (out.fault_row == kFaultCount)
        return n.subject("degradation") + ": neznámá porucha „" + items[0] +
               "“; možné jsou: " + fault_names(false) + ".";
    std::set<std::string> seen;
    for (std::size_t k = 1; k < items.size(); ++k) {
        const std::size_t eq = items[k].find('=');
        const std::string key = items[k].substr(0, eq);
        const std::string v = eq == std::string::npos ? std::string() : items[k].substr(eq + 1);
        // The insert comes first: a repeated key ends the condition before its second value can
        // overwrite the first. A key without "=" gets an empty text, which parse_decimal refuses,
        // and an unknown key falls through to false.
        const bool ok = seen.insert(key).second &&
                        (key == "onset"      ? parse_decimal(v, 0.0, 0.99, out.onset)
                         : key == "rate"     ? parse_decimal(v, 0.0, 50.0, out.rate)
                         : key == "interval" ? parse_decimal(v, 0.001, 1e7, out.interval)
                                             : false);
        if (!ok) return usage;
    }
    return {};
}

std::string parse_split(const std::string& value, SplitPlan& out, const Naming& n) {
    const std::string usage =
        n.subject("split") +
        " přijímá části JMÉNO=PODÍL oddělené čárkou (jména z malých písmen, číslic "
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
        // A share of 0 is accepted here; such a part may stay empty, and design_options does not
        // ask for a group for it.
        if (eq == std::string::npos || !named || !parse_decimal(item.substr(eq + 1), 0.0, 1.0, f))
            return usage;
        if (std::find(out.names.begin(), out.names.end(), name) != out.names.end())
            return n.subject("split") + ": část " + name + " je zadána dvakrát.";
        out.names.push_back(name);
        out.fractions.push_back(f);
        sum += f;
    }
    // An empty value splits into no items, so it is refused here too, together with a single part.
    if (out.names.size() < 2) return usage;
    // Shares such as 0.7 and 0.15 have no exact binary form, so their sum may miss 1 by a rounding
    // error; the tolerance lets that pass but still refuses a sum of 0.99.
    if (std::fabs(sum - 1.0) > 1e-9)
        return n.subject("split") + ": podíly částí dávají dohromady " + text_of(sum) +
               ", ne 1; upravte je (např. train=0.7,val=0.15,test=0.15).";
    return {};
}

// GroupBy::None cannot be asked for by text. It means that the setting was not given, which
// design_options relies on when it picks the default.
std::string parse_group_by(const std::string& value, GroupBy& out, const Naming& n) {
    if (value == "machine")
        out = GroupBy::Machine;
    else if (value == "condition")
        out = GroupBy::Condition;
    else if (value == "run")
        out = GroupBy::Run;
    else
        return n.subject("group_by") +
               " přijímá machine (stroj), condition (provozní podmínky) nebo run "
               "(běh), zadáno: „" +
               value + "“.";
    return {};
}

std::string design_options(SetOptions& o, const std::set<std::string>& given, GroupBy group_by,
                           bool whole_set, const Naming& n) {
    DataDesign& d = o.design;
    const CycleInputs& in = o.inputs;
    const bool realistic = in.model == MachineModel::Realistic;
    // Any one of these keys, or more than one machine, makes the set a learning set. Otherwise the
    // function returns below and leaves the design as it was.
    for (const char* own :
         {"vary", "degradation", "split", "group_by", "run_length", "conditions", "components"})
        d.on = d.on || given.count(own) > 0;
    d.on = d.on || o.machines.size() > 1;
    if (!d.on) return {};
    if (given.count("exercise")) {
        std::string named;
        for (const char* own :
             {"vary", "degradation", "split", "group_by", "run_length", "conditions", "components"})
            named += n.name(own) + ", ";
        return std::string(n.several()) + " sad pro učení (" + named +
               "více strojů) nelze spojit s " + n.name("exercise") + ".";
    }
    bool speed_varied = false;
    for (const Variation& v : d.vary) {
        const std::string name = variation_name(v);
        if (v.what == Variation::What::Speed) {
            speed_varied = true;
            // A fixed shaft frequency and a drawn one would contradict each other, so they are
            // refused together.
            if (given.count("f0")) {
                return n.object("f0") + " nelze spojit s " + n.name("vary") +
                       " speed=...: otáčky losuje každá provozní podmínka.";
            }
            continue;
        }
        if (!realistic) {
            return "Parametr " + name + " " + n.of("vary") + " platí jen pro realistický stroj (" +
                   n.name("model") + " realistic); ideálnímu lze měnit jen otáčky (speed).";
        }
        // The flag is a pointer to a member of the fault switches. Varying the severity of a fault
        // that is off would put a label on records that do not show it.
        if (v.what == Variation::What::Severity && !(in.faults.*kFaultTable[v.fault_row].flag)) {
            return n.subject("vary") + " mění míru poruchy " + kFaultTable[v.fault_row].name +
                   ", která není zapnuta: přidejte ji do " + n.name("faults") + ".";
        }
        // Testing the upper end is enough, since parse_vary keeps lo at or below hi. At 12000 Hz
        // sampling the limit is 6000 Hz, and a range of 2000:6000 is refused because its end lies
        // on the limit itself.
        if (v.what == Variation::What::Resonance && v.hi >= in.fs / 2.0) {
            return "Rezonance (" + n.name("vary") + " resonance) až " + text_of(v.hi) +
                   " Hz musí ležet pod polovinou vzorkovací frekvence (" + text_of(in.fs / 2.0) +
                   " Hz).";
        }
    }
    if (d.degrading) {
        const std::size_t row = d.degradation.fault_row;
        if (!realistic) {
            return n.subject("degradation") + " platí jen pro realistický stroj (" +
                   n.name("model") + " realistic): jen ten zná míru poruchy.";
        }
        if (!(in.faults.*kFaultTable[row].flag)) {
            return std::string("Porucha ") + kFaultTable[row].name + " " + n.of("degradation") +
                   " není zapnuta: přidejte ji do " + n.name("faults") + ".";
        }
        // Both would set the same severity, one by growth over the run and one by drawing;
        // severities of other faults may still be varied.
        for (const Variation& v : d.vary)
            if (v.what == Variation::What::Severity && v.fault_row == row) {
                return std::string("Míru poruchy ") + kFaultTable[row].name + " dává " +
                       n.name("degradation") + "; nelze ji zároveň losovat " + n.by("vary") + ".";
            }
        // Each run is a life to failure: it needs its length.
        if (d.run_length < 2) {
            return "Běh do selhání (" + n.name("degradation") + ") potřebuje délku běhu " +
                   n.name("run_length") +
                   ": počet záznamů jednoho běhu od zdravého stavu do selhání, aspoň 2.";
        }
    }
    // The lookup is not checked for null because the reader of the machine setting has already
    // refused unknown names. The bearings are appended, so a second call on the same options would
    // list them twice.
    for (const std::string& name : o.machines) d.machines.push_back(machine_named(name)->bearing);
    if (given.count("conditions")) {
        // A condition's speed: drawn, or the catalogue machine's published speed by number.
        const CatalogueMachine* m = o.machines.empty() ? nullptr : machine_named(o.machines[0]);
        // Past this test, either the speed is varied or m is not null, and the loop below depends
        // on that.
        if (!speed_varied && (given.count("f0") || !m)) {
            return "Provozní podmínky (" + n.name("conditions") +
                   ") se liší otáčkami: zadejte jejich rozsah (" + n.name("vary") +
                   " speed=OD:DO), nebo stroj z katalogu (" + n.name("machine") + ") bez " +
                   n.name("f0") + ", jehož podmínky jsou otáčky jeho sady.";
        }
        // The first machine's speeds serve as the conditions, turned from revolutions per minute
        // into Hz: 1500 becomes 25. Entries that are not positive are skipped.
        if (!speed_varied)
            for (const double rpm : m->rpm)
                if (rpm > 0) d.speeds.push_back(rpm / 60.0);
    } else {
        d.conditions = 0;  // each run its own condition
    }
    if (group_by != GroupBy::None && d.split.names.empty()) {
        return n.subject("group_by") + " platí jen s rozdělením sady (" + n.name("split") + ").";
    }
    if (!d.split.names.empty()) {
        // Without a grouping of its own, a split keeps the records of one run together.
        d.split.by = group_by == GroupBy::None ? GroupBy::Run : group_by;
        if (!whole_set) return {};
        // Each part with a share must get a group of the set. The machines' and the
        // conditions' parts depend on the seed: it is drawn here when none is given.
        if (!o.seed) o.seed = RandomSource::random_seed();
        // The count rests on the machines, conditions and speeds settled above, so it cannot be
        // taken earlier.
        const long long groups = group_count(d, o.records);
        const std::vector<long long> sizes = split_sizes(d, *o.seed, groups);
        for (std::size_t i = 0; i < sizes.size(); ++i)
            if (sizes[i] == 0 && d.split.fractions[i] > 0) {
                const char* what = d.split.by == GroupBy::Machine     ? "strojů"
                                   : d.split.by == GroupBy::Condition ? "provozních podmínek"
                                                                      : "běhů";
                // A result above 0 is the number of groups that would give the part one; otherwise
                // the message advises a larger share instead.
                const long long need = groups_for_part(d, i);
                // Names the setting that brings more groups. When conditions is 0 each run is its
                // own condition, so more records or shorter runs are what help.
                const std::string more =
                    d.split.by == GroupBy::Machine ? n.name("machine")
                    : d.split.by == GroupBy::Condition && d.conditions > 0
                        ? n.name("conditions")
                        : n.name("records") + " nebo kratší " + n.name("run_length");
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
