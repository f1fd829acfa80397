#pragma once
#include <string>
#include <vector>

#include "cycle.h"

namespace vibsim {

// A line of a switched-on fault that a record of these settings may draw above half the
// sampling frequency, where it is folded back to another frequency (aliasing): the spectrum
// shows it elsewhere, while the record's label keeps its true frequency.
struct AliasedLine {
    const char* fault;  // the fault table's name ("gearbox")
    double frequency;   // Hz, at the highest shaft frequency of a record (f0 x 1.05)
};

// The faults of `in` (the gear pair as a gear fault runs it) whose highest line, by the fault
// table, may lie above fs / 2, in the table's order.
std::vector<AliasedLine> aliased_lines(const CycleInputs& in);

// The Czech sentence that says so, naming each fault and its line; empty when nothing aliases.
// "Čáry nad polovinou vzorkovací frekvence (5000 Hz) se v záznamu objeví na jiné frekvenci
// (aliasing): gearbox až 10500 Hz. Štítky uvádějí skutečné frekvence; zvyšte vzorkovací
// frekvenci."
std::string aliasing_warning(const CycleInputs& in);

}  // namespace vibsim
