#include "harmonic_sum.h"

#include <algorithm>
#include <cmath>

namespace vibsim {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr std::size_t kLanes = 8;     // samples advanced together by one recurrence step
constexpr std::size_t kBlock = 1024;  // samples between two exact re-anchorings (in L1)

// The per-tone constants of the recurrence, computed once per record.
struct Lanes {
    double amp;
    double freq;
    double c2;                 // 2 cos(L w)
    double cos_k[2 * kLanes];  // cos(k w) for k = -L .. L-1
    double sin_k[2 * kLanes];  // sin(k w) for the same k
};

Lanes make_lanes(const Tone& tone, double step) {
    Lanes l{};
    l.amp = tone.amp;
    l.freq = tone.freq;
    const double w = kTwoPi * tone.freq * step;  // phase advance per sample
    for (std::size_t j = 0; j < 2 * kLanes; ++j) {
        const double a = w * (static_cast<double>(j) - static_cast<double>(kLanes));
        l.cos_k[j] = std::cos(a);
        l.sin_k[j] = std::sin(a);
    }
    l.c2 = 2.0 * std::cos(w * static_cast<double>(kLanes));
    return l;
}

// Starting state of one tone's lanes for the block that begins at sample b: lane k holds the
// samples b + k (cur) and b + k - L (prev), by the angle sum rule from the exact anchor at b.
void anchor(const Lanes& l, std::size_t b, double step, double* cur, double* prev) {
    const double phase = kTwoPi * l.freq * (static_cast<double>(b) * step);
    const double sb = l.amp * std::sin(phase), cb = l.amp * std::cos(phase);
    for (std::size_t k = 0; k < kLanes; ++k) {
        cur[k] = sb * l.cos_k[kLanes + k] + cb * l.sin_k[kLanes + k];
        prev[k] = sb * l.cos_k[k] + cb * l.sin_k[k];
    }
}

// Adds T tones to out[0, len), out[0] being sample b of the record. Several tones in one
// pass share the loads and stores of out and give the processor independent chains.
template <std::size_t T>
void add_tones_block(double* out, std::size_t b, std::size_t len, double step, const Lanes* l) {
    double cur[T][kLanes], prev[T][kLanes], c2[T];
    for (std::size_t j = 0; j < T; ++j) {
        anchor(l[j], b, step, cur[j], prev[j]);
        c2[j] = l[j].c2;
    }
    std::size_t i = 0;
    for (; i + kLanes <= len; i += kLanes) {
        for (std::size_t k = 0; k < kLanes; ++k) {
            double sum = out[i + k];
            for (std::size_t j = 0; j < T; ++j) sum += cur[j][k];
            out[i + k] = sum;
        }
        for (std::size_t j = 0; j < T; ++j)
            for (std::size_t k = 0; k < kLanes; ++k) {
                const double next = c2[j] * cur[j][k] - prev[j][k];
                prev[j][k] = cur[j][k];
                cur[j][k] = next;
            }
    }
    for (std::size_t k = 0; i + k < len; ++k)
        for (std::size_t j = 0; j < T; ++j) out[i + k] += cur[j][k];
}

}  // namespace

void add_harmonic_sum(double* out, std::size_t n, double step, const Tone* tones,
                      std::size_t count) {
    std::vector<Lanes> lanes;
    lanes.reserve(count);
    for (std::size_t j = 0; j < count; ++j)
        if (tones[j].freq != 0.0 && tones[j].amp != 0.0)
            lanes.push_back(make_lanes(tones[j], step));
    // Block by block, every tone in turn, so that the block of out stays in the L1 cache.
    for (std::size_t b = 0; b < n; b += kBlock) {
        const std::size_t len = std::min(kBlock, n - b);
        std::size_t j = 0;
        for (; j + 2 <= lanes.size(); j += 2) add_tones_block<2>(out + b, b, len, step, &lanes[j]);
        if (j < lanes.size()) add_tones_block<1>(out + b, b, len, step, &lanes[j]);
    }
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
