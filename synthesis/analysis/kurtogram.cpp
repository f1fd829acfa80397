#include "kurtogram.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "constants.h"
#include "wide_clones.h"

namespace vibsim {
namespace {

// A band's complex envelope in memory someone else keeps, parts apart so that the filters'
// loops run over plain arrays (im null: the real record of level 0).
struct Band {
    const double* re = nullptr;
    const double* im = nullptr;
    std::size_t size = 0;
};

// A complex FIR filter, taps apart.
struct Filter {
    std::vector<double> re, im;
};

// The window method's lowpass: a Hamming-windowed sinc of `taps` taps and cut-off `cutoff`
// (a fraction of Nyquist), scaled to unit gain at 0 Hz.
std::vector<double> windowed_sinc(int taps, double cutoff) {
    std::vector<double> h(static_cast<std::size_t>(taps));
    const double mid = (taps - 1) / 2.0;
    double sum = 0;
    for (int k = 0; k < taps; ++k) {
        const double x = cutoff * (k - mid);
        const double sinc = x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
        const double hamming = 0.54 - 0.46 * std::cos(2 * kPi * k / (taps - 1));
        h[static_cast<std::size_t>(k)] = cutoff * sinc * hamming;
        sum += h[static_cast<std::size_t>(k)];
    }
    for (double& v : h) v /= sum;
    return h;
}

// The prototype shifted to the centre `centre` (cycles a sample): h[k] e^(i 2 pi centre k).
Filter shifted(const std::vector<double>& proto, double centre) {
    Filter f;
    for (std::size_t k = 0; k < proto.size(); ++k) {
        const double phase = 2 * kPi * centre * static_cast<double>(k);
        f.re.push_back(proto[k] * std::cos(phase));
        f.im.push_back(proto[k] * std::sin(phase));
    }
    return f;
}

struct Filters {
    Filter halves[2], thirds[3];
    Filters() {
        const std::vector<double> two = windowed_sinc(17, 0.4),
                                  three = windowed_sinc(25, 0.4 * 2 / 3);
        halves[0] = shifted(two, 1.0 / 8);
        halves[1] = shifted(two, 3.0 / 8);
        for (int j = 0; j < 3; ++j) thirds[j] = shifted(three, (2 * j + 1) / 12.0);
    }
};

// A group of filters of the same length run over one input: y_f[j] = sum_k h_f[k] x_k[j] for
// j < m, x_k the run of tap k, each sum taken in the order of the taps; the outputs of a
// filter with `flip` set have their even samples negated. Complex input, or real (level 0's
// record, xi null). Reading the input once for the whole group keeps a long record's tree
// from waiting on memory.
struct Group {
    std::size_t filters = 0, taps = 0;
    const double* hr[3];
    const double* hi[3];
    bool flip[3];
    double* yr[3];
    double* yi[3];
};

// With GCC and Clang eight outputs of each filter at a time stay in registers over the taps;
// the rest, and other compilers, take the same sums one by one.
#if defined(__GNUC__)
typedef double Lanes __attribute__((vector_size(64)));
constexpr std::size_t kLanes = 8;
#endif

template <std::size_t F>
inline __attribute__((always_inline)) void group_body(const Group& g, const double* const* xr,
                                                      const double* const* xi, std::size_t m) {
    std::size_t j = 0;
#if defined(__GNUC__)
    const Lanes even = {-1, 1, -1, 1, -1, 1, -1, 1};  // j steps by 8: lane l is sample j + l
    for (; j + kLanes <= m; j += kLanes) {
        Lanes ar[F] = {}, ai[F] = {};
        for (std::size_t k = 0; k < g.taps; ++k) {
            Lanes r, i;
            std::memcpy(&r, xr[k] + j, sizeof r);
            if (xi) std::memcpy(&i, xi[k] + j, sizeof i);
            for (std::size_t f = 0; f < F; ++f) {
                const double cr = g.hr[f][k], ci = g.hi[f][k];
                if (xi) {
                    ar[f] += cr * r - ci * i;
                    ai[f] += cr * i + ci * r;
                } else {
                    ar[f] += cr * r;
                    ai[f] += ci * r;
                }
            }
        }
        for (std::size_t f = 0; f < F; ++f) {
            if (g.flip[f]) {
                ar[f] *= even;
                ai[f] *= even;
            }
            std::memcpy(g.yr[f] + j, &ar[f], sizeof ar[f]);
            std::memcpy(g.yi[f] + j, &ai[f], sizeof ai[f]);
        }
    }
#endif
    for (; j < m; ++j)
        for (std::size_t f = 0; f < F; ++f) {
            double ar = 0, ai = 0;
            for (std::size_t k = 0; k < g.taps; ++k) {
                const double cr = g.hr[f][k], ci = g.hi[f][k];
                if (xi) {
                    ar += cr * xr[k][j] - ci * xi[k][j];
                    ai += cr * xi[k][j] + ci * xr[k][j];
                } else {
                    ar += cr * xr[k][j];
                    ai += ci * xr[k][j];
                }
            }
            const double sign = g.flip[f] && j % 2 == 0 ? -1.0 : 1.0;
            g.yr[f][j] = ar * sign;
            g.yi[f][j] = ai * sign;
        }
}

VIBSIM_WIDE_CLONES void run_pair(const Group& g, const double* const* xr, const double* const* xi,
                                 std::size_t m) {
    group_body<2>(g, xr, xi, m);
}

VIBSIM_WIDE_CLONES void run_triple(const Group& g, const double* const* xr, const double* const* xi,
                                   std::size_t m) {
    group_body<3>(g, xr, xi, m);
}

// The input's P phases, phase q holding x[P j + q] behind `pad` zeros, so that a filter's
// output y[m] = sum_k h[k] x[P m + offset - k] (x = 0 before its start) reads each tap's
// samples from one phase as a plain run. The arrays are kept from band to band.
class Phases {
  public:
    void load(const Band& x, int p, std::size_t pad) {
        p_ = static_cast<std::size_t>(p);
        pad_ = pad;
        real_ = x.im == nullptr;
        stride_ = x.size / p_ + 1 + pad;
        re_.resize(stride_ * p_);  // capacity kept: no fresh pages after the first band
        im_.resize(real_ ? 0 : stride_ * p_);
        for (std::vector<double>* v : {&re_, &im_})
            for (std::size_t q = 0; q < v->size(); q += stride_) {
                // Zeros before each phase, and after it where a phase is one sample short.
                std::fill(v->begin() + static_cast<long>(q),
                          v->begin() + static_cast<long>(q + pad), 0.0);
                v->at(q + stride_ - 1) = 0.0;
            }
        for (std::size_t q = 0; q < p_; ++q) {
            double* r = re_.data() + q * stride_ + pad;
            for (std::size_t i = q, j = 0; i < x.size; i += p_, ++j) r[j] = x.re[i];
            if (real_) continue;
            double* m = im_.data() + q * stride_ + pad;
            for (std::size_t i = q, j = 0; i < x.size; i += p_, ++j) m[j] = x.im[i];
        }
    }

