// The harmonic sum's kernel for processors with AVX2 (compiled with -mavx2, no FMA): four
// doubles a vector, and of 16 registers enough for two tones a pass.
#define VIBSIM_KERNEL wide
#define VIBSIM_KERNEL_WIDTH 4
#define VIBSIM_KERNEL_TONES 2
#include "harmonic_kernel.inc"
// The lines on a changing speed, with the harmonic sum's vectors.
#include "angle_kernel.inc"
