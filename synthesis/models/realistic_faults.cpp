// The realistic machine's faults, a model each (a column of the fault table), drawn from the
// fault's own stream: the shaft's faults as lines at the velocity their severity stands for;
// the bearing's and the gear's local faults as trains of force pulses through the structure's
// modes, their force growing with the defect's size (the severity) and with the speed; the
// gear pair as the lines of its mesh from its transmission error, through the housing.
#include <cmath>

#include "constants.h"
#include "faults.h"
#include "realistic_record.h"
#include "record_math.h"

namespace vibsim::realistic_models {

using detail::Contact;
using detail::ImpactTrain;
using detail::RealisticRecord;

namespace {

// The peak of a bearing defect's force pulse at severity 1 and the reference speed, in m/s^2
// per unit of a mode's gain: a severe outer-race defect of the default machine at 25 Hz rings
// its default mode (3 kHz, zeta 0.106) to some 10 m/s^2 RMS, the background's reference.
constexpr double kBearingImpact = 100.0;
// A broken or chipped tooth's force pulse at severity 1, the reference speed and the rated load.
constexpr double kToothImpact = 60.0;
// The mesh's acceleration at its fundamental under the rated load, through the housing's mass
// line (m/s^2, amplitude).
constexpr double kMesh = 0.5;
// The plain lines of the harmonic waveform, asked for by name: a fraction of the force pulse's
// peak (a teaching view of the fault's frequencies, not a measured one).
constexpr double kLineShare = 0.02;

// The impulsive faults' force at severity s: the defect's size sets how far an element drops
// into the spall and so how hard it meets the far edge (in proportion, for the small spalls
// this covers), the speed how fast.
double bearing_force(const RealisticRecord& rec, double s) {
    return kBearingImpact * s * rec.speed_ratio;
}

// The defect's plain lines (harmonic waveform only), of relative heights `heights`, at
// harmonics 1.. of `ratio`, each with sidebands at `side_ratio` of relative heights `side`.
template <std::size_t H, std::size_t S>
void harmonic_shape(RealisticRecord& rec, double ratio, const double (&heights)[H],
                    double side_ratio, const double (&side)[S], double scale) {
    std::vector<RealisticLine>& shape = rec.shape();
    shape.clear();
    rec.source(Source::Bearing);
    if (!rec.harmonic_lines()) return;
    const int half = static_cast<int>(S / 2);
    for (std::size_t h = 0; h < H; ++h)
        for (int k = -half; k <= half; ++k)
            shape.push_back({static_cast<double>(h + 1) * ratio + k * side_ratio,
                             scale * heights[h] * side[std::size_t(k + half)]});
    rec.through_housing(1.0);
}

}  // namespace

namespace {

// A shaft fault's 1x and 2x of drawn heights from [lo1, hi1] and [lo2, hi2], from `source`, at
// the velocity its severity stands for.
void first_two(RealisticRecord& rec, double s, RandomSource& d, Source source, double lo1,
               double hi1, double lo2, double hi2) {
    const double a1 = d.uniform(lo1, hi1), a2 = d.uniform(lo2, hi2);
    rec.shape() = {{1.0, a1}, {2.0, a2}};
    rec.source(source);
    rec.at_velocity(s * rec.severe);
}

}  // namespace

void imbalance(RealisticRecord& rec, double s, RandomSource& d) {
    first_two(rec, s, d, Source::Static, 0.85, 1.1, 0.3, 0.5);
}

void misalignment_parallel(RealisticRecord& rec, double s, RandomSource& d) {
    const double a1 = d.uniform(0.05, 0.1), a2 = d.uniform(1.9, 2.5), a3 = d.uniform(0.3, 0.5);
    rec.shape() = {{1.0, a1}, {2.0, a2}, {3.0, a3}};
    rec.source(Source::Parallel);
    rec.at_velocity(s * rec.severe);
}

void misalignment_angular(RealisticRecord& rec, double s, RandomSource& d) {
    const double a1 = d.uniform(0.2, 0.4), a2 = d.uniform(1.4, 1.7), a3 = d.uniform(0.7, 0.9);
    rec.shape() = {{1.0, a1}, {2.0, a2}, {3.0, a3}};
    rec.source(Source::Angular);
    rec.at_velocity(s * rec.severe);
}

void bpfo(RealisticRecord& rec, double s, RandomSource& d) {
    const double force = bearing_force(rec, s);
    const double gh = d.uniform(0.85, 1.15);
    const double heights[] = {0.6, 0.6, 0.4, 0.2}, alone[] = {1.0};
    // The defect sits at its angle from the load line: every impact has the load there.
    const double at = rec.in.realistic.outer_angle_deg * kPi / 180.0;
    harmonic_shape(rec, rec.b.bpfo, heights, 0.0, alone,
                   gh * kLineShare * force * rec.outer_load(at));
    ImpactTrain t{rec.b.bpfo, kTwoPi, force};
    t.angle = at;
    rec.impacts(d, t, rec.r.rates[0]);
}

void bpfi(RealisticRecord& rec, double s, RandomSource& d) {
    const double force = bearing_force(rec, s);
    const double heights[] = {1.2, 0.7, 0.4}, side[] = {0.2, 0.5, 1.0, 0.5, 0.2};
    harmonic_shape(rec, rec.b.bpfi, heights, 1.0, side, 0.5 * kLineShare * force);
    // The defect turns with the shaft through the load zone, once a turn.
    ImpactTrain t{rec.b.bpfi, kTwoPi, force, Contact::Turning, 1.0};
    rec.impacts(d, t, rec.r.rates[1]);
}

void bsf(RealisticRecord& rec, double s, RandomSource& d) {
    const double force = bearing_force(rec, s);
    const double heights[] = {1.2, 0.9, 0.7, 0.5}, side[] = {0.4, 1.0, 0.4};
    harmonic_shape(rec, 2.0 * rec.b.bsf, heights, rec.b.ftf, side, 0.3 * kLineShare * force);
    // The element meets a race every half spin, the outer and the inner in turn, while its
    // defect faces them, and is carried through the load zone by the cage.
    ImpactTrain t{rec.b.bsf, kPi, force, Contact::Element, rec.b.ftf};
    rec.impacts(d, t, rec.r.rates[2]);
}

void ftf(RealisticRecord& rec, double s, RandomSource& d) {
    const double gh = d.uniform(0.85, 1.15);
    const double amp[] = {1.2, 1.1, 0.9, 0.7};
    std::vector<RealisticLine>& shape = rec.shape();
    shape.clear();
    for (int h = 1; h <= 4; ++h) shape.push_back({h * rec.b.ftf, gh * amp[h - 1]});
    rec.source(Source::Bearing);
    rec.at_velocity(s * rec.severe);
}

namespace {

// The gear pair's transmission error, the excitation of its mesh (Welbourn; Randall's "A new
// method of modeling gear faults", 1982): under load the teeth deflect by the load over the
// mesh stiffness, which alternates between two pairs in contact and one, a square wave of
// the contact ratio's fraction of double contact. Its harmonics' heights relative to the
// first are |sin(pi h (c - 1))| / (h sin(pi (c - 1))), c = 1.6: 1, 0.31, 0.21, 0.25; the
// teeth's profile errors add kProfile / h whatever the load.
constexpr int kMeshHarmonics = 4;
constexpr double kContactRatio = 1.6, kProfile = 0.2;
// Each shaft's runout and eccentricity modulate the mesh: sidebands of index kRunout.
constexpr double kRunout = 0.1;

double mesh_harmonic(int h, double load) {
    const double c = kContactRatio - 1.0;
    const double stiffness = std::fabs(rmath::sin(kPi * h * c)) / (h * rmath::sin(kPi * c));
    return kMesh * (load * stiffness + kProfile / h);
}

// The mesh's harmonics with their sidebands at both shafts' speeds, as lines of the shape:
// around each harmonic, `orders` sidebands of the pinion's of index index_k (k = 1..) and one
// of the gear's of index kRunout.
template <std::size_t K>
void mesh_lines(RealisticRecord& rec, double load, const double (&pinion_index)[K],
                bool with_carrier) {
    std::vector<RealisticLine>& shape = rec.shape();
    shape.clear();
    rec.source(Source::Gear);
    const GearboxFreqs& g = rec.g;
    for (int h = 1; h <= kMeshHarmonics; ++h) {
        const double a = mesh_harmonic(h, load), centre = h * g.f_mesh;
        if (with_carrier) {
            shape.push_back({centre, a});
            for (const int side : {-1, 1})
                shape.push_back({centre + side * g.f_gear, a * kRunout / 2});
        }
        for (std::size_t k = 0; k < K; ++k)
            for (const int side : {-1, 1})
                shape.push_back({centre + side * double(k + 1) * g.f_pin, a * pinion_index[k] / 2});
    }
    rec.through_housing(1.0);
}

// The share of its rated load the gear pair carries: the running gear pair's severity.
double gear_load(const RealisticRecord& rec) {
    static const std::size_t row = [] {
        std::size_t k = 0;
        while (kFaultTable[k].flag != &FaultSwitches::gearbox) ++k;
        return k;
    }();
    return rec.in.realistic.severity[row];
}

}  // namespace

void gearbox_dist(RealisticRecord& rec, double s, RandomSource&) {
    // Wear, pitting or a run-out over the whole wheel raise the sidebands at the pinion's
    // speed, of several orders (the carrier stays as the load sets it).
    const double index[] = {0.8 * s, 0.5 * s, 0.3 * s};
    mesh_lines(rec, gear_load(rec), index, false);
}

void gearbox_local(RealisticRecord& rec, double s, RandomSource& d) {
    rec.shape().clear();
    // A damaged tooth meets its mate once a turn of the output wheel, harder under load.
    const double load = gear_load(rec);
    ImpactTrain t{rec.g.f_gear, kTwoPi, kToothImpact * s * rec.speed_ratio * (0.5 + 0.5 * load)};
    t.source = Source::Gear;
    rec.impacts(d, t, rec.r.rates[3]);
}

// The running gear pair, a healthy part: its mesh and harmonics from the transmission error
// at its load, with both shafts' runout.
void gear_pair(RealisticRecord& rec, double s, RandomSource&) {
    const double index[] = {kRunout};
    mesh_lines(rec, s, index, true);
}

// The faults that phase and direction tell apart, at the shaft faults' levels by severity. On
// the reference channel a couple imbalance shows as a static one (a 1x with a little 2x), a
// bent shaft as a dominant 1x with a 2x; their sources carry them to the other channels.
void imbalance_couple(RealisticRecord& rec, double s, RandomSource& d) {
    first_two(rec, s, d, Source::Couple, 0.85, 1.1, 0.3, 0.5);
}

void bent_shaft(RealisticRecord& rec, double s, RandomSource& d) {
    first_two(rec, s, d, Source::Bent, 0.7, 0.9, 0.3, 0.5);
}

// Looseness of the drive end's housing: many harmonics of 1x and the half orders, vertical.
void looseness(RealisticRecord& rec, double s, RandomSource& d) {
    const double g = d.uniform(0.85, 1.15);
    std::vector<RealisticLine>& shape = rec.shape();
    shape.clear();
    for (const LoosenessLine& l : kLoosenessLines) shape.push_back({l.order, g * l.amp});
    rec.source(Source::Looseness);
    rec.at_velocity(s * rec.severe);
}

}  // namespace vibsim::realistic_models
