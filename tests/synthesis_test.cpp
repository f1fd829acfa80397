// Tests of the signal engine: grid, random draws, fast sines, fault models, cycle, spectrum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <map>
#include <numeric>
#include <vector>

#include "aliasing.h"
#include "analyser_spectrum.h"
#include "batch.h"
#include "cepstrum.h"
#include "constants.h"
#include "cursors.h"
#include "cycle.h"
#include "envelope_spectrum.h"
#include "exercise.h"
#include "fault_marks.h"
#include "fault_methods.h"
#include "faults.h"
#include "harmonic_sum.h"
#include "impact_train.h"
#include "indicators.h"
#include "kurtogram.h"
#include "order_tracking.h"
#include "phase_table.h"
#include "random_source.h"
#include "ranges.h"
#include "realistic.h"
#include "shaft_angle.h"
#include "spectrogram.h"
#include "spectrum.h"
#include "spectrum_average.h"
#include "time_grid.h"

namespace vibsim {
namespace {

// ---------------------------------------------------------------- time grid

struct GridCase {
    int fs;
    double t_max;
    std::size_t n;
};

void PrintTo(const GridCase& c, std::ostream* os) {
    *os << c.fs << " Hz x " << c.t_max << " s -> " << c.n;
}

class GridLength : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridLength, TruncatesTheProductAndEndsAtTMax) {
    const GridCase c = GetParam();
    const std::vector<double> t = make_time_grid(c.fs, c.t_max);
    ASSERT_EQ(t.size(), c.n);
    if (c.n == 0) return;
    EXPECT_EQ(t.front(), 0.0);
    if (c.n > 1) {
        EXPECT_EQ(t.back(), c.t_max);
        EXPECT_DOUBLE_EQ(t[1], c.t_max / (c.n - 1));  // spacing t_max/(N-1), not 1/fs
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GridLength,
                         ::testing::Values(GridCase{1000, 1.0, 1000},
                                           GridCase{999, 0.1, 99},   // 99.9 samples
                                           GridCase{100, 0.57, 56},  // 56.99999999999999
                                           GridCase{51200, 1.0, 51200}, GridCase{1000, 0.001, 1},
                                           GridCase{1000, 0.0004, 0}));

TEST(GridLength, OneThousandHertzForOneSecond) {
    const std::vector<double> t = make_time_grid(1000, 1.0);
    EXPECT_EQ(t[1], 1.0 / 999);
    EXPECT_EQ(t[999], 1.0);
    EXPECT_EQ(make_time_grid(1000, 0.001), std::vector<double>{0.0});
}

// ---------------------------------------------------------------- random draws

TEST(RandomSource, SameSeedSameStreamOtherSeedOtherStream) {
    RandomSource a(7), b(7), c(8);
    for (int i = 0; i < 1000; ++i) {
        const double u = a.uniform(), v = b.uniform();
        EXPECT_EQ(u, v);
        EXPECT_EQ(a.normal(), b.normal());
    }
    EXPECT_NE(RandomSource(7).uniform(), c.uniform());
}

TEST(RandomSource, NormalsInBulkAreTheDrawsOneByOne) {
    // Lengths around the strands (4) and the chunk (256), and one long enough to pass through
    // hundreds of wedges and tails; afterwards both sources must stand at the same draw.
    for (std::size_t n : {0u, 1u, 3u, 4u, 5u, 255u, 256u, 257u, 1000003u}) {
        RandomSource one(99), bulk(99);
        std::vector<double> want(n, 0.5), got(n, 0.5);
        for (double& v : want) v += one.normal();
        bulk.add_normals(got.data(), n);
        if (n > 0) {  // an empty vector's data() may be null, which memcmp must not get
            ASSERT_EQ(std::memcmp(want.data(), got.data(), n * sizeof(double)), 0) << "n " << n;
        }
        EXPECT_EQ(one.next_seed(), bulk.next_seed()) << "n " << n;
    }
}

TEST(RandomSource, UniformStaysInItsInterval) {
    RandomSource r(1);
    double lo = 1, hi = 0;
    for (int i = 0; i < 100000; ++i) {
        const double u = r.uniform(0.95, 1.05);
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    }
    EXPECT_GE(lo, 0.95);
    EXPECT_LT(hi, 1.05);
    EXPECT_LT(lo, 0.951);
    EXPECT_GT(hi, 1.049);
}

TEST(RandomSource, NormalHasTheMomentsAndTailsOfTheStandardNormal) {
    RandomSource r(2024);
    const int n = 2000000;
    double sum = 0, sum2 = 0, sum4 = 0;
    int beyond1 = 0, beyond3 = 0, beyond_r = 0;
    for (int i = 0; i < n; ++i) {
        const double x = r.normal();
        ASSERT_TRUE(std::isfinite(x));
        sum += x;
        sum2 += x * x;
        sum4 += x * x * x * x;
        beyond1 += std::fabs(x) > 1.0;
        beyond3 += std::fabs(x) > 3.0;
        beyond_r += std::fabs(x) > 3.5;  // only the tail algorithm reaches here
    }
    EXPECT_NEAR(sum / n, 0.0, 0.003);
    EXPECT_NEAR(sum2 / n, 1.0, 0.005);
    EXPECT_NEAR(sum4 / n, 3.0, 0.03);
    // P(|X| > 1) = 0.317311, P(|X| > 3) = 0.0026998, P(|X| > 3.5) = 0.00046525
    EXPECT_NEAR(static_cast<double>(beyond1) / n, 0.317311, 0.002);
    EXPECT_NEAR(static_cast<double>(beyond3) / n, 0.0026998, 0.0002);
    EXPECT_NEAR(static_cast<double>(beyond_r) / n, 0.00046525, 0.00006);
}

// ---------------------------------------------------------------- harmonic sum

// The fast sines against std::sin over whole records, from a slow shaft to lines near and
// above the Nyquist frequency, at the largest sampling rate and record length.
TEST(HarmonicSum, MatchesStdSinOverAWholeRecord) {
    struct Case {
        int fs;
        double t_max;
        double f;
    };
    const Case cases[] = {{204800, 20.0, 0.1},   {204800, 20.0, 25.3},    {100000, 10.0, 1234.5},
                          {51200, 1.0, 25599.0}, {51200, 1.0, 40000.0},   {1000, 1.0, -3.7},
                          {7680, 0.005, 3000.0}, {204800, 20.0, 200000.0}};
    for (const Case& c : cases) {
        const std::vector<double> t = make_time_grid(c.fs, c.t_max);
        const std::vector<double> s =
            harmonic_sum(t.size(), grid_step(t.size(), c.t_max), {{c.f, 2.5}});
        double worst = 0;
        for (std::size_t i = 0; i < t.size(); ++i)
            worst = std::max(worst, std::fabs(s[i] - 2.5 * std::sin(2 * kPi * t[i] * c.f)));
        // Beyond the recurrence's own error, the two differ by the rounding of the phase
        // argument, a few ulp of 2 pi f t_max.
        const double phase_ulps = 4e-16 * std::fabs(2 * kPi * c.f * c.t_max);
        EXPECT_LT(worst, 2.5 * (1e-10 + phase_ulps)) << "fs " << c.fs << " f " << c.f;
    }
}

TEST(HarmonicSum, EveryCompiledKernelGivesTheSameBits) {
    // Records of odd lengths (tails shorter than a lane group and than a block), one tone
    // alone and up to nineteen, so that every copy sums whole passes of tones and a rest of
    // every size, onto a record that is not zero; a zero frequency and a zero amplitude
    // among them add nothing.
    std::vector<Tone> tones = {{25.3, 1.0},   {50.6, 0.4},    {0.0, 2.0}, {-75.9, 0.3},
                               {1234.5, 0.7}, {3000.25, 0.2}, {17.0, 0.0}};
    for (int k = 1; tones.size() < 21; ++k) tones.push_back({97.1 * k, 1.0 / k});
    const std::vector<HarmonicKernel> kernels = harmonic_kernels();
    for (std::size_t n : {1u, 7u, 9u, 1023u, 1025u, 51200u, 100003u})
        for (std::size_t count = 0; count <= tones.size(); ++count) {
            std::vector<double> first, onto_zeros;
            for (HarmonicKernel kernel : kernels) {
                std::vector<double> out(n);
                for (std::size_t i = 0; i < n; ++i) out[i] = 0.001 * static_cast<double>(i % 97);
                kernel(out.data(), n, 1.0 / 51200, tones.data(), count, 0, false);
                if (first.empty()) first = out;
                ASSERT_EQ(std::memcmp(out.data(), first.data(), n * sizeof(double)), 0)
                    << "n " << n << " tones " << count << " kernels " << kernels.size();
                // Written over a record of NaN: the bits of adding onto zeros.
                std::vector<double> zeros(n, 0.0), written(n, std::nan(""));
                kernel(zeros.data(), n, 1.0 / 51200, tones.data(), count, 0, false);
                kernel(written.data(), n, 1.0 / 51200, tones.data(), count, 0, true);
                if (onto_zeros.empty()) onto_zeros = zeros;
                ASSERT_EQ(std::memcmp(zeros.data(), onto_zeros.data(), n * sizeof(double)), 0);
                ASSERT_EQ(std::memcmp(written.data(), zeros.data(), n * sizeof(double)), 0)
                    << "written, n " << n << " tones " << count;
            }
        }
}

// The kernel of lines on a changing speed, likewise: every copy the same bits, for one to
// three groups of eight lines, two and three rotations.
TEST(HarmonicSum, EveryCompiledAngleKernelGivesTheSameBits) {
    for (const std::size_t m : {8u, 16u, 24u})
        for (const bool cubic : {false, true}) {
            std::vector<double> start(8 * m);
            for (std::size_t l = 0; l < m; ++l) {
                const double q = 0.37 * double(l + 1);
                const double parts[4][2] = {{0.3 + 0.1 * double(l), 0.2},
                                            {std::cos(q * 0.01), std::sin(q * 0.01)},
                                            {std::cos(q * 1e-5), std::sin(q * 1e-5)},
                                            {std::cos(q * 1e-9), std::sin(q * 1e-9)}};
                for (int k = 0; k < 4; ++k)
                    for (int c = 0; c < 2; ++c) start[(2 * k + c) * m + l] = parts[k][c];
            }
            std::vector<double> first;
            for (const AngleKernel kernel : angle_kernels()) {
                std::vector<double> state = start, y(1023, 0.5);
                kernel(y.data(), y.size(), m, state.data(), cubic);
                y.insert(y.end(), state.begin(), state.end());
                if (first.empty()) first = y;
                ASSERT_EQ(std::memcmp(y.data(), first.data(), y.size() * sizeof(double)), 0)
                    << "m " << m << " cubic " << cubic;
            }
        }
}

TEST(HarmonicSum, AddsIntoAnExistingRecordAndSkipsZeroFrequency) {
    std::vector<double> out(5000, 1.0);
    const double step = 1.0 / 4999;
    add_harmonic_sum(out, step, {{0.0, 3.0}, {7.0, 0.5}, {-7.0, 0.5}});  // +7 and -7 cancel
    for (double v : out) EXPECT_NEAR(v, 1.0, 1e-12);
}

// ---------------------------------------------------------------- bearing kinematics

struct KinematicsCase {
    BearingSpecs b;
    double ftf, bsf, bpfo, bpfi;  // as multiples of f0c
};

TEST(Kinematics, BearingFrequencies) {
    const double c30 = std::cos(30 * kPi / 180), r = 0.2 * c30;
    const KinematicsCase cases[] = {
        {{9, 8, 40, 0}, 0.4, 2.4, 3.6, 5.4},
        {{12, 10, 50, 30}, 0.5 * (1 - r), 0.5 * 5 * (1 - r * r), 6 * (1 - r), 6 * (1 + r)},
    };
    const std::vector<double> t = make_time_grid(1000, 0.1), shaft(t.size(), 0.0);
    RandomSource rng(1);
    for (const KinematicsCase& c : cases) {
        const FaultMethods fm({50.0, t, 1000, 0.1, shaft, c.b, {20, 40}, false}, rng);
        const BearingFreqs f = fm.bearing_freqs();
        EXPECT_NEAR(f.ftf, 50 * c.ftf, 1e-12);
        EXPECT_NEAR(f.bsf, 50 * c.bsf, 1e-12);
        EXPECT_NEAR(f.bpfo, 50 * c.bpfo, 1e-12);
        EXPECT_NEAR(f.bpfi, 50 * c.bpfi, 1e-12);
        EXPECT_EQ(fm.d, c.b.d / 1000);
    }
}

TEST(Kinematics, GearPair) {
    const std::vector<double> t = make_time_grid(10000, 0.1), shaft(t.size(), 0.0);
    RandomSource rng(1);
    const FaultMethods fm({50.0, t, 10000, 0.1, shaft, {9, 8, 40, 0}, {20, 40}, false}, rng);
    const GearboxFreqs g = fm.gearbox_freqs();
    EXPECT_EQ(g.ring, 2000.0);
    EXPECT_EQ(g.f_pin, 50.0);
    EXPECT_EQ(g.f_gear, 25.0);
    EXPECT_EQ(g.f_mesh, 1000.0);
    std::vector<double> wave(t.size(), 0.0);
    fm.gear_wave(wave);
    for (std::size_t i = 0; i < t.size(); i += 97)
        EXPECT_NEAR(wave[i], 0.6 * std::sin(2 * kPi * 25 * t[i]) + std::sin(2 * kPi * 1000 * t[i]),
                    1e-10);
}

// ---------------------------------------------------------------- impact pieces

struct PulseCase {
    int fs;
    std::size_t k, shift, kg;
};

void PrintTo(const PulseCase& c, std::ostream* os) { *os << c.fs << " Hz"; }

class PulseLength : public ::testing::TestWithParam<PulseCase> {};

TEST_P(PulseLength, AtTheCommonSamplingRates) {
    const PulseCase c = GetParam();
    EXPECT_EQ(bearing_pulse_length(c.fs), c.k);
    EXPECT_EQ((bearing_pulse_length(c.fs) - 1) / 2, c.shift);
    EXPECT_EQ(gear_pulse_length(c.fs), c.kg);
}

INSTANTIATE_TEST_SUITE_P(Cases, PulseLength,
                         ::testing::Values(PulseCase{7680, 38, 18, 2}, PulseCase{10000, 49, 24, 2},
                                           PulseCase{12000, 59, 29, 3},
                                           PulseCase{51200, 256, 127, 15}));

TEST(ImpactComb, PeriodRoundsHalfToEvenAndStaysAboveZero) {
    struct Case {
        int fs;
        double f;
        std::size_t period;
    };
    const Case cases[] = {{8000, 100.0, 80}, {125, 2.0, 62},   // 62.5
                          {127, 2.0, 64},                      // 63.5
                          {1000, 1500.0, 1},                   // 0.67 rounds to 1
                          {1000, 2500.0, 1},                   // 0.4: densest comb
                          {1000, 0.0, 0},    {1000, -5.0, 0},  // never strikes
                          {1000, 1e-9, 5000}};                 // capped at the record
    for (const Case& c : cases) EXPECT_EQ(comb_period(c.fs, c.f, 5000), c.period) << c.f;
}

TEST(ImpactComb, PulsesStartHalfAPulseBeforeTheirImpulse) {
    // A unit pulse marks the comb itself: impulses at 1, 81, 161, ...
    std::vector<double> out(400, 0.0);
    add_impact_train(out.data(), out.size(), 1, comb_period(8000, 100.0, 400), {1.0}, 1.0);
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], i % 80 == 1 ? 1.0 : 0.0) << i;

    // A five-sample pulse starts (5 - 1) / 2 = 2 samples before its impulse: the impulse at 1
    // loses the pulse's first sample before index 0, the one at 11 its last two past the end.
    std::vector<double> ramp(12, 0.0);
    add_impact_train(ramp.data(), ramp.size(), 1, 10, {1, 2, 3, 4, 5}, 2.0);
    EXPECT_EQ(ramp, (std::vector<double>{4, 6, 8, 10, 0, 0, 0, 0, 0, 2, 4, 6}));

    // A pulse longer than the record keeps the record's length; overlapping pulses add.
    std::vector<double> shorter(3, 0.0);
    add_impact_train(shorter.data(), shorter.size(), 0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1.0);
    EXPECT_EQ(shorter, (std::vector<double>{5 + 4 + 3, 6 + 5 + 4, 7 + 6 + 5}));
}

// ---------------------------------------------------------------- fault models

// Least-squares amplitudes of sines at the given frequencies in a record.
std::vector<double> fit_amplitudes(const std::vector<double>& y, const std::vector<double>& t,
                                   const std::vector<double>& freqs) {
    const std::size_t m = freqs.size();
    std::vector<std::vector<double>> a(m, std::vector<double>(m + 1, 0.0));
    for (std::size_t i = 0; i < t.size(); ++i) {
        std::vector<double> basis(m);
        for (std::size_t j = 0; j < m; ++j) basis[j] = std::sin(2 * kPi * freqs[j] * t[i]);
        for (std::size_t j = 0; j < m; ++j) {
            for (std::size_t k = 0; k < m; ++k) a[j][k] += basis[j] * basis[k];
            a[j][m] += basis[j] * y[i];
        }
    }
    for (std::size_t j = 0; j < m; ++j)  // Gauss-Jordan; the Gram matrix is well conditioned
        for (std::size_t r = 0; r < m; ++r) {
            if (r == j) continue;
            const double q = a[r][j] / a[j][j];
            for (std::size_t k = j; k <= m; ++k) a[r][k] -= q * a[j][k];
        }
    std::vector<double> x(m);
    for (std::size_t j = 0; j < m; ++j) x[j] = a[j][m] / a[j][j];
    return x;
}

