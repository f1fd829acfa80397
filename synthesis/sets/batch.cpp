#include "batch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <type_traits>

#include "indicators.h"
#include "parameters.h"

namespace vibsim {
namespace {

std::uint64_t splitmix64(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

std::uint64_t record_seed(std::uint64_t set_seed, std::uint64_t index) {
    return splitmix64(set_seed ^ splitmix64(index));
}

long long make_records(const RecordSet& set, const RecordSink& sink, CycleWorkspace* workspace) {
    CycleWorkspace own;
    CycleWorkspace& ws = workspace ? *workspace : own;
    long long made = 0;
    for (long long k = set.first; k < set.first + set.count; ++k) {
        const std::uint64_t seed = record_seed(set.seed, static_cast<std::uint64_t>(k));
        RandomSource rng(seed);
        const CycleResult& r = simulate_record(set.inputs, rng, ws);
        ++made;
        if (!sink(k, seed, r)) break;
    }
    return made;
}

RecordLabel make_record_into(const RecordSet& set, long long index, CycleWorkspace& ws,
                             RecordView y) {
    const std::uint64_t own = record_seed(set.seed, static_cast<std::uint64_t>(index));
    RandomSource rng(own);
    ws.keep_components(set.components);
    if (!set.design.active())
        return label_record(index, own, simulate_record(set.inputs, rng, ws, y), set.inputs.faults);
    // A set built for learning: the record's own machine, condition and draws.
    DesignDraw draw;
    const CycleInputs in = design_inputs(set.inputs, set.design, set.seed, index, &draw);
    RecordLabel l = label_record(index, own, simulate_record(in, rng, ws, y), in.faults);
    l.learning = learning_values(set.design, in.model == MachineModel::Realistic, draw);
    l.split = draw.split;
    return l;
}

namespace {

// The records on `jobs` threads into rows of T: doubles as they are made, floats each rounded
// from its doubles on the thread that made it.
template <typename T>
void make_rows(const RecordSet& set, int jobs, T* rows, std::size_t n, RecordLabel* labels,
               T* const* parts) {
    std::atomic<long long> next{0};
    // With channels a record is a block of rows, a channel each.
    const std::size_t channels = set.inputs.channels.size();
    auto work = [&] {
        CycleWorkspace ws;  // this thread's, reused for every record it makes
        std::vector<double> record(std::is_same_v<T, double> && channels == 0 ? 0 : n);
        for (long long k; (k = next++) < set.count;) {
            if (channels > 0) {
                labels[k] = make_record_into(set, set.first + k, ws, RecordView(record));
                for (std::size_t c = 0; c < channels; ++c)
                    std::copy(ws.result.channels[c].begin(), ws.result.channels[c].end(),
                              rows + (static_cast<std::size_t>(k) * channels + c) * n);
            } else if constexpr (std::is_same_v<T, double>) {
                T* row = rows + k * n;
                labels[k] = make_record_into(set, set.first + k, ws, RecordView(row, n));
            } else {
                labels[k] = make_record_into(set, set.first + k, ws, RecordView(record));
                std::copy(record.begin(), record.end(), rows + k * n);
            }
            if (set.components && parts)
                for (std::size_t c = 0; c < ws.result.components.size(); ++c)
                    std::copy(ws.result.components[c].begin(), ws.result.components[c].end(),
                              parts[c] + k * n);
        }
    };
    const long long threads = std::max<long long>(1, std::min<long long>(jobs, set.count));
    std::vector<std::thread> helpers;
    for (long long i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers) t.join();
}

}  // namespace

void make_records_into(const RecordSet& set, int jobs, double* rows, std::size_t n,
                       RecordLabel* labels, double* const* parts) {
    make_rows(set, jobs, rows, n, labels, parts);
}

void make_records_into(const RecordSet& set, int jobs, float* rows, std::size_t n,
                       RecordLabel* labels, float* const* parts) {
    make_rows(set, jobs, rows, n, labels, parts);
}

std::vector<std::string> enabled_faults(const FaultSwitches& sw) {
    std::vector<std::string> v;
    for (const FaultInfo& f : kFaultTable)
        if (sw.*f.flag) v.emplace_back(f.name);
    return v;
}

RecordLabel label_record(long long index, std::uint64_t seed, const CycleResult& r,
                         const FaultSwitches& asked) {
    RecordLabel l;
    l.index = index;
    l.seed = seed;
    for (const LabelColumn& c : kLabelFrequencies) l.*c.field = c.of(r);
    for (const LabelColumn& c : kRealisticLabels) l.*c.field = c.of(r);
    l.tacho = r.tacho;
    l.faults = asked;
    l.faults.gearbox = r.gearbox_on;
    return l;
}

std::vector<const LabelColumn*> label_columns(bool realistic) {
    std::vector<const LabelColumn*> v;
    for (const LabelColumn& c : kLabelFrequencies) v.push_back(&c);
    if (realistic)
        for (const LabelColumn& c : kRealisticLabels) v.push_back(&c);
    return v;
}

double column_value(const RecordLabel& l, const std::vector<const LabelColumn*>& columns,
                    std::size_t i) {
    if (i < columns.size()) return l.*columns[i]->field;
    const std::size_t learned = i - columns.size();
    return learned < l.learning.size() ? l.learning[learned] : 0.0;
}

std::vector<LabelMeaning> label_meanings(bool realistic, const std::vector<std::string>& learning,
                                         const std::vector<std::string>& machines,
                                         const std::vector<std::string>& splits) {
    std::vector<LabelMeaning> v;
    for (const LabelColumn* c : label_columns(realistic)) {
        LabelMeaning m;
        m.name = c->name;
        m.unit = c->unit;
        if (m.name == "zone") {
            for (const Zone z : {Zone::A, Zone::B, Zone::C, Zone::D})
                m.categories.emplace_back(1, zone_letter(z));
            m.unit.clear();
        }
        v.push_back(std::move(m));
    }
    for (const std::string& name : learning) {
        LabelMeaning m;
        m.name = name;
        if (name == "run" || name == "condition" || name == "group") m.whole = true;
        // A set on the form's own bearing has one machine, its own.
        if (name == "machine")
            m.categories = machines.empty() ? std::vector<std::string>{"vlastní"} : machines;
        if (name == "split") m.categories = splits;
        if (name == "speed") m.unit = "Hz";
        if (name == "slip_percent") m.unit = "%";
        if (name == "snr_db") m.unit = "dB";
        if (name == "elapsed_s" || name == "rul_s") m.unit = "s";
        if (m.category()) m.unit.clear();
        v.push_back(std::move(m));
    }
    return v;
}

std::vector<Setting> set_settings(const CycleInputs& in, std::size_t samples) {
    // A setting of the table under its field's name, in the unit it is typed in; a whole
    // diameter or angle as the whole number every earlier version wrote, one with decimals (a
    // bearing of a public data set) as the decimal it is.
    auto stated = [&in](const char* key) -> Setting {
        const Parameter& q = *parameter_named(key);
        const double v = q.typed(in);
        if (q.integer || (q.whole_as_integer && v == std::floor(v) && std::fabs(v) < 1e15))
            return {q.field, static_cast<long long>(v)};
        return {q.field, v};
    };
    auto named = [&in](const char* key) -> Setting {
        return {key, std::string(choice_named(key)->name_in(in))};
    };
    std::vector<Setting> s = {stated("f0"),
                              stated("fs"),
                              stated("t_max"),
                              {"samples", static_cast<long long>(samples)},
                              stated("rolling_elements"),
                              stated("ball_diameter"),
                              stated("pitch_diameter"),
                              stated("contact_angle"),
                              stated("pinion"),
                              stated("gear"),
                              {"faults", enabled_faults(in.faults)},
                              named("mode")};
    // The realistic machine's settings follow its name; an ideal set states none of them, as
    // in every earlier version.
    if (in.model != MachineModel::Realistic) return s;
    const RealisticModel& m = in.realistic;
    s.insert(s.end(), {named("model"), named("machine_class"), named("bearing_kind"),
                       stated("slip"), stated("load_zone"), stated("impact_cv"),
                       stated("outer_angle"), stated("speed_spread"), named("speed")});
    if (m.speed == SpeedProfile::Ramp) s.push_back(stated("f_end"));
    if (m.speed == SpeedProfile::Fluctuation)
        s.insert(s.end(), {stated("depth"), stated("period")});
    s.insert(s.end(), {stated("snr"), named("noise_color")});
    for (int k = 0; k < m.mode_count; ++k) {
        const std::string at = "mode" + std::to_string(k + 1) + "_";
        const StructuralMode& mode = m.modes[static_cast<std::size_t>(k)];
        s.insert(s.end(), {{at + "f", mode.f}, {at + "zeta", mode.zeta}, {at + "gain", mode.gain}});
        // A mode drawn per record states its ranges' upper ends too (each record's own draw
        // is in its labels).
        if (mode.drawn())
            s.insert(s.end(), {{at + "f_to", mode.f_to > 0 ? mode.f_to : mode.f},
                               {at + "zeta_to", mode.zeta_to > 0 ? mode.zeta_to : mode.zeta},
                               {at + "gain_to", mode.gain_to > 0 ? mode.gain_to : mode.gain}});
    }
    // The severity of each fault the records have (that of a fault switched off means
    // nothing; so a fault added to the table changes no file of the others either).
    const FaultSwitches on = with_gear_pair(in.faults);
    for (std::size_t k = 0; k < kFaultCount; ++k) {
        if (kFaultTable[k].flag == &FaultSwitches::noise) continue;  // set by snr_db
        if (!(on.*kFaultTable[k].flag)) continue;
        s.push_back({field_name(std::string("severity_") + kFaultTable[k].name), m.severity[k]});
    }
    return s;
}

std::string field_name(std::string name) {
    for (char& c : name)
        if (c == '-' || c == '.') c = '_';
    return name;
}

}  // namespace vibsim
