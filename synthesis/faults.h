#pragma once
#include <initializer_list>

namespace vibsim {

// Which components a cycle adds to the shaft wave.
struct FaultSwitches {
    bool noise = false;
    bool imbalance = false;
    bool misalignment_parallel = false;
    bool misalignment_angular = false;
    bool bpfo = false;
    bool bpfi = false;
    bool bsf = false;
    bool ftf = false;
    bool gearbox = false;  // the gear pair runs: its gear wave is added
    bool gearbox_dist = false;
    bool gearbox_local = false;

    using Flag = bool FaultSwitches::*;
    static FaultSwitches none() { return {}; }
    static FaultSwitches all();
    // Only the named switches on: FaultSwitches::of({&FaultSwitches::bpfo, ...}).
    static FaultSwitches of(std::initializer_list<Flag> on);
};

// The one table of the fault switches, in the order of the form and of the generator's
// lists: each switch with its name on the command line and in the metadata, the object name
// of its check box in the form, and whether the sampling gate switches it off (the impact
// models, whose 3 kHz ring needs a sampling frequency of 7680 Hz or more).
struct FaultInfo {
    FaultSwitches::Flag flag;
    const char* name;
    const char* check_box;
    bool impact;
};

inline constexpr FaultInfo kFaultTable[] = {
    {&FaultSwitches::noise, "noise", "checkBox_Noise", false},
    {&FaultSwitches::imbalance, "imbalance", "checkBox_Imbalance", false},
    {&FaultSwitches::misalignment_parallel, "misalignment-parallel", "checkBox_MisalignmentP",
     false},
    {&FaultSwitches::misalignment_angular, "misalignment-angular", "checkBox_MisalignmentA", false},
    {&FaultSwitches::bpfo, "bpfo", "checkBox_BPFO", true},
    {&FaultSwitches::bpfi, "bpfi", "checkBox_BPFI", true},
    {&FaultSwitches::bsf, "bsf", "checkBox_BSF", true},
    {&FaultSwitches::ftf, "ftf", "checkBox_FTF", false},
    {&FaultSwitches::gearbox, "gearbox", "checkBox_Gearbox", false},
    {&FaultSwitches::gearbox_dist, "gearbox-dist", "checkBox_gearboxDist", false},
    {&FaultSwitches::gearbox_local, "gearbox-local", "checkBox_gearboxLocal", true},
};

inline FaultSwitches FaultSwitches::all() {
    FaultSwitches f;
    for (const FaultInfo& i : kFaultTable) f.*i.flag = true;
    return f;
}

inline FaultSwitches FaultSwitches::of(std::initializer_list<Flag> on) {
    FaultSwitches f;
    for (Flag flag : on) f.*flag = true;
    return f;
}

}  // namespace vibsim