struct Machine {
    int fs = 10000;
    double tmax = 1.0;
    double f0c = 23.0;
    std::vector<double> t = make_time_grid(fs, tmax);
    std::vector<double> shaft = harmonic_sum(t.size(), grid_step(t.size(), tmax), {{f0c, 1.0}});
    RandomSource rng{99};
    FaultMethods fm(bool real = false, GearboxSpecs g = {20, 40}) {
        return FaultMethods({f0c, t, fs, tmax, shaft, {9, 8, 40, 0}, g, real}, rng);
    }
};

// A model's component alone: added onto a record of zeros.
template <typename Model>
std::vector<double> alone(FaultMethods& fm, Model model) {
    std::vector<double> y(fm.t.size(), 0.0);
    (fm.*model)(y);
    return y;
}

TEST(HarmonicModels, RandomAmplitudesLieInTheirIntervalsAndAreFreshAtEveryCall) {
    struct Case {
        const char* name;
        void (FaultMethods::*gen)(RecordView);
        std::vector<double> multiples;
        std::vector<std::pair<double, double>> intervals;
    };
    const Case cases[] = {
        {"imbalance", &FaultMethods::imbalance, {1, 2}, {{0.85, 1.1}, {0.3, 0.5}}},
        {"misalignment_paralel",
         &FaultMethods::misalignment_paralel,
         {1, 2, 3},
         {{0.05, 0.1}, {1.9, 2.5}, {0.3, 0.5}}},
        {"misalignment_angular",
         &FaultMethods::misalignment_angular,
         {1, 2, 3},
         {{0.2, 0.4}, {1.4, 1.7}, {0.7, 0.9}}},
    };
    Machine m;
    FaultMethods fm = m.fm();
    for (const Case& c : cases) {
        std::vector<double> freqs;
        for (double h : c.multiples) freqs.push_back(h * m.f0c);
        const std::vector<double> first = fit_amplitudes(alone(fm, c.gen), m.t, freqs);
        const std::vector<double> second = fit_amplitudes(alone(fm, c.gen), m.t, freqs);
        for (std::size_t j = 0; j < freqs.size(); ++j) {
            EXPECT_GE(first[j], c.intervals[j].first - 1e-9) << c.name << " h" << j + 1;
            EXPECT_LE(first[j], c.intervals[j].second + 1e-9) << c.name << " h" << j + 1;
            EXPECT_NE(first[j], second[j]) << c.name;
        }
    }
}

// Line amplitudes g x base[h] with one draw g = U(0.85, 1.15) shared by the lines.
void expect_one_shared_draw(const std::vector<double>& a, const std::vector<double>& base) {
    ASSERT_EQ(a.size(), base.size());
    const double g = a[0] / base[0];
    EXPECT_GE(g, 0.85);
    EXPECT_LE(g, 1.15);
    for (std::size_t h = 1; h < a.size(); ++h) EXPECT_NEAR(a[h], base[h] * g, 1e-9) << h;
}

TEST(HarmonicModels, CageLinesShareOneDraw) {
    Machine m;
    FaultMethods fm = m.fm();
    const std::vector<double> freqs{fm.ftf, 2 * fm.ftf, 3 * fm.ftf, 4 * fm.ftf};
    const std::vector<double> a = fit_amplitudes(alone(fm, &FaultMethods::bearing_ftf), m.t, freqs);
    expect_one_shared_draw(a, {1.2, 1.1, 0.9, 0.7});
    EXPECT_NE(fit_amplitudes(alone(fm, &FaultMethods::bearing_ftf), m.t, freqs)[0], a[0]);
}

TEST(HarmonicModels, DistributedGearFaultSidebands) {
    // f_pin = 50 Hz, 20 teeth: sidebands 850 .. 1150 Hz around the mesh, nothing at 1000 Hz.
    Machine m;
    m.f0c = 50.0;
    FaultMethods fm = m.fm();
    const std::vector<double> a = fit_amplitudes(alone(fm, &FaultMethods::gearbox_dist), m.t,
                                                 {850, 900, 950, 1000, 1050, 1100, 1150});
    const double expected[] = {0.2, 0.4, 0.6, 0.0, 0.6, 0.4, 0.2};
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(a[k], expected[k], 1e-9) << k;

    // One tooth: k = -1 falls on 0 Hz, k = -2 and -3 become inverted sines of f_pin, 2 f_pin.
    m.f0c = 40.0;
    FaultMethods one = m.fm(false, {1, 40});
    const std::vector<double> b =
        fit_amplitudes(alone(one, &FaultMethods::gearbox_dist), m.t, {40, 80, 120, 160});
    EXPECT_NEAR(b[0], -0.4, 1e-9);       // sin(-2 pi 40 t) x 0.4
    EXPECT_NEAR(b[1], 0.6 - 0.2, 1e-9);  // k = +1 at 80 Hz less the inverted k = -3
    EXPECT_NEAR(b[2], 0.4, 1e-9);
    EXPECT_NEAR(b[3], 0.2, 1e-9);
}

TEST(ImpactModels, OuterRaceRealIsTheTrainHarmonicAddsFourLines) {
    Machine m;
    m.fs = 7680;
    m.t = make_time_grid(m.fs, m.tmax);
    m.shaft = harmonic_sum(m.t.size(), grid_step(m.t.size(), m.tmax), {{m.f0c, 1.0}});
    FaultMethods real = m.fm(true);
    const std::vector<double> pulse = bearing_pulse(m.fs, 3000.0);
    std::vector<double> train(m.t.size(), 0.0);
    add_impact_train(train.data(), train.size(), 1, comb_period(m.fs, real.bpfo, train.size()),
                     pulse, 1.0);
    const std::vector<double> r = alone(real, &FaultMethods::bearing_bpfo);
    for (std::size_t i = 0; i < r.size(); ++i) ASSERT_DOUBLE_EQ(r[i], 3.3 * train[i]) << i;
    // The first impulse at index 1 loses the first 17 of the 38 pulse samples.
    EXPECT_DOUBLE_EQ(r[0], 3.3 * pulse[17]);

    FaultMethods harm = m.fm(false);
    std::vector<double> lines = alone(harm, &FaultMethods::bearing_bpfo);
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i] -= 3.3 * train[i];
    const double f = harm.bpfo;
    expect_one_shared_draw(fit_amplitudes(lines, m.t, {f, 2 * f, 3 * f, 4 * f}),
                           {0.6, 0.6, 0.4, 0.2});
}

TEST(ImpactModels, InnerRaceAndRollingElementAreModulatedTrains) {
    // bpfi = 270 Hz at f0c = 50 Hz: a 28-sample period at 7680 Hz, shorter than the pulse,
    // so consecutive pulses overlap and add.
    Machine m;
    m.fs = 7680;
    m.f0c = 50.0;
    m.t = make_time_grid(m.fs, m.tmax);
    const std::size_t n = m.t.size();
    m.shaft = harmonic_sum(n, grid_step(n, m.tmax), {{m.f0c, 1.0}});
    FaultMethods fm = m.fm(true);
    ASSERT_NEAR(fm.bpfi, 270.0, 1e-9);
    ASSERT_EQ(comb_period(m.fs, fm.bpfi, n), 28u);

    const std::vector<double> pulse = bearing_pulse(m.fs, 3000.0);
    std::vector<double> inner(n, 0.0), element(n, 0.0);
    add_impact_train(inner.data(), n, 1, 28, pulse, 1.0);
    add_impact_train(element.data(), n, 1, comb_period(m.fs, fm.bsf, n), pulse, -1.0);
    const std::vector<double> bpfi = alone(fm, &FaultMethods::bearing_bpfi),
                              bsf = alone(fm, &FaultMethods::bearing_bsf);
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_NEAR(bpfi[i], 10 * 0.49 * (1 + 0.75 * m.shaft[i]) * inner[i], 1e-12) << i;
        const double cage = std::sin(2 * kPi * fm.ftf * m.t[i]);
        ASSERT_NEAR(bsf[i], 10 * 0.49 * (1 + 0.75 * cage) * element[i], 1e-9) << i;
    }
    // Sample 15 holds the impulse at 1 (pulse[15 + 18 - 1]) and the one at 29 (pulse[4]).
    EXPECT_DOUBLE_EQ(inner[15], pulse[32] + pulse[4]);
}

TEST(ImpactModels, LocalGearFaultAtTenKilohertz) {
    // f_mesh = 1000 Hz, f_gear = 25 Hz: s0 = round(2.5) = 2, P = 400, Kg = 2, shift 0.
    Machine m;
    m.fs = 10000;
    m.f0c = 50.0;
    for (bool real : {true, false}) {
        FaultMethods fm = m.fm(real, {20, 40});
        const std::vector<double> g = alone(fm, &FaultMethods::gearbox_local);
        const double hit = 2.0 * std::sin(0.4 * kPi);
        for (std::size_t i = 0; i < g.size(); ++i)
            ASSERT_NEAR(g[i], i % 400 == 3 ? hit : 0.0, 1e-12) << i;
    }
}

TEST(FaultModels, PartsOfARecordAddUpToTheWholeBitForBit) {
    // Every model, in both modes, added onto parts of a record by objects of their own with
    // equal random sources, against the whole record from one object. The cuts lie at
    // multiples of the harmonic block, so that pulses straddle them (256-sample bearing
    // pulse at 51.2 kHz, a comb of 28 samples) and one part is a single block.
    // Every model of the fault table (the gear wave included).
    std::vector<std::pair<const char*, FaultModel>> models;
    for (const FaultInfo& f : kFaultTable)
        if (f.model) models.emplace_back(f.name, f.model);
    ASSERT_EQ(models.size(), kFaultCount - 1);  // all but the noise
    Machine m;
    m.fs = 51200;
    m.t = make_time_grid(m.fs, 0.1);  // 5120 samples
    m.tmax = 0.1;
    m.f0c = 97.0;
    m.shaft = harmonic_sum(m.t.size(), grid_step(m.t.size(), m.tmax), {{m.f0c, 1.0}});
    const std::size_t n = m.t.size(), b = kHarmonicBlock;
    const std::vector<std::size_t> cuts = {0, b, 2 * b, 4 * b, n};
    for (bool real : {false, true})
        for (const auto& [name, add] : models) {
            std::vector<double> whole(n, 0.25), parts(n, 0.25);
            const RandomSource start = m.rng;
            FaultMethods one = m.fm(real);
            add(one, whole);
            FaultScratch shared;
            for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
                RandomSource same = start;
                FaultMethods fm({m.f0c, m.t, m.fs, m.tmax, m.shaft, {9, 8, 40, 0}, {20, 40}, real},
                                same, &shared);
                add(fm, RecordView(parts).part(cuts[c], cuts[c + 1]));
            }
            EXPECT_EQ(std::memcmp(whole.data(), parts.data(), n * sizeof(double)), 0)
                << name << (real ? " real" : " harmonic");
        }
}

// ---------------------------------------------------------------- spectrum

// The lines that may fold above fs / 2, at the top of the shaft frequency's draw (f0 x 1.05),
// by each fault's highest line: the default machine has BPFO 3.6, BPFI 5.4, BSF 2.4 and FTF
// 0.4 x f0c and a mesh of 20 x f0c.
TEST(Aliasing, TheHighestLineOfEachFaultAgainstHalfTheRate) {
    using F = vibsim::FaultSwitches;
    const struct {
        const char* name;
        double f0;
        int fs;
        F faults;
        bool real;
        std::vector<std::string> folded;
    } cases[] = {
        {"defaults", 25, 25600, F::of({&F::imbalance, &F::gearbox}), false, {}},
        {"mesh 525 Hz at 1000 Hz", 25, 1000, F::of({&F::gearbox}), false, {"gearbox"}},
        {"mesh 504 Hz", 24, 1000, F::of({&F::gearbox}), false, {"gearbox"}},
        {"mesh 499.8 Hz", 23.8, 1000, F::of({&F::gearbox}), false, {}},
        // Its sidebands reach mesh + 3 x f_pin; it runs the gear pair, whose mesh is below.
        {"distributed gear fault", 25, 1100, F::of({&F::gearbox_dist}), false, {"gearbox-dist"}},
        {"outer race, harmonic", 500, 8000, F::of({&F::bpfo}), false, {"bpfo"}},
        {"outer race, impacts only", 500, 8000, F::of({&F::bpfo}), true, {}},
        {"inner race to 3 x BPFI + 2 x f0c",
         100,
         3800,
         F::of({&F::bpfi, &F::bsf}),
         false,
         {"bpfi"}},
        {"angular misalignment to 3 x f0",
         200,
         1200,
         F::of({&F::imbalance, &F::misalignment_angular}),
         false,
         {"misalignment-angular"}},
        {"noise has no line", 1000, 1000, F::of({&F::noise}), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vibsim::CycleInputs in;
        in.f0 = c.f0;
        in.fs = c.fs;
        in.faults = c.faults;
        in.waveform_real = c.real;
        std::vector<std::string> folded;
        for (const vibsim::AliasedLine& l : vibsim::aliased_lines(in)) folded.emplace_back(l.fault);
        EXPECT_EQ(folded, c.folded);
        EXPECT_EQ(vibsim::aliasing_warning(in).empty(), c.folded.empty());
    }
    vibsim::CycleInputs in;
    in.fs = 7681;
    in.f0 = 200;
    in.faults = F::of({&F::gearbox});
    EXPECT_EQ(vibsim::aliasing_warning(in),
              "Čáry nad polovinou vzorkovací frekvence (3840,5 Hz) se v záznamu objeví na jiné "
              "frekvenci (aliasing): gearbox až 4200 Hz. Štítky uvádějí skutečné frekvence; "
              "zvyšte vzorkovací frekvenci.");
}

TEST(Spectrum, BinsAndScaling) {
    Spectrum s;
    std::vector<double> f, mag;
    s.compute(std::vector<double>(1000, 1.0), 1000, f, mag);
    ASSERT_EQ(f.size(), 501u);
    for (std::size_t k = 0; k < f.size(); ++k) EXPECT_DOUBLE_EQ(f[k], static_cast<double>(k));
    EXPECT_DOUBLE_EQ(mag[0], 2.0);  // DC scaled by 2/n like every bin

    // A small odd length against the definition X[k] = sum y[m] e^(-2 pi i k m / n).
    const std::vector<double> y{0.3, -1.2, 2.5, 0.0, 4.1, -0.7, 1.9};
    s.compute(y, 70, f, mag);
    ASSERT_EQ(mag.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        double re = 0, im = 0;
        for (std::size_t j = 0; j < y.size(); ++j) {
            re += y[j] * std::cos(2 * kPi * k * j / 7.0);
            im -= y[j] * std::sin(2 * kPi * k * j / 7.0);
        }
        EXPECT_NEAR(mag[k], std::hypot(re, im) * 2 / 7, 1e-12);
        EXPECT_DOUBLE_EQ(f[k], 10.0 * k);
    }
    // Even length: the last bin is scaled by 2/n too.
    s.compute({1, -1, 1, -1}, 4, f, mag);
    EXPECT_DOUBLE_EQ(mag[2], 2.0);
}

TEST(Spectrum, ASinesLineFallsJustAboveItsFrequency) {
    // 20.4 Hz on a 100-sample grid of 1 s: the line stands at 20.4 x 100 / 99 = 20.6 Hz.
    const std::vector<double> t = make_time_grid(100, 1.0);
    const std::vector<double> y = harmonic_sum(t.size(), grid_step(t.size(), 1.0), {{20.4, 1.0}});
    Spectrum s;
    std::vector<double> f, mag;
    s.compute(y, 100, f, mag);
    const auto peak = std::max_element(mag.begin(), mag.end()) - mag.begin();
    EXPECT_EQ(f[peak], 21.0);
    EXPECT_NEAR(mag[21], 0.76, 0.02);
    EXPECT_NEAR(mag[20], 0.50, 0.02);
}

// ---------------------------------------------------------------- the cycle

CycleInputs quiet_inputs() {
    CycleInputs in;
    in.f0 = 50.0;
    in.fs = 10000;
    in.t_max = 0.5;
    return in;
}

TEST(Cycle, WithEverySwitchClearTheRecordIsTheShaftWave) {
    RandomSource rng(5);
    Spectrum s;
    const CycleResult r = simulate_cycle(quiet_inputs(), rng, s);
    EXPECT_GE(r.f0c, 50 * 0.95);
    EXPECT_LT(r.f0c, 50 * 1.05);
    ASSERT_EQ(r.y.size(), 5000u);
    for (std::size_t i = 0; i < r.y.size(); ++i)
        ASSERT_NEAR(r.y[i], std::sin(2 * kPi * r.f0c * r.t[i]), 1e-10);
    EXPECT_FALSE(r.gearbox_on);
    EXPECT_EQ(r.f_plot.size(), 2501u);
    EXPECT_NEAR(r.bearing_freqs.bpfo, 3.6 * r.f0c, 1e-9);
    EXPECT_EQ(r.gearbox_freqs.f_mesh, 20 * r.f0c);
}

// The cycle's record is the shaft wave plus every enabled component, their random draws
// taken from one stream in the fixed order: f0c, the noise, imbalance (2 amplitudes),
// parallel (3) and angular (3) misalignment, the cage lines' shared factor. The reference is
// written out here with std::sin from the same seed's draws, not with the models.
TEST(Cycle, AddsTheComponentsInTheirOrderFromOneStreamOfDraws) {
    CycleInputs in = quiet_inputs();
    in.faults = FaultSwitches::of({&FaultSwitches::noise, &FaultSwitches::imbalance,
                                   &FaultSwitches::misalignment_parallel,
                                   &FaultSwitches::misalignment_angular, &FaultSwitches::ftf});
    RandomSource a(31), b(31);
    Spectrum s;
    const CycleResult r = simulate_cycle(in, a, s);
    const std::vector<double> t = make_time_grid(in.fs, in.t_max);
    const double f0c = in.f0 * b.uniform(0.95, 1.05);
    ASSERT_EQ(f0c, r.f0c);
    std::vector<double> noise(t.size());
    for (double& v : noise) v = b.normal();
    const double imb[] = {b.uniform(0.85, 1.1), b.uniform(0.3, 0.5)};
    const double par[] = {b.uniform(0.05, 0.1), b.uniform(1.9, 2.5), b.uniform(0.3, 0.5)};
    const double ang[] = {b.uniform(0.2, 0.4), b.uniform(1.4, 1.7), b.uniform(0.7, 0.9)};
    const double g = b.uniform(0.85, 1.15);
    const double ftf = f0c / 2 * (1 - 8.0 / 40.0);
    const double cage[] = {1.2, 1.1, 0.9, 0.7};
    double worst = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        auto wave = [&](double f) { return std::sin(2 * kPi * f * t[i]); };
        double y = wave(f0c) + noise[i] + imb[0] * wave(f0c) + imb[1] * wave(2 * f0c);
        for (int h = 0; h < 3; ++h) y += (par[h] + ang[h]) * wave((h + 1) * f0c);
        for (int h = 0; h < 4; ++h) y += g * cage[h] * wave((h + 1) * ftf);
        worst = std::max(worst, std::fabs(r.y[i] - y));
    }
    EXPECT_LT(worst, 1e-9);
}

