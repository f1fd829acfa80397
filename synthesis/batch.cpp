/*
 * Runs a set of records one after another through one workspace and hands each to the sink,
 * seeding a separate random stream per record from the set's seed and the record's index.
 */
#include "batch.h"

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
        const std::uint64_t own = record_seed(set.seed, static_cast<std::uint64_t>(k));
        RandomSource rng(own);
        // r refers into ws, which the next pass overwrites, so the sink must copy what it keeps.
        const CycleResult& r = simulate_record(set.inputs, rng, ws);
        ++made;
        // A record whose sink call returns false still counts in made.
        if (!sink(k, own, r)) break;
    }
    return made;
}

double batch_memory_bytes(long long records, std::size_t samples) {
    return (static_cast<double>(records) + 1.0) * static_cast<double>(samples) * sizeof(double);
}

}  // namespace vibsim
