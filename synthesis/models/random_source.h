#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <pcg_random.hpp>

namespace vibsim {

// The random draws of a cycle: PCG64 with our own uniform and normal transforms, so that one
// seed gives the same stream of draws with every compiler and standard library (the
// distributions of <random> are not specified bit for bit).
//
// Not thread-safe: each thread that synthesises owns its own source.
class RandomSource {
  public:
    explicit RandomSource(std::uint64_t seed);

    // u uniform in [0, 1) from the top 53 bits of one 64-bit draw.
    double uniform() { return top53(engine_()); }
    // U(a, b) = a + (b - a) x u.
    double uniform(double a, double b) { return a + (b - a) * uniform(); }
    // Standard normal (mean 0, deviation 1): Marsaglia and Tsang's ziggurat, 128 layers.
    // The common case (about 99 % of draws) is inline; wedges and the tail are not.
    double normal() {
        // One 64-bit draw gives both the layer (low 7 bits) and a signed abscissa in (-1, 1)
        // (top 53 bits), which are independent.
        const std::uint64_t bits = engine_();
        const unsigned i = static_cast<unsigned>(bits & (kLayers - 1));
        const double u = 2.0 * top53(bits) - 1.0;
        if (std::fabs(u) < kTable.ratio[i]) return u * kTable.x[i];
        return normal_slow(i, u);
    }

    // y[i] = from[i] + normal() for i = 0 .. n - 1, in that order: the same draws as n
    // calls, made from the engine in interleaved strands with its state kept in registers.
    // from may be y.
    void add_normals(const double* from, double* y, std::size_t n);
    void add_normals(double* y, std::size_t n) { add_normals(y, y, n); }

    // A seed from the operating system's entropy source, for the unseeded window.
    static std::uint64_t random_seed();
    // A whole 64-bit draw: the seed of a set of records made from this stream.
    std::uint64_t next_seed() { return engine_(); }

  private:
    static constexpr unsigned kLayers = 128;
    struct Ziggurat {
        std::array<double, kLayers + 1> x;  // layer edges, x[1] = R the start of the tail
        std::array<double, kLayers> ratio;  // x[i + 1] / x[i]
        Ziggurat();
    };
    static const Ziggurat kTable;

    // The top 53 bits of a draw as a double in [0, 1). They fit a signed integer, whose
    // conversion is a single instruction where the unsigned one is a branchy sequence.
    static double top53(std::uint64_t bits) {
        return static_cast<double>(static_cast<std::int64_t>(bits >> 11)) *
               (1.0 / 9007199254740992.0);
    }
    double normal_slow(unsigned i, double u);
    template <class NextDraw>
    static double ziggurat_slow(unsigned i, double u, NextDraw& next);

    // PCG64 with its state in reach, so that a long run of draws can be made four strands
    // at a time; every draw is still the one the engine gives in its own order.
    class Engine : public pcg64 {
      public:
        using pcg64::pcg64;
        // The next count draws into out; the engine ends count steps on.
        void draws(std::uint64_t* out, std::size_t count);
    };
    Engine engine_;
};

}  // namespace vibsim
