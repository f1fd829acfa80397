// Correctly rounded sin, cos, exp, expm1, log and pow: a double-double evaluation with an error
// bound, and a binary128 one where the bound cannot tell which way to round.
#include "rounded_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace vibsim::cr {

namespace {

using quad = __float128;

// ---------------------------------------------------------------------------------------
// Double-double arithmetic: a value hi + lo with |lo| <= ulp(hi) / 2. The products are exact
// by Veltkamp's split and Dekker's product, so that no fused multiply-add is needed (and a
// processor with one gives the same bits).

struct dd {
    double hi, lo;
};

inline dd two_sum(double a, double b) {
    const double s = a + b, bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

inline dd fast_two_sum(double a, double b) {  // |a| >= |b|, or a == 0
    const double s = a + b;
    return {s, b - (s - a)};
}

inline void split(double a, double& h, double& l) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    h = c - (c - a);
    l = a - h;
}

inline dd two_prod(double a, double b) {
    const double p = a * b;
#if defined(__FMA__)
    return {p, __builtin_fma(a, b, -p)};
#endif
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline dd add(dd a, dd b) {
    const dd s = two_sum(a.hi, b.hi);
    return fast_two_sum(s.hi, s.lo + (a.lo + b.lo));
}

inline dd add(dd a, double b) {
    const dd s = two_sum(a.hi, b);
    return fast_two_sum(s.hi, s.lo + a.lo);
}

inline dd mul(dd a, dd b) {
    const dd p = two_prod(a.hi, b.hi);
    return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline dd mul(dd a, double b) {
    const dd p = two_prod(a.hi, b);
    return fast_two_sum(p.hi, p.lo + a.lo * b);
}

inline dd neg(dd a) { return {-a.hi, -a.lo}; }

// Ziv's test: v is within err of the exact value; if every number in that interval rounds to
// the same double, that double is the correctly rounded result.
inline bool rounds(dd v, double err, double& out) {
    const double up = v.hi + (v.lo + err), down = v.hi + (v.lo - err);
    out = up;
    return up == down;
}

// ---------------------------------------------------------------------------------------
// Constants, each to well beyond the precision it is used at.

// pi / 2 as four doubles, and 2 / pi.
constexpr double kPio2[4] = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54, -0x1.f1976b7ed8fbcp-110,
                             0x1.4cf98e804177dp-164};
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi / 2 in binary128 as four pieces of 60 bits (each the sum of two doubles), so that k
// times a piece is exact for |k| < 2^53.
constexpr double kPio2Q[4][2] = {{0x1.921fb54442d18p+0, 0x1.18p-54},
                                 {0x1.313198a2e0370p-61, 0x1.c8p-115},
                                 {0x1.44a409382229ap-121, -0x1.cp-178},
                                 {0x1.1d0082efa98ecp-181, 0x1.38p-235}};
// ln 2 / 64 as three doubles, and 64 / ln 2.
constexpr double kLn2Over64[3] = {0x1.62e42fefa39efp-7, 0x1.abc9e3b39803fp-62,
                                  0x1.7b57a079a1934p-117};
constexpr double k64OverLn2 = 0x1.71547652b82fep+6;
// ln 2 as two doubles, and in binary128 as three pieces of 60 bits.
constexpr dd kLn2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
constexpr double kLn2Q[3][2] = {{0x1.62e42fefa39efp-1, 0x1.ap-56},
                                {0x1.793c7673007e6p-61, -0x1.4p-117},
                                {0x1.5e81e6864ce53p-121, 0x1.6p-177}};
constexpr dd kThird = {0x1.5555555555555p-2, 0x1.5555555555555p-56};
constexpr dd kSixth = {0x1.5555555555555p-3, 0x1.5555555555555p-57};
constexpr dd kTwentyFourth = {0x1.5555555555555p-5, 0x1.5555555555555p-59};
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;

constexpr double kInf = std::numeric_limits<double>::infinity();

// The integer nearest to v (ties to even) for |v| < 2^51, without the C library's call that
// saves and restores the floating-point environment.
inline double nearest(double v) {
    constexpr double kShift = 0x1.8p52;
    return (v + kShift) - kShift;
}

// 2^n for a normal power, built from its bits.
inline double pow2(int n) {
    const std::uint64_t bits = static_cast<std::uint64_t>(n + 1023) << 52;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// x = 2^e m with m in [1, 2), for a positive normal x.
inline double mantissa(double x, int& e) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    e = static_cast<int>(bits >> 52) - 1023;
    bits = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1023) << 52);
    double m;
    std::memcpy(&m, &bits, sizeof m);
    return m;
}