    // The group's decimated outputs, m samples each (every filter of the group as long as the
    // first).
    void filter(Group& g, int offset, std::size_t m) {
        const long p = static_cast<long>(p_);
        runs_re_.clear();
        runs_im_.clear();
        for (std::size_t k = 0; k < g.taps; ++k) {
            const long t = offset - static_cast<long>(k);
            const long q = ((t % p) + p) % p;
            const long a = (t - q) / p;  // x[P m + t] = phase q [m + a]
            const std::size_t at = static_cast<std::size_t>(q) * stride_ +
                                   static_cast<std::size_t>(static_cast<long>(pad_) + a);
            runs_re_.push_back(re_.data() + at);
            if (!real_) runs_im_.push_back(im_.data() + at);
        }
        const double* const* xi = real_ ? nullptr : runs_im_.data();
        if (g.filters == 2)
            run_pair(g, runs_re_.data(), xi, m);
        else
            run_triple(g, runs_re_.data(), xi, m);
    }

  private:
    std::size_t p_ = 1, pad_ = 0, stride_ = 0;
    bool real_ = true;
    std::vector<double> re_, im_;
    std::vector<const double*> runs_re_, runs_im_;  // each tap's run of the phases
};

// The bands of one level laid end to end in one pair of arrays, kept from level to level.
struct Level {
    std::vector<double> re, im;
    std::vector<std::size_t> first;  // where each band starts; one more for the end
    Band band(std::size_t b) const {
        return {re.data() + first[b], im.data() + first[b], first[b + 1] - first[b]};
    }
};

// The kurtosis of a band's samples past `skip`: complex K - 2, real K - 3; 0 for a band with
// no power.
double kurtosis_of(const double* re, const double* im, std::size_t n, std::size_t skip) {
    if (n <= skip) return 0;
    const double count = static_cast<double>(n - skip);
    double mr = 0, mi = 0;
    for (std::size_t i = skip; i < n; ++i) {
        mr += re[i];
        if (im) mi += im[i];
    }
    mr /= count;
    mi /= count;
    double m2 = 0, m4 = 0;
    for (std::size_t i = skip; i < n; ++i) {
        const double dr = re[i] - mr, di = im ? im[i] - mi : 0.0;
        const double p = dr * dr + di * di;
        m2 += p;
        m4 += p * p;
    }
    m2 /= count;
    m4 /= count;
    if (!(m2 > 0)) return 0;
    return m4 / (m2 * m2) - (im ? 2.0 : 3.0);
}

}  // namespace

int max_kurtogram_level(std::size_t n) {
    int level = 0;
    while ((n >> (level + 1)) >= 64) ++level;
    return level;
}

KurtogramBand Kurtogram::band(std::size_t row, std::size_t column) const {
    KurtogramBand b;
    b.level = levels[row];
    b.bandwidth = fs / std::pow(2.0, b.level + 1);
    b.centre = (static_cast<double>(column) + 0.5) * b.bandwidth;
    b.kurtosis = rows[row][column];
    return b;
}

struct FastKurtogram::Buffers {
    Level now, next;
    Phases phases;
    std::vector<double> third_re, third_im;
};

FastKurtogram::FastKurtogram() : buffers_(std::make_unique<Buffers>()) {}
FastKurtogram::~FastKurtogram() = default;

Kurtogram fast_kurtogram(const double* y, std::size_t n, int fs, int level) {
    FastKurtogram k;
    return k.compute(y, n, fs, level);
}

const Kurtogram& FastKurtogram::compute(const double* y, std::size_t n, int fs, int level) {
    if (level < 1 || level > max_kurtogram_level(n))
        throw std::invalid_argument("kurtogram level outside 1 .. max_kurtogram_level(n)");
    static const Filters filters;
    const std::size_t skip_half = filters.halves[0].re.size() - 1;
    Kurtogram& k = result_;
    k.fs = fs;
    k.levels.clear();
    k.rows.clear();
    // Rows as they are made: the thirds of level d (level d + log2 3) come between the halves
    // of levels d + 1 and d + 2, and are put there at the end.
    std::vector<std::pair<double, std::vector<double>>> made;
    made.emplace_back(0, std::vector<double>{kurtosis_of(y, nullptr, n, 0)});
    Level& now = buffers_->now;
    Level& next = buffers_->next;
    Phases& phases = buffers_->phases;
    std::vector<double>& third_re = buffers_->third_re;
    std::vector<double>& third_im = buffers_->third_im;
    third_re.resize(3 * (n / 3 + 1));
    third_im.resize(3 * (n / 3 + 1));
    std::size_t count = 1;  // bands of the level being split
    for (int depth = 0; depth < level; ++depth) {
        next.first.assign(1, 0);
        for (std::size_t b = 0; b < count; ++b) {
            const std::size_t size = depth == 0 ? n : now.first[b + 1] - now.first[b];
            next.first.push_back(next.first.back() + size / 2);
            next.first.push_back(next.first.back() + size / 2);
        }
        next.re.resize(next.first.back());
        next.im.resize(next.first.back());
        std::vector<double> thirds;
        for (std::size_t b = 0; b < count; ++b) {
            const Band x = depth == 0 ? Band{y, nullptr, n} : now.band(b);
            // The thirds of the last level but one would be finer than the last level.
            if (depth + 2 <= level) {
                phases.load(x, 3, 16);
                const std::size_t m = x.size / 3;
                Group g{3, filters.thirds[0].re.size(), {}, {}, {}, {}, {}};
                for (std::size_t f = 0; f < 3; ++f) {
                    g.hr[f] = filters.thirds[f].re.data();
                    g.hi[f] = filters.thirds[f].im.data();
                    g.flip[f] = false;
                    g.yr[f] = third_re.data() + f * (m + 1);
                    g.yi[f] = third_im.data() + f * (m + 1);
                }
                phases.filter(g, 2, m);
                for (std::size_t f = 0; f < 3; ++f)
                    thirds.push_back(kurtosis_of(g.yr[f], g.yi[f], m, g.taps - 1));
            }
            phases.load(x, 2, 16);
            // The upper half, decimated, lies at negative frequencies: (-1)^(m+1) brings it to
            // 0 .. fs/4 of its rate, the order of the frequencies kept.
            Group g{2, filters.halves[0].re.size(), {}, {}, {}, {}, {}};
            for (std::size_t half = 0; half < 2; ++half) {
                g.hr[half] = filters.halves[half].re.data();
                g.hi[half] = filters.halves[half].im.data();
                g.flip[half] = half == 1;
                g.yr[half] = next.re.data() + next.first[2 * b + half];
                g.yi[half] = next.im.data() + next.first[2 * b + half];
            }
            phases.filter(g, 1, x.size / 2);
        }
        std::swap(now, next);
        count *= 2;
        std::vector<double> row;
        for (std::size_t b = 0; b < count; ++b) {
            const Band c = now.band(b);
            row.push_back(kurtosis_of(c.re, c.im, c.size, skip_half));
        }
        made.emplace_back(depth + 1, std::move(row));
        if (!thirds.empty()) made.emplace_back(depth + std::log2(3.0), std::move(thirds));
    }
    std::stable_sort(made.begin(), made.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [at, row] : made) {
        k.levels.push_back(at);
        k.rows.push_back(std::move(row));
    }
    k.best = k.band(0, 0);
    for (std::size_t r = 0; r < k.rows.size(); ++r)
        for (std::size_t c = 0; c < k.rows[r].size(); ++c)
            if (k.rows[r][c] > k.best.kurtosis) k.best = k.band(r, c);
    return k;
}

}  // namespace vibsim
