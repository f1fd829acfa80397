// The correctly rounded functions: known answers, worked to 400 bits, where the C library of
// one platform or another rounds the other way (glibc's among them), the ends of their
// ranges; and the fast double-double path against the binary128 one over the arguments
// records use.
#include "rounded_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

using namespace vibsim;

double call(const std::string& f, double x, double y) {
    if (f == "sin") return cr::sin(x);
    if (f == "cos") return cr::cos(x);
    if (f == "exp") return cr::exp(x);
    if (f == "expm1") return cr::expm1(x);
    if (f == "log") return cr::log(x);
    if (f == "hypot") return cr::hypot(x, y);
    return cr::pow(x, y);
}

std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST(RoundedMath, KnownAnswers) {
    const struct {
        const char* f;
        double x, y, nearest;
    } cases[] = {
        // glibc rounds these a unit away; the last sin is beside the largest argument served
        {"sin", 0x1.61d901ed4387p+17, 0, 0x1.35d12f0f55381p-1},
        {"sin", -0x1.9d04af3c8c1c2p+19, 0, -0x1.bfffa83ec67e1p-3},
        {"sin", 0x1.a4fcc6ba8ee8p+12, 0, 0x1.c6a99da4f01ffp-3},
        {"sin", 0x1.921fb54442d18p+1, 0, 0x1.1a62633145c07p-53},
        {"sin", 0x1.921fb54442d18p+0, 0, 0x1.0000000000000p+0},
        {"sin", 0x1p-30, 0, 0x1.0000000000000p-30},
        {"sin", 0x1.8p-7, 0, 0x1.7ffdc00103330p-7},
        {"sin", 0x1.5bf0a8b145769p+1, 0, 0x1.a4a3d9c2131dfp-2},
        {"sin", 0x1.ffffffffffffp+49, 0, -0x1.fdeab21fb0cfdp-1},
        {"cos", 0x1.921fb54442d18p+0, 0, 0x1.1a62633145c07p-54},
        {"cos", 0x1.2d97c7f3321d2p+1, 0, -0x1.6a09e667f3bccp-1},
        {"cos", 0x1.8p-7, 0, 0x1.fff70006bffe0p-1},
        {"cos", -0x1.361d1f1143144p+19, 0, -0x1.5b81e9b72d27dp-1},
        {"exp", 0x1.4ceb2085ed338p+9, 0, 0x1.83ed0283403a1p+960},
        {"exp", -0x1.70b268cd97d7cp+7, 0, 0x1.0773be0f3ad00p-266},
        {"exp", 0x1p-40, 0, 0x1.0000000001000p+0},
        {"exp", -0x1.74910d52d3051p+9, 0, 0x0.0000000000001p-1022},
        {"exp", 0x1.62e42fefa39efp+9, 0, 0x1.fffffffffff2ap+1023},
        {"exp", -0x1.2a5p+9, 0, 0x1.30dfd90a236d3p-861},
        {"expm1", 0x1.127ab91ad0fe2p-5, 0, 0x1.172126f1703f9p-5},
        {"expm1", -0x1.bbaefdc4e515dp-6, 0, -0x1.b5bad990d15cfp-6},
        {"expm1", 0x1p-30, 0, 0x1.0000000200000p-30},
        {"expm1", -0x1.4p+5, 0, -0x1.0000000000000p+0},
        {"log", 0x1.d866c362ab06p+0, 0, 0x1.39ad79e7cf888p-1},
        {"log", 0x1.9f7cd375659e7p-1, 0, -0x1.abc5014538a0ep-3},
        {"log", 0x1.0000000000001p+0, 0, 0x1.fffffffffffffp-53},
        {"log", 0x1p-1074, 0, -0x1.74385446d71c3p+9},
        {"log", 0x1.fffffffffffffp+1023, 0, 0x1.62e42fefa39efp+9},
        {"log", 0x1.4p+3, 0, 0x1.26bb1bbb55516p+1},
        {"pow", 0x1.4p+3, -0x1.999999999999ap-4, 0x1.96b230bcdc434p-1},
        {"pow", 0x1.c5f3b9e7a6b1dp-1, 0x1.8p+0, 0x1.ab71dbf11183bp-1},
        {"pow", 0x1.3ad9a8b2b1e5fp-2, 0x1.1c71c71c71c72p+0, 0x1.142e4392faa18p-2},
        {"pow", 0x1p+2, 0x1.8p+0, 0x1.0000000000000p+3},
        {"hypot", 0x1.4f0b35008a1f0p-1, 0x1.2a02e8cf20d2ap-3, 0x1.573a32e25cd75p-1},
        {"hypot", 0x1.f67a788e897a1p-1, 0x1.7c664e215f32fp-3, 0x1.ff660b373e257p-1},
        {"hypot", 0x1.8000000000000p+1, -0x1.0000000000000p+2, 0x1.4000000000000p+2},
        {"hypot", 0x0.012688b70e62bp-1022, 0x0.03739a252b281p-1022, 0x0.03a365ff2ea11p-1022},
        {"hypot", 0x1.7e43c8800759cp+996, 0x1.7e43c8800759cp+996, 0x1.0e4d50f99b211p+997},
    };
    for (const auto& c : cases) {
        const double got = call(c.f, c.x, c.y);
        EXPECT_EQ(bits(got), bits(c.nearest)) << c.f << "(" << std::hexfloat << c.x << ", " << c.y
                                              << ") = " << got << ", not " << c.nearest;
    }
    // The C standard's special values.
    EXPECT_EQ(bits(cr::sin(-0.0)), bits(-0.0));
    EXPECT_EQ(cr::cos(0.0), 1.0);
    EXPECT_EQ(cr::exp(0.0), 1.0);
    EXPECT_EQ(cr::exp(710.0), INFINITY);
    EXPECT_EQ(cr::exp(-750.0), 0.0);
    EXPECT_EQ(cr::expm1(-800.0), -1.0);
    EXPECT_EQ(bits(cr::log(1.0)), bits(0.0));
    EXPECT_EQ(cr::log(0.0), -INFINITY);
    EXPECT_TRUE(std::isnan(cr::log(-1.0)));
    EXPECT_TRUE(std::isnan(cr::sin(INFINITY)));
    EXPECT_EQ(cr::pow(0.0, 1.5), 0.0);
    EXPECT_EQ(cr::pow(3.0, 0.0), 1.0);
}