TEST(Cycle, HelperThreadsGiveTheSameRecordsAndLeaveTheStreamWhereOneThreadDoes) {
    // Each fault alone and all together (the realistic machine: all together, at a constant
    // speed and on a run-up), both modes, at lengths that give one part (too short to share),
    // two and three (one of them not a whole number of blocks); every cycle of a run of three,
    // so that the helpers' random sources are fresh each cycle.
    struct Case {
        int fs;
        double t_max;
    };
    const Case lengths[] = {{10000, 1.0}, {51200, 1.0}, {100003, 1.0}};
    struct Kind {
        FaultSwitches faults;
        MachineModel model;
        SpeedProfile speed;
    };
    std::vector<Kind> machines;
    for (const FaultInfo& f : kFaultTable)
        machines.push_back({FaultSwitches::of({f.flag}), MachineModel::Ideal, {}});
    machines.push_back({FaultSwitches::all(), MachineModel::Ideal, {}});
    for (const SpeedProfile speed : {SpeedProfile::Constant, SpeedProfile::Ramp})
        machines.push_back({FaultSwitches::all(), MachineModel::Realistic, speed});
    for (const Case& c : lengths)
        for (const Kind& m : machines)
            for (bool real : {false, true}) {
                CycleInputs in;
                in.fs = c.fs;
                in.t_max = c.t_max;
                in.faults = m.faults;
                in.waveform_real = real;
                in.model = m.model;
                in.realistic.speed = m.speed;
                RandomSource one(5), two(5), three(5);
                CycleWorkspace w1, w2(2), w3(3);
                for (int cycle = 0; cycle < 3; ++cycle) {
                    const std::vector<double> want = simulate_record(in, one, w1).y;
                    for (CycleWorkspace* w : {&w2, &w3}) {
                        RandomSource& rng = w == &w2 ? two : three;
                        const std::vector<double>& got = simulate_record(in, rng, *w).y;
                        ASSERT_EQ(std::memcmp(want.data(), got.data(), want.size() * 8), 0)
                            << "fs " << c.fs << " cycle " << cycle << " real " << real << " model "
                            << int(m.model) << " speed " << int(m.speed);
                    }
                }
                const std::uint64_t next = one.next_seed();
                EXPECT_EQ(two.next_seed(), next);
                EXPECT_EQ(three.next_seed(), next);
            }
}

TEST(Cycle, GearFaultRunsTheGearPair) {
    struct Case {
        bool gearbox, dist, local;
    };
    for (const Case c : {Case{false, true, false}, Case{false, false, true},
                         Case{true, false, false}, Case{false, false, false}}) {
        CycleInputs in = quiet_inputs();
        in.faults.gearbox = c.gearbox;
        in.faults.gearbox_dist = c.dist;
        in.faults.gearbox_local = c.local;
        RandomSource rng(3);
        Spectrum s;
        const CycleResult r = simulate_cycle(in, rng, s);
        const bool runs = c.gearbox || c.dist || c.local;
        EXPECT_EQ(r.gearbox_on, runs);
        // The mesh line at f_mesh (about 1000 Hz) is present exactly when the pair runs.
        const std::vector<double> a =
            fit_amplitudes(r.y, r.t, {r.gearbox_freqs.f_mesh, r.gearbox_freqs.f_gear});
        EXPECT_NEAR(a[0], runs ? 1.0 : 0.0, 0.02);
        EXPECT_NEAR(a[1], runs ? 0.6 : 0.0, 0.02);
    }
}

TEST(Cycle, TwoCyclesWithTheSameSettingsDiffer) {
    CycleInputs in = quiet_inputs();
    in.faults.imbalance = true;
    RandomSource rng(11);
    Spectrum s;
    const CycleResult a = simulate_cycle(in, rng, s), b = simulate_cycle(in, rng, s);
    EXPECT_NE(a.f0c, b.f0c);
    EXPECT_NE(a.y, b.y);
}

// ---------------------------------------------------------------- the whole range

