// The hot paths of one cycle: the whole cycle with every switch on, in both waveform modes,
// and the spectrum alone, at three record lengths.
#include <benchmark/benchmark.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "cycle.h"
#include "envelope_spectrum.h"
#include "indicators.h"
#include "kurtogram.h"
#include "order_tracking.h"
#include "random_source.h"
#include "shaft_angle.h"
#include "spectrogram.h"
#include "spectrum.h"

namespace {

// Page faults of this process so far (minor and major): a cycle that touches fresh memory
// shows here.
long minor_page_faults() {
#ifdef _WIN32
    return 0;
#else
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
#endif
}

using vibsim::CycleInputs;

// fs and t_max that give each benchmarked N.
CycleInputs inputs_for(long n, bool real) {
    CycleInputs in;
    switch (n) {
        case 10000:
            in.fs = 10000;
            in.t_max = 1.0;
            break;
        case 51200:
            in.fs = 51200;
            in.t_max = 1.0;
            break;
        default:
            in.fs = 100000;
            in.t_max = 10.0;
            break;  // N = 1 000 000
    }
    in.f0 = 25.0;
    in.waveform_real = real;
    // Every fault of the rows the held targets were set for, so that a row added to the table
    // leaves the figures comparable from version to version.
    for (std::size_t k = 0; k < vibsim::kFrozenFaultRows; ++k)
        in.faults.*vibsim::kFaultTable[k].flag = true;
    return in;
}

// The window's cycle (threads = every core) or a single thread's (threads = 1), of the ideal
// machine or the realistic one (its defaults: constant speed, 1 % slip, one mode), or the
// realistic one on a run-up (every line then follows the angle sample by sample).
enum class Machine { Ideal, Realistic, RealisticRamp };
void cycle(benchmark::State& state, bool real, int threads, Machine machine = Machine::Ideal) {
    CycleInputs in = inputs_for(state.range(0), real);
    if (machine != Machine::Ideal) in.model = vibsim::MachineModel::Realistic;
    if (machine == Machine::RealisticRamp) {
        in.realistic.speed = vibsim::SpeedProfile::Ramp;
        in.realistic.f_end = 50.0;
    }
    vibsim::RandomSource rng(42);
    vibsim::Spectrum spectrum;
    vibsim::CycleWorkspace workspace(threads);
    vibsim::simulate_cycle(in, rng, spectrum, workspace);  // the steady state: buffers made
    const long faults_before = minor_page_faults();
    for (auto _ : state) {
        const vibsim::CycleResult& r = vibsim::simulate_cycle(in, rng, spectrum, workspace);
        benchmark::DoNotOptimize(r.y.data());
    }
    state.counters["page_faults_per_cycle"] =
        static_cast<double>(minor_page_faults() - faults_before) /
        static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void spectrum_only(benchmark::State& state) {
    const CycleInputs in = inputs_for(state.range(0), false);
    vibsim::RandomSource rng(42);
    const vibsim::CycleResult r = vibsim::simulate_record(in, rng);
    vibsim::Spectrum spectrum;
    std::vector<double> f, mag;
    for (auto _ : state) {
        spectrum.compute(r.y, in.fs, f, mag);
        benchmark::DoNotOptimize(mag.data());
    }
}

#define VIBSIM_SIZES Arg(10000)->Arg(51200)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK_CAPTURE(cycle, harmonic, false, vibsim::CycleWorkspace::all_cores())
    ->Name("Cycle/harmonic")
    ->VIBSIM_SIZES;
BENCHMARK_CAPTURE(cycle, real, true, vibsim::CycleWorkspace::all_cores())
    ->Name("Cycle/real")
    ->VIBSIM_SIZES;
BENCHMARK_CAPTURE(cycle, harmonic, false, 1)->Name("CycleOneThread/harmonic")->VIBSIM_SIZES;
BENCHMARK_CAPTURE(cycle, real, true, 1)->Name("CycleOneThread/real")->VIBSIM_SIZES;
BENCHMARK(spectrum_only)->Name("Spectrum")->VIBSIM_SIZES;
BENCHMARK_CAPTURE(cycle, realistic_harmonic, false, vibsim::CycleWorkspace::all_cores(),
                  Machine::Realistic)
    ->Name("Cycle/realistic/harmonic")
    ->VIBSIM_SIZES;
BENCHMARK_CAPTURE(cycle, realistic_real, true, vibsim::CycleWorkspace::all_cores(),
                  Machine::Realistic)
    ->Name("Cycle/realistic/real")
    ->VIBSIM_SIZES;
BENCHMARK_CAPTURE(cycle, realistic_ramp, false, vibsim::CycleWorkspace::all_cores(),
                  Machine::RealisticRamp)
    ->Name("Cycle/realistic-ramp/harmonic")
    ->VIBSIM_SIZES;

// A realistic record of every fault, with its background or without (the third argument), on
// one thread (as the generator's and Python's workers make them) with its channels: none asked
// (the record alone), the drive end's three directions, or every channel (both bearings' three
// and the tacho). The sources are made once and projected to each channel: three within 1.5x
// the time of one is the aim.
void channels(benchmark::State& state) {
    CycleInputs in = inputs_for(state.range(1), true);
    in.model = vibsim::MachineModel::Realistic;
    in.faults.noise = state.range(2) == 1;  // each channel's background is its own
    using C = vibsim::ChannelId;
    if (state.range(0) == 3) in.channels = {C::DeH, C::DeV, C::DeA};
    if (state.range(0) == 7)
        for (const vibsim::ChannelInfo& c : vibsim::kChannels) in.channels.push_back(c.id);
    vibsim::RandomSource rng(42);
    vibsim::CycleWorkspace workspace(1);
    vibsim::simulate_record(in, rng, workspace);
    for (auto _ : state) {
        const vibsim::CycleResult& r = vibsim::simulate_record(in, rng, workspace);
        benchmark::DoNotOptimize(r.y.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
}
BENCHMARK(channels)
    ->Name("Record/channels")
    ->ArgsProduct({{1, 3, 7}, {51200}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// The envelope spectrum of a record with every fault, band 2-4 kHz: about twice the
// spectrum's own time is the aim.
void envelope(benchmark::State& state) {
    const CycleInputs in = inputs_for(state.range(0), true);
    vibsim::RandomSource rng(42);
    const vibsim::CycleResult r = vibsim::simulate_record(in, rng);
    vibsim::EnvelopeSpectrum env;
    std::vector<double> f, mag;
    for (auto _ : state) {
        env.compute(r.y, in.fs, 2000.0, 4000.0, f, mag);
        benchmark::DoNotOptimize(mag.data());
    }
}
BENCHMARK(envelope)->Name("Envelope")->Arg(51200)->Arg(1000000)->Unit(benchmark::kMillisecond);

// What the window's indicator strip shows of a record (RMS, peak, crest factor, kurtosis and
// the overall velocity by Parseval) and the waveform integrated to velocity (a transform there
// and back): each within twice the spectrum's time is the aim.
vibsim::CycleResult realistic_record(long n) {
    CycleInputs in = inputs_for(n, false);
    in.model = vibsim::MachineModel::Realistic;
    vibsim::RandomSource rng(42);
    return vibsim::simulate_record(in, rng);
}

void indicator_strip(benchmark::State& state) {
    const vibsim::CycleResult r = realistic_record(state.range(0));
    const int fs = inputs_for(state.range(0), false).fs;
    vibsim::Integrator integrator;
    for (auto _ : state) {
        const vibsim::Indicators i = vibsim::indicators(r.y.data(), r.y.size());
        const double v = vibsim::overall_velocity(integrator, r.y.data(), r.y.size(), fs);
        benchmark::DoNotOptimize(i);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(indicator_strip)->Name("IndicatorStrip")->VIBSIM_SIZES;

void integrate(benchmark::State& state) {
    const vibsim::CycleResult r = realistic_record(state.range(0));
    const int fs = inputs_for(state.range(0), false).fs;
    vibsim::Integrator integrator;
    std::vector<double> v;
    for (auto _ : state) {
        integrator.integrate(r.y, fs, 1, vibsim::kSeverityBandLo, v);
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(integrate)->Name("Integrate")->VIBSIM_SIZES;

// The fast kurtogram to level 6 of a record of Gaussian noise (the tree's cost does not depend
// on the values), its buffers kept as the window keeps them; bench/compare_numpy.sh runs the
// SciPy peer beside it.
void kurtogram(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<double> y(n), zero(n, 0.0);
    vibsim::RandomSource rng(1);
    rng.add_normals(zero.data(), y.data(), n);
    vibsim::FastKurtogram k;
    k.compute(y.data(), n, 51200, 6);  // its buffers' first pages, which the window pays once
    for (auto _ : state) benchmark::DoNotOptimize(k.compute(y.data(), n, 51200, 6).best);
}
BENCHMARK(kurtogram)->Name("Kurtogram")->VIBSIM_SIZES;

std::vector<double> noise_record(std::size_t n) {
    std::vector<double> y(n), zero(n, 0.0);
    vibsim::RandomSource rng(2);
    rng.add_normals(zero.data(), y.data(), n);
    return y;
}

// The spectrogram (2048-point Hann frames, 75 % overlap) beside its transforms alone: the
// same number of 2048-point transforms of frames already cut and windowed.
void spectrogram(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> y = noise_record(n);
    vibsim::Spectrogram sg;
    sg.compute(y.data(), n, 51200, 2048, 0.75);
    for (auto _ : state) benchmark::DoNotOptimize(sg.compute(y.data(), n, 51200, 2048, 0.75).mag);
}
BENCHMARK(spectrogram)->Name("Spectrogram")->VIBSIM_SIZES;

void spectrogram_transforms(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> y = noise_record(n);
    vibsim::Spectrum s(false);
    const std::size_t frames = (n - 2048) / 512 + 1;
    for (auto _ : state)
        for (std::size_t j = 0; j < frames; ++j)
            benchmark::DoNotOptimize(s.transform(y.data() + j * 512, 2048));
}
BENCHMARK(spectrogram_transforms)->Name("SpectrogramTransforms")->VIBSIM_SIZES;

// The order spectrum of a run-up from 10 to 30 Hz (its tacho from the shaft's angle), read at
// 2560 samples a turn, the record's own rate at its mean speed (the angle-read record is as
// long as the record), beside the plain spectrum of a record of that length ("Spectrum").
void order_spectrum(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const int fs = 51200;
    const double t_max = static_cast<double>(n) / fs;
    const vibsim::ShaftAngle shaft(vibsim::SpeedProfile::Ramp, 10, 30, 0, 0, t_max);
    const std::vector<double> y = noise_record(n), tacho = shaft.tacho();
    vibsim::OrderSpectrum os;
    std::vector<double> orders, mag;
    os.compute(y.data(), n, fs, tacho, 2560, orders, mag);
    for (auto _ : state) {
        os.compute(y.data(), n, fs, tacho, 2560, orders, mag);
        benchmark::DoNotOptimize(mag.data());
    }
}
BENCHMARK(order_spectrum)->Name("OrderSpectrum")->VIBSIM_SIZES;

}  // namespace
