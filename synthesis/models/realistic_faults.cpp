// The realistic machine's faults, a model each (a column of the fault table): the shape of its
// lines and its impacts, drawn from the fault's own stream, then scaled to the overall
// velocity its severity stands for.
#include "constants.h"
#include "faults.h"
#include "realistic_record.h"

namespace vibsim::realistic_models {

using detail::RealisticRecord;

void imbalance(RealisticRecord& rec, double s, RandomSource& d) {
    const double a1 = d.uniform(0.85, 1.1), a2 = d.uniform(0.3, 0.5);
    rec.shape() = {{1.0, a1}, {2.0, a2}};
    rec.scaled(s * rec.severe, 0, 1, 0, 0);
}

void misalignment_parallel(RealisticRecord& rec, double s, RandomSource& d) {
    const double a1 = d.uniform(0.05, 0.1), a2 = d.uniform(1.9, 2.5), a3 = d.uniform(0.3, 0.5);
    rec.shape() = {{1.0, a1}, {2.0, a2}, {3.0, a3}};
    rec.scaled(s * rec.severe, 0, 1, 0, 0);
}

void misalignment_angular(RealisticRecord& rec, double s, RandomSource& d) {
    const double a1 = d.uniform(0.2, 0.4), a2 = d.uniform(1.4, 1.7), a3 = d.uniform(0.7, 0.9);
    rec.shape() = {{1.0, a1}, {2.0, a2}, {3.0, a3}};
    rec.scaled(s * rec.severe, 0, 1, 0, 0);
}

void bpfo(RealisticRecord& rec, double s, RandomSource& d) {
    const double gh = d.uniform(0.85, 1.15);
    std::vector<RealisticLine>& shape = rec.shape();
    shape.clear();
    if (rec.harmonic_lines())
        for (int h = 1; h <= 4; ++h)
            shape.push_back({h * rec.b.bpfo, gh * (h <= 2 ? 0.6 : h == 3 ? 0.4 : 0.2)});
    // The defect sits at the centre of the load zone: every impact has the full load.
    const double amp = rec.scaled(s * rec.severe, rec.b.bpfo, kTwoPi, 3.3, 0.0);
    rec.impacts(d, rec.b.bpfo, kTwoPi, amp, 0.0, 0.0, rec.r.rates[0]);
}

void bpfi(RealisticRecord& rec, double s, RandomSource& d) {
    const double psi0 = d.uniform(0.0, kTwoPi);
    std::vector<RealisticLine>& shape = rec.shape();
    shape.clear();
    if (rec.harmonic_lines()) {
        const double harm[] = {1.2, 0.7, 0.4}, side[] = {0.2, 0.5, 1.0, 0.5, 0.2};
        for (int h = 1; h <= 3; ++h)
            for (int k = -2; k <= 2; ++k)
                shape.push_back({h * rec.b.bpfi + k, harm[h - 1] * side[k + 2]});
    }
    // The defect turns with the shaft through the load zone, once a turn.
    const double amp = rec.scaled(s * rec.severe, rec.b.bpfi, kTwoPi, 4.9, 1.0);
    rec.impacts(d, rec.b.bpfi, kTwoPi, amp, 1.0, psi0, rec.r.rates[1]);
}

void bsf(RealisticRecord& rec, double s, RandomSource& d) {
    const double psi0 = d.uniform(0.0, kTwoPi);
    std::vector<RealisticLine>& shape = rec.shape();
    shape.clear();
    if (rec.harmonic_lines()) {
        const double harm[] = {1.2, 0.9, 0.7, 0.5}, side[] = {0.4, 1.0, 0.4};
        for (int h = 1; h <= 4; ++h)
            for (int k = -1; k <= 1; ++k)
                shape.push_back({h * rec.b.bsf + k * rec.b.ftf, harm[h - 1] * side[k + 1]});
    }
    // The element strikes a race every half spin, the outer and the inner in turn, and is
    // carried through the load zone by the cage.
    const double amp = rec.scaled(s * rec.severe, rec.b.bsf, kPi, -4.9, rec.b.ftf);
    rec.impacts(d, rec.b.bsf, kPi, amp, rec.b.ftf, psi0, rec.r.rates[2]);
}

void ftf(RealisticRecord& rec, double s, RandomSource& d) {
    const double gh = d.uniform(0.85, 1.15);
    const double amp[] = {1.2, 1.1, 0.9, 0.7};
    std::vector<RealisticLine>& shape = rec.shape();
    shape.clear();
    for (int h = 1; h <= 4; ++h) shape.push_back({h * rec.b.ftf, gh * amp[h - 1]});
    rec.scaled(s * rec.severe, 0, 1, 0, 0);
}

void gearbox_dist(RealisticRecord& rec, double s, RandomSource&) {
    const double amp[] = {0.2, 0.4, 0.6, 0.0, 0.6, 0.4, 0.2};
    std::vector<RealisticLine>& shape = rec.shape();
    shape.clear();
    for (int k = -3; k <= 3; ++k)
        if (k != 0) shape.push_back({rec.g.f_mesh + k * rec.g.f_pin, amp[k + 3]});
    rec.scaled(s * rec.severe, 0, 1, 0, 0);
}

void gearbox_local(RealisticRecord& rec, double s, RandomSource& d) {
    rec.shape().clear();
    // A damaged tooth meets its mate once a turn of the output wheel.
    const double amp = rec.scaled(s * rec.severe, rec.g.f_gear, kTwoPi, 2.0, 0.0);
    rec.impacts(d, rec.g.f_gear, kTwoPi, amp, 0.0, 0.0, rec.r.rates[3]);
}

// The running gear pair, a healthy part: its mesh and the output shaft's line.
void gear_pair(RealisticRecord& rec, double s, RandomSource&) {
    rec.shape() = {{rec.g.f_gear, 0.6}, {rec.g.f_mesh, 1.0}};
    rec.scaled(s * rec.healthy, 0, 1, 0, 0);
}

}  // namespace vibsim::realistic_models
