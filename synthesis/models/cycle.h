#pragma once
#include <memory>
#include <string>
#include <vector>

#include "channels.h"
#include "fault_methods.h"
#include "faults.h"
#include "random_source.h"
#include "realistic.h"
#include "record_view.h"
#include "spectrum.h"

namespace vibsim {

// The synthesis' internals: a line of a harmonic sum, and the realistic machine's lines and
// mode recurrences.
namespace detail {
struct RealisticScratch;
}

// Everything one cycle reads: the acquisition parameters, the machine and the switches.
struct CycleInputs {
    double f0 = 25.0;    // nominal input frequency, Hz
    int fs = 25600;      // sampling frequency, Hz
    double t_max = 1.0;  // record length, s
    BearingSpecs bearing{9, 8.0, 40.0, 0.0};
    GearboxSpecs gearbox{20, 40};
    FaultSwitches faults;
    bool waveform_real = false;  // true: impacts only; false: impacts plus their lines
    MachineModel model = MachineModel::Ideal;
    RealisticModel realistic;  // read only by the realistic machine
    // The channels the record holds, in this order (channels.h); none: the reference channel
    // alone, which is the record itself. The ideal machine has the reference and the tacho.
    std::vector<ChannelId> channels;
};

struct CycleResult {
    std::vector<double> t;           // time grid, s
    std::vector<double> y;           // the record
    std::vector<double> f_plot;      // spectrum frequencies, Hz
    std::vector<double> x_mag_plot;  // spectrum amplitudes
    double f0c = 0.0;                // jittered input frequency of this cycle
    BearingFreqs bearing_freqs{};
    GearboxFreqs gearbox_freqs{};
    // The state of the gear-pair switch after the cycle: a distributed or local gear fault
    // runs the gear pair, and the window shows that by checking its switch.
    bool gearbox_on = false;
    // The realistic machine's tacho: the times of one pulse a revolution, s (empty for the
    // ideal machine). Its f0c is the record's mean shaft speed.
    std::vector<double> tacho;
    // The realistic machine's shaft speed at the record's start and end (Hz) and the realised
    // mean rates of its impact trains (outer race, inner race, rolling element, local gear
    // fault; 0 where none ran); 0 for the ideal machine.
    double speed_start = 0, speed_end = 0;
    double rates[4] = {0, 0, 0, 0};
    // The structural modes this record rang (each drawn from its range where one was set);
    // those past the model's mode_count are zero.
    std::array<StructuralMode, 3> modes{};
    // The realistic machine's record in m/s^2: what an analyser reads from it first, its overall
    // velocity (mm/s RMS, 10 to 1000 Hz) and that velocity's zone for the machine's class
    // (1 = A .. 4 = D); zero for the ideal machine, whose amplitudes have no unit.
    Indicators indicators{};
    double velocity_rms = 0;
    int zone = 0;
    // The realistic machine's components, when its workspace keeps them: each one's own record
    // in the order of component_names (all zero where a severity of 0 left it out); the record
    // is their sum in that order, sample by sample from 0.
    std::vector<std::vector<double>> components;
    // The samples of each channel asked for, in the inputs' order (none when none was asked:
    // the record is the reference channel). The record y is always the reference channel's,
    // whether asked for or not, and the indicators, the zone and the components are its.
    std::vector<std::vector<double>> channels;
};

// The components of a realistic record of these inputs, in the order it adds them: the
// healthy shaft's residual unbalance ("shaft"), each fault switched on ("gearbox" the running
// gear pair, which a gear fault runs) and the noise.
std::vector<std::string> component_names(const CycleInputs& in);

// What a cycle keeps from one cycle to the next, so that in the steady state it allocates
// nothing and touches no fresh page: the result's vectors, the time grid (made again only
// when fs or t_max change), the shaft wave and the fault models' scratch. Used by one thread
// at a time.
//
// A workspace made for several threads spreads the fault models of a long record over its
// own helper threads, each adding them onto a part of the record (the draws stay the one
// stream's, every sample gets the same bits). A caller that already keeps every core busy
// (the generator's and the Python module's workers) uses one thread.
class CycleWorkspace {
  public:
    // The threads of a workspace that has the machine to itself: every core, at most eight.
    static int all_cores();

