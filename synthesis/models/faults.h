#pragma once
#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "machine.h"
#include "record_view.h"

namespace vibsim {

// Which components a cycle adds to the shaft wave.
struct FaultSwitches {
    bool noise = false;
    bool imbalance = false;
    bool misalignment_parallel = false;
    bool misalignment_angular = false;
    bool bpfo = false;
    bool bpfi = false;
    bool bsf = false;
    bool ftf = false;
    bool gearbox = false;  // the gear pair runs: its gear wave is added
    bool gearbox_dist = false;
    bool gearbox_local = false;
    bool imbalance_couple = false;
    bool bent_shaft = false;
    bool looseness = false;
#ifdef VIBSIM_APPENDED_FAULT_ROW
    bool appended = false;  // the row a test build appends (tests/fault_row_test.cpp)
#endif

    using Flag = bool FaultSwitches::*;
    static FaultSwitches none() { return {}; }
    static FaultSwitches all();
    // Only the named switches on: FaultSwitches::of({&FaultSwitches::bpfo, ...}).
    static FaultSwitches of(std::initializer_list<Flag> on);
};

// Where a fault's marks stand on a spectrum: at the nominal shaft frequency or one of the
// bearing's frequencies, solid at the frequency and dotted at its multiples up to `last`, in
// one colour, the legend naming the line and its first multiple (which stands for all of
// them); or the gear pair's two solid lines, mesh and output frequency, in two colours.
struct MarkRow {
    enum class At { None, Shaft, Bearing, GearPair };
    At at = At::None;
    double BearingFreqs::*bearing = nullptr;  // At::Bearing: which frequency
    int last = 0;                             // the highest multiple marked
    const char* color = nullptr;              // SVG colour keyword (the mesh line's)
    const char* first_label = nullptr;        // the line (the mesh line)
    const char* multiples_label = nullptr;    // its first multiple (the output line)
    const char* second_color = nullptr;       // At::GearPair: the output line's colour
};

// A fault's model: adds its component onto the record, or onto a part of it.
class FaultMethods;
using FaultModel = void (*)(FaultMethods&, RecordView);
// Its model on the realistic machine: adds its lines and impacts to the record being built, at
// its severity, drawing from the fault's own stream.
class RandomSource;
namespace detail {
struct RealisticRecord;
}
using RealisticFaultModel = void (*)(detail::RealisticRecord&, double severity, RandomSource&);
// The ideal machine's models as the table names them (FaultMethods' generators, in
// fault_methods.cpp), so that the table's clients need not see the models' class.
namespace fault_models {
void imbalance(FaultMethods& m, RecordView y);
void misalignment_parallel(FaultMethods& m, RecordView y);
void misalignment_angular(FaultMethods& m, RecordView y);
void bpfo(FaultMethods& m, RecordView y);
void bpfi(FaultMethods& m, RecordView y);
void bsf(FaultMethods& m, RecordView y);
void ftf(FaultMethods& m, RecordView y);
void gear_pair(FaultMethods& m, RecordView y);
void gearbox_dist(FaultMethods& m, RecordView y);
void gearbox_local(FaultMethods& m, RecordView y);
void imbalance_couple(FaultMethods& m, RecordView y);
void bent_shaft(FaultMethods& m, RecordView y);
void looseness(FaultMethods& m, RecordView y);
#ifdef VIBSIM_APPENDED_FAULT_ROW
void appended(FaultMethods& m, RecordView y);
#endif
}  // namespace fault_models
// The realistic machine's models (realistic_faults.cpp).
namespace realistic_models {
void imbalance(detail::RealisticRecord& rec, double severity, RandomSource& draw);
void misalignment_parallel(detail::RealisticRecord& rec, double severity, RandomSource& draw);
void misalignment_angular(detail::RealisticRecord& rec, double severity, RandomSource& draw);
void bpfo(detail::RealisticRecord& rec, double severity, RandomSource& draw);
void bpfi(detail::RealisticRecord& rec, double severity, RandomSource& draw);
void bsf(detail::RealisticRecord& rec, double severity, RandomSource& draw);
void ftf(detail::RealisticRecord& rec, double severity, RandomSource& draw);
void gear_pair(detail::RealisticRecord& rec, double severity, RandomSource& draw);
void gearbox_dist(detail::RealisticRecord& rec, double severity, RandomSource& draw);
void gearbox_local(detail::RealisticRecord& rec, double severity, RandomSource& draw);
void imbalance_couple(detail::RealisticRecord& rec, double severity, RandomSource& draw);
void bent_shaft(detail::RealisticRecord& rec, double severity, RandomSource& draw);
void looseness(detail::RealisticRecord& rec, double severity, RandomSource& draw);
#ifdef VIBSIM_APPENDED_FAULT_ROW
void appended(detail::RealisticRecord& rec, double severity, RandomSource& draw);
#endif
}  // namespace realistic_models

// The frequencies a record's lines stand at: its shaft frequency f0c and what follows from it,
// and whether the bearing defects are impacts alone (real mode).
struct LineFrequencies {
    double f0c;
    BearingFreqs bearing;
    GearboxFreqs gear;
    bool real;
};
// The highest line a fault's model draws, in Hz.
using TopLine = double (*)(const LineFrequencies&);

// Where a diagnostician reads a fault: the amplitude spectrum, or the envelope spectrum of a
// band around the ring its impacts excite; and the lines to look for there (null: its marked
// lines, the mark's frequency and its multiples up to the last marked). The exercises check
// with it that every fault they hide shows.
struct FaultView {
    enum class Kind { None, Spectrum, Envelope };
    Kind kind = Kind::None;
    double band_lo = 0, band_hi = 0;  // Kind::Envelope: the band, Hz
    std::vector<double> (*lines)(const LineFrequencies&) = nullptr;
};

// The one table of the faults: a fault is declared here, and the cycle, the marks, the
// labels of every data file, the generator's options and help, the Python names, the form
// (by its check box) and the exercises follow it. Each row: the switch; its name on the
// command line, in the metadata and the label columns, in Python; the object name of its check
// box; whether the sampling gate switches it off (the impact models, whose 3 kHz ring needs
// 7680 Hz or more); its model on the ideal and on the realistic machine and their place in
// the sum; whether it runs the gear pair; its
// place in the exercises' pool; its marks; its highest line; its Czech name; the view it is
// read in.
struct FaultInfo {
    FaultSwitches::Flag flag;
    const char* name;
    const char* check_box;
    bool impact;
    // Null for the noise, which is added while the record is made from the shaft wave.
    FaultModel model;
    // Its model on the realistic machine, added in the same order (`place`); null for the
    // noise, which is added last, by the record's ratio.
    RealisticFaultModel realistic;
    // The order in which the models are added (1 first); 0 for a row without a model. The
    // order is part of every record's bytes: it never changes.
    int place;
    // A gear fault runs the gear pair: its gear wave is added, and the record says so.
    bool runs_gear_pair;
    // Its place in the pool from which an exercise draws its hidden faults (1 first); 0:
    // never hidden. The pool is frozen: every exercise code keeps its exercise, so a new fault
    // stays out of it (0).
    int exercise;
    MarkRow marks;
    // Its highest line: a sampling frequency below twice it folds the line elsewhere
    // (aliasing), while the labels keep the true frequency. Null for the noise, which has no
    // line. The bearing defects in harmonic mode add their harmonics and sidebands; their
    // impacts alone repeat at the defect frequency.
    TopLine top_line = nullptr;
    // Its Czech name, as the window's check box and the generator's help give it (the window
    // with a capital): one place for the term.
    const char* czech = "";
    FaultView view{};
};

// The envelope bands a diagnostician sets for the ideal machine's impacts: around the
// bearing impacts' 3 kHz ring (the window's default band) and the tooth impacts' 2 kHz one.
inline constexpr FaultView kSpectrumView{FaultView::Kind::Spectrum};
inline constexpr FaultView kBearingEnvelope{FaultView::Kind::Envelope, 2000, 4000};

using At = MarkRow::At;
inline constexpr FaultInfo kFaultTable[] = {
    {&FaultSwitches::noise,
     "noise",
     "checkBox_Noise",
     false,
     nullptr,
     nullptr,
     0,
     false,
     0,
     {},
     nullptr,
     "šum"},
    {&FaultSwitches::imbalance,
     "imbalance",
     "checkBox_Imbalance",
     false,
     fault_models::imbalance,
     realistic_models::imbalance,
     1,
     false,
     1,
     {At::Shaft, nullptr, 2, "gold", "Nevyváženost x1", "Nevyváženost x2"},
     [](const LineFrequencies& l) { return 2 * l.f0c; },
     "nevyváženost",
     kSpectrumView},
    {&FaultSwitches::misalignment_parallel,
     "misalignment-parallel",
     "checkBox_MisalignmentP",
     false,
     fault_models::misalignment_parallel,
     realistic_models::misalignment_parallel,
     2,
     false,
     2,
     {At::Shaft, nullptr, 3, "green", "Paralelní nesouosost x1", "Paralelní nesouosost x2-x3"},
     [](const LineFrequencies& l) { return 3 * l.f0c; },
     "paralelní nesouosost",
     kSpectrumView},
    {&FaultSwitches::misalignment_angular,
     "misalignment-angular",
     "checkBox_MisalignmentA",
     false,
     fault_models::misalignment_angular,
     realistic_models::misalignment_angular,
     3,
     false,
     3,
     {At::Shaft, nullptr, 3, "lime", "Úhlová nesouosost x1", "Úhlová nesouosost x2-x3"},
     [](const LineFrequencies& l) { return 3 * l.f0c; },
     "úhlová nesouosost",
     kSpectrumView},
    {&FaultSwitches::bpfo,
     "bpfo",
     "checkBox_BPFO",
     true,
     fault_models::bpfo,
     realistic_models::bpfo,
     4,
     false,
     4,
     {At::Bearing, &BearingFreqs::bpfo, 4, "blue", "BPFO x1", "BPFO x2-x4"},
     [](const LineFrequencies& l) { return l.real ? l.bearing.bpfo : 4 * l.bearing.bpfo; },
     "vnější kroužek (BPFO)",
     kBearingEnvelope},
    {&FaultSwitches::bpfi,
     "bpfi",
     "checkBox_BPFI",
     true,
     fault_models::bpfi,
     realistic_models::bpfi,
     5,
     false,
     5,
     {At::Bearing, &BearingFreqs::bpfi, 3, "cyan", "BPFI x1", "BPFI x2-x3"},
     [](const LineFrequencies& l) {
         return l.real ? l.bearing.bpfi : 3 * l.bearing.bpfi + 2 * l.f0c;
     },
     "vnitřní kroužek (BPFI)",
     kBearingEnvelope},
    {&FaultSwitches::bsf,
     "bsf",
     "checkBox_BSF",
     true,
     fault_models::bsf,
     realistic_models::bsf,
     6,
     false,
     6,
     {At::Bearing, &BearingFreqs::bsf, 4, "darkviolet", "BSF", "BSF x2-x4"},
     [](const LineFrequencies& l) {
         return l.real ? l.bearing.bsf : 4 * l.bearing.bsf + l.bearing.ftf;
     },
     "valivé těleso (BSF)",
     kBearingEnvelope},
    {&FaultSwitches::ftf,
     "ftf",
     "checkBox_FTF",
     false,
     fault_models::ftf,
     realistic_models::ftf,
     7,
     false,
     7,
     {At::Bearing, &BearingFreqs::ftf, 4, "deeppink", "FTF x1", "FTF x2-x4"},
     [](const LineFrequencies& l) { return 4 * l.bearing.ftf; },
     "klec (FTF)",
     kSpectrumView},
    // The running gear pair is a state of the machine rather than a defect: never hidden,
    // added last, after the gear faults that run it.
    {&FaultSwitches::gearbox,
     "gearbox",
     "checkBox_Gearbox",
     false,
     fault_models::gear_pair,
     realistic_models::gear_pair,
     10,
     false,
     0,
     {At::GearPair, nullptr, 1, "peru", "Zubová frekvence", "Výstupní frekvence", "sandybrown"},
     [](const LineFrequencies& l) { return l.gear.f_mesh; },
     "převodovka v chodu"},
    {&FaultSwitches::gearbox_dist,
     "gearbox-dist",
     "checkBox_gearboxDist",
     false,
     fault_models::gearbox_dist,
     realistic_models::gearbox_dist,
     8,
     true,
     8,
     {},
     [](const LineFrequencies& l) { return l.gear.f_mesh + 3 * l.gear.f_pin; },
     "rozložená vada ozubení",
     {FaultView::Kind::Spectrum, 0, 0,
      [](const LineFrequencies& l) {
          // the sidebands around the mesh line, which the running pair has anyway
          std::vector<double> f;
          for (int k = 1; k <= 3; ++k)
              for (int side : {-1, 1}) f.push_back(l.gear.f_mesh + side * k * l.gear.f_pin);
          return f;
      }}},
    {&FaultSwitches::gearbox_local,
     "gearbox-local",
     "checkBox_gearboxLocal",
     true,
     fault_models::gearbox_local,
     realistic_models::gearbox_local,
     9,
     true,
     9,
     {},
     [](const LineFrequencies& l) { return l.gear.f_gear; },
     "lokální vada zubu",
     {FaultView::Kind::Envelope, 1000, 3000,
      [](const LineFrequencies& l) {
          return std::vector<double>{l.gear.f_gear, 2 * l.gear.f_gear, 3 * l.gear.f_gear,
                                     4 * l.gear.f_gear};
      }}},
    // The faults told apart from imbalance and misalignment by the phase and the direction of
    // their lines at the two bearings (one channel shows their 1x and 2x alone): added after
    // the frozen rows, out of the exercises' pool.
    {&FaultSwitches::imbalance_couple,
     "imbalance-couple",
     "checkBox_ImbalanceCouple",
     false,
     fault_models::imbalance_couple,
     realistic_models::imbalance_couple,
     11,
     false,
     0,
     {At::Shaft, nullptr, 2, "orange", "Momentová nevyváženost x1", "Momentová nevyváženost x2"},
     [](const LineFrequencies& l) { return 2 * l.f0c; },
     "momentová nevyváženost",
     kSpectrumView},
    {&FaultSwitches::bent_shaft,
     "bent-shaft",
     "checkBox_BentShaft",
     false,
     fault_models::bent_shaft,
     realistic_models::bent_shaft,
     12,
     false,
     0,
     {At::Shaft, nullptr, 2, "olive", "Ohnutý hřídel x1", "Ohnutý hřídel x2"},
     [](const LineFrequencies& l) { return 2 * l.f0c; },
     "ohnutý hřídel",
     kSpectrumView},
    {&FaultSwitches::looseness,
     "looseness",
     "checkBox_Looseness",
     false,
     fault_models::looseness,
     realistic_models::looseness,
     13,
     false,
     0,
     {At::Shaft, nullptr, 5, "saddlebrown", "Uvolnění x1", "Uvolnění x2-x5"},
     [](const LineFrequencies& l) { return 5 * l.f0c; },
     "mechanické uvolnění",
     kSpectrumView},
#ifdef VIBSIM_APPENDED_FAULT_ROW
    // A fault added after today's rows, as a new fault would be: its models, a place in the
    // sum after the others', no place in the exercises' pool.
    {&FaultSwitches::appended,
     "appended-test-fault",
     "",
     false,
     fault_models::appended,
     realistic_models::appended,
     14,
     false,
     0,
     {},
     [](const LineFrequencies& l) { return 7 * l.f0c; },
     "přidaná porucha",
     kSpectrumView},
#endif
};
inline constexpr std::size_t kFaultCount = std::size(kFaultTable);
// Rows are only ever appended, never reordered. The first rows (as many as the table had when
// the realistic records and the containers were pinned) are frozen: the realistic machine
// draws their streams before the noise's, every later row's after all of today's draws, and
// every file lists their fault columns, a later row's only when its set has it on; so a fault
// added to the table changes no record and no file of the others.
inline constexpr std::size_t kFrozenFaultRows = 11;
static_assert(kFaultCount >= kFrozenFaultRows, "a row of the fault table was taken out");

namespace detail {
// The rows with a place in `column`, in the order of their places.
template <int FaultInfo::*Column>
constexpr auto rows_by() {
    std::array<std::size_t, kFaultCount> order{};
    std::size_t count = 0;
    for (int place = 1; place <= static_cast<int>(kFaultCount); ++place)
        for (std::size_t i = 0; i < kFaultCount; ++i)
            if (kFaultTable[i].*Column == place) order[count++] = i;
    return std::pair{order, count};
}
// Whether the places of a column are 1 .. k, each once.
template <int FaultInfo::*Column>
constexpr bool places_are_dense() {
    std::size_t used = 0;
    for (const FaultInfo& f : kFaultTable) used += f.*Column > 0 ? 1 : 0;
    return rows_by<Column>().second == used;
}
}  // namespace detail

static_assert(detail::places_are_dense<&FaultInfo::place>(), "each model has its own place");
static_assert(detail::places_are_dense<&FaultInfo::exercise>(), "each pool place once");

// The rows of the models in the order they are added to the record.
inline constexpr auto kSumOrder = detail::rows_by<&FaultInfo::place>();
// The rows of the exercises' pool, in its frozen order.
inline constexpr auto kExercisePool = detail::rows_by<&FaultInfo::exercise>();

inline FaultSwitches FaultSwitches::all() {
    FaultSwitches f;
    for (const FaultInfo& i : kFaultTable) f.*i.flag = true;
    return f;
}

inline FaultSwitches FaultSwitches::of(std::initializer_list<Flag> on) {
    FaultSwitches f;
    for (Flag flag : on) f.*flag = true;
    return f;
}

// The switches as a cycle runs them: a gear fault runs the gear pair.
inline FaultSwitches with_gear_pair(FaultSwitches sw) {
    for (const FaultInfo& f : kFaultTable)
        if (f.runs_gear_pair && sw.*f.flag) sw.gearbox = true;
    return sw;
}

}  // namespace vibsim
