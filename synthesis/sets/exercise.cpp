#include "exercise.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "batch.h"
#include "envelope_spectrum.h"
#include "impact_train.h"
#include "random_source.h"

namespace vibsim {
namespace {

constexpr char kAlphabet[] = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";  // 31 symbols
constexpr int kBase = 31;
constexpr int kPayload = 10;

// A whole number in [lo, hi] from one uniform draw.
int pick(RandomSource& rng, int lo, int hi) {
    return lo + std::min(hi - lo, static_cast<int>(rng.uniform() * (hi - lo + 1)));
}

template <typename T, std::size_t N>
T pick_of(RandomSource& rng, const T (&choices)[N]) {
    return choices[pick(rng, 0, static_cast<int>(N) - 1)];
}

const char* name_of(FaultSwitches::Flag flag) {
    for (const FaultInfo& f : kFaultTable)
        if (f.flag == flag) return f.name;
    return "";
}

int value_of(char c) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int v = 0; v < kBase; ++v)
        if (kAlphabet[v] == u) return v;
    return -1;
}

// Weighted sum modulo the prime 31, weights 1 .. 10: a single changed symbol and two
// neighbours swapped both change it.
int check_of(const int (&v)[kPayload]) {
    int sum = 0;
    for (int i = 0; i < kPayload; ++i) sum += (i + 1) * v[i];
    return sum % kBase;
}

}  // namespace

const std::vector<FaultSwitches::Flag>& findable_faults() {
    static const std::vector<FaultSwitches::Flag> flags = [] {
        std::vector<FaultSwitches::Flag> v;
        const auto& [rows, count] = kExercisePool;
        for (std::size_t k = 0; k < count; ++k) v.push_back(kFaultTable[rows[k]].flag);
        return v;
    }();
    return flags;
}

const std::vector<FaultSwitches::Flag>& phase_faults() {
    using F = FaultSwitches;
    static const std::vector<F::Flag> flags = {&F::imbalance,
                                               &F::imbalance_couple,
                                               &F::bent_shaft,
                                               &F::misalignment_parallel,
                                               &F::misalignment_angular,
                                               &F::looseness};
    return flags;
}

const std::vector<FaultSwitches::Flag>& scored_faults(ExerciseKind kind) {
    return kind == ExerciseKind::Phase ? phase_faults() : findable_faults();
}

namespace {

// A rolling bearing (the ball between an eighth and a quarter of the pitch diameter) and a gear
// pair, in this order of draws.
void draw_bearing_and_gears(RandomSource& rng, CycleInputs& m) {
    const int pitch = pick(rng, 30, 120);
    const int ball = pick(rng, std::max(3, pitch / 8), pitch / 4);
    const int angles[] = {0, 0, 0, 15, 25, 40};
    m.bearing = {pick(rng, 7, 16), double(ball), double(pitch), double(pick_of(rng, angles))};
    const int pinion = pick(rng, 15, 40);
    m.gearbox = {pinion, pick(rng, pinion + 5, 90)};
}

// The names of the hidden faults, in table order.
std::vector<std::string> hidden_names(const FaultSwitches& faults) {
    std::vector<std::string> names;
    for (const FaultInfo& f : kFaultTable)
        if (f.exercise > 0 && faults.*f.flag) names.emplace_back(f.name);
    return names;
}

// One candidate of the draw, step by step; every step is one or more uniform draws in this
// order, and the order may never change (it would give every code another exercise).
Exercise draw_candidate(RandomSource& rng, std::uint64_t seed) {
    Exercise e;
    e.seed = seed;
    CycleInputs& m = e.machine;
    // Shaft speeds of common machines: 600 to 3600 rpm, to a hundredth of a hertz.
    m.f0 = pick(rng, 1000, 6000) / 100.0;
    const int rates[] = {10240, 12800, 20480, 25600, 51200};  // all above the impact gate
    m.fs = pick_of(rng, rates);
    const double lengths[] = {0.5, 1.0, 1.0, 2.0};
    m.t_max = pick_of(rng, lengths);
    draw_bearing_and_gears(rng, m);
    m.waveform_real = rng.uniform() < 0.5;
    // Zero to three hidden faults (10 %, 40 %, 35 %, 15 %), chosen without repetition.
    const double u = rng.uniform();
    const int count = u < 0.10 ? 0 : u < 0.50 ? 1 : u < 0.85 ? 2 : 3;
    std::vector<FaultSwitches::Flag> pool = findable_faults();
    FaultSwitches faults;
    for (int k = 0; k < count; ++k) {
        const int at = pick(rng, 0, static_cast<int>(pool.size()) - 1);
        faults.*pool[static_cast<std::size_t>(at)] = true;
        pool.erase(pool.begin() + at);
    }
    faults.noise = rng.uniform() < 0.5;  // a nuisance, not a fault to find
    faults.gearbox = true;
    m.faults = faults;
    e.faults = hidden_names(faults);
    return e;
}

std::vector<double> marked_lines(const MarkRow& m, const LineFrequencies& l) {
    const double base = m.at == At::Shaft ? l.f0c : l.bearing.*m.bearing;
    std::vector<double> f;
    for (int k = 1; k <= m.last; ++k) f.push_back(k * base);
    return f;
}

// The largest bin within one bin of frequency `at` (bins of width df from 0 Hz).
double line_height(const std::vector<double>& mag, double df, double at) {
    const long k = std::lround(at / df);
    double best = 0;
    for (long j = std::max(1L, k - 1); j <= k + 1 && j < static_cast<long>(mag.size()); ++j)
        best = std::max(best, mag[static_cast<std::size_t>(j)]);
    return best;
}

// The 95th percentile of bins 1 .. last of mag.
double percentile95(const std::vector<double>& mag, std::size_t last) {
    std::vector<double> v(mag.begin() + 1, mag.begin() + static_cast<long>(last) + 1);
    const auto at = v.begin() + static_cast<long>(0.95 * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), at, v.end());
    return *at;
}

