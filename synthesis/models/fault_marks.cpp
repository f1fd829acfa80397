/*
 * Walks the fault table and turns each switched-on fault into marks, so they come out in the
 * table's order. A row yields either the gear pair's two frequencies or one base frequency with
 * its multiples, and each batch gets its sweep band right after it is pushed.
 */
#include "fault_marks.h"

namespace vibsim {
std::vector<FaultMark> fault_marks(const MarkInputs& in) {
    std::vector<FaultMark> m;
    // Each mark's band: its frequency over the record's speed range.
    auto band = [&](std::size_t from, bool shaft) {
        // Factors on freq, not Hz: 0.9 and 1.1 give a 50 Hz mark the band 45 to 55 Hz.
        const double lo = shaft ? in.start_lo : in.mean_lo, hi = shaft ? in.start_hi : in.mean_hi;
        for (std::size_t i = from; i < m.size(); ++i) {
            m[i].sweep_lo = m[i].freq * lo;
            m[i].sweep_hi = m[i].freq * hi;
        }
    };
    for (const FaultInfo& fault : kFaultTable) {
        const MarkRow& row = fault.marks;
        if (row.at == MarkRow::At::None || !(in.faults.*fault.flag)) continue;
        if (row.at == MarkRow::At::GearPair) {
            if (!in.gearbox) continue;
            const std::size_t from = m.size();
            m.push_back({in.gearbox->f_mesh, row.color, true, row.first_label});
            m.push_back({in.gearbox->f_gear, row.second_color, true, row.multiples_label});
            band(from, false);
            continue;
        }
        if (row.at == MarkRow::At::Bearing && !in.bearing) continue;
        const double f = row.at == MarkRow::At::Bearing ? (*in.bearing).*row.bearing : in.f0;
        const std::size_t from = m.size();
        m.push_back({f, row.color, true, row.first_label});
        // With f = 25 and last = 3 this adds 50 and 75 Hz, and only the 50 is labelled; a last
        // below 2 adds none.
        for (int h = 2; h <= row.last; ++h)
            m.push_back({h * f, row.color, false, h == 2 ? row.multiples_label : ""});
        band(from, row.at == MarkRow::At::Shaft);
    }
    return m;
}

}  // namespace vibsim
