/*
 * Lays out a designed data set record by record, each computed from its index, the design and the
 * set's seed, so that records can be made in any order. design_inputs() places a record in its
 * run, condition and machine, applies the drawn variations and the degradation, and asks
 * split_of_group() for its part. The resulting DesignDraw is written out by learning_values()
 * under the names of learning_columns(), and design_settings() lists the design itself.
 */
#include "learning.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "batch.h"
#include "cycle.h"
#include "random_source.h"

namespace vibsim {
namespace {

// The streams of the layout's draws, apart from every record's own.
constexpr std::uint64_t kRunStream = 0x72756e2d64726177ULL;        // a run's draws
constexpr std::uint64_t kConditionStream = 0x636f6e646974696fULL;  // a condition's speed
constexpr std::uint64_t kSplitStream = 0x73706c69742d6f72ULL;      // the groups' order

}  // namespace

// Severity at record j of a life of m records: 0 before the onset, then rising to 1 at the last
// record. With m = 11, onset 0.5 and rate 0, record 7 gives (7 - 5) / (10 - 5) = 0.4.
double degraded_severity(const Degradation& d, long long j, long long m) {
    const double life = static_cast<double>(m - 1) * d.interval;
    const double t = static_cast<double>(j) * d.interval, onset = d.onset * life;
    if (t < onset) return 0.0;
    // A life of one record has length 0, and an onset of 1 leaves no time to grow; both would
    // divide by zero below.
    if (life <= onset) return 1.0;
    const double x = (t - onset) / (life - onset);
    // Rate 0 would make the quotient below 0 / 0; the straight line is its limit. A positive rate
    // bends the growth towards the end: rate 2 at x = 0.5 gives about 0.27.
    if (d.rate == 0) return x;
    return std::expm1(d.rate * x) / std::expm1(d.rate);
}

CycleInputs design_inputs(const CycleInputs& base, const DataDesign& design, std::uint64_t set_seed,
                          long long index, DesignDraw* draw) {
    CycleInputs in = base;
    DesignDraw w;
    w.run = index / design.run_length;
    // Runs cycle through the conditions, and the machine changes only after a full cycle. With
    // run_length 4, 3 conditions and 2 machines, index 30 is run 7, condition 1, and per_machine 2
    // gives machine 0. Without a number of conditions every run is a condition of its own.
    w.condition = design.conditions > 0 ? w.run % design.conditions : w.run;
    const long long per_machine = design.conditions > 0 ? w.run / design.conditions : w.run;
    if (!design.machines.empty()) {
        w.machine = per_machine % static_cast<long long>(design.machines.size());
        in.bearing = design.machines[static_cast<std::size_t>(w.machine)];
    }
    if (!design.speeds.empty())
        in.f0 = design.speeds[static_cast<std::size_t>(w.condition) % design.speeds.size()];

    // Seeded by the run, so all records of a run get the same values. The values are taken in the
    // order of design.vary, so reordering its entries changes the data.
    RandomSource run_draws(record_seed(set_seed ^ kRunStream, static_cast<std::uint64_t>(w.run)));
    RealisticModel& m = in.realistic;
    for (const Variation& v : design.vary) {
        using W = Variation::What;
        if (v.what == W::Speed) {
            // The operating condition's speed: one draw a condition.
            RandomSource c(
                record_seed(set_seed ^ kConditionStream, static_cast<std::uint64_t>(w.condition)));
            // Runs that share a condition share this speed, which replaces one taken from
            // design.speeds. It leaves run_draws untouched, so a speed entry does not shift the
            // other variations' values.
            in.f0 = c.uniform(v.lo, v.hi);
            continue;
        }
        const double x = run_draws.uniform(v.lo, v.hi);
        switch (v.what) {
            case W::Severity:
                m.severity[v.fault_row] = x;
                break;
            case W::Slip:
                // Drawn in percent but held as a fraction: 2 becomes 0.02, and slip_percent below
                // turns it back.
                m.slip = x / 100.0;
                break;
            case W::Resonance:
                m.modes[0].f = x;
                m.modes[0].f_to = 0;
                break;
            case W::Snr:
                m.snr_db = x;
                break;
            case W::LoadZone:
                m.load_zone = x;
                break;
            case W::Speed:
                break;
        }
    }
    if (design.degrading) {
        // Each run is a life to failure at its last record (a set cut short ends with a run
        // that has not failed yet; its remaining life still counts to its failure).
        const long long life = design.run_length, j = index % life;
        const Degradation& d = design.degradation;
        // Comes after the variations, so it overrides a severity drawn for the same fault. With a
        // life of 10 records and an interval of 60, index 13 is j = 3: 180 elapsed and 360
        // remaining.
        m.severity[d.fault_row] = degraded_severity(d, j, life);
        w.elapsed = static_cast<double>(j) * d.interval;
        w.rul = static_cast<double>(life - 1 - j) * d.interval;
    }
    const GroupBy by = design.split.by;
    w.group = by == GroupBy::Machine ? w.machine : by == GroupBy::Condition ? w.condition : w.run;
    if (by != GroupBy::None) w.split = split_of_group(design, set_seed, w.group);

    // The labels are read back from the finished inputs, so they agree with what is returned,
    // whether a value was drawn, listed or left as in base.
    w.speed = in.f0;
    w.slip_percent = 100.0 * m.slip;
    w.snr_db = m.snr_db;
    w.load_zone = m.load_zone;
    // A fault that is switched off is labelled 0, even where the model holds a severity for it.
    w.severity.assign(kFaultCount, 0.0);
    for (std::size_t k = 0; k < kFaultCount; ++k)
        if (in.faults.*kFaultTable[k].flag) w.severity[k] = m.severity[k];
    if (draw) *draw = std::move(w);
    return in;
}

// The number of consecutive groups that split_of_group() deals out together. It is at least 1 for
// machines, as an empty list still means one machine and the result serves as a divisor.
long long split_block(const DataDesign& d) {
    if (d.split.by == GroupBy::Machine)
        return static_cast<long long>(std::max<std::size_t>(1, d.machines.size()));
    if (d.split.by == GroupBy::Condition && d.conditions > 0) return d.conditions;
    return kRunBlock;
}

// Counts the groups that the records really reach, a run cut short included: 10 records with
// run_length 4 make 3 runs.
long long group_count(const DataDesign& d, long long records) {
    const long long runs = (records + d.run_length - 1) / d.run_length;
    const long long c = d.conditions > 0 ? std::min<long long>(d.conditions, runs) : runs;
    switch (d.split.by) {
        case GroupBy::Machine: {
            const long long m = static_cast<long long>(std::max<std::size_t>(1, d.machines.size()));
            // A new machine starts every d.conditions runs, so 5 runs over 2 conditions reach 3
            // machines even if more are listed.
            const long long per =
                d.conditions > 0 ? (runs + d.conditions - 1) / d.conditions : runs;
            return std::min(m, per);
        }
        case GroupBy::Condition:
            return c;
        case GroupBy::Run:
        case GroupBy::None:
            return runs;
    }
    return runs;
}

// Depends on the group's number and not on the record, so a group is never divided between parts.
int split_of_group(const DataDesign& design, std::uint64_t set_seed, long long g) {
    const SplitPlan& plan = design.split;
    const auto n = static_cast<unsigned long long>(split_block(design));
    const auto block = static_cast<unsigned long long>(g) / n;
    const auto i = static_cast<unsigned long long>(g) % n;
    RandomSource d(record_seed(set_seed ^ kSplitStream, block));
    if (plan.by == GroupBy::Run || (plan.by == GroupBy::Condition && design.conditions == 0)) {
        // Runs in blocks of kRunBlock: the parts dealt by smooth weighted round robin (each
        // step every part gains its fraction, the one with most is dealt and loses 1), so
        // that any stretch of consecutive runs holds each part's share to about one run, a
        // set of a few runs too; each block starts the deal at a place drawn from the seed.
        const unsigned long long at = (i + d.next_seed() % n) % n;
        // The credits carry over from step to step, so the deal is replayed from its start up to
        // this place. Fractions 0.5, 0.25, 0.25 deal the parts 0, 1, 2, 0, after which all credits
        // are 0 again; a tie goes to the earlier part.
        std::vector<double> credit(plan.fractions.size(), 0.0);
        int dealt = 0;
        for (unsigned long long step = 0; step <= at; ++step) {
            for (std::size_t k = 0; k < credit.size(); ++k) credit[k] += plan.fractions[k];
            dealt =
                static_cast<int>(std::max_element(credit.begin(), credit.end()) - credit.begin());
            credit[static_cast<std::size_t>(dealt)] -= 1.0;
        }
        return dealt;
    }
    // The machines or the conditions all in one block, shuffled by an affine map
    // i -> (a i + b) mod B, a coprime to B (a permutation any record computes alone), and
    // their slots cut by the fractions: slot s goes to the part whose span of the cumulative
    // fractions holds (s + 0.5) / B.
    unsigned long long a = n > 1 ? 1 + d.next_seed() % (n - 1) : 1;
    while (std::gcd(a, n) != 1) a = a + 1 < n ? a + 1 : 1;
    // With n = 5, a = 3 and b = 1, groups 0 to 4 take slots 1, 4, 2, 0, 3. Fractions 0.6, 0.2, 0.2
    // then give them parts 0, 2, 0, 0, 1.
    const unsigned long long b = d.next_seed() % n;
    const auto slot =
        static_cast<unsigned long long>((static_cast<unsigned __int128>(a) * i + b) % n);
    const double at = (static_cast<double>(slot) + 0.5) / static_cast<double>(n);
    double end = 0;
    for (std::size_t k = 0; k < plan.fractions.size(); ++k)
        if (at < (end += plan.fractions[k])) return static_cast<int>(k);
    // Reached when the fractions, through rounding for instance, add up to no more than `at`; the
    // last part takes the slot.
    return static_cast<int>(plan.fractions.size()) - 1;
}

// Must push its names under the same conditions and in the same order as learning_values() pushes
// the numbers, since the two are matched by position alone. Both leave out the noise row.
std::vector<std::string> learning_columns(const DataDesign& design, bool realistic) {
    std::vector<std::string> c = {"run", "condition", "machine", "speed"};
    if (realistic) {
        c.insert(c.end(), {"slip_percent", "snr_db", "load_zone"});
        for (const FaultInfo& f : kFaultTable) {
            if (f.flag == &FaultSwitches::noise) continue;
            c.push_back(field_name(std::string("severity_") + f.name));
        }
    }
    if (design.degrading) c.insert(c.end(), {"elapsed_s", "rul_s"});
    if (design.split.by != GroupBy::None) c.insert(c.end(), {"group", "split"});
    return c;
}

std::vector<double> learning_values(const DataDesign& design, bool realistic, const DesignDraw& w) {
    std::vector<double> v = {double(w.run), double(w.condition), double(w.machine), w.speed};
    if (realistic) {
        v.insert(v.end(), {w.slip_percent, w.snr_db, w.load_zone});
        for (std::size_t k = 0; k < kFaultCount; ++k)
            if (kFaultTable[k].flag != &FaultSwitches::noise) v.push_back(w.severity[k]);
    }
    if (design.degrading) v.insert(v.end(), {w.elapsed, w.rul});
    if (design.split.by != GroupBy::None) v.insert(v.end(), {double(w.group), double(w.split)});
    return v;
}

// A design that is off yields no settings, and optional parts appear only when in use.
std::vector<Setting> design_settings(const DataDesign& d) {
    std::vector<Setting> s;
    if (!d.on) return s;
    s.push_back({"run_length", d.run_length});
    if (d.conditions > 0) s.push_back({"conditions", static_cast<long long>(d.conditions)});
    for (const Variation& v : d.vary) {
        using W = Variation::What;
        const std::string name = v.what == W::Speed ? "speed"
                                 : v.what == W::Severity
                                     ? std::string("severity_") + kFaultTable[v.fault_row].name
                                 : v.what == W::Slip      ? "slip_percent"
                                 : v.what == W::Resonance ? "resonance"
                                 : v.what == W::Snr       ? "snr_db"
                                                          : "load_zone";
        s.push_back({field_name("vary_" + name + "_lo"), v.lo});
        s.push_back({field_name("vary_" + name + "_hi"), v.hi});
    }
    if (d.degrading) {
        s.push_back({"degradation", std::string(kFaultTable[d.degradation.fault_row].name)});
        s.push_back({"degradation_onset", d.degradation.onset});
        s.push_back({"degradation_rate", d.degradation.rate});
        s.push_back({"degradation_interval", d.degradation.interval});
    }
    if (d.split.by != GroupBy::None) {
        // Indexed by the numeric value of GroupBy, so the strings must stay in the enum's order.
        static const char* const by[] = {"none", "machine", "condition", "run"};
        s.push_back({"group_by", std::string(by[static_cast<int>(d.split.by)])});
        s.push_back({"splits", d.split.names});
        // Names and fractions are paired by index, so both lists need the same length.
        for (std::size_t i = 0; i < d.split.names.size(); ++i)
            s.push_back({field_name("split_" + d.split.names[i]), d.split.fractions[i]});
    }
    return s;
}

}  // namespace vibsim
