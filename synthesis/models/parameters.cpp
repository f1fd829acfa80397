#include "parameters.h"

namespace vibsim {

std::string Parameter::option() const {
    std::string o = std::string("--") + key;
    for (char& c : o)
        if (c == '_') c = '-';
    return o;
}

const Parameter* parameter_named(const std::string& key) {
    for (const Parameter& p : kParameters)
        if (key == p.key) return &p;
    return nullptr;
}

CycleInputs default_inputs() {
    CycleInputs in;
    for (const Parameter& q : kParameters) q.set(in, q.to_engine(q.range.value));
    in.faults = FaultSwitches::of({&FaultSwitches::imbalance, &FaultSwitches::gearbox});
    in.waveform_real = false;
    return in;
}

}  // namespace vibsim