bool all_finite(const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// Every corner of the form's ranges (one field at its minimum or maximum, and all fields at
// once), every class of switch combination, both modes: finite records of length N.
TEST(Sweep, CornersOfTheRangesGiveFiniteRecords) {
    namespace R = ranges;
    std::vector<CycleInputs> machines;
    CycleInputs base;
    base.f0 = R::input_freq.value;
    base.fs = R::sampling_freq.value;
    base.t_max = 0.05;
    base.bearing = {R::rolling_elements.value, double(R::ball_diameter.value),
                    double(R::pitch_diameter.value), double(R::contact_angle.value)};
    base.gearbox = {R::pinion.value, R::gear.value};
    machines.push_back(base);
    for (bool hi : {false, true}) {
        auto pick = [hi](auto range) { return hi ? range.max : range.min; };
        CycleInputs c = base;
        c.f0 = pick(R::input_freq);
        machines.push_back(c);
        c = base;
        c.fs = pick(R::sampling_freq);
        machines.push_back(c);
        c = base;
        c.t_max = hi ? 0.2 : R::t_max.min;
        machines.push_back(c);
        c = base;
        c.bearing.n = pick(R::rolling_elements);
        machines.push_back(c);
        c = base;  // d at its end with p where the form lets it be
        c.bearing.d = pick(R::ball_diameter);
        c.bearing.p = hi ? R::pitch_diameter.max : R::pitch_diameter.value;
        machines.push_back(c);
        c = base;
        c.bearing.p = pick(R::pitch_diameter);
        c.bearing.d = hi ? R::ball_diameter.value : R::ball_diameter.min;
        machines.push_back(c);
        c = base;
        c.bearing.theta_deg = pick(R::contact_angle);
        machines.push_back(c);
        c = base;
        c.gearbox.pinion = pick(R::pinion);
        machines.push_back(c);
        c = base;
        c.gearbox.gear = pick(R::gear);
        machines.push_back(c);
        c = {};  // every field at once
        c.f0 = pick(R::input_freq);
        c.fs = pick(R::sampling_freq);
        c.t_max = hi ? 0.1 : R::t_max.min;
        c.bearing = {pick(R::rolling_elements), double(pick(R::ball_diameter)),
                     double(pick(R::pitch_diameter)), double(pick(R::contact_angle))};
        c.gearbox = {pick(R::pinion), pick(R::gear)};
        machines.push_back(c);
        c.gearbox = {R::pinion.max, R::gear.min};  // fastest output shaft
        machines.push_back(c);
        c.gearbox = {R::pinion.min, R::gear.max};  // slowest output shaft
        machines.push_back(c);
    }

    std::vector<FaultSwitches> classes(1);  // none
    for (const FaultInfo& f : kFaultTable) classes.push_back(FaultSwitches::of({f.flag}));
    classes.push_back(FaultSwitches::all());
    classes.push_back(FaultSwitches::of({&FaultSwitches::bpfo, &FaultSwitches::bpfi,
                                         &FaultSwitches::bsf, &FaultSwitches::gearbox_local}));

    RandomSource rng(2);
    Spectrum s;
    for (const CycleInputs& m : machines)
        for (const FaultSwitches& f : classes)
            for (bool real : {false, true}) {
                CycleInputs in = m;
                in.faults = f;
                in.waveform_real = real;
                const CycleResult r = simulate_cycle(in, rng, s);
                const std::size_t n = sample_count(in.fs, in.t_max);
                ASSERT_GE(n, 1u);
                ASSERT_EQ(r.y.size(), n);
                ASSERT_TRUE(all_finite(r.y)) << "fs " << in.fs << " t_max " << in.t_max;
                ASSERT_TRUE(all_finite(r.x_mag_plot));
                ASSERT_EQ(r.x_mag_plot.size(), n / 2 + 1);
            }
}

TEST(Sweep, LongestRecordWithEveryFault) {
    CycleInputs in;
    in.fs = ranges::sampling_freq.max;
    in.t_max = ranges::t_max.max;
    in.f0 = ranges::input_freq.max;
    in.faults = vibsim::FaultSwitches::all();
    RandomSource rng(4);
    Spectrum s;
    const CycleResult r = simulate_cycle(in, rng, s);
    EXPECT_EQ(r.y.size(), sample_count(in.fs, in.t_max));
    EXPECT_TRUE(all_finite(r.y));
}

// Outside the form's bounds the models still behave: a ball as large as the pitch circle
// cannot roll (cage, outer-race and element frequencies zero or negative: no impacts), and
// impacts below the sampling threshold simply ring at the rate the grid allows.
TEST(Sweep, OutsideTheFormsBoundsTheModelsStayDefined) {
    CycleInputs in;
    in.faults = vibsim::FaultSwitches::all();
    RandomSource rng(6);
    Spectrum s;
    for (double d : {40.0, 60.0}) {
        in.bearing = {9, d, 40.0, 0.0};
        const CycleResult r = simulate_cycle(in, rng, s);
        EXPECT_LE(r.bearing_freqs.ftf, 0.0);
        EXPECT_TRUE(all_finite(r.y));
    }
    in.bearing = {9, 8, 40, 0};
    in.fs = 150;  // bearing pulse of zero samples
    in.t_max = 0.004;
    const CycleResult r = simulate_cycle(in, rng, s);
    EXPECT_EQ(r.y.size(), 0u);
    in.t_max = 1.0;
    EXPECT_TRUE(all_finite(simulate_cycle(in, rng, s).y));
}

// ---------------------------------------------------------------- fault marks

// The marks of each switch alone, for frequencies chosen so that every position is plain:
// shaft 10 Hz; BPFO 100, BPFI 150, BSF 40, FTF 4; mesh 500, output 12.5.
TEST(FaultMarks, EachSwitchGivesItsLinesColourAndLegend) {
    struct Case {
        FaultSwitches::Flag on;
        std::vector<double> at;
        const char* color;                // the first line's; the gear pair's second is sandybrown
        std::vector<std::string> labels;  // every line's, empty where it has none
    };
    const Case cases[] = {
        {&FaultSwitches::imbalance, {10, 20}, "gold", {"Nevyváženost x1", "Nevyváženost x2"}},
        {&FaultSwitches::misalignment_parallel,
         {10, 20, 30},
         "green",
         {"Paralelní nesouosost x1", "Paralelní nesouosost x2-x3", ""}},
        {&FaultSwitches::misalignment_angular,
         {10, 20, 30},
         "lime",
         {"Úhlová nesouosost x1", "Úhlová nesouosost x2-x3", ""}},
        {&FaultSwitches::bpfo, {100, 200, 300, 400}, "blue", {"BPFO x1", "BPFO x2-x4", "", ""}},
        {&FaultSwitches::bpfi, {150, 300, 450}, "cyan", {"BPFI x1", "BPFI x2-x3", ""}},
        {&FaultSwitches::bsf, {40, 80, 120, 160}, "darkviolet", {"BSF", "BSF x2-x4", "", ""}},
        {&FaultSwitches::ftf, {4, 8, 12, 16}, "deeppink", {"FTF x1", "FTF x2-x4", "", ""}},
        {&FaultSwitches::gearbox, {500, 12.5}, "peru", {"Zubová frekvence", "Výstupní frekvence"}},
        {&FaultSwitches::noise, {}, nullptr, {}},
        {&FaultSwitches::gearbox_dist, {}, nullptr, {}},  // the cycle turns the pair on
    };
    for (const Case& c : cases) {
        const std::vector<FaultMark> m =
            fault_marks({FaultSwitches::of({c.on}), 10.0, BearingFreqs{100, 150, 40, 4},
                         GearboxFreqs{2000, 10, 12.5, 500}});
        ASSERT_EQ(m.size(), c.at.size()) << c.labels.size();
        for (std::size_t i = 0; i < m.size(); ++i) {
            EXPECT_DOUBLE_EQ(m[i].freq, c.at[i]);
            EXPECT_EQ(m[i].label, c.labels[i]);
            const bool gear = c.on == &FaultSwitches::gearbox;
            EXPECT_EQ(m[i].solid, i == 0 || gear) << c.labels[0];
            EXPECT_STREQ(m[i].color, gear && i == 1 ? "sandybrown" : c.color);
        }
    }
}

// Over a run-up each mark carries the band its frequency sweeps: the bearing's frequencies,
// taken at the record's mean speed, by the speed's range over the mean; the nominal shaft
// frequency, the ramp's start, by the range over the start.
TEST(FaultMarks, ASweptSpeedGivesEachMarkItsBand) {
    MarkInputs in{FaultSwitches::of({&FaultSwitches::imbalance, &FaultSwitches::bpfo}), 10.0,
                  BearingFreqs{72, 108, 48, 8}, std::nullopt};
    EXPECT_EQ(fault_marks(in)[0].sweep_hi, fault_marks(in)[0].sweep_lo);  // no band by default
    in.mean_lo = 0.5;
    in.mean_hi = 1.5;
    in.start_lo = 1.0;
    in.start_hi = 3.0;
    const std::vector<FaultMark> m = fault_marks(in);
    ASSERT_EQ(m.size(), 6u);  // 1x, 2x shaft; 1x to 4x BPFO
    EXPECT_EQ(m[1].freq, 20.0);
    EXPECT_EQ(m[1].sweep_lo, 20.0);
    EXPECT_EQ(m[1].sweep_hi, 60.0);
    EXPECT_EQ(m[2].freq, 72.0);
    EXPECT_EQ(m[2].sweep_lo, 36.0);
    EXPECT_EQ(m[5].sweep_hi, 4 * 72 * 1.5);
}

TEST(FaultMarks, OrderOfTheLegendAndNothingBeforeTheFirstCycle) {
    const std::vector<FaultMark> all =
        fault_marks({FaultSwitches::all(), 10.0, BearingFreqs{100, 150, 40, 4},
                     GearboxFreqs{2000, 10, 12.5, 500}});
    std::vector<std::string> legend;
    for (const FaultMark& m : all)
        if (!m.label.empty()) legend.push_back(m.label);
    EXPECT_EQ(legend, (std::vector<std::string>{"Nevyváženost x1",
                                                "Nevyváženost x2",
                                                "Paralelní nesouosost x1",
                                                "Paralelní nesouosost x2-x3",
                                                "Úhlová nesouosost x1",
                                                "Úhlová nesouosost x2-x3",
                                                "BPFO x1",
                                                "BPFO x2-x4",
                                                "BPFI x1",
                                                "BPFI x2-x3",
                                                "BSF",
                                                "BSF x2-x4",
                                                "FTF x1",
                                                "FTF x2-x4",
                                                "Zubová frekvence",
                                                "Výstupní frekvence",
                                                "Momentová nevyváženost x1",
                                                "Momentová nevyváženost x2",
                                                "Ohnutý hřídel x1",
                                                "Ohnutý hřídel x2",
                                                "Uvolnění x1",
                                                "Uvolnění x2-x5"}));
    // Before the first cycle only the shaft marks (at the nominal frequency) can stand.
    const std::vector<FaultMark> early = fault_marks({FaultSwitches::all(), 10.0, {}, {}});
    ASSERT_EQ(early.size(), 17u);
    for (const FaultMark& m : early) EXPECT_EQ(std::fmod(m.freq, 10.0), 0.0);
}

// ---------------------------------------------------------------- sets of records

TEST(RecordSet, PiecesOfASetAreTheRecordsOfTheWholeAndASinkCanStopIt) {
    RecordSet whole{quiet_inputs(), 99, 0, 5};
    whole.inputs.faults = FaultSwitches::all();
    std::vector<std::vector<double>> records;
    std::vector<std::uint64_t> seeds;
    EXPECT_EQ(make_records(whole,
                           [&](long long k, std::uint64_t seed, const CycleResult& r) {
                               EXPECT_EQ(k, static_cast<long long>(records.size()));
                               records.push_back(r.y);
                               seeds.push_back(seed);
                               return true;
                           }),
              5);
    EXPECT_NE(records[0], records[1]);
    RecordSet piece = whole;
    piece.first = 3;
    piece.count = 2;
    make_records(piece, [&](long long k, std::uint64_t seed, const CycleResult& r) {
        EXPECT_EQ(seed, seeds[k]);
        EXPECT_EQ(r.y, records[k]);
        EXPECT_EQ(seed, record_seed(99, static_cast<std::uint64_t>(k)));
        return true;
    });
    int seen = 0;
    EXPECT_EQ(make_records(whole,
                           [&](long long, std::uint64_t, const CycleResult&) {
                               return ++seen < 2;  // a cancel after the second record
                           }),
              2);
}

// ---------------------------------------------------------------- envelope spectrum

// Known answers, for odd and even n; frequencies on whole bins (k fs / n).
TEST(EnvelopeSpectrum, AModulatedCarrierInTheBandGivesItsModulation) {
    for (const std::size_t n : {1000u, 999u}) {
        const int fs = 1000;
        const double df = double(fs) / double(n);
        const double fc = 200 * df, fm = 10 * df, m = 0.5;
        std::vector<double> y(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = double(i) / fs;
            y[i] = (1 + m * std::cos(2 * kPi * fm * t)) * std::cos(2 * kPi * fc * t);
        }
        EnvelopeSpectrum env;
        std::vector<double> f, mag;
        env.compute(y, fs, 150, 250, f, mag);
        ASSERT_EQ(mag.size(), n / 2 + 1);
        EXPECT_NEAR(f[10], fm, 1e-12);
        EXPECT_NEAR(mag[10], m, 1e-9) << n;  // the modulation depth
        for (std::size_t k = 0; k < mag.size(); ++k) {
            if (k == 10) continue;
            EXPECT_LT(mag[k], 1e-9) << n << " " << k;
        }
        // The same carrier outside the band leaves nothing.
        env.compute(y, fs, 300, 400, f, mag);
        EXPECT_LT(*std::max_element(mag.begin(), mag.end()), 1e-12) << n;
        // A band touching 0 and fs/2 takes the whole record: finite, the line still there.
        env.compute(y, fs, 0, fs / 2.0, f, mag);
        for (double v : mag) ASSERT_TRUE(std::isfinite(v));
        EXPECT_NEAR(mag[10], m, 1e-6) << n;
    }
}

TEST(EnvelopeSpectrum, AnImpactTrainGivesLinesAtItsRateAndMultiples) {
    const int fs = 25600;
    const std::size_t n = 25600, period = 128;  // 200 impacts a second
    std::vector<double> y(n, 0.0);
    add_impact_train(y.data(), n, 1, period, bearing_pulse(fs, 3000.0), 1.0);
    EnvelopeSpectrum env;
    std::vector<double> f, mag;
    env.compute(y, fs, 2000, 4000, f, mag);
    std::vector<double> others;
    for (std::size_t k = 1; k < 2000; ++k)
        if (k % 200) others.push_back(mag[k]);
    std::nth_element(others.begin(), others.begin() + others.size() / 2, others.end());
    const double floor = others[others.size() / 2];
    for (std::size_t h = 1; h <= 3; ++h) {
        EXPECT_EQ(f[200 * h], 200.0 * h);
        EXPECT_GT(mag[200 * h], 100 * floor) << h;  // the first impact is cut: a small floor
    }
}

TEST(EnvelopeSpectrum, BandsThatCannotBeUsedAndTheDecibelScale) {
    EXPECT_EQ(band_fault(true, 2000, true, 4000, 25600), BandFault::None);
    EXPECT_EQ(band_fault(true, 0, true, 12800, 25600), BandFault::None);
    EXPECT_EQ(band_fault(false, 0, true, 4000, 25600), BandFault::Missing);
    EXPECT_EQ(band_fault(true, 2000, false, 0, 25600), BandFault::Missing);
    EXPECT_EQ(band_fault(true, 4000, true, 2000, 25600), BandFault::Reversed);
    EXPECT_EQ(band_fault(true, 3000, true, 3000, 25600), BandFault::Reversed);
    EXPECT_EQ(band_fault(true, 2000, true, 12801, 25600), BandFault::AboveNyquist);
    const std::vector<double> amplitudes{1.0, 0.1, 2.0, 0.0, 1e-9, 1e-300};
    const std::vector<double> want{0.0, -20.0, 20 * std::log10(2.0), -160.0, -160.0, -160.0};
    for (std::size_t k = 0; k < amplitudes.size(); ++k)
        EXPECT_NEAR(decibels(amplitudes[k]), want[k], 1e-12) << k;
}

// ---------------------------------------------------------------- cursors

TEST(Cursors, SnapDrawAndName) {
    std::vector<double> mag(100, 0.01);
    mag[0] = 5.0;  // the 0 Hz bin is never a peak to snap to
    mag[40] = 1.0;
    mag[43] = 0.5;
    // A line with a skirt of leakage: 0.6, 0.3, 0.1 on its right.
    mag[60] = 1.0;
    mag[61] = 0.6;
    mag[62] = 0.3;
    mag[63] = 0.1;
    struct Snap {
        std::size_t click, bin;
    };
    // Within one bin; on the flat floor two bins from a line the click stays where it is; on a
    // flank up to the top; never across the valley between two lines.
    for (const Snap c : {Snap{41, 40}, Snap{39, 40}, Snap{38, 38}, Snap{44, 43}, Snap{42, 43},
                         Snap{64, 60}, Snap{62, 60}, Snap{2, 2}, Snap{99, 99}, Snap{500, 99}})
        EXPECT_EQ(snap_bin(mag, c.click), c.bin) << c.click;
    EXPECT_EQ(harmonic_lines(12.5, 3), (std::vector<double>{12.5, 25.0, 37.5}));
    EXPECT_EQ(harmonic_lines(10.0).size(), 10u);
    EXPECT_EQ(sideband_lines(100.0, 25.0, 5),
              (std::vector<double>{25.0, 50.0, 75.0, 125.0, 150.0, 175.0, 200.0, 225.0}));
    const std::vector<NamedFrequency> named{{"Hřídel", 25.0}, {"BPFO", 90.0}, {"BPFI", 135.0}};
    struct Name {
        double f;
        const char* says;
    };
    // 270 Hz is 3 x BPFO and 2 x BPFI: both are named, the nearer first.
    for (const Name c : {Name{270.4, "≈ 3× BPFO = 2× BPFI"}, Name{270.9, "≈ 3× BPFO = 2× BPFI"},
                         Name{90.9, "≈ BPFO"}, Name{50.2, "≈ 2× Hřídel"},
                         Name{225.3, "≈ 9× Hřídel"}, Name{112.0, ""}})
        EXPECT_EQ(nearest_characteristic(c.f, 1.0, named), c.says) << c.f;
}

// ---------------------------------------------------------------- the realistic machine

namespace {
// A realistic machine with only the given faults, the bearing impacts alone (real mode), no
// slip unless asked.
CycleInputs realistic(std::initializer_list<FaultSwitches::Flag> on, int fs, double t_max,
                      double slip = 0.0) {
    CycleInputs in;
    in.model = MachineModel::Realistic;
    in.fs = fs;
    in.t_max = t_max;
    in.faults = FaultSwitches::of(on);
    in.waveform_real = true;
    in.realistic.slip = slip;
    return in;
}

// The envelope spectrum's largest value within `reach` bins of frequency f.
double envelope_peak(const std::vector<double>& f, const std::vector<double>& mag, double at,
                     int reach = 2) {
    const double df = f[1];
    const long k = std::lround(at / df);
    double best = 0;
    for (long j = std::max(1L, k - reach); j <= k + reach && j < static_cast<long>(mag.size()); ++j)
        best = std::max(best, mag[static_cast<std::size_t>(j)]);
    return best;
}
}  // namespace

// The shaft's angle is the integral of its speed: the tacho's pulses are where it crosses
// whole turns, time_of() inverts it, and the ramp's speed runs from its start to its end.
TEST(ShaftAngle, TheAngleTheSpeedAndTheTachoAgree) {
    const struct {
        const char* name;
        SpeedProfile profile;
        double f_start, f_end, depth, period;
    } cases[] = {
        {"constant 25 Hz", SpeedProfile::Constant, 25, 0, 0, 1},
        {"run-up 10 to 30 Hz", SpeedProfile::Ramp, 10, 30, 0, 1},
        {"coast-down 30 to 10 Hz", SpeedProfile::Ramp, 30, 10, 0, 1},
        {"fluctuation 5 % in 0.3 s", SpeedProfile::Fluctuation, 20, 0, 0.05, 0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double t_max = 2.0;
        const ShaftAngle a(c.profile, c.f_start, c.f_end, c.depth, c.period, t_max);
        const std::vector<double> tacho = a.tacho();
        ASSERT_FALSE(tacho.empty());
        for (std::size_t k = 0; k < tacho.size(); ++k)
            EXPECT_NEAR(a.angle(tacho[k]), kTwoPi * double(k + 1), 1e-9) << k;
        EXPECT_EQ(tacho.size(), static_cast<std::size_t>(a.angle(t_max) / kTwoPi));
        for (double t : {0.0, 0.123, 1.0, 1.9}) EXPECT_NEAR(a.time_of(a.angle(t)), t, 1e-10) << t;
        // The speed is the angle's slope.
        for (double t : {0.1, 1.0, 1.9})
            EXPECT_NEAR((a.angle(t + 1e-6) - a.angle(t - 1e-6)) / 2e-6 / kTwoPi, a.speed(t), 1e-5);
    }
    const ShaftAngle ramp(SpeedProfile::Ramp, 10, 30, 0, 1, 2.0);
    EXPECT_EQ(ramp.speed(0), 10.0);
    EXPECT_EQ(ramp.speed(2.0), 30.0);
    EXPECT_NEAR(ramp.mean_speed(), 20.0, 1e-12);
}

// With no slip the impacts fall at their exact kinematic times (not on the sample grid), so
// the envelope spectrum's line stands at the label's frequency at any sampling rate, where
// the ideal machine's comb of whole samples misses it (10 000 Hz: 85.47 Hz for 85.74 Hz).
TEST(Realistic, WithoutSlipTheImpactsAreExactAndTheLineIsTheLabels) {
    {
        const ShaftAngle a(SpeedProfile::Constant, 23.8167, 0, 0, 1, 3.0);
        RandomSource rng(5);
        std::vector<double> times;
        const double ratio = bearing_kinematics(1.0, {9, 8, 40, 0}).bpfo;
        defect_impact_times(a, ratio, kTwoPi, 0.7, 0.0, 3.0, rng, times);
        ASSERT_GT(times.size(), 200u);
        const double bpfo = ratio * 23.8167;
        for (std::size_t k = 0; k < times.size(); ++k)
            EXPECT_NEAR(times[k], (0.7 / kTwoPi + double(k)) / bpfo, 1e-9) << k;
        const double rate = double(times.size() - 1) / (times.back() - times.front());
        EXPECT_NEAR(rate / bpfo, 1.0, 1e-6);
    }
    for (const int fs : {10000, 25600, 51200}) {
        SCOPED_TRACE(fs);
        CycleInputs in = realistic({&FaultSwitches::bpfo}, fs, 10.0);
        in.f0 = 23.8;  // BPFO about 85.7 Hz
        CycleWorkspace ws;
        RandomSource rng(11);
        const CycleResult& r = simulate_record(in, rng, ws);
        EnvelopeSpectrum env;
        std::vector<double> f, mag;
        env.compute(r.y, fs, 2000, 4000, f, mag);
        // The strongest line near BPFO, refined between its neighbours (a parabola).
        const double bpfo = r.bearing_freqs.bpfo, df = f[1];
        std::size_t k = static_cast<std::size_t>(std::lround(bpfo / df));
        for (std::size_t j = k - 3; j <= k + 3; ++j)
            if (mag[j] > mag[k]) k = j;
        const double a = mag[k - 1], b = mag[k], c = mag[k + 1];
        const double peak = (double(k) + 0.5 * (a - c) / (a - 2 * b + c)) * df;
        // Within half a bin of the 10 s record (a parabola through a rectangular window's
        // peak is biased by up to a quarter bin); the ideal comb at 10 000 Hz misses by 1.6.
        EXPECT_NEAR(peak, bpfo, 0.05) << "label " << bpfo;
    }
}

// Slip smears the high harmonics of the envelope spectrum and leaves the first: with 1 %
// the 10th harmonic of BPFO loses more than half its height, the first keeps most of it
// (averaged over 4 s records: the slip's random walk spreads a line the more, the longer the
// record).
TEST(Realistic, SlipSmearsTheHighHarmonicsOfTheEnvelopeSpectrum) {
    double first[2] = {0, 0}, tenth[2] = {0, 0};
    for (int s = 0; s < 2; ++s) {
        CycleInputs in = realistic({&FaultSwitches::bpfo}, 25600, 4.0, s ? 0.01 : 0.0);
        CycleWorkspace ws;
        EnvelopeSpectrum env;
        std::vector<double> f, mag;
        for (std::uint64_t seed = 1; seed <= 10; ++seed) {
            RandomSource rng(seed);
            const CycleResult& r = simulate_record(in, rng, ws);
            env.compute(r.y, in.fs, 2000, 4000, f, mag);
            first[s] += envelope_peak(f, mag, r.bearing_freqs.bpfo);
            tenth[s] += envelope_peak(f, mag, 10 * r.bearing_freqs.bpfo);
        }
    }
    EXPECT_GT(first[1], 0.7 * first[0]);
    EXPECT_LT(tenth[1], 0.5 * tenth[0]);
}

// The load zone modulates an inner-race defect once a shaft turn and a rolling element with
// the cage: their envelope spectra carry sidebands at BPFI +- the shaft and 2 x BSF +- FTF.
TEST(Realistic, TheLoadZoneGivesTheSidebandsOfTheEnvelopeSpectrum) {
    const struct {
        const char* name;
        FaultSwitches::Flag fault;
        double BearingFreqs::*line;
        double times;  // the line is times x the frequency
        bool cage;     // sidebands at the cage's rate, else the shaft's
    } cases[] = {{"inner race", &FaultSwitches::bpfi, &BearingFreqs::bpfi, 1, false},
                 {"rolling element", &FaultSwitches::bsf, &BearingFreqs::bsf, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CycleInputs in = realistic({c.fault}, 25600, 4.0);
        CycleWorkspace ws;
        RandomSource rng(3);
        const CycleResult& r = simulate_record(in, rng, ws);
        EnvelopeSpectrum env;
        std::vector<double> f, mag;
        env.compute(r.y, in.fs, 2000, 4000, f, mag);
        std::vector<double> sorted(mag.begin() + 1, mag.begin() + mag.size() / 8);
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double median = sorted[sorted.size() / 2];
        const double centre = c.times * r.bearing_freqs.*c.line;
        const double side = c.cage ? r.bearing_freqs.ftf : r.f0c;
        EXPECT_GT(envelope_peak(f, mag, centre), 20 * median);
        EXPECT_GT(envelope_peak(f, mag, centre - side), 5 * median);
        EXPECT_GT(envelope_peak(f, mag, centre + side), 5 * median);
    }
}

// On a changing speed every line follows the shaft's angle: the running gear pair (no random
// draw) is sin(theta) + 0.6 sin(theta z1 / z2) + sin(z1 theta) at every sample (a ramp 10 to
// 40 Hz, a fluctuation of 20 % every 0.7 s: harder than any machine's).
TEST(Realistic, TheLinesFollowTheAngleOfAChangingSpeed) {
    for (const SpeedProfile profile : {SpeedProfile::Ramp, SpeedProfile::Fluctuation}) {
        CycleInputs in = realistic({&FaultSwitches::misalignment_angular}, 25600, 3.0);
        in.f0 = 10;
        in.realistic.speed = profile;
        in.realistic.f_end = 40;
        in.realistic.depth = 0.2;
        in.realistic.period = 0.7;
        CycleWorkspace ws;
        RandomSource rng(2);
        const CycleResult& r = simulate_record(in, rng, ws);
        // The start speed is f0 times the record's draw, the first of its stream.
        RandomSource first(2);
        const double f_start = 10 * (1.0 + 0.05 * first.uniform(-1.0, 1.0));
        const ShaftAngle a(profile, f_start, 40 * f_start / 10, 0.2, 0.7, 3.0);
        const double step = grid_step(r.y.size(), 3.0);
        // The lines' heights are the fault's; their phases must be the angle's. The heights
        // by least squares on sin(q theta) for the shaft's 1x, 2x and 3x, then the worst
        // residual.
        const double q[3] = {1.0, 2.0, 3.0};
        double ata[3][3] = {}, aty[3] = {};
        for (std::size_t i = 0; i < r.y.size(); ++i) {
            const double th = a.angle(double(i) * step);
            for (int j = 0; j < 3; ++j) {
                aty[j] += std::sin(q[j] * th) * r.y[i];
                for (int k = 0; k < 3; ++k) ata[j][k] += std::sin(q[j] * th) * std::sin(q[k] * th);
            }
        }
        // Gauss-Jordan on the 3 x 3 normal equations.
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < 3; ++j) {
                if (j == c) continue;
                const double f = ata[j][c] / ata[c][c];
                for (int k = 0; k < 3; ++k) ata[j][k] -= f * ata[c][k];
                aty[j] -= f * aty[c];
            }
        double amp[3];
        for (int j = 0; j < 3; ++j) amp[j] = aty[j] / ata[j][j];
        EXPECT_GT(amp[1], amp[2]);  // angular misalignment: 2x above 3x
        double worst = 0;
        for (std::size_t i = 0; i < r.y.size(); ++i) {
            const double th = a.angle(double(i) * step);
            double want = 0;
            for (int j = 0; j < 3; ++j) want += amp[j] * std::sin(q[j] * th);
            worst = std::max(worst, std::fabs(r.y[i] - want));
        }
        // Below -120 dB of the lines (the fluctuation's fourth-order term over a block).
        EXPECT_LT(worst, 1e-6 * std::max({amp[0], amp[1], amp[2]}));
    }
}

// A run-up: the tacho's pulses follow the shaft's angle, and the outer race's impacts come
// at the instantaneous BPFO of the ramp.
TEST(Realistic, ARunUpsTachoAndImpactsFollowTheRamp) {
    CycleInputs in = realistic({&FaultSwitches::bpfo}, 25600, 2.0);
    in.f0 = 10;
    in.realistic.speed = SpeedProfile::Ramp;
    in.realistic.f_end = 30;
    CycleWorkspace ws;
    RandomSource rng(8);
    const CycleResult& r = simulate_record(in, rng, ws);
    // The speed's draw scales both ends alike: the mean speed is their mean.
    const double jitter = r.f0c / 20.0;
    const ShaftAngle a(SpeedProfile::Ramp, 10 * jitter, 30 * jitter, 0, 1, 2.0);
    const std::vector<double> tacho = a.tacho();
    ASSERT_EQ(r.tacho.size(), tacho.size());
    for (std::size_t k = 0; k < tacho.size(); ++k) EXPECT_NEAR(r.tacho[k], tacho[k], 1e-9);
    const double ratio = bearing_kinematics(1.0, in.bearing).bpfo;
    RandomSource unused(1);
    std::vector<double> times;
    defect_impact_times(a, ratio, kTwoPi, 0.0, 0.0, 2.0, unused, times);
    for (std::size_t k = 1; k < times.size(); ++k) {
        const double mid = 0.5 * (times[k] + times[k - 1]);
        EXPECT_NEAR(1.0 / (times[k] - times[k - 1]), ratio * a.speed(mid), 1e-3 * ratio * 30);
    }
}

// The background is the machine's own: its RMS is the reference over 10^(SNR / 20) whatever
// the faults (the sensor's floor adds 0.005 m/s^2 in quadrature), the same samples on a healthy
// and a faulty record; the other components come from streams of their own, so that a severity
// of 0 is the healthy record bit for bit and the background does not change the rest.
TEST(Realistic, TheBackgroundIsTheMachinesOwnAndSeverityZeroIsTheHealthyRecord) {
    using F = FaultSwitches;
    CycleInputs in = realistic({&F::imbalance, &F::bpfo, &F::bpfi, &F::gearbox}, 25600, 0.5, 0.01);
    in.waveform_real = false;
    CycleWorkspace ws;
    auto record = [&](const CycleInputs& c) {
        RandomSource rng(21);
        return simulate_record(c, rng, ws).y;
    };
    const std::vector<double> clean = record(in);
    CycleInputs healthy_in = in;
    healthy_in.faults.bpfo = healthy_in.faults.bpfi = false;
    const std::vector<double> healthy = record(healthy_in);
    for (const NoiseColor color : {NoiseColor::White, NoiseColor::Pink})
        for (const double snr : {0.0, 20.0}) {
            SCOPED_TRACE(snr);
            CycleInputs noisy = in;
            noisy.faults.noise = true;
            noisy.realistic.snr_db = snr;
            noisy.realistic.noise = color;
            CycleInputs noisy_healthy = noisy;
            noisy_healthy.faults.bpfo = noisy_healthy.faults.bpfi = false;
            const std::vector<double> y = record(noisy), h = record(noisy_healthy);
            double n2 = 0;
            for (std::size_t i = 0; i < y.size(); ++i) {
                n2 += (y[i] - clean[i]) * (y[i] - clean[i]);
                ASSERT_NEAR(y[i] - clean[i], h[i] - healthy[i], 1e-9) << i;
            }
            const double want = std::hypot(kBackgroundReference * std::pow(10.0, -snr / 20), 0.005);
            EXPECT_NEAR(std::sqrt(n2 / double(y.size())), want, 0.01 * want);
        }
    CycleInputs zero = in;
    zero.realistic.severity[4] = 0;  // bpfo
    CycleInputs without = in;
    without.faults.bpfo = false;
    ASSERT_STREQ(kFaultTable[4].name, "bpfo");
    EXPECT_EQ(record(zero), record(without));
    EXPECT_NE(record(zero), clean);
    // Half the severity, half the outer race's impacts.
    CycleInputs only = realistic({&F::bpfo}, 25600, 0.5), half = only;
    half.realistic.severity[4] = 0.5;
    const std::vector<double> full_y = record(only), half_y = record(half),
                              none = record(realistic({}, 25600, 0.5));
    for (std::size_t i = 0; i < full_y.size(); i += 97)
        EXPECT_NEAR(half_y[i] - none[i], 0.5 * (full_y[i] - none[i]), 1e-9);
}

// A data set's modes drawn per record: each record rings its own mode, drawn within the
// range, and a fixed mode draws nothing, so that its records stay as they were.
TEST(Realistic, ModesDrawnPerRecordRingWhereTheLabelsSay) {
    using F = FaultSwitches;
    CycleInputs fixed = realistic({&F::bpfo}, 25600, 0.5), ranged = fixed;
    ranged.realistic.modes[0] = {2000, 0.02, 1, 9000, 0.05, 0};
    CycleWorkspace ws;
    Spectrum spectrum;
    std::vector<double> drawn;
    for (std::uint64_t seed : {1, 2, 3, 4, 5, 6}) {
        RandomSource a(seed), b(seed);
        const CycleResult& r = simulate_cycle(ranged, a, spectrum, ws);
        const StructuralMode m = r.modes[0];
        ASSERT_GE(m.f, 2000);
        ASSERT_LE(m.f, 9000);
        ASSERT_GE(m.zeta, 0.02);
        ASSERT_LE(m.zeta, 0.05);
        EXPECT_EQ(m.gain, 1.0);
        EXPECT_EQ(r.modes[1].f, 0.0);
        // The spectrum's peak above the shaft's lines is the drawn mode's (damped) frequency.
        const auto k1000 = std::lower_bound(r.f_plot.begin(), r.f_plot.end(), 1000.0);
        const auto peak =
            std::max_element(r.x_mag_plot.begin() + (k1000 - r.f_plot.begin()), r.x_mag_plot.end());
        const double at = r.f_plot[static_cast<std::size_t>(peak - r.x_mag_plot.begin())];
        EXPECT_NEAR(at, m.f * std::sqrt(1 - m.zeta * m.zeta), 3 * m.zeta * m.f) << seed;
        drawn.push_back(m.f);
        // The fixed mode's record, and its label's mode.
        const StructuralMode kept = simulate_record(fixed, b, ws).modes[0];
        EXPECT_EQ(kept.f, 3000.0);
        EXPECT_EQ(kept.zeta, fixed.realistic.modes[0].zeta);
    }
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(std::unique(drawn.begin(), drawn.end()), drawn.end());
    EXPECT_GT(drawn.back() - drawn.front(), 2000);
    // The modes draw from a stream of their own: the same mode, fixed or drawn from a range of
    // one value, rings the same impacts into the same record.
    CycleInputs one = fixed;
    one.realistic.modes[0].f_to = 3000;
    RandomSource c(8), d(8);
    const std::vector<double> y = simulate_record(fixed, c, ws).y;
    EXPECT_EQ(simulate_record(one, d, ws).y, y);
}

// ---------------------------------------------------------------- units and severity

// Known answers of the indicators, the frequency-domain integration and the zones.
TEST(Indicators, KnownAnswers) {
    const int fs = 25600;
    const std::size_t n = 25600;
    auto wave = [&](double amp, double f, bool cosine) {
        std::vector<double> y(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double ph = kTwoPi * f * double(i) / fs;
            y[i] = amp * (cosine ? std::cos(ph) : std::sin(ph));
        }
        return y;
    };
    Integrator integrator;
    // 4.0 mm/s RMS at 25 Hz as acceleration: a = v_peak w cos(w t).
    const double w = kTwoPi * 25, v_peak = 4.0e-3 * std::sqrt(2.0);
    const std::vector<double> a = wave(v_peak * w, 25, true);
    const double v = overall_velocity(integrator, a.data(), a.size(), fs);
    EXPECT_NEAR(v, 4.0, 0.01);
    EXPECT_EQ(severity_zone(v, MachineClass::I), Zone::C);
    EXPECT_EQ(severity_zone(v, MachineClass::III), Zone::B);
    // A value on a boundary belongs to the higher zone.
    const struct {
        double v;
        MachineClass c;
        Zone zone;
    } bounds[] = {{0.7099, MachineClass::I, Zone::A}, {0.71, MachineClass::I, Zone::B},
                  {1.8, MachineClass::I, Zone::C},    {4.5, MachineClass::I, Zone::D},
                  {2.8, MachineClass::II, Zone::C},   {11.2, MachineClass::III, Zone::D},
                  {17.99, MachineClass::IV, Zone::C}, {18.0, MachineClass::IV, Zone::D}};
    for (const auto& b : bounds) EXPECT_EQ(severity_zone(b.v, b.c), b.zone) << b.v;
    EXPECT_EQ(zone_letter(Zone::D), 'D');

    // 1 m/s^2 peak at 100 Hz integrates to 1 / (2 pi 100) m/s peak, and twice to
    // 1 / (2 pi 100)^2 m, each a quarter turn behind.
    const std::vector<double> a100 = wave(1.0, 100, true);
    std::vector<double> vel, disp;
    integrator.integrate(a100, fs, 1, kSeverityBandLo, vel);
    integrator.integrate(a100, fs, 2, kSeverityBandLo, disp);
    const std::vector<double> want_v = wave(1.0 / (kTwoPi * 100), 100, false),
                              want_d = wave(-1.0 / std::pow(kTwoPi * 100, 2), 100, true);
    for (std::size_t i = 0; i < n; i += 101) {
        EXPECT_NEAR(vel[i], want_v[i], 1e-12) << i;
        EXPECT_NEAR(disp[i], want_d[i], 1e-14) << i;
    }
    // Below the cut-off nothing: a 5 Hz wave is gone.
    integrator.integrate(wave(1.0, 5, true), fs, 1, kSeverityBandLo, vel);
    EXPECT_LT(*std::max_element(vel.begin(), vel.end()), 1e-12);

    const Indicators sine = indicators(a100.data(), n);
    EXPECT_NEAR(sine.crest, std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(sine.kurtosis, 1.5, 1e-9);
    EXPECT_NEAR(sine.rms, 1 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(sine.peak_peak, 2.0, 1e-12);
    std::vector<double> noise(1000000, 0.0);
    RandomSource rng(3);
    rng.add_normals(noise.data(), noise.size());
    EXPECT_NEAR(indicators(noise.data(), noise.size()).kurtosis, 3.0, 0.05);
    EXPECT_EQ(indicators(nullptr, 0).kurtosis, 0.0);
}

// The realistic machine's records are acceleration in m/s^2. A shaft fault's level is set by
// its velocity, so that severity 1 lies in zone D of the chosen class and 0.3 in zone B, with
// the gear pair running; the healthy machine lies in zone A.
TEST(Realistic, AShaftFaultOfSeverityOneIsZoneDAndThreeTenthsZoneBInEveryClass) {
    using F = FaultSwitches;
    CycleWorkspace ws;
    auto record = [&](std::initializer_list<F::Flag> on, MachineClass c, double s,
                      std::uint64_t seed) {
        CycleInputs in = realistic(on, 25600, 1.0, 0.01);
        in.faults.gearbox = true;
        in.realistic.machine_class = c;
        in.realistic.severity = RealisticModel::filled(s);
        in.realistic.severity[8] = 1.0;  // the running gear pair is no fault
        RandomSource rng(seed);
        return simulate_record(in, rng, ws);
    };
    ASSERT_STREQ(kFaultTable[8].name, "gearbox");
    for (const MachineClass c :
         {MachineClass::I, MachineClass::II, MachineClass::III, MachineClass::IV}) {
        EXPECT_EQ(record({}, c, 1.0, 1).zone, 1);
        for (const F::Flag f : {&F::imbalance, &F::misalignment_parallel, &F::misalignment_angular})
            for (std::uint64_t seed : {1, 2, 3}) {
                SCOPED_TRACE(std::to_string(int(c)) + " seed " + std::to_string(seed));
                EXPECT_EQ(record({f}, c, 1.0, seed).zone, 4);
                const CycleResult& r = record({f}, c, 0.3, seed);
                EXPECT_EQ(r.zone, 2) << r.velocity_rms;
            }
    }
}

// An accelerometer's record returns to rest: every component's mean is below 1e-3 of its RMS.
// (A response with a net area, a displacement's, has a mean of some 5 % of its RMS.) The
// fixture runs every line a whole number of periods: 25 Hz, a cage at 10 Hz (d / D = 0.2), an
// output wheel at 12.5 Hz, 2 s.
TEST(Realistic, EveryComponentReturnsToRest) {
    for (const FaultInfo& f : kFaultTable) {
        if (f.flag == &FaultSwitches::noise) continue;
        SCOPED_TRACE(f.name);
        CycleInputs in = realistic({f.flag}, 25600, 2.0, 0.01);
        in.realistic.speed_spread = 0;
        CycleWorkspace ws;
        ws.keep_components(true);
        RandomSource rng(8);
        const CycleResult& r = simulate_record(in, rng, ws);
        const std::vector<std::string> names = component_names(in);
        const auto at = std::find(names.begin(), names.end(), f.name);
        ASSERT_NE(at, names.end());
        const std::vector<double>& y = r.components[std::size_t(at - names.begin())];
        double sum = 0, sq = 0;
        for (const double v : y) sum += v, sq += v * v;
        const double mean = sum / double(y.size()), rms = std::sqrt(sq / double(y.size()));
        ASSERT_GT(rms, 0.0);
        EXPECT_LT(std::fabs(mean), 1e-3 * rms) << mean << " " << rms;
    }
}

// Every component stands at the level its model states, over the ranges of speed, teeth and
// modes, none vanishing and none jumping across a band's edge (each case runs every line a
// whole number of periods in 4 s, so that a line's amplitude is its DFT coefficient):
// - a shaft fault (class I, severity 1): its lines' velocity is 1.12 x 4.5 mm/s;
// - an outer-race defect at the load line, without slip or variation: a periodic train of
//   force pulses of peak 100 m/s^2 x speed / 25 Hz, whose power is that of its Fourier
//   series, 2 sum |rate A H(w_k) F(w_k)|^2 over k x BPFO, H the mode's accelerance
//   w^2 / (w_n^2 - w^2 + 2 i zeta w_n w), F the raised-cosine pulse's transform;
// - the running gear pair and a distributed fault: the mesh line 0.5 x (1 + 0.2) m/s^2 and
//   its first pinion sideband 0.5 x 1.2 x (0.1 + 0.8) / 2, each times the housing's gain.
TEST(Realistic, EveryComponentHasItsStatedLevelOverTheRanges) {
    // A line's amplitude on the record's own grid (whose step is t_max / (n - 1)).
    auto amplitude = [](const std::vector<double>& y, double f, double t_max) {
        const double step = grid_step(y.size(), t_max);
        double a = 0, b = 0;
        for (std::size_t i = 0; i < y.size(); ++i) {
            const double w = kTwoPi * f * double(i) * step;
            a += y[i] * std::sin(w), b += y[i] * std::cos(w);
        }
        return 2 * std::hypot(a, b) / double(y.size());
    };
    auto component = [](CycleInputs in, const char* name) {
        in.realistic.speed_spread = 0;
        in.realistic.impact_cv = 0;
        CycleWorkspace ws;
        ws.keep_components(true);
        RandomSource rng(12);
        const CycleResult& r = simulate_record(in, rng, ws);
        const std::vector<std::string> names = component_names(in);
        const auto at = std::find(names.begin(), names.end(), name);
        EXPECT_NE(at, names.end()) << name;
        return r.components[std::size_t(at - names.begin())];
    };
    // Shaft faults at 2.5, 25 and 320 Hz: (fault, its lines as multiples of the shaft).
    const struct {
        FaultSwitches::Flag flag;
        const char* name;
        std::vector<double> lines;
    } shaft[] = {{&FaultSwitches::imbalance, "imbalance", {1, 2}},
                 {&FaultSwitches::misalignment_parallel, "misalignment-parallel", {1, 2, 3}},
                 {&FaultSwitches::misalignment_angular, "misalignment-angular", {1, 2, 3}},
                 {&FaultSwitches::ftf, "ftf", {0.4, 0.8, 1.2, 1.6}}};
    for (const auto& c : shaft)
        for (const double f0 : {2.5, 25.0, 320.0}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(f0));
            CycleInputs in = realistic({c.flag}, 25600, 4.0);
            in.f0 = f0;
            const std::vector<double> y = component(in, c.name);
            double v2 = 0;
            for (const double q : c.lines) {
                const double v = amplitude(y, q * f0, in.t_max) / (kTwoPi * q * f0);
                v2 += 0.5 * v * v;
            }
            EXPECT_NEAR(std::sqrt(v2), 1.12 * 4.5e-3, 1e-3 * 4.5e-3);
        }
    // The outer race over speeds and modes.
    for (const double f0 : {5.0, 25.0, 100.0, 320.0})
        for (const double mode : {1500.0, 3000.0, 10000.0}) {
            SCOPED_TRACE(std::to_string(f0) + " Hz, mode " + std::to_string(mode));
            CycleInputs in = realistic({&FaultSwitches::bpfo}, 102400, 4.0);
            in.f0 = f0;
            in.realistic.modes[0].f = mode;
            const std::vector<double> y = component(in, "bpfo");
            double measured = 0;
            for (const double v : y) measured += v * v;
            measured = std::sqrt(measured / double(y.size()));
            const double rate = bearing_kinematics(f0, in.bearing).bpfo;
            const double amp = 100.0 * f0 / 25.0, zeta = in.realistic.modes[0].zeta;
            double power = 0;
            for (int k = 1; k * rate < in.fs / 2; ++k) {
                const double w = kTwoPi * k * rate, wn = kTwoPi * mode;
                std::complex<double> pulse = 0;  // the pulse's transform, by the midpoint rule
                for (int j = 0; j < 2000; ++j) {
                    const double t = 1e-4 * (j + 0.5) / 2000, sn = std::sin(kPi * t / 1e-4);
                    pulse += sn * sn * std::polar(1e-4 / 2000, -w * t);
                }
                const double h =
                    w * w / std::abs(std::complex<double>(wn * wn - w * w, 2 * zeta * wn * w));
                const double line = rate * amp * h * std::abs(pulse);
                power += 2 * line * line;
            }
            EXPECT_NEAR(measured, std::sqrt(power), 0.02 * std::sqrt(power));
        }
    // The gear pair and a distributed fault over the pinion's teeth (40 on the output wheel).
    for (const int pinion : {6, 20, 60, 200}) {
        SCOPED_TRACE(pinion);
        CycleInputs in =
            realistic({&FaultSwitches::gearbox, &FaultSwitches::gearbox_dist}, 25600, 4.0);
        in.gearbox = {pinion, 40};
        const double mesh = 25.0 * pinion;
        const double r = mesh / 3000.0, zeta = in.realistic.modes[0].zeta;
        auto gain = [zeta](double q) {
            return 1 + q * q / std::abs(std::complex<double>(1 - q * q, 2 * zeta * q));
        };
        const std::vector<double> pair = component(in, "gearbox"),
                                  dist = component(in, "gearbox-dist");
        EXPECT_NEAR(amplitude(pair, mesh, in.t_max), 0.6 * gain(r), 1e-3);
        const double side = mesh + 25.0;
        EXPECT_NEAR(amplitude(pair, side, in.t_max) + amplitude(dist, side, in.t_max),
                    0.6 * 0.9 / 2 * gain(side / 3000.0), 1e-3);
    }
}

// Each impact's strength varies by the coefficient set: the impacts of a slow outer-race defect
// (impacts 55 ms apart, each rung out within 6 ms), no slip, at the load zone's centre.
TEST(Realistic, TheImpactsStrengthVariesByTheCoefficientSet) {
    for (const double cv : {0.0, 0.1, 0.3}) {
        SCOPED_TRACE(cv);
        CycleInputs in = realistic({&FaultSwitches::bpfo}, 25600, 20.0);
        in.f0 = 5;
        in.realistic.speed_spread = 0;
        in.realistic.impact_cv = cv;
        CycleWorkspace ws;
        RandomSource rng(4);
        const CycleResult& r = simulate_record(in, rng, ws);
        const double period = 1.0 / r.bearing_freqs.bpfo;
        const std::size_t span = static_cast<std::size_t>(period * in.fs);
        // The windows one spacing long, centred between the impacts.
        const std::size_t top = std::size_t(
            std::max_element(r.y.begin(), r.y.end(),
                             [](double a, double b) { return std::fabs(a) < std::fabs(b); }) -
            r.y.begin());
        std::size_t start = (top + span / 2) % span;
        std::vector<double> peaks;
        for (; start + span <= r.y.size(); start += span) {
            // Each impact's size as the root of its energy, which its offset from the grid
            // leaves as it is (its sampled peak would vary by some 7 %).
            double e = 0;
            for (std::size_t i = start; i < start + span; ++i) e += r.y[i] * r.y[i];
            peaks.push_back(std::sqrt(e));
        }
        ASSERT_GT(peaks.size(), 300u);
        double m = 0, v = 0;
        for (const double p : peaks) m += p;
        m /= double(peaks.size());
        for (const double p : peaks) v += (p - m) * (p - m);
        const double measured = std::sqrt(v / double(peaks.size() - 1)) / m;
        // The estimate's own error is some 4 % of the coefficient over 360 impacts; the sampled
        // energy of one ring varies by about 1 % with its offset from the grid.
        EXPECT_NEAR(measured, cv, 0.02 + 0.12 * cv);
    }
}

// Stribeck's load: the inner race's envelope sidebands at BPFI +- the shaft stand |Q1 / Q0| of
// its line, Q the Fourier coefficients of q(psi) = [1 - (1 - cos psi) / (2 eps)]^n, n = 3/2 for
// balls and 10/9 for rollers; an outer-race defect at an angle psi from the load line strikes
// with q(psi) (its BPFO line in the envelope spectrum stands q(psi) of that at the centre).
TEST(Realistic, TheBearingsKindAndTheDefectsAngleShowInTheEnvelope) {
    auto coefficient = [](int m, bool rollers) {
        double sum = 0;
        for (int k = 0; k < 3600; ++k) {
            const double psi = kTwoPi * (k + 0.5) / 3600;
            sum += load_factor(psi, 0.5, rollers) * std::cos(m * psi);
        }
        return sum / 3600;
    };
    auto envelope = [](const CycleInputs& in, std::uint64_t seed, std::vector<double>& f,
                       std::vector<double>& mag) {
        CycleWorkspace ws;
        RandomSource rng(seed);
        const CycleResult& r = simulate_record(in, rng, ws);
        EnvelopeSpectrum env;
        env.compute(r.y, in.fs, 2000, 4000, f, mag);
        return r;
    };
    double ratio[2] = {};
    for (const bool rollers : {false, true}) {
        SCOPED_TRACE(rollers ? "rollers" : "balls");
        EXPECT_NEAR(load_factor(kPi / 4, 0.5, rollers),
                    std::pow(1.0 - (1.0 - std::cos(kPi / 4)), rollers ? 10.0 / 9.0 : 1.5), 1e-12);
        CycleInputs in = realistic({&FaultSwitches::bpfi}, 25600, 8.0);
        in.f0 = 20;  // whole bins: 8 s records, the shaft at 20 Hz
        in.realistic.speed_spread = 0;
        in.realistic.impact_cv = 0;
        in.bearing.rollers = rollers;
        std::vector<double> f, mag;
        const CycleResult r = envelope(in, 5, f, mag);
        const double centre = envelope_peak(f, mag, r.bearing_freqs.bpfi);
        const double side = 0.5 * (envelope_peak(f, mag, r.bearing_freqs.bpfi - r.f0c) +
                                   envelope_peak(f, mag, r.bearing_freqs.bpfi + r.f0c));
        ratio[rollers] = side / centre;
        const double want = coefficient(1, rollers) / coefficient(0, rollers);
        EXPECT_NEAR(ratio[rollers], want, 0.03 * want);

        // The outer race's defect at 0 and 60 degrees from the load line.
        double line[2] = {};
        for (const int k : {0, 1}) {
            CycleInputs o = realistic({&FaultSwitches::bpfo}, 25600, 4.0);
            o.realistic.speed_spread = 0;
            o.realistic.impact_cv = 0;
            o.realistic.outer_angle_deg = 60.0 * k;
            o.bearing.rollers = rollers;
            const CycleResult ro = envelope(o, 6, f, mag);
            line[k] = envelope_peak(f, mag, ro.bearing_freqs.bpfo);
        }
        EXPECT_NEAR(line[1] / line[0], load_factor(kPi / 3, 0.5, rollers), 0.01);
    }
    EXPECT_LT(ratio[1], ratio[0]);  // rollers' load is flatter at the zone's edge
}

// The gear mesh: lines at 1, 2 and 3 x the mesh frequency, each with sidebands at the
// pinion's and the output wheel's speed; a mesh harmonic inside a mode's band rings higher.
TEST(Realistic, TheMeshHasHarmonicsWithSidebandsAtBothShafts) {
    CycleInputs in = realistic({&FaultSwitches::gearbox}, 25600, 4.0);
    in.realistic.speed_spread = 0;
    in.gearbox = {30, 40};  // mesh 750 Hz, the output wheel at 18.75 Hz
    CycleWorkspace ws;
    RandomSource rng(2);
    const CycleResult& r = simulate_record(in, rng, ws);
    Spectrum spectrum;
    std::vector<double> f, mag;
    spectrum.compute(r.y, in.fs, f, mag);
    auto line = [&](double at) { return envelope_peak(f, mag, at, 1); };
    const GearboxFreqs& g = r.gearbox_freqs;
    for (const int h : {1, 2, 3}) {
        SCOPED_TRACE(h);
        const double centre = line(h * g.f_mesh);
        EXPECT_GT(centre, 0.05);  // m/s^2: a mesh line under the rated load
        for (const double side : {g.f_pin, g.f_gear})
            for (const int sign : {-1, 1}) {
                const double s = line(h * g.f_mesh + sign * side);
                EXPECT_GT(s, 0.02 * centre);
                EXPECT_LT(s, 0.2 * centre);
            }
    }
    // The fourth harmonic (3 kHz) on the mode (3 kHz) rings up to gain / (2 zeta) higher than
    // the same harmonic with the mode moved away.
    CycleInputs away = in;
    away.realistic.modes[0].f = 9000;
    RandomSource rng2(2);
    const CycleResult& ra = simulate_record(away, rng2, ws);
    std::vector<double> fa, maga;
    spectrum.compute(ra.y, in.fs, fa, maga);
    EXPECT_GT(line(4 * g.f_mesh), 2 * envelope_peak(fa, maga, 4 * g.f_mesh, 1));
}

// The ideal machine stays as it was: its records do not depend on the realistic settings.
TEST(Realistic, TheIdealMachineIgnoresTheRealisticSettings) {
    CycleInputs in;
    in.faults = FaultSwitches::all();
    CycleInputs other = in;
    other.realistic.slip = 0.05;
    other.realistic.speed = SpeedProfile::Ramp;
    other.realistic.severity = RealisticModel::filled(0.2);
    CycleWorkspace ws;
    RandomSource a(4), b(4);
    const std::vector<double> y = simulate_record(in, a, ws).y;
    EXPECT_EQ(simulate_record(other, b, ws).y, y);
    EXPECT_TRUE(ws.result.tacho.empty());
}

// ---------------------------------------------------------------- the analyst's tools

namespace {
// Impacts at `rate` ringing a mode of f_mode (damping 5 %), amplitude 1, over n samples at fs,
// with Gaussian noise of `noise` times their RMS.
std::vector<double> rung_impacts(int fs, std::size_t n, double rate, double f_mode, double noise,
                                 std::uint64_t seed) {
    std::vector<double> y(n, 0.0);
    const double w = 2 * kPi * f_mode;
    for (double t0 = 0.01; t0 < static_cast<double>(n) / fs; t0 += 1 / rate)
        for (auto i = static_cast<std::size_t>(std::ceil(t0 * fs));
             i < n && i < static_cast<std::size_t>((t0 + 0.01) * fs); ++i) {
            const double s = static_cast<double>(i) / fs - t0;
            y[i] += std::exp(-0.05 * w * s) * std::sin(w * s);
        }
    const double rms = std::sqrt(std::inner_product(y.begin(), y.end(), y.begin(), 0.0) / n);
    std::vector<double> z(n, 0.0), noisy(n);
    RandomSource rng(seed);
    rng.add_normals(z.data(), noisy.data(), n);
    for (std::size_t i = 0; i < n; ++i) y[i] += noise * rms * noisy[i];
    return y;
}
}  // namespace

// The kurtogram finds the band of a resonance buried in noise, and its envelope there shows
// the impacts' rate; Gaussian noise has a spectral kurtosis near 0 in every band; the tree's
// rows are the published ones.
TEST(Kurtogram, FindsTheResonanceAndIsFlatForNoise) {
    const int fs = 51200;
    const std::size_t n = 51200;
    const struct { double f_mode, rate; } cases[] = {{5000, 37}, {12000, 90}, {2500, 23}};
    FastKurtogram kurtogram;
    for (const auto& c : cases) {
        const std::vector<double> y = rung_impacts(fs, n, c.rate, c.f_mode, 2.0, 11);
        const Kurtogram& k = kurtogram.compute(y.data(), n, fs, 6);
        const KurtogramBand& b = k.best;
        EXPECT_LT(std::abs(b.centre - c.f_mode), b.bandwidth / 2) << c.f_mode;
        EXPECT_GT(b.kurtosis, 1.0) << c.f_mode;
        // The envelope of that band, and its squared envelope: the largest line below 200 Hz
        // is the rate.
        for (bool squared : {false, true}) {
            std::vector<double> f, mag;
            EnvelopeSpectrum e;
            e.compute(y, fs, b.centre - b.bandwidth / 2, b.centre + b.bandwidth / 2, f, mag,
                      squared);
            const auto top = std::max_element(mag.begin() + 2, mag.begin() + 200);
            EXPECT_NEAR(f[static_cast<std::size_t>(top - mag.begin())], c.rate, 1.0)
                << c.f_mode << (squared ? " squared" : "");
        }
    }

    std::vector<double> noise(n), zero(n, 0.0);
    RandomSource rng(3);
    rng.add_normals(zero.data(), noise.data(), n);
    const Kurtogram& k = kurtogram.compute(noise.data(), n, fs, 6);
    ASSERT_EQ(k.rows.size(), 12u);
    const std::size_t bands[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64};
    for (std::size_t r = 0; r < k.rows.size(); ++r) {
        EXPECT_EQ(k.rows[r].size(), bands[r]);
        for (double kurt : k.rows[r]) EXPECT_LT(std::abs(kurt), 0.35) << "level " << k.levels[r];
    }
    EXPECT_NEAR(k.levels[2], std::log2(3.0), 1e-12);
    EXPECT_EQ(max_kurtogram_level(51200), 9);
    EXPECT_THROW(kurtogram.compute(noise.data(), 4096, fs, 7), std::invalid_argument);
}

// An analyser's windows read a sine's amplitude: on a bin every window exactly, between two
// bins the flat-top within 0.1 % (0.113 % low at exactly half a bin, the five-term window's
// worst), Hann within its 15 % scalloping, no window far lower.
TEST(AnalyserSpectrum, WindowsReadASinesAmplitude) {
    const int fs = 1024;
    const std::size_t n = 1024;
    const struct {
        SpectrumWindow window;
        double bin_offset, lo, hi;
    } cases[] = {
        {SpectrumWindow::None, 0.0, 0.999999, 1.000001},
        {SpectrumWindow::Hann, 0.0, 0.999999, 1.000001},
        {SpectrumWindow::FlatTop, 0.0, 0.999, 1.001},
        {SpectrumWindow::FlatTop, 0.27, 0.999, 1.001},
        {SpectrumWindow::FlatTop, 0.4, 0.999, 1.001},
        {SpectrumWindow::FlatTop, 0.5, 0.9987, 0.999},
        {SpectrumWindow::Hann, 0.5, 0.84, 0.86},
        {SpectrumWindow::None, 0.5, 0.63, 0.65},
    };
    AnalyserSpectrum analyser;
    for (const auto& c : cases) {
        const double f0 = 100 + c.bin_offset;  // bins of 1 Hz
        std::vector<double> y(n), f, mag;
        for (std::size_t i = 0; i < n; ++i) y[i] = 2.5 * std::sin(2 * kPi * f0 * i / fs + 0.3);
        analyser.compute(y.data(), n, fs, c.window, f, mag);
        const double top = *std::max_element(mag.begin(), mag.end()) / 2.5;
        EXPECT_GE(top, c.lo) << static_cast<int>(c.window) << " at +" << c.bin_offset;
        EXPECT_LE(top, c.hi) << static_cast<int>(c.window) << " at +" << c.bin_offset;
    }
}

// Averages of known sequences of amplitudes, on power: linear over the last two, exponential
// with weight 1/2, peak hold; a reset starts again, a spectrum of another length too.
TEST(SpectrumAverage, AveragesKnownSequences) {
    using M = SpectrumAverage::Mode;
    const std::vector<std::vector<double>> in = {{1, 4}, {3, 0}, {5, 2}};
    const struct {
        M mode;
        std::vector<double> after_three;
    } cases[] = {
        {M::Linear, {std::sqrt((9 + 25) / 2.0), std::sqrt(4 / 2.0)}},
        // power 1 -> 1 + (9 - 1)/2 = 5 -> 5 + (25 - 5)/2 = 15; 16 -> 8 -> 6
        {M::Exponential, {std::sqrt(15.0), std::sqrt(6.0)}},
        {M::PeakHold, {5, 4}},
    };
    for (const auto& c : cases) {
        SpectrumAverage avg(c.mode, 2);
        std::vector<double> out;
        for (const auto& s : in) out = avg.add(s);
        ASSERT_EQ(out.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k)
            EXPECT_NEAR(out[k], c.after_three[k], 1e-12) << static_cast<int>(c.mode) << " " << k;
        EXPECT_EQ(avg.count(), 3u);
        avg.reset();
        EXPECT_EQ(avg.add({7, 1}), (std::vector<double>{7, 1}));
        EXPECT_EQ(avg.add({2, 2, 2}), (std::vector<double>{2, 2, 2}));  // another length
        EXPECT_EQ(avg.count(), 1u);
    }
}

// A chirp's spectrogram: in each frame the largest bin is within one bin of the frequency at
// the frame's centre, f(t) = 500 + 300 t, and keeps most of the amplitude (the line sweeps a
// little over a bin within a frame).
TEST(Spectrogram, TheRidgeOfAChirpFollowsItsFrequency) {
    const int fs = 16384;
    const std::size_t n = 2 * 16384;
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / fs;
        y[i] = std::sin(2 * kPi * (500 * t + 150 * t * t));
    }
    Spectrogram sg;
    const SpectrogramFrames& s = sg.compute(y.data(), n, fs, 1024, 0.75);
    EXPECT_EQ(s.frames, (n - 1024) / 256 + 1);
    EXPECT_EQ(s.bins, 513u);
    for (std::size_t j = 0; j < s.frames; ++j) {
        const double* row = s.mag.data() + j * s.bins;
        const auto top = std::max_element(row, row + s.bins) - row;
        EXPECT_NEAR(top * s.df, 500 + 300 * s.t[j], s.df) << "frame " << j;
        EXPECT_GT(row[top], 0.8) << "frame " << j;
    }
    EXPECT_THROW(sg.compute(y.data(), 100, fs, 1024, 0.75), std::invalid_argument);
}

// Orders through a run-up from 10 to 30 Hz: a component at 4x the shaft's speed is one line at
// order 4 of the order spectrum, where the plain spectrum smears it from 40 to 120 Hz.
TEST(OrderSpectrum, ARunUpsOrderIsOneLine) {
    const int fs = 4096;
    const double t_max = 8.0;
    const ShaftAngle shaft(SpeedProfile::Ramp, 10, 30, 0, 0, t_max);
    const auto n = static_cast<std::size_t>(fs * t_max);
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) y[i] = std::sin(4 * shaft.angle(double(i) / fs));
    std::vector<double> orders, mag, f, plain;
    OrderSpectrum os;
    os.compute(y.data(), n, fs, shaft.tacho(), 64, orders, mag);
    const auto top = std::max_element(mag.begin(), mag.end()) - mag.begin();
    EXPECT_NEAR(orders[static_cast<std::size_t>(top)], 4.0, 1e-9);
    EXPECT_GT(mag[static_cast<std::size_t>(top)], 0.99);
    Spectrum(false).compute(y, fs, f, plain);
    EXPECT_LT(*std::max_element(plain.begin(), plain.end()), 0.25);  // smeared over 80 Hz
    double inside = 0, all = 0;
    for (std::size_t k = 0; k < f.size(); ++k) {
        all += plain[k] * plain[k];
        if (f[k] >= 38 && f[k] <= 122) inside += plain[k] * plain[k];
    }
    EXPECT_GT(inside / all, 0.99);
}

// The cepstrum of a comb of lines spaced 50 Hz has its peak at the quefrency 1/50 s.
TEST(Cepstrum, ACombsSpacingIsItsPeak) {
    const int fs = 8192;
    const std::size_t n = 8192;
    std::vector<double> y(n, 0.0), q, c;
    for (int h = 1; h <= 40; ++h)
        for (std::size_t i = 0; i < n; ++i) y[i] += std::cos(2 * kPi * 50 * h * double(i) / fs);
    Cepstrum cep;
    cep.compute(y.data(), n, fs, q, c);
    // Past the first few quefrencies, which hold the spectrum's overall shape.
    const auto top = std::max_element(c.begin() + 20, c.end()) - c.begin();
    EXPECT_NEAR(q[static_cast<std::size_t>(top)], 1.0 / 50, 1.0 / fs);
}

// The synchronous average over the gear's turns keeps a component locked to the gear and
// lowers the rest by the square root of the number of turns.
TEST(SynchronousAverage, KeepsTheLockedComponentAndLowersTheNoise) {
    const int fs = 8192;
    const double f0 = 17.0, ratio = 20.0 / 37.0, t_max = 30;
    const auto n = static_cast<std::size_t>(fs * t_max);
    std::vector<double> y(n), zero(n, 0.0), noise(n);
    RandomSource rng(9);
    rng.add_normals(zero.data(), noise.data(), n);
    for (std::size_t i = 0; i < n; ++i)
        y[i] = std::sin(2 * kPi * 3 * ratio * f0 * double(i) / fs) + noise[i];  // 3x the gear
    std::size_t turns = 0;
    const std::vector<double> avg =
        synchronous_average(y.data(), n, fs, constant_speed_tacho(f0, t_max), ratio, 256, &turns);
    ASSERT_EQ(avg.size(), 256u);
    EXPECT_EQ(turns, static_cast<std::size_t>(std::floor((std::floor(f0 * t_max) - 1) * ratio)));
    double residual = 0;
    for (std::size_t s = 0; s < 256; ++s) {
        const double locked = std::sin(2 * kPi * 3 * double(s) / 256 + 2 * kPi * 3 * ratio);
        residual += (avg[s] - locked) * (avg[s] - locked);
    }
    const double left = std::sqrt(residual / 256);  // the noise's RMS after the average
    EXPECT_NEAR(left * std::sqrt(double(turns)), 1.0, 0.25);
}

// ---------------------------------------------------------------- exercises

// These codes must give these exercises in every later version: a class gets one code.
TEST(Exercise, PinnedCodesGiveTheirExercises) {
    struct Pinned {
        std::uint64_t seed;
        const char* code;
        double f0;
        int fs;
        double t_max;
        BearingSpecs bearing;
        GearboxSpecs gearbox;
        bool real, noise;
        std::vector<std::string> faults;
    };
    const Pinned pinned[] = {
        {0ULL,
         "22222-222222",
         14.36,
         10240,
         1.0,
         {15, 9, 77, 0},
         {16, 62},
         false,
         false,
         {"gearbox-local"}},
        {1ULL,
         "22222-22223C",
         54.57,
         20480,
         1.0,
         {11, 22, 91, 40},
         {23, 46},
         false,
         false,
         {"misalignment-parallel", "bpfo", "gearbox-dist"}},
        {123456789ULL,
         "22226-BQ524K",
         23.63,
         12800,
         0.5,
         {12, 11, 57, 25},
         {22, 56},
         true,
         true,
         {"misalignment-angular"}},
        {819628286980800ULL,
         "ZZZZZ-ZZZZZ9",
         51.42,
         20480,
         0.5,
         {10, 18, 75, 0},
         {38, 86},
         true,
         true,
         {"misalignment-parallel", "bpfo", "bpfi"}},
    };
    for (const Pinned& p : pinned) {
        EXPECT_EQ(exercise_code(p.seed), p.code);
        EXPECT_EQ(exercise_seed(p.code), p.seed);
        const Exercise e = draw_exercise(p.seed);
        const CycleInputs& m = e.machine;
        EXPECT_EQ(m.f0, p.f0) << p.code;
        EXPECT_EQ(m.fs, p.fs) << p.code;
        EXPECT_EQ(m.t_max, p.t_max) << p.code;
        EXPECT_EQ(m.bearing.n, p.bearing.n);
        EXPECT_EQ(m.bearing.d, p.bearing.d);
        EXPECT_EQ(m.bearing.p, p.bearing.p);
        EXPECT_EQ(m.bearing.theta_deg, p.bearing.theta_deg);
        EXPECT_EQ(m.gearbox.pinion, p.gearbox.pinion);
        EXPECT_EQ(m.gearbox.gear, p.gearbox.gear);
        EXPECT_EQ(m.waveform_real, p.real);
        EXPECT_EQ(m.faults.noise, p.noise);
        EXPECT_TRUE(m.faults.gearbox);
        EXPECT_EQ(e.faults, p.faults) << p.code;
    }
}

TEST(Exercise, EveryDrawnMachineLiesInsideTheRangesAndTheGate) {
    namespace R = ranges;
    int counts[4] = {};
    for (std::uint64_t seed = 0; seed < 3000; ++seed) {
        const Exercise e = draw_exercise(seed * 2654435761ULL % kExerciseSeeds);
        const CycleInputs& m = e.machine;
        ASSERT_GE(m.f0, R::input_freq.min);
        ASSERT_LE(m.f0, R::input_freq.max);
        ASSERT_GE(m.fs, R::impact_sampling_threshold);
        ASSERT_LE(m.fs, R::sampling_freq.max);
        ASSERT_GE(m.t_max, R::t_max.min);
        ASSERT_LE(m.t_max, R::t_max.max);
        ASSERT_GE(m.bearing.n, R::rolling_elements.min);
        ASSERT_LE(m.bearing.n, R::rolling_elements.max);
        ASSERT_GE(m.bearing.d, R::ball_diameter.min);
        ASSERT_LT(m.bearing.d, m.bearing.p);  // the ball below the pitch circle
        ASSERT_LE(m.bearing.p, R::pitch_diameter.max);
        ASSERT_LE(m.bearing.theta_deg, R::contact_angle.max);
        ASSERT_GE(m.gearbox.pinion, R::pinion.min);
        ASSERT_LE(m.gearbox.gear, R::gear.max);
        ASSERT_LE(e.faults.size(), 3u);
        ++counts[e.faults.size()];
    }
    for (int c : counts) EXPECT_GT(c, 100);  // every count of faults occurs
}

// How clearly a fault shows in its view: a local tooth fault under the exercises' noise is
// lost in the envelope of the noise (the first machine the code RZGW3-265F9D drew), the same
// machine without noise shows it, and the bearing and shaft faults under noise stand clear.
TEST(Exercise, TheEvidenceOfAFaultIsItsLinesOverTheNoiseOfItsView) {
    using F = FaultSwitches;
    Exercise tooth;
    tooth.seed = *exercise_seed("RZGW3-265F9D");
    tooth.machine.f0 = 37.15;
    tooth.machine.fs = 20480;
    tooth.machine.t_max = 0.5;
    tooth.machine.bearing = {10, 9, 75, 25};
    tooth.machine.gearbox = {24, 34};
    tooth.machine.waveform_real = true;
    const struct {
        const char* name;
        FaultSwitches faults;
        double min, max;  // the evidence of each hidden fault
    } cases[] = {
        {"tooth under noise", F::of({&F::gearbox_local, &F::noise, &F::gearbox}), 0.0, 2.0},
        {"tooth", F::of({&F::gearbox_local, &F::gearbox}), 10.0, HUGE_VAL},
        {"outer race under noise", F::of({&F::bpfo, &F::noise, &F::gearbox}), 6.0, HUGE_VAL},
        {"shaft faults under noise",
         F::of({&F::imbalance, &F::misalignment_angular, &F::ftf, &F::noise, &F::gearbox}), 10.0,
         HUGE_VAL},
        {"no fault", F::of({&F::noise, &F::gearbox}), 0, 0},
    };
    for (const auto& c : cases) {
        Exercise e = tooth;
        e.machine.faults = c.faults;
        std::size_t hidden = 0;
        for (FaultSwitches::Flag f : findable_faults()) hidden += c.faults.*f ? 1 : 0;
        const std::vector<FaultEvidence> shown = exercise_evidence(e);
        ASSERT_EQ(shown.size(), hidden) << c.name;
        for (const FaultEvidence& s : shown) {
            EXPECT_GE(s.ratio, c.min) << c.name << ": " << s.fault;
            EXPECT_LE(s.ratio, c.max) << c.name << ": " << s.fault;
        }
    }
}

// Every exercise can be solved with the program's views: each hidden fault stands by the
// margin over the noise of its view in the exercise's first record. The code whose first
// draw could not be solved gives another exercise, one that can; the draws keep their spread.
TEST(Exercise, EveryHiddenFaultShowsInItsView) {
    std::map<std::string, int> hidden;
    int noisy = 0;
    for (std::uint64_t k = 0; k < 2000; ++k) {
        const Exercise e = draw_exercise(k * 2862933555777941757ULL % kExerciseSeeds);
        for (const FaultEvidence& s : exercise_evidence(e)) {
            ASSERT_GE(s.ratio, kExerciseMargin) << exercise_code(e.seed) << ": " << s.fault;
            ++hidden[s.fault];
        }
        noisy += e.machine.faults.noise ? 1 : 0;
    }
    EXPECT_EQ(hidden.size(), findable_faults().size());
    for (const auto& [fault, count] : hidden) EXPECT_GT(count, 100) << fault;
    EXPECT_GT(noisy, 800);

    const Exercise redrawn = draw_exercise(*exercise_seed("RZGW3-265F9D"));
    EXPECT_NE(redrawn.faults, std::vector<std::string>{"gearbox-local"});
    EXPECT_EQ(redrawn.seed, *exercise_seed("RZGW3-265F9D"));
}

// A phase exercise's code: its leading P and what it draws, for every later version; and in
// each exercise the hidden fault shows by the relation an analyst reads in the phase table.
TEST(Exercise, APhaseCodeGivesItsExerciseAndItsFaultShowsInThePhases) {
    EXPECT_EQ(exercise_code(123456789ULL, ExerciseKind::Phase), "P22226-BQ524K");
    const std::optional<ExerciseCode> parsed = parse_exercise_code("p22226bq524k");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->seed, 123456789ULL);
    EXPECT_EQ(parsed->kind, ExerciseKind::Phase);
    const Exercise e = draw_exercise(123456789ULL, ExerciseKind::Phase);
    const CycleInputs& m = e.machine;
    EXPECT_EQ(e.kind, ExerciseKind::Phase);
    EXPECT_EQ(m.model, MachineModel::Realistic);
    EXPECT_EQ(m.f0, 26.24);
    EXPECT_EQ(m.fs, 25600);
    EXPECT_EQ(m.t_max, 2.0);
    EXPECT_EQ(m.bearing.n, 11);
    EXPECT_EQ(m.bearing.d, 10.0);
    EXPECT_EQ(m.bearing.p, 52.0);
    EXPECT_EQ(m.bearing.theta_deg, 40.0);
    EXPECT_EQ(m.gearbox.pinion, 33);
    EXPECT_EQ(m.gearbox.gear, 54);
    EXPECT_EQ(m.realistic.snr_db, 22.0);
    EXPECT_EQ(m.realistic.machine_class, MachineClass::IV);
    EXPECT_EQ(m.realistic.speed, SpeedProfile::Constant);
    EXPECT_EQ(e.faults, std::vector<std::string>{"looseness"});
    EXPECT_EQ(m.channels.size(), kChannelCount);
    EXPECT_EQ(
        score_diagnosis(e, FaultSwitches::of({&FaultSwitches::looseness, &FaultSwitches::bpfo}), 0)
            .score_percent,
        100);  // a fault outside the phase pool is not scored
    EXPECT_EQ(score_diagnosis(e, FaultSwitches::of({&FaultSwitches::imbalance}), 0).score_percent,
              0);

    using C = ChannelId;
    struct Case {
        std::uint64_t seed;
        const char* fault;
    };
    const Case cases[] = {{123456789, "looseness"}, {1, "bent-shaft"},
                          {2, "imbalance"},         {3, "misalignment-parallel"},
                          {4, "imbalance-couple"},  {5, "misalignment-angular"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const Exercise x = draw_exercise(c.seed, ExerciseKind::Phase);
        ASSERT_EQ(x.faults, std::vector<std::string>{c.fault});
        RandomSource rng(record_seed(c.seed, 0));
        const CycleResult r = simulate_record(x.machine, rng);
        const double step = r.t[1] - r.t[0];
        const std::vector<double>& k = r.channels[std::size_t(C::Tacho)];
        const std::vector<double> pulses = tacho_edges(k.data(), k.size(), step);
        auto at = [&](C ch, double order) {
            const std::vector<double>& y = r.channels[std::size_t(ch)];
            return order_phasor(y.data(), y.size(), step, pulses, order);
        };
        auto apart = [&](C a, C b, double order) {
            return std::fabs(lag_difference(at(a, order).lag_deg, at(b, order).lag_deg));
        };
        // The relation that tells each fault, as an analyst reads it.
        const std::string f = c.fault;
        if (f == "imbalance") {
            EXPECT_LT(apart(C::DeV, C::FarV, 1), 20);
        } else if (f == "imbalance-couple") {
            EXPECT_GT(apart(C::DeV, C::FarV, 1), 160);
        } else if (f == "bent-shaft") {
            EXPECT_GT(apart(C::DeA, C::FarA, 1), 160);
        } else if (f == "misalignment-parallel") {
            EXPECT_GT(at(C::DeV, 2).amplitude, at(C::DeV, 1).amplitude);
            EXPECT_GT(apart(C::DeV, C::FarV, 2), 160);
        } else if (f == "misalignment-angular") {
            EXPECT_GT(at(C::DeA, 1).amplitude, at(C::DeV, 1).amplitude);
        } else {
            EXPECT_GT(at(C::DeV, 1).amplitude, 2 * at(C::DeH, 1).amplitude);
        }
    }
}

// A realistic exercise's code: its leading R and every value it draws, for every later
// version; the code of the first kind without the R keeps its own exercise.
TEST(Exercise, ARealisticCodeGivesItsExercise) {
    const std::string code = exercise_code(123456789ULL, ExerciseKind::Realistic);
    EXPECT_EQ(code, "R22226-BQ524K");
    const std::optional<ExerciseCode> parsed = parse_exercise_code("r22226bq524k");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->seed, 123456789ULL);
    EXPECT_EQ(parsed->kind, ExerciseKind::Realistic);
    EXPECT_EQ(parse_exercise_code("22226-BQ524K")->kind, ExerciseKind::Ideal);
    EXPECT_FALSE(exercise_seed(code));  // the first kind's reader takes no R code
    for (const char* bad : {"R22226-BQ524L", "Q22226-BQ524K", "RR2226-BQ524K"})
        EXPECT_FALSE(parse_exercise_code(bad)) << bad;

    const Exercise e = draw_exercise(123456789ULL, ExerciseKind::Realistic);
    const CycleInputs& m = e.machine;
    const RealisticModel& r = m.realistic;
    EXPECT_EQ(e.kind, ExerciseKind::Realistic);
    EXPECT_EQ(m.model, MachineModel::Realistic);
    EXPECT_EQ(m.f0, 20.37);
    EXPECT_EQ(m.fs, 51200);
    EXPECT_EQ(m.t_max, 2.0);
    EXPECT_EQ(m.bearing.n, 9);
    EXPECT_EQ(m.bearing.d, 12.0);
    EXPECT_EQ(m.bearing.p, 100.0);
    EXPECT_EQ(m.bearing.theta_deg, 40.0);
    EXPECT_EQ(m.gearbox.pinion, 37);
    EXPECT_EQ(m.gearbox.gear, 49);
    EXPECT_TRUE(m.waveform_real);
    EXPECT_EQ(r.slip, 0.005);
    EXPECT_EQ(r.load_zone, 0.46);
    EXPECT_EQ(r.mode_count, 1);
    EXPECT_EQ(r.modes[0].f, 5160.0);
    EXPECT_EQ(r.modes[0].zeta, 0.095);
    EXPECT_EQ(r.modes[0].gain, 1.0);
    EXPECT_EQ(r.speed, SpeedProfile::Constant);
    EXPECT_EQ(r.snr_db, 5.0);
    EXPECT_EQ(r.machine_class, MachineClass::I);
    EXPECT_EQ(e.faults, (std::vector<std::string>{"misalignment-angular", "gearbox-local"}));
    for (std::size_t row = 0; row < kFaultCount; ++row) {
        if (kFaultTable[row].flag == &FaultSwitches::misalignment_angular) {
            EXPECT_EQ(r.severity[row], 0.25);
        }
        if (kFaultTable[row].flag == &FaultSwitches::gearbox_local) {
            EXPECT_EQ(r.severity[row], 0.5);
        }
    }
    EXPECT_TRUE(m.faults.noise);
    EXPECT_EQ(e.zone, 3);  // C: the first record's overall velocity for class I

    // The score counts the zone as one more item.
    const FaultSwitches both =
        FaultSwitches::of({&FaultSwitches::misalignment_angular, &FaultSwitches::gearbox_local});
    const struct {
        FaultSwitches reported;
        int zone, score;
    } cases[] = {{both, 3, 100},
                 {both, 2, 66},
                 {both, 0, 66},  // not graded
                 {FaultSwitches::of({&FaultSwitches::gearbox_local}), 3, 66},
                 {FaultSwitches::of({&FaultSwitches::bpfo}), 3, 25}};
    for (const auto& c : cases) {
        const Diagnosis d = score_diagnosis(e, c.reported, c.zone);
        EXPECT_EQ(d.score_percent, c.score) << c.zone;
        EXPECT_EQ(d.zone_right, c.zone == 3);
    }
}

