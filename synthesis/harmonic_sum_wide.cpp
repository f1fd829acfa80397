// The harmonic sum's kernel for processors with AVX2 (compiled with -mavx2, no FMA).
#define VIBSIM_KERNEL wide
#include "harmonic_kernel.inc"