// A record of an exercise's machine and the views it is read in, each made when first asked;
// the workspace, the plans and the arrays are kept from one record to the next.
class RecordViews {
  public:
    void make(const CycleInputs& in, std::uint64_t seed) {
        RandomSource rng(seed);
        r_ = &simulate_record(in, rng, ws_);
        fs_ = in.fs;
        spectrum_.compute(r_->y, fs_, f_, mag_);
        band_lo_ = band_hi_ = -1;
    }
    const CycleResult& record() const { return *r_; }
    double bin() const { return f_.size() > 1 ? f_[1] : 1.0; }
    const std::vector<double>& view(const FaultView& v) {
        if (v.kind != FaultView::Kind::Envelope) return mag_;
        if (v.band_lo != band_lo_ || v.band_hi != band_hi_) {
            of_envelope_.compute(r_->y, fs_, v.band_lo, v.band_hi, envelope_f_, envelope_);
            band_lo_ = v.band_lo;
            band_hi_ = v.band_hi;
        }
        return envelope_;
    }

  private:
    CycleWorkspace ws_;
    const CycleResult* r_ = nullptr;
    int fs_ = 0;
    Spectrum spectrum_{false};
    EnvelopeSpectrum of_envelope_;
    std::vector<double> f_, mag_, envelope_f_, envelope_;
    double band_lo_ = -1, band_hi_ = -1;  // the band of envelope_
};

// The records an exercise's check makes: the exercise's own and one without a fault. One a
// thread, kept: fresh pages for each record cost more than the record itself.
struct EvidenceLab {
    RecordViews with, without;
    static EvidenceLab& of_this_thread() {
        static thread_local EvidenceLab lab;
        return lab;
    }
};

// Each hidden fault is measured against the same record without it: the noise is drawn
// first, so that record has the same noise, and what else the view holds (the shaft's and
// the gear pair's lines, the other faults) is what the fault's lines must rise above.
std::vector<FaultEvidence> evidence(const Exercise& e, std::uint64_t record, EvidenceLab& lab) {
    std::vector<FaultEvidence> shown;
    const std::uint64_t seed = record_seed(e.seed, record);
    lab.with.make(e.machine, seed);
    const CycleResult& r = lab.with.record();
    const LineFrequencies lines{r.f0c, r.bearing_freqs, r.gearbox_freqs, e.machine.waveform_real};
    const int fs = e.machine.fs;
    const double df = lab.with.bin();
    for (const FaultInfo& info : kFaultTable) {
        if (info.exercise == 0 || !(e.machine.faults.*info.flag)) continue;
        CycleInputs others = e.machine;
        others.faults.*info.flag = false;
        lab.without.make(others, seed);
        const std::vector<double>& mag = lab.with.view(info.view);
        const std::vector<double>& rest = lab.without.view(info.view);
        std::size_t last = rest.size() - 1;
        if (info.view.kind == FaultView::Kind::Envelope)
            last = std::min(last,
                            static_cast<std::size_t>((info.view.band_hi - info.view.band_lo) / df));
        const double floor = percentile95(rest, last);
        // The ideal machine's impacts stand on the sample grid: a train repeats at a whole
        // number of samples, and its lines stand at the multiples of that rate.
        const std::vector<double> at =
            info.view.lines ? info.view.lines(lines) : marked_lines(info.marks, lines);
        const double rate = at.front();
        const double grid_rate = fs / double(comb_period(fs, rate, r.y.size()));
        double strongest = 0;
        for (double line : at)
            strongest = std::max(
                strongest, line_height(mag, df, info.impact ? line / rate * grid_rate : line));
        shown.push_back({info.name, strongest / floor});
    }
    return shown;
}

