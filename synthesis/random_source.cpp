#include "random_source.h"

#include <random>

namespace vibsim {
namespace {

// Ziggurat of the standard normal density f(x) = exp(-x^2 / 2) in 128 layers of equal area
// V; R is the start of the tail (Marsaglia and Tsang, "The Ziggurat Method for Generating
// Random Variables", J. Stat. Software 5(8), 2000; tables after Doornik's ZIGNOR).
constexpr double kR = 3.442619855899;
constexpr double kV = 9.91256303526217e-3;

}  // namespace

RandomSource::Ziggurat::Ziggurat() {
    x[0] = kV / std::exp(-0.5 * kR * kR);
    x[1] = kR;
    for (unsigned i = 2; i < kLayers; ++i)
        x[i] = std::sqrt(-2.0 * std::log(kV / x[i - 1] + std::exp(-0.5 * x[i - 1] * x[i - 1])));
    x[kLayers] = 0.0;
    for (unsigned i = 0; i < kLayers; ++i) ratio[i] = x[i + 1] / x[i];
}

const RandomSource::Ziggurat RandomSource::kTable;

RandomSource::RandomSource(std::uint64_t seed) : engine_(seed) {}

double RandomSource::normal_slow(unsigned i, double u) {
    for (;;) {
        if (i == 0) {
            // Tail beyond R, by Marsaglia's method; 1 - u keeps the logarithms finite.
            double xt, yt;
            do {
                xt = -std::log(1.0 - uniform()) / kR;
                yt = -std::log(1.0 - uniform());
            } while (yt + yt < xt * xt);
            return u > 0 ? kR + xt : -kR - xt;
        }
        // Wedge between layers i and i + 1: accept under the density.
        const double xx = u * kTable.x[i];
        const double f0 = std::exp(-0.5 * (kTable.x[i] * kTable.x[i] - xx * xx));
        const double f1 = std::exp(-0.5 * (kTable.x[i + 1] * kTable.x[i + 1] - xx * xx));
        if (f1 + uniform() * (f0 - f1) < 1.0) return xx;
        // Rejected: a fresh draw, as in the fast path.
        const std::uint64_t bits = engine_();
        i = static_cast<unsigned>(bits & (kLayers - 1));
        u = 2.0 * top53(bits) - 1.0;
        if (std::fabs(u) < kTable.ratio[i]) return u * kTable.x[i];
    }
}

std::uint64_t RandomSource::random_seed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace vibsim
