/*
 * Looks up rows of the constant settings tables and turns them into option spellings, help lines
 * and starting inputs. The lookups return pointers into those tables, so callers own nothing, and
 * an unknown key gives null. Ranges stay in the typed unit for the help text, while the defaults
 * convert them to the engine's.
 */
#include "parameters.h"

#include <sstream>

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

const Choice* choice_named(const std::string& key) {
    for (const Choice& c : kChoices)
        if (key == c.key) return &c;
    return nullptr;
}

int Choice::index_of(const std::string& name) const {
    for (std::size_t k = 0; k < count(); ++k)
        if (name == names[k]) return static_cast<int>(k);
    return -1;
}

std::string Choice::listed() const {
    std::string s = lead;
    // Testing k == 0 first keeps a lone name free of a joiner.
    for (std::size_t k = 0; k < count(); ++k)
        s += std::string(k == 0 ? "" : k + 1 == count() ? " nebo " : ", ") + names[k];
    return s;
}

const char* class_name(MachineClass c) {
    // The lookup isn't checked for null, so the "machine_class" row must keep its key, with its
    // names in enum order.
    return choice_named("machine_class")->names[static_cast<std::size_t>(c)];
}

std::string parameter_help(const Parameter& q) {
    std::ostringstream s;
    s << "  " << q.option() << " " << q.metavar;
    // To column 25 in characters (a UTF-8 character's further bytes take no column).
    std::size_t width = 0;
    for (const unsigned char c : s.str()) width += (c & 0xC0) != 0x80;
    // "  --f0 HZ" is 9 wide, so 15 spaces and the fixed one follow; a longer option gets just the
    // fixed one.
    s << std::string(width < 24 ? 24 - width : 0, ' ') << " " << q.czech << ", " << q.range.min
      << " až " << q.range.max;
    const std::string unit = q.unit;
    if (!unit.empty()) s << (unit == "°" ? "" : " ") << unit;
    s << q.help_note;
    if (q.stated_default) s << " (výchozí " << q.range.value << ")";
    s << "\n";
    return s.str();
}

CycleInputs default_inputs() {
    CycleInputs in;
    // Each set() expects the engine's unit, so a typed percentage is divided by 100 first.
    for (const Parameter& q : kParameters) q.set(in, q.to_engine(q.range.value));
    in.faults = FaultSwitches::of({&FaultSwitches::imbalance, &FaultSwitches::gearbox});
    in.waveform_real = false;
    return in;
}

}  // namespace vibsim