TEST(Exercise, MistypedCodesAreRefused) {
    const std::string code = exercise_code(123456789ULL);   // "22226-BQ524K"
    EXPECT_EQ(exercise_seed("22226bq524k"), 123456789ULL);  // no dash, lower case
    EXPECT_EQ(exercise_seed(" 22226 BQ524K "), 123456789ULL);
    const std::string alphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '-') continue;
        for (char c : alphabet) {  // every symbol changed into every other
            if (c == code[i]) continue;
            std::string typo = code;
            typo[i] = c;
            ASSERT_FALSE(exercise_seed(typo)) << typo;
        }
        std::size_t j = i + 1;
        if (j < code.size() && code[j] == '-') ++j;
        if (j < code.size() && code[j] != code[i]) {  // two neighbours swapped
            std::string swapped = code;
            std::swap(swapped[i], swapped[j]);
            EXPECT_FALSE(exercise_seed(swapped)) << swapped;
        }
    }
    for (const char* bad : {"", "22226-BQ524", "22226-BQ524KK", "22226-BQ5O4K", "22226-BQ514K",
                            "22226-BQI24K", "22226-BQL24K", "22226-BQ024K"})
        EXPECT_FALSE(exercise_seed(bad)) << bad;
}

TEST(Exercise, TheScoreCountsFoundMissedAndFalseAlarms) {
    using F = FaultSwitches;
    struct Case {
        FaultSwitches hidden, reported;
        std::vector<std::string> found, missed, false_alarms;
        int score;
    };
    const Case cases[] = {
        {F::of({&F::bpfo, &F::imbalance}),
         F::of({&F::bpfo, &F::imbalance}),
         {"imbalance", "bpfo"},
         {},
         {},
         100},
        {F::of({&F::bpfo, &F::imbalance}), F::of({&F::bpfo}), {"bpfo"}, {"imbalance"}, {}, 50},
        {F::of({&F::bpfi}), F::of({&F::bpfi, &F::ftf}), {"bpfi"}, {}, {"ftf"}, 50},
        {F::none(), F::none(), {}, {}, {}, 100},  // nothing hidden, nothing reported
        {F::none(), F::of({&F::bsf}), {}, {}, {"bsf"}, 0},
        // The noise and the running gear pair are states, not faults to find.
        {F::of({&F::noise, &F::gearbox}), F::of({&F::gearbox}), {}, {}, {}, 100},
    };
    for (const Case& c : cases) {
        const Diagnosis d = score_diagnosis(c.hidden, c.reported);
        EXPECT_EQ(d.found, c.found);
        EXPECT_EQ(d.missed, c.missed);
        EXPECT_EQ(d.false_alarms, c.false_alarms);
        EXPECT_EQ(d.score_percent, c.score);
    }
}