quad q_piece(const double (&p)[2]) { return quad(p[0]) + quad(p[1]); }

// 2^n in binary128 for any n a double's exponent can need (the product of two exact powers).
quad q_pow2(int n) { return quad(std::ldexp(1.0, n / 2)) * quad(std::ldexp(1.0, n - n / 2)); }

// ---------------------------------------------------------------------------------------
// The binary128 path: plain series, each to some 2^-110 of its value.

// sin r and cos r for |r| <= pi / 4 (a little over is harmless).
quad q_sin_series(quad r) {
    const quad r2 = r * r;
    quad s = 1;
    for (int n = 15; n >= 1; --n) s = 1 - s * r2 / quad((2 * n) * (2 * n + 1));
    return r * s;
}

quad q_cos_series(quad r) {
    const quad r2 = r * r;
    quad c = 1;
    for (int n = 15; n >= 1; --n) c = 1 - c * r2 / quad((2 * n - 1) * (2 * n));
    return c;
}

// x - k pi / 2 with k the nearest integer to x 2 / pi (as the fast path picks it).
quad q_reduce(double x, double k) {
    quad r = quad(x);
    for (const auto& p : kPio2Q) r -= quad(k) * q_piece(p);
    return r;
}

quad q_sin_cos(double x, bool cosine) {
    const double k = nearest(x * kTwoOverPi);
    const quad r = q_reduce(x, k);
    const int quadrant = static_cast<int>(static_cast<std::int64_t>(k) & 3) + (cosine ? 1 : 0);
    switch (quadrant & 3) {
        case 0:
            return q_sin_series(r);
        case 1:
            return q_cos_series(r);
        case 2:
            return -q_sin_series(r);
        default:
            return -q_cos_series(r);
    }
}

// e^x for a binary128 x, |x| < 746: x = n ln 2 + r, |r| <= ln 2 / 2, e^r by its series.
quad q_exp(quad x) {
    const double n = nearest(static_cast<double>(x) * 0x1.71547652b82fep+0);
    quad r = x;
    for (const auto& p : kLn2Q) r -= quad(n) * q_piece(p);
    quad e = 1;
    for (int k = 30; k >= 1; --k) e = 1 + e * r / quad(k);
    return e * q_pow2(static_cast<int>(n));
}

// e^x - 1 for a binary128 x: by its own series near zero, where e^x - 1 would cancel.
quad q_expm1(quad x) {
    if (x > quad(-0.25) && x < quad(0.25)) {
        quad e = 1;
        for (int k = 30; k >= 2; --k) e = 1 + e * x / quad(k);
        return x * e;
    }
    return q_exp(x) - 1;
}

// ln x for a positive finite double: x = 2^e m, m in [sqrt 2 / 2, sqrt 2), and
// ln m = 2 atanh((m - 1) / (m + 1)) by its series.
quad q_log(double x) {
    int e = 0;
    double m = std::frexp(x, &e);  // m in [1/2, 1), exact
    if (m < kSqrt2 / 2) {
        m *= 2;
        --e;
    }
    const quad s = (quad(m) - 1) / (quad(m) + 1), s2 = s * s;
    quad t = 0;
    for (int k = 24; k >= 0; --k) t = 1 / quad(2 * k + 1) + t * s2;
    quad ln2 = 0;
    for (const auto& p : kLn2Q) ln2 += q_piece(p);
    return quad(e) * ln2 + 2 * s * t;
}

// ---------------------------------------------------------------------------------------
// Tables for the fast path, made once from the binary128 path (rounded to double-doubles).

constexpr int kLogFirst = 91, kLogLast = 181;  // i with m in [i - 1/2, i + 1/2] / 128

struct Tables {
    dd sin_a[53], cos_a[53];                     // sin and cos of j / 64
    dd exp2[64];                                 // 2^(j / 64)
    double inv[kLogLast - kLogFirst + 1];        // the double nearest 128 / i
    dd minus_log_inv[kLogLast - kLogFirst + 1];  // -ln(inv), exactly that double's
};

