/*
 * Builds one vibration record: a shaft sine at a slightly varied speed, optional noise, then the
 * switched-on faults added onto the same samples. The overloads are layered: one sizes r.y and
 * calls the one that writes into a caller's view, simulate_cycle adds the spectrum, and the last
 * two wrap a temporary workspace. The workspace keeps the time grid and buffers between calls, so
 * a returned reference shows the latest record only.
 */
#include "cycle.h"

#include <algorithm>

#include "harmonic_sum.h"
#include "time_grid.h"

namespace vibsim {
const CycleResult& simulate_record(const CycleInputs& in, RandomSource& rng, CycleWorkspace& ws) {
    CycleResult& r = ws.result;
    r.y.resize(record_length(in, ws));
    return simulate_record(in, rng, ws, r.y);
}

std::size_t record_length(const CycleInputs& in, CycleWorkspace& ws) {
    CycleResult& r = ws.result;
    // The grid is rebuilt only when it is empty or fs or t_max changed.
    if (r.t.empty() || ws.grid_fs_ != in.fs || ws.grid_t_max_ != in.t_max) {
        r.t = make_time_grid(in.fs, in.t_max);
        ws.grid_fs_ = in.fs;
        ws.grid_t_max_ = in.t_max;
    }
    return r.t.size();
}

const CycleResult& simulate_record(const CycleInputs& in, RandomSource& rng, CycleWorkspace& ws,
                                   RecordView y) {
    CycleResult& r = ws.result;
    const std::size_t n = record_length(in, ws);
    const double step = grid_step(n, in.t_max);

    // Every frequency of the cycle derives from f0c, so they all move together.
    r.f0c = in.f0 * rng.uniform(0.95, 1.05);
    std::vector<double>& shaft = ws.shaft_;
    shaft.assign(n, 0.0);
    add_harmonic_sum(shaft, step, {{r.f0c, 1.0}});
    std::copy(shaft.begin(), shaft.end(), y.begin());
    const FaultSwitches& sw = in.faults;
    // Noise draws from rng after the speed and before the fault models, so moving it would change
    // the record a seed gives.
    if (sw.noise) rng.add_normals(y.data(), y.size());

    FaultMethods fm(r.f0c, r.t, in.fs, in.t_max, shaft, in.bearing, in.gearbox, in.waveform_real,
                    rng, &ws.scratch_);
    r.bearing_freqs = fm.bearing_freqs();
    r.gearbox_freqs = fm.gearbox_freqs();

    if (sw.imbalance) fm.imbalance(y);
    if (sw.misalignment_parallel) fm.misalignment_paralel(y);
    if (sw.misalignment_angular) fm.misalignment_angular(y);
    if (sw.bpfo) fm.bearing_bpfo(y);
    if (sw.bpfi) fm.bearing_bpfi(y);
    if (sw.bsf) fm.bearing_bsf(y);
    if (sw.ftf) fm.bearing_ftf(y);
    // A gear fault runs the gear pair: it switches the gear wave on for this cycle and after.
    r.gearbox_on = sw.gearbox;
    if (sw.gearbox_dist) {
        r.gearbox_on = true;
        fm.gearbox_dist(y);
    }
    if (sw.gearbox_local) {
        r.gearbox_on = true;
        fm.gearbox_local(y);
    }
    if (r.gearbox_on) fm.gear_wave(y);
    // Drops the spectrum of an earlier cycle, which would not match this record.
    r.f_plot.clear();
    r.x_mag_plot.clear();
    return r;
}

const CycleResult& simulate_cycle(const CycleInputs& in, RandomSource& rng, Spectrum& spectrum,
                                  CycleWorkspace& ws) {
    simulate_record(in, rng, ws);
    CycleResult& r = ws.result;
    spectrum.compute(r.y, in.fs, r.f_plot, r.x_mag_plot);
    return r;
}

CycleResult simulate_record(const CycleInputs& in, RandomSource& rng) {
    CycleWorkspace ws;
    simulate_record(in, rng, ws);
    // ws.result is a member, so returning it without the move would copy its vectors.
    return std::move(ws.result);
}

CycleResult simulate_cycle(const CycleInputs& in, RandomSource& rng, Spectrum& spectrum) {
    CycleWorkspace ws;
    simulate_cycle(in, rng, spectrum, ws);
    return std::move(ws.result);
}

}  // namespace vibsim
