#include "harmonic_sum.h"

#include <cassert>

#define VIBSIM_KERNEL plain
#define VIBSIM_KERNEL_WIDTH 4
#define VIBSIM_KERNEL_TONES 2
#include "harmonic_kernel.inc"
// The lines on a changing speed, with the harmonic sum's vectors.
#include "angle_kernel.inc"
#undef VIBSIM_KERNEL

namespace vibsim {

#ifdef VIBSIM_WIDE_KERNEL
namespace wide {
void add_harmonic_sum(double* out, std::size_t n, double step, const Tone* tones, std::size_t count,
                      std::size_t first, bool write);
void step_lines(double* y, std::size_t len, std::size_t m, double* state, bool cubic);
}  // namespace wide
namespace wide512 {
void add_harmonic_sum(double* out, std::size_t n, double step, const Tone* tones, std::size_t count,
                      std::size_t first, bool write);
void step_lines(double* y, std::size_t len, std::size_t m, double* state, bool cubic);
}  // namespace wide512
namespace {
// Asked while the program starts, before the processor model is otherwise known. The
// answers count only what the operating system also saves between threads.
const bool kWide = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
const bool kWide512 = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f"));
}  // namespace
#endif

namespace {

// The widest copy this processor runs; chosen at the first call, whenever that is.
HarmonicKernel kernel() {
    static const HarmonicKernel chosen = [] {
#ifdef VIBSIM_WIDE_KERNEL
        if (kWide512) return &wide512::add_harmonic_sum;
        if (kWide) return &wide::add_harmonic_sum;
#endif
        return &plain::add_harmonic_sum;
    }();
    return chosen;
}

AngleKernel angle_kernel() {
    static const AngleKernel chosen = [] {
#ifdef VIBSIM_WIDE_KERNEL
        if (kWide512) return &wide512::step_lines;
        if (kWide) return &wide::step_lines;
#endif
        return &plain::step_lines;
    }();
    return chosen;
}

}  // namespace

void step_lines_over_angle(double* y, std::size_t len, std::size_t m, double* state, bool cubic) {
    assert(m % 8 == 0);
    angle_kernel()(y, len, m, state, cubic);
}

std::vector<AngleKernel> angle_kernels() {
    std::vector<AngleKernel> kernels{&plain::step_lines};
#ifdef VIBSIM_WIDE_KERNEL
    if (kWide) kernels.push_back(&wide::step_lines);
    if (kWide512) kernels.push_back(&wide512::step_lines);
#endif
    return kernels;
}

void add_harmonic_sum(double* out, std::size_t n, double step, const Tone* tones, std::size_t count,
                      std::size_t first) {
    assert(first % kHarmonicBlock == 0);
    kernel()(out, n, step, tones, count, first, false);
}

void write_harmonic_sum(double* out, std::size_t n, double step, const Tone* tones,
                        std::size_t count, std::size_t first) {
    assert(first % kHarmonicBlock == 0);
    kernel()(out, n, step, tones, count, first, true);
}

std::vector<HarmonicKernel> harmonic_kernels() {
    std::vector<HarmonicKernel> kernels{&plain::add_harmonic_sum};
#ifdef VIBSIM_WIDE_KERNEL
    if (kWide) kernels.push_back(&wide::add_harmonic_sum);
    if (kWide512) kernels.push_back(&wide512::add_harmonic_sum);
#endif
    return kernels;
}

std::vector<double> harmonic_sum(std::size_t n, double step, std::initializer_list<Tone> tones) {
    std::vector<double> out(n, 0.0);
    add_harmonic_sum(out.data(), n, step, tones.begin(), tones.size());
    return out;
}

std::vector<double> harmonic_sum(std::size_t n, double step, const std::vector<Tone>& tones) {
    std::vector<double> out(n, 0.0);
    add_harmonic_sum(out.data(), n, step, tones.data(), tones.size());
    return out;
}

}  // namespace vibsim
