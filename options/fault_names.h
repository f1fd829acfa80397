#pragma once
// The faults of the table as the settings name them.
#include <string>

#include "faults.h"

namespace vibsim {

// "imbalance, misalignment-parallel, ..."; without noise: the faults that have a severity.
inline std::string fault_names(bool with_noise) {
    std::string s;
    for (const FaultInfo& f : kFaultTable)
        if (with_noise || f.flag != &FaultSwitches::noise)
            s += (s.empty() ? "" : ", ") + std::string(f.name);
    return s;
}

// The row of a fault other than noise by its name; kFaultCount for none.
inline std::size_t severity_row(const std::string& name) {
    for (std::size_t k = 0; k < kFaultCount; ++k)
        if (name == kFaultTable[k].name && kFaultTable[k].flag != &FaultSwitches::noise) return k;
    return kFaultCount;
}

}  // namespace vibsim