// Where the double-double path decides, it must decide as the binary128 one (which is a
// different algorithm, a series to 2^-110, on the same reduced argument only for sin and cos).
TEST(RoundedMath, TheFastPathRoundsAsTheBinary128Path) {
    std::mt19937_64 g(7);
    auto uniform = [&g](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(g);
    };
    auto spread = [&](double lo, double hi) {  // log-uniform, either sign
        const double v = std::exp(uniform(std::log(lo), std::log(hi)));
        return (g() & 1) ? v : -v;
    };
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        // sin and cos: the phases and angles of records, small steps, and beside multiples of
        // pi / 2, where the reduction cancels
        const double near_pi2 =
            std::nearbyint(uniform(-1e6, 1e6)) * 1.5707963267948966 + spread(1e-12, 1e-3);
        for (const double x :
             {uniform(-1e6, 1e6), spread(1e-9, 1e-2), spread(1e-3, 1e12), near_pi2}) {
            ASSERT_EQ(bits(cr::sin(x)), bits(cr::slow::sin(x))) << std::hexfloat << x;
            ASSERT_EQ(bits(cr::cos(x)), bits(cr::slow::cos(x))) << std::hexfloat << x;
            double s, c;
            cr::sincos(x, s, c);
            ASSERT_EQ(bits(s), bits(cr::sin(x)));
            ASSERT_EQ(bits(c), bits(cr::cos(x)));
        }
        for (const double x : {uniform(-708, 708), spread(1e-17, 10.0)}) {
            ASSERT_EQ(bits(cr::exp(x)), bits(cr::slow::exp(x))) << std::hexfloat << x;
            ASSERT_EQ(bits(cr::expm1(x)), bits(cr::slow::expm1(x))) << std::hexfloat << x;
        }
        for (const double x : {std::fabs(spread(1e-300, 1e300)), uniform(0.5, 2.0)})
            ASSERT_EQ(bits(cr::log(x)), bits(cr::slow::log(x))) << std::hexfloat << x;
        // a mode's amplification |1 - r^2 + 2 i zeta r|
        const double r = uniform(0, 3), zeta = uniform(0.005, 0.3);
        ASSERT_EQ(bits(cr::hypot(1 - r * r, 2 * zeta * r)),
                  bits(cr::slow::hypot(1 - r * r, 2 * zeta * r)))
            << std::hexfloat << r << " " << zeta;
        // the load zone's powers and a level by its decibels
        const double b = uniform(1e-6, 1.0), db = uniform(-60, 60);
        for (const auto& [x, y] :
             {std::pair{b, 1.5}, std::pair{b, 10.0 / 9.0}, std::pair{10.0, -db / 20.0},
              std::pair{uniform(0.1, 1e3), uniform(-30, 30)}})
            ASSERT_EQ(bits(cr::pow(x, y)), bits(cr::slow::pow(x, y)))
                << std::hexfloat << x << " " << y;
    }
}

// The double-double values lie well inside the bound the rounding test allows them (2^-80;
// they are found within 2^-86):
// a wrong coefficient or a lost low part shows here long before it misrounds.
TEST(RoundedMath, TheFastPathsErrorIsWellInsideItsBound) {
    std::mt19937_64 g(11);
    auto uniform = [&g](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(g);
    };
    double sin_worst = 0, exp_worst = 0, log_worst = 0;
    for (int i = 0; i < 20000; ++i) {
        for (const double x : {uniform(-1e6, 1e6), uniform(-0.01, 0.01), uniform(-4, 4)}) {
            sin_worst = std::max(sin_worst, cr::check::sin_error(x, false));
            sin_worst = std::max(sin_worst, cr::check::sin_error(x, true));
        }
        exp_worst = std::max(exp_worst, cr::check::exp_error(uniform(-708, 708)));
        exp_worst = std::max(exp_worst, cr::check::exp_error(uniform(-0.1, 0.1)));
        log_worst = std::max(log_worst, cr::check::log_error(std::exp(uniform(-700, 700))));
        log_worst = std::max(log_worst, cr::check::log_error(uniform(0.99, 1.01)));
    }
    EXPECT_LT(sin_worst, 0x1p-84);
    EXPECT_LT(exp_worst, 0x1p-84);
    EXPECT_LT(log_worst, 0x1p-84);
    std::printf("worst relative errors: sin/cos 2^%.1f, exp 2^%.1f, log 2^%.1f\n",
                std::log2(sin_worst), std::log2(exp_worst), std::log2(log_worst));
}

// A structural mode's step: C's cexp rounds each product once.
TEST(RoundedMath, TheComplexExponentialIsCsProducts) {
    for (const std::complex<double> z :
         {std::complex<double>{-0.0123, 0.456}, {-3.5, 1e-9}, {2.0, -1e5}, {-700.0, 3.0}}) {
        const std::complex<double> e = cr::exp(z);
        EXPECT_EQ(bits(e.real()), bits(cr::exp(z.real()) * cr::cos(z.imag())));
        EXPECT_EQ(bits(e.imag()), bits(cr::exp(z.real()) * cr::sin(z.imag())));
    }
}

}  // namespace
