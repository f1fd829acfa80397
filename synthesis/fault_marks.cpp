/*
 * Turns the switched-on faults into labelled frequency marks, walking kFaultTable so that the
 * marks keep the table's order.
 */
#include "fault_marks.h"

namespace vibsim {
std::vector<FaultMark> fault_marks(const MarkInputs& in) {
    std::vector<FaultMark> m;
    for (const FaultInfo& fault : kFaultTable) {
        const MarkRow& row = fault.marks;
        if (row.at == MarkRow::At::None || !(in.faults.*fault.flag)) continue;
        if (row.at == MarkRow::At::GearPair) {
            if (!in.gearbox) continue;
            m.push_back({in.gearbox->f_mesh, row.color, true, row.first_label});
            m.push_back({in.gearbox->f_gear, row.second_color, true, row.multiples_label});
            continue;
        }
        // Without bearing frequencies a bearing row adds no mark; this test also guards the
        // dereference below.
        if (row.at == MarkRow::At::Bearing && !in.bearing) continue;
        const double f = row.at == MarkRow::At::Bearing ? (*in.bearing).*row.bearing : in.f0;
        m.push_back({f, row.color, true, row.first_label});
        // With last = 3 and f = 25 this adds 50 and 75, and only 50 carries the label.
        for (int h = 2; h <= row.last; ++h)
            m.push_back({h * f, row.color, false, h == 2 ? row.multiples_label : ""});
    }
    return m;
}

}  // namespace vibsim
