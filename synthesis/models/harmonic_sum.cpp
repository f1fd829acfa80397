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

// Every compiled copy of a kernel this processor runs, the portable one first: the copies of
// namespaces plain, wide and wide512 of the same function, by a function that picks it from
// a namespace's copy (a macro: only plain's exists where the wide copies are not compiled).
#ifdef VIBSIM_WIDE_KERNEL
#define VIBSIM_COPIES(name) \
    copies<decltype(&plain::name)>(&plain::name, &wide::name, &wide512::name)
template <typename K>
std::vector<K> copies(K portable, K four, K eight) {
    std::vector<K> v{portable};
    if (kWide) v.push_back(four);
    if (kWide512) v.push_back(eight);
    return v;
}
#else
#define VIBSIM_COPIES(name) \
    std::vector<decltype(&plain::name)> { &plain::name }
#endif

// The widest copy of each kernel; chosen at the first call, whenever that is.
HarmonicKernel kernel() {
    static const HarmonicKernel chosen = VIBSIM_COPIES(add_harmonic_sum).back();
    return chosen;
}
AngleKernel angle_kernel() {
    static const AngleKernel chosen = VIBSIM_COPIES(step_lines).back();
    return chosen;
}

}  // namespace

void step_lines_over_angle(double* y, std::size_t len, std::size_t m, double* state, bool cubic) {
    assert(m % 8 == 0);
    angle_kernel()(y, len, m, state, cubic);
}

std::vector<AngleKernel> angle_kernels() { return VIBSIM_COPIES(step_lines); }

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

std::vector<HarmonicKernel> harmonic_kernels() { return VIBSIM_COPIES(add_harmonic_sum); }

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
