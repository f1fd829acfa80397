#pragma once
// Data sets built for learning: what varies from run to run (domain randomisation), a
// fault that grows over a run to failure, and splits that keep every group of related
// records on one side. All of it a function of the set's seed and a record's index, so that
// any shard of a set on any number of threads makes the same records and labels.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine.h"

namespace vibsim {

struct CycleInputs;

// A setting drawn for each run from [lo, hi], uniformly.
struct Parameter;
struct Variation {
    enum class What { Speed, Severity, Slip, Resonance, Snr, LoadZone };
    What what;
    std::size_t fault_row = 0;  // Severity: the fault's row of the fault table
    double lo = 0, hi = 0;      // as typed (a percentage in per cent)
};
// The setting of the table a variation draws (Slip, Snr, LoadZone: its field, its unit, how the
// engine holds it); null for the others.
const Parameter* varied_setting(Variation::What what);

// A fault that grows over each run from healthy to failure: severity 0 until the onset
// (a fraction of the run's life), then (e^(rate x) - 1) / (e^rate - 1) of the way
// x = (t - onset) / (failure - onset), 1 at the run's last record, its failure. The records
// of a run are `interval` seconds apart.
struct Degradation {
    std::size_t fault_row = 0;
    double onset = 0.5;
    double rate = 5.0;
    double interval = 600.0;
};

enum class GroupBy { None, Machine, Condition, Run };

// Named parts of the set and their fractions (summing to 1), and what a group is.
struct SplitPlan {
    std::vector<std::string> names;
    std::vector<double> fractions;
    GroupBy by = GroupBy::None;
};

// How a set built for learning is laid out, by a record's index alone (so that any piece of
// a set, made by the generator's shards or by Python, has the whole set's layout). Records
// fall into runs of `run_length` consecutive records (record k in run k / run_length); a run
// is one machine in one operating condition: run r runs condition r mod conditions (each run
// its own when conditions is 0) on machine (r / conditions) mod machines. A run draws its own
// values of the variations once, from a stream of its own; a condition its speed (a catalogue
// machine's published speed by number, or a draw of the speed's variation).
struct DataDesign {
    std::vector<Variation> vary;
    bool degrading = false;
    Degradation degradation;
    SplitPlan split;
    long long run_length = 1;
    int conditions = 0;
    std::vector<BearingSpecs> machines;  // empty: the set's own bearing
    std::vector<double> speeds;          // the conditions' speeds, Hz (empty: none fixed)
    bool on = false;  // any of it asked for: the records carry the learning columns

    bool active() const { return on; }
};

// What the layout gave a record, for its label.
struct DesignDraw {
    long long run = 0, condition = 0, machine = 0;
    long long group = 0;  // by the split's grouping (the run when none)
    int split = -1;       // index into the plan's names; -1: no split
    double speed = 0;     // the nominal shaft speed, Hz
    double slip_percent = 0, snr_db = 0, load_zone = 0;  // the resonance is the record's mode 1
    std::vector<double> severity;                        // a fault-table row each (0 where off)
    double elapsed = 0, rul = 0;                         // s, with a degradation
};

// The inputs of record `index`: the set's, with the run's machine, condition, draws and
// degradation; what was drawn into `draw`.
CycleInputs design_inputs(const CycleInputs& base, const DataDesign& design, std::uint64_t set_seed,
                          long long index, DesignDraw* draw);

// The part of the split that group g is in, from g and the seed alone. Runs are dealt from the
// set's first by smooth weighted round robin over the whole set (any first G runs hold each
// part's share to less than one run; the deal does not depend on the seed); the machines or
// the conditions in an order drawn from the seed, cut by the fractions (each part its share to
// one group).
int split_of_group(const DataDesign& design, std::uint64_t set_seed, long long g);
// How many of the first `groups` groups each part gets.
std::vector<long long> split_sizes(const DataDesign& design, std::uint64_t set_seed,
                                   long long groups);
// The least count of groups from which `part` (of a positive fraction) gets one; 0 for none.
long long groups_for_part(const DataDesign& design, std::size_t part);
// How many groups a set of `records` records has for the split's grouping.
long long group_count(const DataDesign& design, long long records);

// The degradation's severity at a record's place in its run (j of m records).
double degraded_severity(const Degradation& d, long long j, long long m);

// The label columns of a set built so, after every other column: the record's run,
// condition and machine, its nominal speed, for the realistic machine its slip, SNR, load
// zone and each fault's severity; with a degradation its elapsed time and remaining useful
// life (s), with a split its group and the part it is in (its number in the plan's names).
std::vector<std::string> learning_columns(const DataDesign& design, bool realistic);
// The layout as the settings of a data file state it (none for a set not built so).
std::vector<struct Setting> design_settings(const DataDesign& design);
// A record's values of those columns, in their order.
std::vector<double> learning_values(const DataDesign& design, bool realistic,
                                    const DesignDraw& draw);

}  // namespace vibsim
