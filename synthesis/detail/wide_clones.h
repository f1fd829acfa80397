#pragma once

// Marks a hot loop of whole-record arithmetic to be compiled again for AVX2 and AVX-512, the
// copy chosen by the loader for the processor at hand (GCC and Clang on x86-64 Linux, whose
// loader does the choosing). Every copy does the same operations in the same order and none
// fuses a multiply with an add, so each gives the same bits. Not under ThreadSanitizer, whose
// runtime is not ready when the loader resolves the copies at start-up (every program would
// crash there); the plain copy does the same.
#if defined(__SANITIZE_THREAD__)
#define VIBSIM_WIDE_CLONES
#elif defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
#define VIBSIM_WIDE_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define VIBSIM_WIDE_CLONES
#endif
