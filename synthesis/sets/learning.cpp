#include "learning.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>

#include "batch.h"
#include "cycle.h"
#include "parameters.h"
#include "random_source.h"
#include "record_math.h"

namespace vibsim {
namespace {

// The streams of the layout's draws, apart from every record's own.
constexpr std::uint64_t kRunStream = 0x72756e2d64726177ULL;        // a run's draws
constexpr std::uint64_t kConditionStream = 0x636f6e646974696fULL;  // a condition's speed
constexpr std::uint64_t kSplitStream = 0x73706c69742d6f72ULL;      // the groups' order

}  // namespace

double degraded_severity(const Degradation& d, long long j, long long m) {
    const double life = static_cast<double>(m - 1) * d.interval;
    const double t = static_cast<double>(j) * d.interval, onset = d.onset * life;
    if (t < onset) return 0.0;
    if (life <= onset) return 1.0;
    const double x = (t - onset) / (life - onset);
    if (d.rate == 0) return x;
    return rmath::expm1(d.rate * x) / rmath::expm1(d.rate);
}

CycleInputs design_inputs(const CycleInputs& base, const DataDesign& design, std::uint64_t set_seed,
                          long long index, DesignDraw* draw) {
    CycleInputs in = base;
    DesignDraw w;
    w.run = index / design.run_length;
    w.condition = design.conditions > 0 ? w.run % design.conditions : w.run;
    const long long per_machine = design.conditions > 0 ? w.run / design.conditions : w.run;
    if (!design.machines.empty()) {
        w.machine = per_machine % static_cast<long long>(design.machines.size());
        in.bearing = design.machines[static_cast<std::size_t>(w.machine)];
    }
    if (!design.speeds.empty())
        in.f0 = design.speeds[static_cast<std::size_t>(w.condition) % design.speeds.size()];

    RandomSource run_draws(record_seed(set_seed ^ kRunStream, static_cast<std::uint64_t>(w.run)));
    RealisticModel& m = in.realistic;
    for (const Variation& v : design.vary) {
        using W = Variation::What;
        if (v.what == W::Speed) {
            // The operating condition's speed: one draw a condition.
            RandomSource c(
                record_seed(set_seed ^ kConditionStream, static_cast<std::uint64_t>(w.condition)));
            in.f0 = c.uniform(v.lo, v.hi);
            continue;
        }
        const double x = run_draws.uniform(v.lo, v.hi);
        switch (v.what) {
            case W::Severity:
                m.severity[v.fault_row] = x;
                break;
            case W::Slip:
            case W::Snr:
            case W::LoadZone:
                varied_setting(v.what)->set(in, varied_setting(v.what)->to_engine(x));
                break;
            case W::Resonance:
                m.modes[0].f = x;
                m.modes[0].f_to = 0;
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
        m.severity[d.fault_row] = degraded_severity(d, j, life);
        w.elapsed = static_cast<double>(j) * d.interval;
        w.rul = static_cast<double>(life - 1 - j) * d.interval;
    }
    const GroupBy by = design.split.by;
    w.group = by == GroupBy::Machine ? w.machine : by == GroupBy::Condition ? w.condition : w.run;
    if (by != GroupBy::None) w.split = split_of_group(design, set_seed, w.group);

    w.speed = in.f0;
    w.slip_percent = parameter_named("slip")->typed(in);
    w.snr_db = m.snr_db;
    w.load_zone = m.load_zone;
    w.severity.assign(kFaultCount, 0.0);
    for (std::size_t k = 0; k < kFaultCount; ++k)
        if (in.faults.*kFaultTable[k].flag) w.severity[k] = m.severity[k];
    if (draw) *draw = std::move(w);
    return in;
}

const Parameter* varied_setting(Variation::What what) {
    switch (what) {
        case Variation::What::Slip:
            return parameter_named("slip");
        case Variation::What::Snr:
            return parameter_named("snr");
        case Variation::What::LoadZone:
            return parameter_named("load_zone");
        default:
            return nullptr;
    }
}

long long group_count(const DataDesign& d, long long records) {
    const long long runs = (records + d.run_length - 1) / d.run_length;
    const long long c = d.conditions > 0 ? std::min<long long>(d.conditions, runs) : runs;
    switch (d.split.by) {
        case GroupBy::Machine: {
            const long long m = static_cast<long long>(std::max<std::size_t>(1, d.machines.size()));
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

namespace {

// Runs are dealt whole-set smooth: smooth weighted round robin in whole numbers (each step every
// part gains its weight, the one with most credit is dealt and loses the sum D), run after run
// from the set's first. The weights are the fractions over their common denominator D (at most
// 10^6: six decimals), so the deal repeats every D runs and any first G runs, a set of any size
// or a piece of it from its start, hold each part's share to less than one run. The D steps are
// kept once per plan: a record finds its run's part by one look-up.
struct RunDeal {
    std::vector<long long> weights;    // sum D
    std::vector<unsigned char> parts;  // the part of each step of the period
    std::vector<long long> first;      // the step at which each part is first dealt (D: never)
};

RunDeal make_deal(const std::vector<double>& fractions) {
    constexpr long long kMaxD = 1000000;
    long long d = 1;
    auto whole = [&](long long denominator) {
        for (const double f : fractions)
            if (std::fabs(f * static_cast<double>(denominator) -
                          std::round(f * static_cast<double>(denominator))) > 1e-6)
                return false;
        return true;
    };
    while (d < kMaxD && !whole(d)) d *= 10;
    RunDeal deal;
    long long sum = 0;
    for (const double f : fractions) {
        deal.weights.push_back(std::llround(f * static_cast<double>(d)));
        sum += deal.weights.back();
    }
    // Fractions of more than six decimals: the largest weight takes up the rounding.
    if (sum != d && !deal.weights.empty())
        *std::max_element(deal.weights.begin(), deal.weights.end()) += d - sum;
    // The shortest period: the weights and D over their greatest common divisor.
    long long g = d;
    for (const long long w : deal.weights) g = std::gcd(g, w);
    for (long long& w : deal.weights) w /= g;
    d /= g;
    std::vector<long long> credit(deal.weights.size(), 0);
    deal.first.assign(deal.weights.size(), d);
    deal.parts.resize(static_cast<std::size_t>(d));
    for (long long step = 0; step < d; ++step) {
        std::size_t best = 0;
        for (std::size_t k = 0; k < credit.size(); ++k) {
            credit[k] += deal.weights[k];
            if (credit[k] > credit[best]) best = k;
        }
        credit[best] -= d;
        deal.parts[static_cast<std::size_t>(step)] = static_cast<unsigned char>(best);
        deal.first[best] = std::min(deal.first[best], step);
    }
    return deal;
}

// The plan's deal, made once for every thread and kept (a set has one plan, a process few).
const RunDeal& deal_of(const std::vector<double>& fractions) {
    static std::mutex lock;
    static std::map<std::vector<double>, std::unique_ptr<const RunDeal>> made;
    const std::lock_guard<std::mutex> held(lock);
    std::unique_ptr<const RunDeal>& d = made[fractions];
    if (!d) d = std::make_unique<const RunDeal>(make_deal(fractions));
    return *d;
}

bool dealt_by_run(const DataDesign& design) {
    return design.split.by == GroupBy::Run ||
           (design.split.by == GroupBy::Condition && design.conditions == 0);
}

// The machines or the conditions, B of them: their slots shuffled by an affine map
// i -> (a i + b) mod B, a coprime to B (a permutation any record computes alone), and cut by
// the fractions: slot s goes to the part whose span of the cumulative fractions holds
// (s + 0.5) / B, so that each part holds its share to one group.
int part_of_slot(const std::vector<double>& fractions, unsigned long long slot,
                 unsigned long long n) {
    const double at = (static_cast<double>(slot) + 0.5) / static_cast<double>(n);
    double end = 0;
    for (std::size_t k = 0; k < fractions.size(); ++k)
        if (at < (end += fractions[k])) return static_cast<int>(k);
    return static_cast<int>(fractions.size()) - 1;
}

unsigned long long shuffled_groups(const DataDesign& d) {
    if (d.split.by == GroupBy::Machine) return std::max<unsigned long long>(1, d.machines.size());
    return static_cast<unsigned long long>(std::max(1, d.conditions));
}

}  // namespace

int split_of_group(const DataDesign& design, std::uint64_t set_seed, long long g) {
    const SplitPlan& plan = design.split;
    if (dealt_by_run(design)) {
        const RunDeal& deal = deal_of(plan.fractions);
        return deal.parts[static_cast<std::size_t>(static_cast<unsigned long long>(g) %
                                                   deal.parts.size())];
    }
    const unsigned long long n = shuffled_groups(design);
    const auto i = static_cast<unsigned long long>(g) % n;
    RandomSource d(record_seed(set_seed ^ kSplitStream, 0));
    unsigned long long a = n > 1 ? 1 + d.next_seed() % (n - 1) : 1;
    while (std::gcd(a, n) != 1) a = a + 1 < n ? a + 1 : 1;
    const unsigned long long b = d.next_seed() % n;
    const auto slot =
        static_cast<unsigned long long>((static_cast<unsigned __int128>(a) * i + b) % n);
    return part_of_slot(plan.fractions, slot, n);
}

std::vector<long long> split_sizes(const DataDesign& design, std::uint64_t set_seed,
                                   long long groups) {
    std::vector<long long> sizes(design.split.fractions.size(), 0);
    if (dealt_by_run(design)) {
        const RunDeal& deal = deal_of(design.split.fractions);
        const auto period = static_cast<long long>(deal.parts.size());
        for (std::size_t k = 0; k < sizes.size(); ++k) sizes[k] = groups / period * deal.weights[k];
        for (long long step = 0; step < groups % period; ++step)
            ++sizes[deal.parts[static_cast<std::size_t>(step)]];
        return sizes;
    }
    for (long long g = 0; g < groups; ++g)
        ++sizes[static_cast<std::size_t>(split_of_group(design, set_seed, g))];
    return sizes;
}

long long groups_for_part(const DataDesign& design, std::size_t part) {
    const std::vector<double>& f = design.split.fractions;
    if (part >= f.size() || f[part] <= 0) return 0;
    if (dealt_by_run(design)) return deal_of(f).first[part] + 1;
    // The least count of slots of which one falls in the part's span of the cut.
    double from = 0;
    for (std::size_t k = 0; k < part; ++k) from += f[k];
    for (unsigned long long n = 1; n <= 1000000; ++n) {
        const double s = std::ceil(from * static_cast<double>(n) - 0.5);
        if (s >= 0 && s < static_cast<double>(n) &&
            part_of_slot(f, static_cast<unsigned long long>(s), n) == static_cast<int>(part))
            return static_cast<long long>(n);
    }
    return 0;
}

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

std::vector<Setting> design_settings(const DataDesign& d) {
    std::vector<Setting> s;
    if (!d.on) return s;
    s.push_back({"run_length", d.run_length});
    if (d.conditions > 0) s.push_back({"conditions", static_cast<long long>(d.conditions)});
    for (const Variation& v : d.vary) {
        using W = Variation::What;
        const Parameter* q = varied_setting(v.what);
        const std::string name = q                    ? std::string(q->field)
                                 : v.what == W::Speed ? "speed"
                                 : v.what == W::Severity
                                     ? std::string("severity_") + kFaultTable[v.fault_row].name
                                     : "resonance";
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
        static const char* const by[] = {"none", "machine", "condition", "run"};
        s.push_back({"group_by", std::string(by[static_cast<int>(d.split.by)])});
        s.push_back({"splits", d.split.names});
        for (std::size_t i = 0; i < d.split.names.size(); ++i)
            s.push_back({field_name("split_" + d.split.names[i]), d.split.fractions[i]});
    }
    return s;
}

}  // namespace vibsim