dd to_dd(quad q) {
    const double hi = static_cast<double>(q);
    return {hi, static_cast<double>(q - quad(hi))};
}

Tables make_tables() {
    Tables t{};
    for (int j = 0; j < 53; ++j) {
        const quad a = quad(j) / 64;
        t.sin_a[j] = to_dd(q_sin_series(a));
        t.cos_a[j] = to_dd(q_cos_series(a));
    }
    quad ln2 = 0;
    for (const auto& p : kLn2Q) ln2 += q_piece(p);
    for (int j = 0; j < 64; ++j) t.exp2[j] = to_dd(q_exp(ln2 * quad(j) / 64));
    for (int i = kLogFirst; i <= kLogLast; ++i) {
        const double inv = 128.0 / i;
        t.inv[i - kLogFirst] = inv;
        t.minus_log_inv[i - kLogFirst] = to_dd(-q_log(inv));
    }
    return t;
}

const Tables& tables() {
    static const Tables t = make_tables();
    return t;
}

// ---------------------------------------------------------------------------------------
// Sine and cosine.

// x - k pi / 2 as a double-double, and its absolute error.
struct Reduced {
    std::int64_t k;
    dd r;
    double err;
};

Reduced reduce(double x) {
    const double k = nearest(x * kTwoOverPi);
    if (k == 0) return {0, {x, 0}, 0};
    const dd p0 = two_prod(k, kPio2[0]), p1 = two_prod(k, kPio2[1]), p2 = two_prod(k, kPio2[2]);
    dd r = two_sum(x, -p0.hi);  // exact where x and k pi / 2 are within a factor of two
    r = add(r, -p0.lo);
    r = add(r, -p1.hi);
    r = add(r, -p1.lo);
    r = add(r, -p2.hi);
    r = fast_two_sum(r.hi, r.lo - (p2.lo + k * kPio2[3]));
    return {static_cast<std::int64_t>(k), r, 0x1p-100};
}

// sin r and cos r for |r| <= pi / 4 + a little: r = a + d with a = j / 64, |d| <= 1/128, and
// sin(a + d) = sin a cos d + cos a sin d, cos(a + d) = cos a cos d - sin a sin d, with sin d
// and cos d - 1 by their series (the leading terms in double-double, the rest in double).
// Their error is within 2^-85 of the larger result, far inside the 2^-80 that is allowed.
struct Pieces {
    dd sa, ca;      // sin a, cos a
    dd d, sd, cd;   // d, sin d - d, cos d - 1
    bool negative;  // r < 0, taken as -r
    bool at_zero;   // a = 0: sin a = 0, cos a = 1
};

Pieces pieces(dd r) {
    Pieces p{};
    p.negative = r.hi < 0;
    if (p.negative) r = neg(r);
    const int j = static_cast<int>(r.hi * 64 + 0.5);
    const dd d = fast_two_sum(r.hi - j / 64.0, r.lo);  // r.hi - j / 64 is exact
    const dd dh2 = two_prod(d.hi, d.hi);
    const dd d2 = fast_two_sum(dh2.hi, dh2.lo + 2 * d.hi * d.lo);
    const double z = d2.hi;
    // sin d - d = d^3 (-1/6 + z/120 - z^2/5040 + z^3/362880 - z^4/39916800)
    const double ts = z * (1 / 120.0 + z * (-1 / 5040.0 + z * (1 / 362880.0 - z / 39916800.0)));
    p.sd = mul(mul(d, d2), add(neg(kSixth), ts));
    // cos d - 1 = d^2 (-1/2 + d^2 (1/24 - z/720 + z^2/40320 - z^3/3628800 + z^4/479001600))
    const double tc = z * (-1 / 720.0 + z * (1 / 40320.0 + z * (-1 / 3628800.0 + z / 479001600.0)));
    p.cd = mul(d2, add(mul(d2, add(kTwentyFourth, tc)), -0.5));
    p.d = d;
    p.at_zero = j == 0;
    if (p.at_zero) return p;
    const Tables& t = tables();
    p.sa = t.sin_a[j];
    p.ca = t.cos_a[j];
    return p;
}

