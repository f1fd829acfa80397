#include "random_source.h"

#include <algorithm>
#include <random>

#include "record_math.h"

namespace vibsim {
namespace {

// Ziggurat of the standard normal density f(x) = exp(-x^2 / 2) in 128 layers of equal area
// V; R is the start of the tail (Marsaglia and Tsang, "The Ziggurat Method for Generating
// Random Variables", J. Stat. Software 5(8), 2000; tables after Doornik's ZIGNOR).
constexpr double kR = 3.442619855899;
constexpr double kV = 9.91256303526217e-3;

}  // namespace

RandomSource::Ziggurat::Ziggurat() {
    x[0] = kV / rmath::exp(-0.5 * kR * kR);
    x[1] = kR;
    for (unsigned i = 2; i < kLayers; ++i)
        x[i] = std::sqrt(-2.0 * rmath::log(kV / x[i - 1] + rmath::exp(-0.5 * x[i - 1] * x[i - 1])));
    x[kLayers] = 0.0;
    for (unsigned i = 0; i < kLayers; ++i) ratio[i] = x[i + 1] / x[i];
}

const RandomSource::Ziggurat RandomSource::kTable;

RandomSource::RandomSource(std::uint64_t seed) : engine_(seed) {}

// The ziggurat's rare branch, after the fast test of layer i rejected u; next() gives the
// following 64-bit draws of the stream.
template <class NextDraw>
double RandomSource::ziggurat_slow(unsigned i, double u, NextDraw& next) {
    const auto uniform = [&next] { return top53(next()); };
    for (;;) {
        if (i == 0) {
            // Tail beyond R, by Marsaglia's method; 1 - u keeps the logarithms finite.
            double xt, yt;
            do {
                xt = -rmath::log(1.0 - uniform()) / kR;
                yt = -rmath::log(1.0 - uniform());
            } while (yt + yt < xt * xt);
            return u > 0 ? kR + xt : -kR - xt;
        }
        // Wedge between layers i and i + 1: accept under the density.
        const double xx = u * kTable.x[i];
        const double f0 = rmath::exp(-0.5 * (kTable.x[i] * kTable.x[i] - xx * xx));
        const double f1 = rmath::exp(-0.5 * (kTable.x[i + 1] * kTable.x[i + 1] - xx * xx));
        if (f1 + uniform() * (f0 - f1) < 1.0) return xx;
        // Rejected: a fresh draw, as in the fast path.
        const std::uint64_t bits = next();
        i = static_cast<unsigned>(bits & (kLayers - 1));
        u = 2.0 * top53(bits) - 1.0;
        if (std::fabs(u) < kTable.ratio[i]) return u * kTable.x[i];
    }
}

double RandomSource::normal_slow(unsigned i, double u) {
    const auto next = [this] { return engine_(); };
    return ziggurat_slow(i, u, next);
}

void RandomSource::Engine::draws(std::uint64_t* out, std::size_t count) {
    // state(k + 1) = a state(k) + c, so four steps at once are a^4 and c (1 + a + a^2 + a^3):
    // four strands, each four draws ahead, are four independent multiply chains.
    using u128 = pcg64::state_type;
    const u128 a = multiplier(), c = increment();
    const u128 a2 = a * a, a4 = a2 * a2, c4 = c * (1 + a + a2 + a2 * a);
    std::size_t k = 0;
    if (count >= 4) {
        u128 s0 = state_ * a + c, s1 = s0 * a + c, s2 = s1 * a + c, s3 = s2 * a + c;
        for (;;) {
            // The 128-bit engine outputs from the state after its step (XSL RR).
            out[k] = output(s0);
            out[k + 1] = output(s1);
            out[k + 2] = output(s2);
            out[k + 3] = output(s3);
            k += 4;
            if (k + 4 > count) break;
            s0 = s0 * a4 + c4;
            s1 = s1 * a4 + c4;
            s2 = s2 * a4 + c4;
            s3 = s3 * a4 + c4;
        }
        state_ = s3;
    }
    for (; k < count; ++k) out[k] = (*this)();
}

void RandomSource::add_normals(const double* from, double* y, std::size_t n) {
    // Draws are made a chunk ahead, never more than the samples still to come can take:
    // each takes at least one, so the engine ends exactly where n calls of normal() leave it.
    constexpr std::size_t kChunk = 256;
    std::uint64_t chunk[kChunk];
    std::size_t have = 0, pos = 0, i = 0;
    const auto next = [&] {
        if (pos == have) {
            have = std::min(kChunk, n - i);
            engine_.draws(chunk, have);
            pos = 0;
        }
        return chunk[pos++];
    };
    for (; i < n; ++i) {
        const std::uint64_t bits = next();
        const unsigned layer = static_cast<unsigned>(bits & (kLayers - 1));
        const double u = 2.0 * top53(bits) - 1.0;
        y[i] = from[i] + (std::fabs(u) < kTable.ratio[layer] ? u * kTable.x[layer]
                                                             : ziggurat_slow(layer, u, next));
    }
}

std::uint64_t RandomSource::random_seed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace vibsim
