#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "cycle.h"
#include "learning.h"

namespace vibsim {

// The seed of record `index` of a set: both mixed by SplitMix64, so that neighbouring
// indices and seeds give unrelated streams, and any record can be made again alone.
std::uint64_t record_seed(std::uint64_t set_seed, std::uint64_t index);

// A set of records: the inputs they share, the set's seed, which of its records to make,
// and for a set built for learning its layout (what each run draws, a degradation, a split).
struct RecordSet {
    CycleInputs inputs;
    std::uint64_t seed = 0;
    long long first = 0;
    long long count = 1;
    DataDesign design{};
    bool components = false;  // a realistic record's components kept (CycleResult::components)
};

// Called with every record as it is made, in order, with the record's index in the set and
// its own seed; returns false to stop the set there (a cancel, an interrupt, a failed write).
using RecordSink =
    std::function<bool(long long index, std::uint64_t seed, const CycleResult& record)>;

// Makes records first .. first + count - 1 of the set, each from its own seed, and hands
// each to the sink. Returns how many were handed on: count, unless the sink stopped. A
// caller that makes many sets on one thread passes its workspace, so that no record
// allocates.
long long make_records(const RecordSet& set, const RecordSink& sink,
                       CycleWorkspace* workspace = nullptr);

// The names of the switches that are on, in the order of the fault table (the gear pair
// as "gearbox").
std::vector<std::string> enabled_faults(const FaultSwitches& f);

// What a data set says of one of its records: where it stands in the set, its own seed, the
// machine's characteristic frequencies in this record (the jittered shaft frequency moves
// them all) and which components it contains.
struct RecordLabel {
    long long index = 0;
    std::uint64_t seed = 0;
    double f0c = 0, bpfo = 0, bpfi = 0, bsf = 0, ftf = 0, f_gear = 0, f_mesh = 0;
    // The realistic machine's own draws in this record: the shaft speed at its start and end,
    // and the realised mean rate of each impact train (0 where none ran).
    double speed_start = 0, speed_end = 0;
    double rate_bpfo = 0, rate_bpfi = 0, rate_bsf = 0, rate_gear = 0;
    // The structural modes it rang (0 past the model's count).
    double mode1_f = 0, mode1_zeta = 0, mode1_gain = 0, mode2_f = 0, mode2_zeta = 0, mode2_gain = 0,
           mode3_f = 0, mode3_zeta = 0, mode3_gain = 0;
    // Its overall velocity (mm/s RMS, 10 to 1000 Hz), that velocity's zone for the set's
    // machine class (1 = A .. 4 = D), and the acceleration's indicators (m/s^2; crest factor and
    // kurtosis without unit).
    double velocity_rms = 0, zone = 0, rms = 0, peak = 0, peak_peak = 0, crest = 0, kurtosis = 0;
    std::vector<double> tacho;  // the realistic machine's tacho pulses, s
    // A set built for learning: the values of its learning_columns, in their order.
    std::vector<double> learning;
    int split = -1;  // the part of the split it is in (-1: none)
    // The switches asked for, with the gear pair as it ran: a gear fault runs it.
    FaultSwitches faults;
};
RecordLabel label_record(long long index, std::uint64_t seed, const CycleResult& record,
                         const FaultSwitches& asked);

// The frequency columns of a label, in the order of every file (JSON, HDF5, MATLAB, Python):
// the name, the field, and where a record's cycle has the value.
struct LabelColumn {
    const char* name;
    const char* unit;  // UDUNITS' spelling, as netCDF and xarray readers parse it; "1": none
    double RecordLabel::*field;
    double (*of)(const CycleResult&);
};
inline constexpr LabelColumn kLabelFrequencies[] = {
    {"f0c", "Hz", &RecordLabel::f0c, [](const CycleResult& r) { return r.f0c; }},
    {"bpfo", "Hz", &RecordLabel::bpfo, [](const CycleResult& r) { return r.bearing_freqs.bpfo; }},
    {"bpfi", "Hz", &RecordLabel::bpfi, [](const CycleResult& r) { return r.bearing_freqs.bpfi; }},
    {"bsf", "Hz", &RecordLabel::bsf, [](const CycleResult& r) { return r.bearing_freqs.bsf; }},
    {"ftf", "Hz", &RecordLabel::ftf, [](const CycleResult& r) { return r.bearing_freqs.ftf; }},
    {"f_gear", "Hz", &RecordLabel::f_gear,
     [](const CycleResult& r) { return r.gearbox_freqs.f_gear; }},
    {"f_mesh", "Hz", &RecordLabel::f_mesh,
     [](const CycleResult& r) { return r.gearbox_freqs.f_mesh; }},
};
// The realistic machine's further columns, after those (an ideal set has none of them): the
// speed at the record's start and end, and each impact train's realised mean rate, the
// number of its spacings over their span (a rolling element strikes at twice BSF), and the
// structural modes the record rang (drawn per record where the set gives their ranges).
#define VIBSIM_MODE_LABEL(k, part, unit)                             \
    {                                                                \
        "mode" #k "_" #part, unit, &RecordLabel::mode##k##_##part,   \
            [](const CycleResult& r) { return r.modes[k - 1].part; } \
    }
inline constexpr LabelColumn kRealisticLabels[] = {
    {"speed_start", "Hz", &RecordLabel::speed_start,
     [](const CycleResult& r) { return r.speed_start; }},
    {"speed_end", "Hz", &RecordLabel::speed_end, [](const CycleResult& r) { return r.speed_end; }},
    {"rate_bpfo", "Hz", &RecordLabel::rate_bpfo, [](const CycleResult& r) { return r.rates[0]; }},
    {"rate_bpfi", "Hz", &RecordLabel::rate_bpfi, [](const CycleResult& r) { return r.rates[1]; }},
    {"rate_bsf", "Hz", &RecordLabel::rate_bsf, [](const CycleResult& r) { return r.rates[2]; }},
    {"rate_gear", "Hz", &RecordLabel::rate_gear, [](const CycleResult& r) { return r.rates[3]; }},
    VIBSIM_MODE_LABEL(1, f, "Hz"),
    VIBSIM_MODE_LABEL(1, zeta, "1"),
    VIBSIM_MODE_LABEL(1, gain, "1"),
    VIBSIM_MODE_LABEL(2, f, "Hz"),
    VIBSIM_MODE_LABEL(2, zeta, "1"),
    VIBSIM_MODE_LABEL(2, gain, "1"),
    VIBSIM_MODE_LABEL(3, f, "Hz"),
    VIBSIM_MODE_LABEL(3, zeta, "1"),
    VIBSIM_MODE_LABEL(3, gain, "1"),
    {"velocity_rms", "mm/s", &RecordLabel::velocity_rms,
     [](const CycleResult& r) { return r.velocity_rms; }},
    {"zone", "1", &RecordLabel::zone, [](const CycleResult& r) { return double(r.zone); }},
    {"rms", "m/s^2", &RecordLabel::rms, [](const CycleResult& r) { return r.indicators.rms; }},
    {"peak", "m/s^2", &RecordLabel::peak, [](const CycleResult& r) { return r.indicators.peak; }},
    {"peak_peak", "m/s^2", &RecordLabel::peak_peak,
     [](const CycleResult& r) { return r.indicators.peak_peak; }},
    {"crest", "1", &RecordLabel::crest, [](const CycleResult& r) { return r.indicators.crest; }},
    {"kurtosis", "1", &RecordLabel::kurtosis,
     [](const CycleResult& r) { return r.indicators.kurtosis; }},
};
#undef VIBSIM_MODE_LABEL
// The label columns of a set: the frequencies, and the realistic machine's when it is one.
std::vector<const LabelColumn*> label_columns(bool realistic);
// A label's value in column i of its set: `columns` (label_columns), then its learning values
// (0 past those it has).
double column_value(const RecordLabel& l, const std::vector<const LabelColumn*>& columns,
                    std::size_t i);

// What a label column after `index` and `seed` holds, as every file and Python state it: a
// number in its unit, a whole number (a run's, a condition's or a group's number), or a
// category, coded 0, 1, ... by the names it lists (the files' integers; JSON and Python give
// the names themselves, as an exercise's key gives its zone).
struct LabelMeaning {
    std::string name;
    std::string unit = "1";               // a number's (UDUNITS' spelling); none for a category
    bool whole = false;                   // an integer
    std::vector<std::string> categories;  // a category's names by code; empty: no category
    bool category() const { return !categories.empty(); }
    // The file's value of a label's number: a category's code (the zone's letter A is 0,
    // where RecordLabel::zone counts from 1), anything else as it is.
    double coded(double value) const { return name == "zone" ? value - 1 : value; }
};
// The set's columns in the order of every file: label_columns(realistic), then a learning
// set's `learning` columns; `machines` names the catalogue machines a learning set's
// `machine` counts (none: the set's own bearing), `splits` the parts of its split.
std::vector<LabelMeaning> label_meanings(bool realistic, const std::vector<std::string>& learning,
                                         const std::vector<std::string>& machines,
                                         const std::vector<std::string>& splits);

// The settings of a set by name, as every data file states them: numbers, a text (the
// mode) or a list of texts (the faults switched on).
struct Setting {
    std::string name;
    std::variant<long long, double, std::string, std::vector<std::string>> value;
};
std::vector<Setting> set_settings(const CycleInputs& inputs, std::size_t samples);

// The unit of a set's records as its files state it: the realistic machine's records are
// acceleration in m/s^2 (UDUNITS' spelling, which netCDF and xarray readers parse); the ideal
// machine's have none ("1").
inline const char* record_unit(MachineModel model) {
    return model == MachineModel::Realistic ? "m/s^2" : "1";
}

// The unit of a channel's samples: the records' own, and the tacho's volts.
inline const char* channel_unit(ChannelId c, MachineModel model) {
    return channel_info(c).tacho ? "V" : record_unit(model);
}

// A name as a field of a file: MATLAB's field names take no hyphen or dot, so gearbox-dist is
// gearbox_dist (and severity.bpfo severity_bpfo) in every file alike.
std::string field_name(std::string name);

// Makes record `index` of the set from its own seed straight into y (record_length samples)
// and returns its label; the rest of the result stays in the workspace.
RecordLabel make_record_into(const RecordSet& set, long long index, CycleWorkspace& workspace,
                             RecordView y);

// Makes records first .. first + count - 1 of the set on `jobs` threads straight into rows:
// record first + k into rows + k x n (n = record_length of the inputs), its label into
// labels[k]. The rows do not depend on the number of threads.
// With the set's components kept, component c of record first + k goes to
// parts[c] + k x n (parts: as many rows as component_names gives). With channels, record
// first + k is C rows from rows + k x C x n, its channel c at rows + (k x C + c) x n.
void make_records_into(const RecordSet& set, int jobs, double* rows, std::size_t n,
                       RecordLabel* labels, double* const* parts = nullptr);
// The same in single precision: each record (and component) rounded from its doubles on the
// thread that made it, so that the rows are the double rows rounded.
void make_records_into(const RecordSet& set, int jobs, float* rows, std::size_t n,
                       RecordLabel* labels, float* const* parts = nullptr);

}  // namespace vibsim