    explicit CycleWorkspace(int threads = 1);
    ~CycleWorkspace();
    CycleWorkspace(const CycleWorkspace&) = delete;
    CycleWorkspace& operator=(const CycleWorkspace&) = delete;

    CycleResult result;  // the last cycle's, overwritten by the next

    // A realistic record keeps each component apart (result.components) and is made as their
    // sum; off (the default), it is summed as it is made.
    void keep_components(bool on) { keep_components_ = on; }

    // Runs part(arg, k, from, to) over parts k = 0, 1, ... of [0, n), each of whole harmonic
    // blocks (so that a part's lines get the bits the whole record's would), part 0 on this
    // thread and each further one on a helper, and returns when every part has run (an
    // exception of any part is thrown here, after all of them have ended).
    // A part is at least `shortest` samples (a hand-over costs a few microseconds): the
    // default suits work of some ten nanoseconds a sample.
    using Part = void (*)(void* arg, std::size_t k, std::size_t from, std::size_t to);
    static constexpr std::size_t kShortestPart = 16 * 1024;  // sixteen harmonic blocks
    void in_parts(std::size_t n, Part part, void* arg, std::size_t shortest = kShortestPart);
    // How many parts in_parts makes of n samples.
    std::size_t part_count(std::size_t n, std::size_t shortest = kShortestPart) const;
    // Runs job(arg) on a helper beside this thread (here and now when there is none);
    // wait_beside() returns when it has run, throwing what it threw. No in_parts meanwhile.
    void beside(void (*job)(void*), void* arg);
    void wait_beside();

  private:
    friend std::size_t record_length(const CycleInputs&, CycleWorkspace&);
    friend CycleResult& make_record(const CycleInputs&, RandomSource&, CycleWorkspace&, RecordView);
    friend CycleResult& make_realistic_record(const CycleInputs&, RandomSource&, CycleWorkspace&,
                                              RecordView);
    friend const CycleResult& simulate_cycle(const CycleInputs&, RandomSource&, Spectrum&,
                                             CycleWorkspace&);
    struct Helpers;
    int grid_fs_ = 0;
    double grid_t_max_ = 0;
    std::vector<double> shaft_;
    FaultScratch scratch_;
    // The realistic machine's (made with its first record), and whether the caller takes the
    // record's spectrum, which then gives its overall velocity.
    detail::RealisticScratch& realistic();
    std::unique_ptr<detail::RealisticScratch> realistic_;
    bool spectrum_follows_ = false;
    const int threads_;
    std::unique_ptr<Helpers> helpers_;  // none for one thread
    bool keep_components_ = false;
};

// A realistic record's overall velocity (mm/s RMS, 10 to 1000 Hz) and its zone, from its
// amplitude spectrum (f, mag of its n samples), into r.
void set_overall_velocity(const RealisticModel& m, const std::vector<double>& f,
                          const std::vector<double>& mag, std::size_t n, CycleResult& r);

// One record of the machine's vibration: shaft wave at f0c = f0 x U(0.95, 1.05), plus every
// enabled component in a fixed order (noise, imbalance, parallel and angular misalignment,
// outer race, inner race, rolling element, cage, distributed and local gear faults, gear
// wave), and its amplitude spectrum. The spectrum object keeps its plan between cycles.
// The result lives in the workspace until its next cycle.
const CycleResult& simulate_cycle(const CycleInputs& in, RandomSource& rng, Spectrum& spectrum,
                                  CycleWorkspace& workspace);
// The same without the spectrum, for callers that only keep the record.
const CycleResult& simulate_record(const CycleInputs& in, RandomSource& rng,
                                   CycleWorkspace& workspace);
// The number of samples of a record of these inputs (the workspace's grid made for them).
std::size_t record_length(const CycleInputs& in, CycleWorkspace& workspace);
// The record made straight into y (record_length samples, memory the caller owns, a row of
// an array say); the result holds everything but the record itself (its y stays as it was).
const CycleResult& simulate_record(const CycleInputs& in, RandomSource& rng,
                                   CycleWorkspace& workspace, RecordView y);

// The same, for a caller that keeps the result and no workspace.
CycleResult simulate_cycle(const CycleInputs& in, RandomSource& rng, Spectrum& spectrum);
CycleResult simulate_record(const CycleInputs& in, RandomSource& rng);

}  // namespace vibsim
