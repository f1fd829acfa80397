#include "fault_marks.h"

namespace vibsim {
namespace {

// One fault's marks: its switch, where its frequency comes from, the highest multiple
// marked, the colour and the two legend labels (the line itself; its first multiple, which
// stands for all of them).
struct MarkRow {
    FaultSwitches::Flag on;
    double BearingFreqs::*freq;  // null: the shaft frequency
    int last;
    const char* color;
    const char* first_label;
    const char* multiples_label;
};

const MarkRow kRows[] = {
    {&FaultSwitches::imbalance, nullptr, 2, "gold", "Nevyváženost x1", "Nevyváženost x2"},
    {&FaultSwitches::misalignment_parallel, nullptr, 3, "green", "Paralelní nesouosost x1",
     "Paralelní nesouosost x2-x3"},
    {&FaultSwitches::misalignment_angular, nullptr, 3, "lime", "Úhlová nesouosost x1",
     "Úhlová nesouosost x2-x3"},
    {&FaultSwitches::bpfo, &BearingFreqs::bpfo, 4, "blue", "BPFO x1", "BPFO x2-x4"},
    {&FaultSwitches::bpfi, &BearingFreqs::bpfi, 3, "cyan", "BPFI x1", "BPFI x2-x3"},
    {&FaultSwitches::bsf, &BearingFreqs::bsf, 4, "darkviolet", "BSF", "BSF x2-x4"},
    {&FaultSwitches::ftf, &BearingFreqs::ftf, 4, "deeppink", "FTF x1", "FTF x2-x4"},
};

}  // namespace

std::vector<FaultMark> fault_marks(const MarkInputs& in) {
    std::vector<FaultMark> m;
    for (const MarkRow& row : kRows) {
        if (!(in.faults.*row.on)) continue;
        if (row.freq && !in.bearing) continue;
        const double f = row.freq ? (*in.bearing).*row.freq : in.f0;
        m.push_back({f, row.color, true, row.first_label});
        for (int h = 2; h <= row.last; ++h)
            m.push_back({h * f, row.color, false, h == 2 ? row.multiples_label : ""});
    }
    if (in.faults.gearbox && in.gearbox) {
        m.push_back({in.gearbox->f_mesh, "peru", true, "Zubová frekvence"});
        m.push_back({in.gearbox->f_gear, "sandybrown", true, "Výstupní frekvence"});
    }
    return m;
}

}  // namespace vibsim