// ---------------------------------------------------------------- the measuring points

namespace {
const std::vector<ChannelId> kEveryChannel = {ChannelId::DeH,  ChannelId::DeV,  ChannelId::DeA,
                                              ChannelId::FarH, ChannelId::FarV, ChannelId::FarA,
                                              ChannelId::Tacho};
std::size_t channel_index(ChannelId c) { return static_cast<std::size_t>(c); }
double step_of(const CycleResult& r) { return r.t[1] - r.t[0]; }
}  // namespace

// A record of one channel is the record of every earlier version, and asking for more
// channels changes none of its samples: the reference channel and the record are the same bits.
TEST(Channels, TheReferenceChannelIsTheRecordAsBefore) {
    for (const SpeedProfile speed : {SpeedProfile::Constant, SpeedProfile::Fluctuation}) {
        for (const bool apart : {false, true}) {
            SCOPED_TRACE(int(speed) * 2 + apart);
            CycleInputs in = realistic({}, 25600, 0.5);
            in.faults = FaultSwitches::all();
            in.waveform_real = false;
            in.realistic.speed = speed;
            CycleWorkspace plain, with;
            plain.keep_components(apart);
            with.keep_components(apart);
            RandomSource a(31), b(31);
            const std::vector<double> alone = simulate_record(in, a, plain).y;
            in.channels = kEveryChannel;
            const CycleResult& r = simulate_record(in, b, with);
            ASSERT_EQ(r.channels.size(), kEveryChannel.size());
            EXPECT_EQ(r.y, alone);
            EXPECT_EQ(r.channels[channel_index(ChannelId::DeV)], alone);
            EXPECT_EQ(a.next_seed(), b.next_seed());  // the set's stream is not drawn further
            if (apart) {
                EXPECT_EQ(r.components, plain.result.components);
            }
            for (const std::vector<double>& c : r.channels) {
                ASSERT_EQ(c.size(), alone.size());
                for (double v : c) ASSERT_TRUE(std::isfinite(v));
                EXPECT_NE(c, std::vector<double>(c.size(), 0.0));
            }
        }
    }
}

