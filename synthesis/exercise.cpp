#include "exercise.h"

#include <algorithm>
#include <cctype>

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

// The draw, step by step; every step is one or more uniform draws in this order, and the
// order may never change (it would give every code another exercise).
Exercise draw_exercise(std::uint64_t seed) {
    RandomSource rng(seed ^ 0x6578657263697365ULL);  // "exercise": apart from record seeds
    Exercise e;
    e.seed = seed;
    CycleInputs& m = e.machine;
    // Shaft speeds of common machines: 600 to 3600 rpm, to a hundredth of a hertz.
    m.f0 = pick(rng, 1000, 6000) / 100.0;
    const int rates[] = {10240, 12800, 20480, 25600, 51200};  // all above the impact gate
    m.fs = pick_of(rng, rates);
    const double lengths[] = {0.5, 1.0, 1.0, 2.0};
    m.t_max = pick_of(rng, lengths);
    // A rolling bearing: the ball between an eighth and a quarter of the pitch diameter.
    const int pitch = pick(rng, 30, 120);
    const int ball = pick(rng, std::max(3, pitch / 8), pitch / 4);
    const int angles[] = {0, 0, 0, 15, 25, 40};
    m.bearing = {pick(rng, 7, 16), double(ball), double(pitch), double(pick_of(rng, angles))};
    const int pinion = pick(rng, 15, 40);
    m.gearbox = {pinion, pick(rng, pinion + 5, 90)};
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
    for (const FaultInfo& f : kFaultTable)
        if (f.exercise > 0 && faults.*f.flag) e.faults.emplace_back(f.name);
    return e;
}

std::string exercise_code(std::uint64_t seed) {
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
    return code + kAlphabet[check_of(v)];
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

Diagnosis score_diagnosis(const FaultSwitches& hidden, const FaultSwitches& reported) {
    Diagnosis d;
    for (FaultSwitches::Flag f : findable_faults()) {
        if (hidden.*f && reported.*f) d.found.emplace_back(name_of(f));
        if (hidden.*f && !(reported.*f)) d.missed.emplace_back(name_of(f));
        if (!(hidden.*f) && reported.*f) d.false_alarms.emplace_back(name_of(f));
    }
    const std::size_t hidden_count = d.found.size() + d.missed.size();
    const std::size_t total = hidden_count + d.false_alarms.size();
    d.score_percent = total == 0 ? 100 : static_cast<int>(100 * d.found.size() / total);
    return d;
}

}  // namespace vibsim
