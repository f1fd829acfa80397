#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vibsim {

// Bytes of physical memory that a new allocation can use without swapping, as the
// operating system estimates it; 0 when it cannot be told.
std::uint64_t available_memory_bytes();

// Bytes this process may still map before its address-space limit (ulimit -v) refuses an
// allocation; the largest value when there is no limit or it cannot be told.
std::uint64_t address_space_left();

// The memory the generator and the Python module need for a set, more rather than less: the
// workers' records, scratch and (for CSV) number text, and what the caller keeps of every
// record (`kept_per_record` bytes; the Python array keeps the samples, the labels their
// columns). Measured on the generator at 4 096 000 samples a record.
double set_memory_bytes(std::size_t samples, int jobs, bool text, long long records,
                        double kept_per_record);

// Megabytes as Czech prints a number, whole ones: thousands grouped by a no-break space
// ("6 071 MB").
std::string czech_megabytes(double bytes);

// Whether work that needs `bytes` on `threads` threads fits: in the physical memory the
// system has free, and in the address space left, where every thread also maps its stack
// and its allocator's arena.
struct MemoryFit {
    bool fits = true;
    double need = 0, mapped = 0;  // bytes of memory, bytes of address space
    std::uint64_t available = 0;  // bytes of free memory; 0: not known
    std::uint64_t left = 0;       // bytes of address space left (0 also when there is no limit)
};
MemoryFit fits_in_memory(double bytes, int threads);
// The Czech sentence that says why a fit failed: "… asi X MB paměti …, volných je Y MB …".
std::string memory_refusal(const MemoryFit& fit);

}  // namespace vibsim
