#include "cycle.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "harmonic_sum.h"
#include "helper_thread.h"
#include "realistic_parts.h"
#include "shaft_angle.h"
#include "time_grid.h"

namespace vibsim {
const CycleResult& simulate_record(const CycleInputs& in, RandomSource& rng, CycleWorkspace& ws) {
    CycleResult& r = ws.result;
    r.y.resize(record_length(in, ws));
    return simulate_record(in, rng, ws, r.y);
}

std::size_t record_length(const CycleInputs& in, CycleWorkspace& ws) {
    CycleResult& r = ws.result;
    if (r.t.empty() || ws.grid_fs_ != in.fs || ws.grid_t_max_ != in.t_max) {
        r.t = make_time_grid(in.fs, in.t_max);
        ws.grid_fs_ = in.fs;
        ws.grid_t_max_ = in.t_max;
    }
    return r.t.size();
}

namespace {

// The fault models in the fault table's order of the sum onto y, the record or a part of it;
// `on` are the switches as the cycle runs them (with the gear pair a gear fault runs).
void add_faults(FaultMethods& fm, RecordView y, const FaultSwitches& on) {
    const auto& [order, count] = kSumOrder;
    for (std::size_t k = 0; k < count; ++k) {
        const FaultInfo& f = kFaultTable[order[k]];
        if (on.*f.flag) f.model(fm, y);
    }
}

}  // namespace

// One helper thread and what its part of a cycle needs: its own copy of the random source
// as it stands before the faults (the models draw the same amplitudes from it) and its own
// fault models.
struct CycleWorkspace::Helpers {
    // A part of in_parts on a helper.
    struct Job {
        CycleWorkspace::Part part;
        void* arg;
        std::size_t k, from, to;
        static void run(void* self) {
            const Job& j = *static_cast<Job*>(self);
            j.part(j.arg, j.k, j.from, j.to);
        }
    };
    struct Part {
        HelperThread thread;
        std::optional<RandomSource> rng;
        std::optional<FaultMethods> fm;
    };
    explicit Helpers(int count)
        : parts(static_cast<std::size_t>(count)), jobs(static_cast<std::size_t>(count)) {}
    std::vector<Part> parts;
    std::vector<Job> jobs;
};

namespace {

// The end of part j of `count` parts of n samples: whole harmonic blocks, the last to n.
std::size_t part_end(std::size_t j, std::size_t count, std::size_t n) {
    return j == count ? n : j * n / count / kHarmonicBlock * kHarmonicBlock;
}

}  // namespace

// A part shorter than the default is not worth handing to another thread for the ideal
// machine's models (a hand-over costs a few microseconds to a watching helper, some fifty to
// a sleeping one; the models take about ten nanoseconds a sample).
static_assert(CycleWorkspace::kShortestPart % kHarmonicBlock == 0);
std::size_t CycleWorkspace::part_count(std::size_t n, std::size_t shortest) const {
    const std::size_t helpers = helpers_ ? helpers_->parts.size() : 0;
    return std::min(helpers + 1, std::max<std::size_t>(n / shortest, 1));
}

void CycleWorkspace::beside(void (*job)(void*), void* arg) {
    if (helpers_)
        helpers_->parts.back().thread.start(job, arg);
    else
        job(arg);
}

void CycleWorkspace::wait_beside() {
    if (helpers_) helpers_->parts.back().thread.wait();
}

void CycleWorkspace::in_parts(std::size_t n, Part part, void* arg, std::size_t shortest) {
    const std::size_t count = part_count(n, shortest);
    for (std::size_t j = 1; j < count; ++j) {
        helpers_->jobs[j - 1] = {part, arg, j, part_end(j, count, n), part_end(j + 1, count, n)};
        helpers_->parts[j - 1].thread.start(&Helpers::Job::run, &helpers_->jobs[j - 1]);
    }
    std::exception_ptr failure;
    try {
        part(arg, 0, 0, part_end(1, count, n));
    } catch (...) {
        failure = std::current_exception();
    }
    // Every helper is waited for, also after a failure here: they write into the record.
    for (std::size_t j = 1; j < count; ++j) {
        try {
            helpers_->parts[j - 1].thread.wait();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

CycleWorkspace::CycleWorkspace(int threads)
    : threads_(threads), helpers_(threads > 1 ? std::make_unique<Helpers>(threads - 1) : nullptr) {}

detail::RealisticScratch& CycleWorkspace::realistic() {
    if (!realistic_) realistic_ = std::make_unique<detail::RealisticScratch>(threads_ > 1);
    return *realistic_;
}

CycleWorkspace::~CycleWorkspace() = default;

int CycleWorkspace::all_cores() {
    const unsigned cores = std::thread::hardware_concurrency();  // 0: not known
    return static_cast<int>(std::clamp(cores, 1u, 8u));
}

namespace {

// The ideal machine's channels: it is measured at one point, the reference, and its shaft's
// angle 2 pi f0c t gives the tacho.
void ideal_channels(const CycleInputs& in, CycleResult& r, RecordView y) {
    r.channels.resize(in.channels.size());
    const ShaftAngle angle(SpeedProfile::Constant, r.f0c, r.f0c, 0.0, 1.0, in.t_max);
    for (std::size_t k = 0; k < in.channels.size(); ++k) {
        if (in.channels[k] == kReferenceChannel)
            r.channels[k].assign(y.begin(), y.end());
        else if (in.channels[k] == ChannelId::Tacho)
            tacho_channel(angle, y.size(), grid_step(y.size(), in.t_max), r.channels[k]);
        else
            throw std::invalid_argument("Ideální stroj se měří jen v jednom místě (" +
                                        std::string(channel_info(kReferenceChannel).name) +
                                        ") a otáčkovou značkou; kanál " +
                                        channel_info(in.channels[k]).name +
                                        " má jen reálný stroj.");
    }
}

}  // namespace

// The record into y and everything of the result but the spectrum, which is left as it was.
CycleResult& make_record(const CycleInputs& in, RandomSource& rng, CycleWorkspace& ws,
                         RecordView y) {
    if (in.model == MachineModel::Realistic) return make_realistic_record(in, rng, ws, y);
    CycleResult& r = ws.result;
    const std::size_t n = record_length(in, ws);
    const double step = grid_step(n, in.t_max);

    // Every frequency of the cycle derives from f0c, so they all move together.
    r.f0c = in.f0 * rng.uniform(0.95, 1.05);
    r.tacho.clear();
    r.modes.fill(StructuralMode{0, 0, 0});
    r.indicators = {};
    r.velocity_rms = 0;
    r.zone = 0;
    r.speed_start = r.speed_end = 0;
    std::fill(std::begin(r.rates), std::end(r.rates), 0.0);
    std::vector<double>& shaft = ws.shaft_;
    shaft.resize(n);
    const Tone shaft_tone{r.f0c, 1.0};
    write_harmonic_sum(shaft.data(), n, step, &shaft_tone, 1);
    // The record starts as the shaft wave, with the noise added in the same pass.
    const FaultSwitches& sw = in.faults;
    if (sw.noise)
        rng.add_normals(shaft.data(), y.data(), n);
    else
        std::copy(shaft.begin(), shaft.end(), y.begin());

    const CycleMachine machine{r.f0c, r.t,        in.fs,      in.t_max,
                               shaft, in.bearing, in.gearbox, in.waveform_real};
    FaultMethods fm(machine, rng, &ws.scratch_);
    r.bearing_freqs = fm.bearing_freqs();
    r.gearbox_freqs = fm.gearbox_freqs();
    const FaultSwitches on = with_gear_pair(sw);
    r.gearbox_on = on.gearbox;

    // Parts of whole harmonic blocks: this thread takes the first with the models above, each
    // helper one more with its own copy of the random source as it stands here.
    const std::size_t count = ws.part_count(n);
    for (std::size_t j = 1; j < count; ++j) {
        CycleWorkspace::Helpers::Part& p = ws.helpers_->parts[j - 1];
        p.rng.emplace(rng);
        p.fm.emplace(machine, *p.rng, &ws.scratch_);
    }
    struct Faults {
        FaultMethods& first;
        CycleWorkspace::Helpers* helpers;
        RecordView y;
        const FaultSwitches& on;
    } faults{fm, ws.helpers_.get(), y, on};
    ws.in_parts(
        n,
        [](void* arg, std::size_t k, std::size_t from, std::size_t to) {
            Faults& f = *static_cast<Faults*>(arg);
            add_faults(k == 0 ? f.first : *f.helpers->parts[k - 1].fm, f.y.part(from, to), f.on);
        },
        &faults);
    ideal_channels(in, r, y);
    return r;
}

const CycleResult& simulate_record(const CycleInputs& in, RandomSource& rng, CycleWorkspace& ws,
                                   RecordView y) {
    CycleResult& r = make_record(in, rng, ws, y);
    r.f_plot.clear();
    r.x_mag_plot.clear();
    return r;
}

const CycleResult& simulate_cycle(const CycleInputs& in, RandomSource& rng, Spectrum& spectrum,
                                  CycleWorkspace& ws) {
    CycleResult& r = ws.result;
    r.y.resize(record_length(in, ws));
    ws.spectrum_follows_ = true;
    make_record(in, rng, ws, r.y);
    ws.spectrum_follows_ = false;
    // The spectrum's vectors of the last cycle are overwritten, not cleared and filled again.
    spectrum.compute(r.y, in.fs, r.f_plot, r.x_mag_plot);
    if (in.model == MachineModel::Realistic)
        set_overall_velocity(in.realistic, r.f_plot, r.x_mag_plot, r.y.size(), r);
    return r;
}

CycleResult simulate_record(const CycleInputs& in, RandomSource& rng) {
    CycleWorkspace ws;
    simulate_record(in, rng, ws);
    return std::move(ws.result);
}

CycleResult simulate_cycle(const CycleInputs& in, RandomSource& rng, Spectrum& spectrum) {
    CycleWorkspace ws;
    simulate_cycle(in, rng, spectrum, ws);
    return std::move(ws.result);
}

}  // namespace vibsim
