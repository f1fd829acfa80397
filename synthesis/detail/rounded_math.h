#pragma once
// Correctly rounded elementary functions: each returns the double nearest to the exact value,
// so that a record is the same to the bit on every platform and with every C library (MinGW's
// sine and cosine, for one, are the x87 instructions', a few units in the last place from the
// exact value, where glibc's are within half a unit nearly everywhere).
//
// Each is computed first in double-double arithmetic with a bound on its error (Ziv's
// strategy); where that bound leaves the rounding open, which happens for about one argument
// in ten million, again in binary128 arithmetic (GCC's __float128, done in software by libgcc),
// whose result is then rounded. Only IEEE additions, multiplications, divisions and
// conversions are used, never the platform's functions or a fused multiply-add, so that the
// results depend on nothing but the argument.
//
// The arguments a record uses are covered: sine and cosine for |x| < 2^50, the others over
// their whole range. Beyond that (|x| >= 2^50 radians for sin and cos, negative bases of pow,
// infinities and NaNs) each answers as the C library does, whose special values the C
// standard fixes exactly.
#include <complex>

namespace vibsim::cr {

double sin(double x);
double cos(double x);
void sincos(double x, double& s, double& c);
double exp(double x);
double expm1(double x);
double log(double x);
double pow(double x, double y);
double hypot(double a, double b);
// As C's cexp for a finite argument: exp(re) cos(im) + i exp(re) sin(im), each product
// rounded once.
std::complex<double> exp(std::complex<double> z);

// The binary128 path alone, rounded to double: the reference the fast path is tested against.
namespace slow {
double sin(double x);
double cos(double x);
double exp(double x);
double expm1(double x);
double log(double x);
double pow(double x, double y);
double hypot(double a, double b);
}  // namespace slow

// The relative error of the double-double value before its rounding, against the binary128
// one: the margin the fast path's bound of 2^-80 stands on (|x| within the fast path's range).
namespace check {
double sin_error(double x, bool cosine);
double exp_error(double x);
double log_error(double x);
}  // namespace check

}  // namespace vibsim::cr
