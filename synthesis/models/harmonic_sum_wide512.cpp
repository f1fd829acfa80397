// The harmonic sum's kernel for processors with AVX-512 (compiled with -mavx512f, no FMA):
// eight doubles a vector, a tone's eight lanes in one, and of 32 registers enough for eight
// tones a pass.
#define VIBSIM_KERNEL wide512
#define VIBSIM_KERNEL_WIDTH 8
#define VIBSIM_KERNEL_TONES 8
#include "harmonic_kernel.inc"
// The lines on a changing speed, with the harmonic sum's vectors.
#include "angle_kernel.inc"