// An exercise of the realistic machine before its draws: its seed and kind.
Exercise on_the_realistic_machine(std::uint64_t seed, ExerciseKind kind) {
    Exercise e;
    e.seed = seed;
    e.kind = kind;
    e.machine.model = MachineModel::Realistic;
    return e;
}

}  // namespace

// A realistic exercise, step by step, in an order that may never change. Its machine is the
// ideal exercise's kind of machine, then the realistic machine's own draws.
Exercise draw_realistic(std::uint64_t seed) {
    RandomSource rng(seed ^ 0x7265616c69737469ULL);  // "realisti": apart from the first kind
    Exercise e = on_the_realistic_machine(seed, ExerciseKind::Realistic);
    CycleInputs& m = e.machine;
    m.f0 = pick(rng, 1000, 6000) / 100.0;
    const int rates[] = {20480, 25600, 51200};
    m.fs = pick_of(rng, rates);
    const double lengths[] = {1.0, 2.0};
    m.t_max = pick_of(rng, lengths);
    draw_bearing_and_gears(rng, m);
    m.waveform_real = true;  // the defects' impacts alone: the envelope has to be taken
    RealisticModel& r = m.realistic;
    r.slip = pick(rng, 5, 20) / 1000.0;  // 0.5 to 2 %
    r.load_zone = pick(rng, 30, 70) / 100.0;
    // One mode between 2 kHz and 0.4 fs (at most 9 kHz), to 10 Hz: the band to be found.
    const int top = std::min(900, m.fs * 4 / 100);
    r.modes[0] = {pick(rng, 200, top) * 10.0, pick(rng, 30, 120) / 1000.0, 1.0};
    r.mode_count = 1;
    if (rng.uniform() < 0.3) {
        r.speed = SpeedProfile::Fluctuation;
        r.depth = pick(rng, 1, 3) / 100.0;
        r.period = pick(rng, 5, 20) / 10.0;
    }
    // One or two hidden faults (60 %, 40 %), each with a severity of 0.2 to 1 in steps of 0.05.
    const int count = rng.uniform() < 0.6 ? 1 : 2;
    std::vector<FaultSwitches::Flag> pool = findable_faults();
    FaultSwitches faults;
    for (int k = 0; k < count; ++k) {
        const int at = pick(rng, 0, static_cast<int>(pool.size()) - 1);
        const FaultSwitches::Flag flag = pool[static_cast<std::size_t>(at)];
        faults.*flag = true;
        for (std::size_t row = 0; row < kFaultCount; ++row)
            if (kFaultTable[row].flag == flag) r.severity[row] = pick(rng, 4, 20) / 20.0;
        pool.erase(pool.begin() + at);
    }
    faults.noise = true;
    faults.gearbox = true;
    m.faults = faults;
    r.snr_db = pick(rng, 0, 30) / 2.0;  // 0 to 15 dB
    r.machine_class = static_cast<MachineClass>(pick(rng, 0, 3));
    e.faults = hidden_names(faults);
    // The zone to grade: the first record's, as the student sees it first.
    RandomSource first(record_seed(seed, 0));
    e.zone = simulate_record(m, first).zone;
    return e;
}

// A phase exercise, step by step, in an order that may never change: the realistic machine at a
// constant speed, measured at every point, one hidden fault of phase_faults() at a severity of
// 0.4 to 1, its background at 10 to 25 dB.
Exercise draw_phase(std::uint64_t seed) {
    RandomSource rng(seed ^ 0x7068617365657865ULL);  // "phaseexe": apart from the other kinds
    Exercise e = on_the_realistic_machine(seed, ExerciseKind::Phase);
    CycleInputs& m = e.machine;
    m.f0 = pick(rng, 1000, 5000) / 100.0;
    const int rates[] = {12800, 25600};
    m.fs = pick_of(rng, rates);
    m.t_max = 2.0;  // some fifty turns at least: the phases stand still
    draw_bearing_and_gears(rng, m);
    m.waveform_real = true;
    const std::vector<FaultSwitches::Flag>& pool = phase_faults();
    const FaultSwitches::Flag hidden = pool[std::size_t(pick(rng, 0, int(pool.size()) - 1))];
    FaultSwitches faults;
    faults.*hidden = true;
    for (std::size_t row = 0; row < kFaultCount; ++row)
        if (kFaultTable[row].flag == hidden) m.realistic.severity[row] = pick(rng, 8, 20) / 20.0;
    faults.noise = true;
    faults.gearbox = true;
    m.faults = faults;
    m.realistic.snr_db = pick(rng, 20, 50) / 2.0;
    m.realistic.machine_class = static_cast<MachineClass>(pick(rng, 0, 3));
    for (const ChannelInfo& c : kChannels) m.channels.push_back(c.id);
    e.faults = {name_of(hidden)};
    return e;
}