dd sin_of(const Pieces& p) {
    if (p.at_zero) {
        const dd s = add(p.d, p.sd);
        return p.negative ? neg(s) : s;
    }
    const dd s = add(add(p.sa, mul(p.ca, p.d)), add(mul(p.sa, p.cd), mul(p.ca, p.sd)));
    return p.negative ? neg(s) : s;
}

dd cos_of(const Pieces& p) {
    if (p.at_zero) {
        const dd c = fast_two_sum(1.0, p.cd.hi);
        return fast_two_sum(c.hi, c.lo + p.cd.lo);
    }
    return add(add(p.ca, neg(mul(p.sa, p.d))), add(mul(p.ca, p.cd), neg(mul(p.sa, p.sd))));
}

constexpr double kSinCosLimit = 0x1p50;

// sin x (or cos x: the next quadrant's sine) from its reduced argument, rounded, or false.
bool sin_cos_fast(const Reduced& red, const Pieces& p, bool cosine, double& out) {
    const int quadrant = static_cast<int>(red.k & 3) + (cosine ? 1 : 0);
    dd v = (quadrant & 1) ? cos_of(p) : sin_of(p);
    if (quadrant & 2) v = neg(v);
    return rounds(v, std::fabs(v.hi) * 0x1p-80 + red.err, out);
}

double sin_or_cos(double x, bool cosine) {
    const double ax = std::fabs(x);
    if (!(ax < kSinCosLimit)) return cosine ? std::cos(x) : std::sin(x);
    // Near zero: sin x = x and cos x = 1 to the last bit (x^2 / 6 and x^2 / 2 fall short of
    // half a unit in the last place).
    if (ax < 0x1p-27) return cosine ? 1.0 : x;
    const Reduced red = reduce(x);
    double out;
    if (sin_cos_fast(red, pieces(red.r), cosine, out)) return out;
    return static_cast<double>(q_sin_cos(x, cosine));
}

// ---------------------------------------------------------------------------------------
// Exponential and logarithm.

// e^z for a double-double z with |z.hi| < 708, as 2^k times a double-double: z = (64 k + j)
// ln 2 / 64 + r, |r| <= ln 2 / 128, e^z = 2^k 2^(j/64) e^r; e^r - 1 by its series (the
// leading terms in double-double), which is also what expm1 returns when k = j = 0.
struct Scaled {
    dd v;        // 2^(j/64) e^r, in [1/sqrt 2 - , 2 + ]
    dd em1;      // e^r - 1
    int k;       // the power of two
    bool whole;  // k = j = 0: em1 is e^z - 1 itself
};

Scaled exp_scaled(dd z) {
    const double n = nearest(z.hi * k64OverLn2);
    const dd p0 = two_prod(n, kLn2Over64[0]), p1 = two_prod(n, kLn2Over64[1]);
    dd r = two_sum(z.hi, -p0.hi);
    r = add(r, -p0.lo);
    r = add(r, -p1.hi);
    r = fast_two_sum(r.hi, r.lo + (z.lo - p1.lo - n * kLn2Over64[2]));
    const double h = r.hi;
    const double q =
        1 / 120.0 + h * (1 / 720.0 + h * (1 / 5040.0 + h * (1 / 40320.0 + h / 362880.0)));
    const dd l4 = add(kTwentyFourth, h * q);
    const dd l3 = add(kSixth, mul(r, l4));
    const dd l2 = add(mul(r, l3), 0.5);
    const dd em1 = mul(r, add(mul(r, l2), 1.0));
    const std::int64_t ni = static_cast<std::int64_t>(n);
    const int j = static_cast<int>(ni & 63), k = static_cast<int>((ni - j) / 64);
    const dd e = add(em1, 1.0);
    return {j == 0 ? e : mul(tables().exp2[j], e), em1, k, ni == 0};
}

dd scale(dd v, int k) { return {v.hi * pow2(k), v.lo * pow2(k)}; }