// The phase relations an analyst uses to tell apart the faults that share 1x and 2x, measured
// from the records against the tacho channel: each within a few degrees of the model's.
TEST(Channels, ThePhaseTablesOfTheShaftFaults) {
    using F = FaultSwitches;
    using C = ChannelId;
    struct Case {
        const char* name;
        F::Flag fault;
        double order;
        C a, b;
        double lag_b_minus_a;  // degrees
        double tolerance;
    };
    const Case cases[] = {
        // static imbalance: the bearings in phase; horizontal a quarter turn ahead of vertical
        // (the pedestal's two stiffnesses shift it a few degrees more)
        {"static ends", &F::imbalance, 1, C::DeV, C::FarV, 0, 3},
        {"static H-V", &F::imbalance, 1, C::DeV, C::DeH, -90, 15},
        {"static far H-V", &F::imbalance, 1, C::FarV, C::FarH, -90, 15},
        // couple imbalance: the bearings opposite, radially in both directions
        {"couple V", &F::imbalance_couple, 1, C::DeV, C::FarV, 180, 3},
        {"couple H", &F::imbalance_couple, 1, C::DeH, C::FarH, 180, 3},
        // bent shaft: axially opposite at the two ends, radially together
        {"bent axial", &F::bent_shaft, 1, C::DeA, C::FarA, 180, 3},
        {"bent radial", &F::bent_shaft, 1, C::DeV, C::FarV, 0, 3},
        // parallel misalignment: its 2x radially opposite across the machine
        {"parallel 2x", &F::misalignment_parallel, 2, C::DeV, C::FarV, 180, 3},
        // angular misalignment: axially together (the coupling pushes the rotor), radially
        // opposite (its bending moment)
        {"angular axial", &F::misalignment_angular, 1, C::DeA, C::FarA, 0, 5},
        {"angular radial", &F::misalignment_angular, 2, C::DeV, C::FarV, 180, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CycleInputs in = realistic({c.fault}, 12800, 2.0);
        in.channels = kEveryChannel;
        RandomSource rng(5);
        const CycleResult& r = simulate_record(in, rng);
        const std::vector<double>& tacho = r.channels[channel_index(C::Tacho)];
        const std::vector<double> edges = tacho_edges(tacho.data(), tacho.size(), step_of(r));
        auto at = [&](C ch) {
            const std::vector<double>& y = r.channels[channel_index(ch)];
            return order_phasor(y.data(), y.size(), step_of(r), edges, c.order);
        };
        const OrderPhasor a = at(c.a), b = at(c.b);
        ASSERT_GT(a.amplitude, 0.01);
        ASSERT_GT(b.amplitude, 0.01);
        EXPECT_NEAR(lag_difference(c.lag_b_minus_a, lag_difference(a.lag_deg, b.lag_deg)), 0.0,
                    c.tolerance)
            << a.lag_deg << " " << b.lag_deg;
    }
}

// The directions and the places where each fault is strongest.
TEST(Channels, WhereEachFaultIsStrongest) {
    using F = FaultSwitches;
    using C = ChannelId;
    auto make = [](F::Flag fault, SpeedProfile speed = SpeedProfile::Constant) {
        CycleInputs in = realistic({fault}, 25600, 1.0);
        in.channels = kEveryChannel;
        in.realistic.speed = speed;
        RandomSource rng(8);
        return simulate_record(in, rng);
    };
    auto line = [](const CycleResult& r, C ch, double order) {
        const std::vector<double>& y = r.channels[channel_index(ch)];
        const std::vector<double>& k = r.channels[channel_index(C::Tacho)];
        return order_phasor(y.data(), y.size(), step_of(r),
                            tacho_edges(k.data(), k.size(), step_of(r)), order)
            .amplitude;
    };
    auto rms_of = [](const std::vector<double>& y) { return indicators(y.data(), y.size()).rms; };
    {  // the reference channel's 1x lags the pulse by a quarter turn: it is amp sin(theta)
        const CycleResult r = make(&F::imbalance);
        const std::vector<double>& y = r.channels[channel_index(C::DeV)];
        const std::vector<double>& k = r.channels[channel_index(C::Tacho)];
        const OrderPhasor p = order_phasor(y.data(), y.size(), step_of(r),
                                           tacho_edges(k.data(), k.size(), step_of(r)), 1.0);
        EXPECT_NEAR(p.lag_deg, 90.0, 1.0);
    }
    {  // angular misalignment: axial 1x above radial 1x at the coupling's end
        const CycleResult r = make(&F::misalignment_angular);
        EXPECT_GT(line(r, C::DeA, 1), 2 * line(r, C::DeV, 1));
    }
    {  // looseness: vertical far above horizontal, half orders between the harmonics
        const CycleResult r = make(&F::looseness);
        EXPECT_GT(line(r, C::DeV, 1), 3 * line(r, C::DeH, 1));
        EXPECT_GT(line(r, C::DeV, 1.5), 0.15 * line(r, C::DeV, 1));
        EXPECT_GT(line(r, C::DeV, 1), 3 * line(r, C::FarV, 1));
    }
    {  // a bearing defect is strongest at its own bearing, the mesh at the gear's end
        const CycleResult r = make(&F::bpfo);
        EXPECT_GT(rms_of(r.channels[channel_index(C::DeV)]),
                  3 * rms_of(r.channels[channel_index(C::FarV)]));
        EXPECT_GT(rms_of(r.channels[channel_index(C::DeV)]),
                  rms_of(r.channels[channel_index(C::DeA)]));
        const CycleResult g = make(&F::gearbox, SpeedProfile::Fluctuation);
        EXPECT_GT(rms_of(g.channels[channel_index(C::FarV)]),
                  2 * rms_of(g.channels[channel_index(C::DeV)]));
    }
}

// The tacho's pulses stand where the shaft's angle crosses whole turns, whatever the speed does,
// on both machines; the ideal machine has no other point.
TEST(Channels, TheTachoPulsesAtTheShaftsAngle) {
    for (const SpeedProfile speed :
         {SpeedProfile::Constant, SpeedProfile::Ramp, SpeedProfile::Fluctuation}) {
        SCOPED_TRACE(int(speed));
        CycleInputs in = realistic({&FaultSwitches::imbalance}, 10000, 1.0);
        in.realistic.speed = speed;
        in.channels = {ChannelId::Tacho};
        RandomSource rng(3);
        const CycleResult& r = simulate_record(in, rng);
        const std::vector<double> edges =
            tacho_edges(r.channels[0].data(), r.channels[0].size(), step_of(r));
        ASSERT_EQ(edges.size(), r.tacho.size() + 1);  // and the pulse at t = 0
        EXPECT_EQ(edges[0], 0.0);
        for (std::size_t k = 0; k < r.tacho.size(); ++k)
            EXPECT_NEAR(edges[k + 1], r.tacho[k], step_of(r)) << k;
        EXPECT_EQ(*std::max_element(r.channels[0].begin(), r.channels[0].end()), kTachoHigh);
    }
    CycleInputs ideal;
    ideal.channels = {ChannelId::Tacho, ChannelId::DeV};
    RandomSource rng(3);
    const CycleResult& r = simulate_record(ideal, rng);
    EXPECT_EQ(r.channels[1], r.y);
    const std::vector<double> edges =
        tacho_edges(r.channels[0].data(), r.channels[0].size(), step_of(r));
    ASSERT_GE(edges.size(), 3u);
    EXPECT_NEAR(edges[2], 2.0 / r.f0c, step_of(r));
    ideal.channels = {ChannelId::FarV};
    EXPECT_THROW(simulate_record(ideal, rng), std::invalid_argument);
}

}  // namespace
}  // namespace vibsim