Exercise draw_exercise(std::uint64_t seed, ExerciseKind kind) {
    if (kind == ExerciseKind::Realistic) return draw_realistic(seed);
    if (kind == ExerciseKind::Phase) return draw_phase(seed);
    RandomSource rng(seed ^ 0x6578657263697365ULL);  // "exercise": apart from record seeds
    EvidenceLab& lab = EvidenceLab::of_this_thread();
    for (;;) {
        Exercise e = draw_candidate(rng, seed);
        const std::vector<FaultEvidence> shown = evidence(e, 0, lab);
        if (std::all_of(shown.begin(), shown.end(),
                        [](const FaultEvidence& s) { return s.ratio >= kExerciseMargin; }))
            return e;
    }
}

std::vector<FaultEvidence> exercise_evidence(const Exercise& e, std::uint64_t record) {
    return evidence(e, record, EvidenceLab::of_this_thread());
}

std::string exercise_code(std::uint64_t seed, ExerciseKind kind) {
    const std::string prefix = kind == ExerciseKind::Realistic ? "R"
                               : kind == ExerciseKind::Phase   ? "P"
                                                               : "";
    int v[kPayload];
    for (int i = kPayload - 1; i >= 0; --i) {
        v[i] = static_cast<int>(seed % kBase);
        seed /= kBase;
    }
    std::string code;
    for (int i = 0; i < kPayload; ++i) {
        if (i == 5) code += '-';
        code += kAlphabet[v[i]];
    }
    return prefix + code + kAlphabet[check_of(v)];
}

std::optional<ExerciseCode> parse_exercise_code(const std::string& code) {
    std::string symbols;
    for (char c : code)
        if (c != '-' && c != ' ')
            symbols += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (symbols.size() == kPayload + 2 && (symbols[0] == 'R' || symbols[0] == 'P')) {
        const std::optional<std::uint64_t> seed = exercise_seed(symbols.substr(1));
        if (seed)
            return ExerciseCode{*seed,
                                symbols[0] == 'R' ? ExerciseKind::Realistic : ExerciseKind::Phase};
        return std::nullopt;
    }
    const std::optional<std::uint64_t> seed = exercise_seed(symbols);
    if (seed) return ExerciseCode{*seed, ExerciseKind::Ideal};
    return std::nullopt;
}

std::optional<std::uint64_t> exercise_seed(const std::string& code) {
    std::string symbols;
    for (char c : code)
        if (c != '-' && c != ' ') symbols += c;
    if (symbols.size() != kPayload + 1) return std::nullopt;
    int v[kPayload];
    std::uint64_t seed = 0;
    for (int i = 0; i < kPayload; ++i) {
        v[i] = value_of(symbols[static_cast<std::size_t>(i)]);
        if (v[i] < 0) return std::nullopt;
        seed = seed * kBase + static_cast<std::uint64_t>(v[i]);
    }
    if (value_of(symbols.back()) != check_of(v)) return std::nullopt;
    return seed;
}

Diagnosis score_diagnosis(const FaultSwitches& hidden, const FaultSwitches& reported,
                          const std::vector<FaultSwitches::Flag>& pool) {
    Diagnosis d;
    for (FaultSwitches::Flag f : pool) {
        if (hidden.*f && reported.*f) d.found.emplace_back(name_of(f));
        if (hidden.*f && !(reported.*f)) d.missed.emplace_back(name_of(f));
        if (!(hidden.*f) && reported.*f) d.false_alarms.emplace_back(name_of(f));
    }
    const std::size_t hidden_count = d.found.size() + d.missed.size();
    const std::size_t total = hidden_count + d.false_alarms.size();
    d.score_percent = total == 0 ? 100 : static_cast<int>(100 * d.found.size() / total);
    return d;
}

Diagnosis score_diagnosis(const Exercise& e, const FaultSwitches& reported, int graded) {
    Diagnosis d = score_diagnosis(e.machine.faults, reported, scored_faults(e.kind));
    if (e.kind != ExerciseKind::Realistic) return d;
    d.zone_graded = graded >= 1 && graded <= 4;
    d.zone_right = d.zone_graded && graded == e.zone;
    const std::size_t total = d.found.size() + d.missed.size() + d.false_alarms.size() + 1;
    d.score_percent = static_cast<int>(100 * (d.found.size() + (d.zone_right ? 1 : 0)) / total);
    return d;
}

}  // namespace vibsim