// ln x for a positive normal x as a double-double, to within 2^-95 of it: x = 2^e m,
// m in [sqrt 2 / 2, sqrt 2), m inv = 1 + u with inv the double nearest 128 / i,
// ln x = e ln 2 - ln inv + ln(1 + u), ln(1 + u) by its series.
dd log_dd(double x) {
    int e = 0;
    double m = mantissa(x, e);
    if (m >= kSqrt2) {
        m /= 2;
        ++e;
    }
    const int i = static_cast<int>(nearest(m * 128));
    const Tables& t = tables();
    const dd p = two_prod(m, t.inv[i - kLogFirst]);
    const dd u = fast_two_sum(p.hi - 1.0, p.lo);  // p.hi - 1 is exact
    const double h = u.hi;
    // ln(1 + u) = u + u^2 (-1/2 + u (1/3 + u (-1/4 + u (1/5 - u/6 + ... + u^9/13))))
    const double q =
        1 / 5.0 +
        h * (-1 / 6.0 +
             h * (1 / 7.0 +
                  h * (-1 / 8.0 +
                       h * (1 / 9.0 +
                            h * (-1 / 10.0 + h * (1 / 11.0 + h * (-1 / 12.0 + h / 13.0)))))));
    const dd l4 = two_sum(-0.25, h * q);
    const dd l3 = add(kThird, mul(u, l4));
    const dd l2 = add(mul(u, l3), -0.5);
    const dd ln1p = add(u, mul(mul(u, u), l2));
    const double de = e;
    const dd eln2 = add(two_prod(de, kLn2.hi), de * kLn2.lo);
    return add(add(eln2, t.minus_log_inv[i - kLogFirst]), ln1p);
}

}  // namespace

double sin(double x) { return sin_or_cos(x, false); }
double cos(double x) { return sin_or_cos(x, true); }

void sincos(double x, double& s, double& c) {
    const double ax = std::fabs(x);
    if (!(ax < kSinCosLimit) || ax < 0x1p-27) {
        s = sin_or_cos(x, false);
        c = sin_or_cos(x, true);
        return;
    }
    const Reduced red = reduce(x);
    const Pieces p = pieces(red.r);
    if (!sin_cos_fast(red, p, false, s)) s = static_cast<double>(q_sin_cos(x, false));
    if (!sin_cos_fast(red, p, true, c)) c = static_cast<double>(q_sin_cos(x, true));
}

double exp(double x) {
    if (!(std::fabs(x) < 708.0)) return x != x ? x + x : slow::exp(x);
    // Below 2^-54 e^x = 1 + x rounds to 1 (the sum rounds the same).
    if (std::fabs(x) < 0x1p-54) return 1.0 + x;
    const Scaled s = exp_scaled({x, 0});
    double out;
    if (rounds(s.v, s.v.hi * 0x1p-80, out)) return out * pow2(s.k);
    return slow::exp(x);
}

double expm1(double x) {
    if (!(std::fabs(x) < 708.0)) return x != x ? x + x : slow::expm1(x);
    if (std::fabs(x) < 0x1p-54) return x;  // x + x^2 / 2 rounds to x
    const Scaled s = exp_scaled({x, 0});
    // e^x - 1 = 2^k v - 1, within 2^-80 of 2^k v.
    const dd v = s.whole ? s.em1 : add(scale(s.v, s.k), -1.0);
    const double err = s.whole ? std::fabs(v.hi) * 0x1p-80 : s.v.hi * pow2(s.k) * 0x1p-80;
    double out;
    if (rounds(v, err, out)) return out;
    return slow::expm1(x);
}

double log(double x) {
    if (!(x >= 0x1p-1022 && x < kInf)) return slow::log(x);
    const dd v = log_dd(x);
    double out;
    if (rounds(v, std::fabs(v.hi) * 0x1p-80, out)) return out;
    return slow::log(x);
}

double pow(double x, double y) {
    if (!(x >= 0x1p-1022 && x < kInf) || !(std::fabs(y) < 0x1p60)) return slow::pow(x, y);
    if (y == 0 || x == 1) return 1.0;
    const dd z = mul(log_dd(x), y);
    if (!(std::fabs(z.hi) < 708.0)) return slow::pow(x, y);
    // The logarithm's error (2^-95 of it) grows by |y| in z, and becomes a relative error of
    // e^z.
    const Scaled s = exp_scaled(z);
    double out;
    if (rounds(s.v, s.v.hi * (0x1p-80 + std::fabs(z.hi) * 0x1p-88), out)) return out * pow2(s.k);
    return slow::pow(x, y);
}

