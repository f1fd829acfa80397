#pragma once
#include <cstdint>

namespace vibsim {

// Bytes of physical memory that a new allocation can use without swapping, as the
// operating system estimates it; 0 when it cannot be told.
std::uint64_t available_memory_bytes();

}  // namespace vibsim