double hypot(double a, double b) {
    a = std::fabs(a);
    b = std::fabs(b);
    if (a < b) std::swap(a, b);
    // Squares that neither overflow nor lose bits below the normal range: the fast path.
    if (!(a < 0x1p450 && (b == 0 || b > 0x1p-450))) return slow::hypot(a, b);
    if (b == 0) return a;
    // a^2 + b^2 exactly enough as a double-double, its root y = sqrt(hi) corrected by Newton's
    // step (s - y^2) / 2y.
    const dd s = add(two_prod(a, a), two_prod(b, b));
    const double y = std::sqrt(s.hi);
    const dd y2 = two_prod(y, y);
    const double residual = ((s.hi - y2.hi) - y2.lo) + s.lo;
    const dd v = fast_two_sum(y, residual / (2 * y));
    double out;
    if (rounds(v, y * 0x1p-90, out)) return out;
    return slow::hypot(a, b);
}

std::complex<double> exp(std::complex<double> z) {
    const double re = z.real(), im = z.imag();
    // Above 708 C's cexp scales its factors first; no record comes near it.
    if (!(re <= 708.0) || !(std::fabs(im) < kSinCosLimit)) return std::exp(z);
    double s, c;
    sincos(im, s, c);
    const double e = exp(re);
    return {e * c, e * s};
}

namespace slow {

double sin(double x) {
    if (!(std::fabs(x) < kSinCosLimit)) return std::sin(x);
    return std::fabs(x) < 0x1p-27 ? x : static_cast<double>(q_sin_cos(x, false));
}

double cos(double x) {
    if (!(std::fabs(x) < kSinCosLimit)) return std::cos(x);
    return std::fabs(x) < 0x1p-27 ? 1.0 : static_cast<double>(q_sin_cos(x, true));
}

double exp(double x) {
    if (x != x) return x + x;
    if (x > 710) return kInf;
    if (x < -746) return 0.0;
    return static_cast<double>(q_exp(quad(x)));
}

double expm1(double x) {
    if (x != x) return x + x;
    if (x > 710) return kInf;
    if (x < -746) return -1.0;
    return static_cast<double>(q_expm1(quad(x)));
}

double log(double x) {
    if (!(x > 0 && x < kInf)) return std::log(x);  // 0, negatives, infinity, NaN
    return static_cast<double>(q_log(x));
}

double hypot(double a, double b) {
    if (!(std::fabs(a) < kInf && std::fabs(b) < kInf)) return std::hypot(a, b);
    // The squares and their sum are exact in binary128 (106 bits each, the sum within 113 but
    // for a rounding of 2^-113), the root by Newton's steps from the double one.
    const quad s = quad(a) * quad(a) + quad(b) * quad(b);
    if (s == 0) return 0.0;
    quad t = s;  // s = t 2^(2e), t within the doubles' range for the first root
    int e = 0;
    if (t > quad(0x1p1000)) {
        t *= q_pow2(-1200);
        e = 600;
    } else if (t < quad(0x1p-1000)) {
        t *= q_pow2(1200);
        e = -600;
    }
    quad y = quad(std::sqrt(static_cast<double>(t)));
    for (int k = 0; k < 3; ++k) y = (y + t / y) / 2;
    return static_cast<double>(y * q_pow2(e));
}

double pow(double x, double y) {
    if (!(x > 0 && x < kInf) || !(std::fabs(y) < 0x1p60) || y == 0 || x == 1) return std::pow(x, y);
    const quad z = q_log(x) * quad(y);
    if (z > quad(710)) return kInf;
    if (z < quad(-746)) return 0.0;
    return static_cast<double>(q_exp(z));
}

}  // namespace slow

namespace check {

namespace {
double relative(dd v, quad exact) {
    const quad e = (quad(v.hi) + quad(v.lo) - exact) / exact;
    return std::fabs(static_cast<double>(e));
}
}  // namespace

double sin_error(double x, bool cosine) {
    const Reduced red = reduce(x);
    const Pieces p = pieces(red.r);
    const int quadrant = static_cast<int>(red.k & 3) + (cosine ? 1 : 0);
    dd v = (quadrant & 1) ? cos_of(p) : sin_of(p);
    if (quadrant & 2) v = neg(v);
    return relative(v, q_sin_cos(x, cosine));
}

double exp_error(double x) {
    const Scaled s = exp_scaled({x, 0});
    return relative(s.v, q_exp(quad(x)) / q_pow2(s.k));
}

double log_error(double x) { return relative(log_dd(x), q_log(x)); }

}  // namespace check

}  // namespace vibsim::cr
