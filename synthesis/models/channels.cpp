#include "channels.h"

#include <algorithm>
#include <cmath>

#include "constants.h"
#include "record_math.h"
#include "shaft_angle.h"

namespace vibsim {

bool parse_channels(const std::string& text, std::vector<ChannelId>& out, std::string& bad) {
    out.clear();
    if (text == "all") {
        for (const ChannelInfo& c : kChannels) out.push_back(c.id);
        return true;
    }
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        const std::string name =
            text.substr(from, comma == std::string::npos ? comma : comma - from);
        const ChannelInfo* found = nullptr;
        for (const ChannelInfo& c : kChannels)
            if (name == c.name) found = &c;
        if (!found) {
            bad = name;
            return false;
        }
        out.push_back(found->id);
        if (comma == std::string::npos) return true;
        from = comma + 1;
    }
}

std::string channel_names(const std::vector<ChannelId>& channels) {
    std::string s;
    for (const ChannelId c : record_channels(channels)) {
        if (!s.empty()) s += ',';
        s += channel_info(c).name;
    }
    return s;
}

std::vector<ChannelId> record_channels(const std::vector<ChannelId>& asked) {
    return asked.empty() ? std::vector<ChannelId>{kReferenceChannel} : asked;
}

void tacho_channel(const ShaftAngle& angle, std::size_t n, double step, std::vector<double>& out) {
    out.assign(n, 0.0);
    const double t_end = static_cast<double>(n) * step;
    for (double k = 0;; ++k) {
        const double on = angle.time_of(kTwoPi * k);
        if (!(on < t_end)) break;
        const double off = angle.time_of(kTwoPi * k + kTachoWidth);
        // The samples from the pulse's rise (the shaft at a whole turn) to its fall.
        const double first = std::ceil(on / step),
                     last = std::min(std::ceil(off / step), double(n));
        for (double i = first; i < last; ++i) out[static_cast<std::size_t>(i)] = kTachoHigh;
    }
}

namespace {

using cplx = std::complex<double>;

// Each pedestal's direction a mode of its own against the shaft's low orders (horizontal the
// softest, as a pedestal's usually is; axial between): its receptance 1 / (1 - r^2 + 2 i zeta r)
// at r = f / f_n, so that a turning force's horizontal and vertical lines differ in height and
// lag by what each direction's stiffness and mass make of them, most near a resonance.
constexpr double kPedestal[3] = {40.0, 90.0, 70.0};  // Hz: horizontal, vertical, axial
constexpr double kPedestalZeta = 0.1;

cplx pedestal(Direction d, double f) {
    const double r = f / kPedestal[static_cast<int>(d)];
    return 1.0 / cplx(1.0 - r * r, 2.0 * kPedestalZeta * r);
}

// How a rotor's force divides between the two bearings, radially and axially (relative to the
// drive end's radial share 1), for a rigid rotor of span L with its mass midway and the
// coupling a quarter span beyond the drive end's bearing:
// - a turning force at the rotor's mass: equal reactions, in phase (static imbalance);
// - a turning couple: equal and opposite (couple imbalance, 180 degrees);
// - a bow: radially as a mass, and its journals' slopes at the two ends opposite, which rock
//   both housings axially against each other (a bent shaft: axial 180 degrees end to end);
// - an offset coupling's radial force beyond the drive end: R1 = F (1 + a / L), R2 = -F a / L,
//   the far end smaller and opposite (parallel misalignment: radial 180 degrees);
// - an angled coupling's bending moment M: R1 = -R2 = M / L (180 degrees), and its axial push
//   at the drive end (angular misalignment's high axial 1x, the far end moving with it).
struct Shares {
    double radial[2], axial[2];
};

Shares rotor_shares(Source s, double order) {
    switch (s) {
        case Source::Static:
            return {{1.0, 1.0}, {0.1, 0.1}};
        case Source::Couple:
            return {{1.0, -1.0}, {0.1, -0.1}};
        case Source::Bent:
            return {{1.0, 1.0}, {0.9, -0.9}};
        case Source::Parallel:
            return {{1.0, -0.4}, {0.25, 0.1}};
        case Source::Angular: {
            const double a = std::fabs(order - 1.0) < 0.5   ? 3.0
                             : std::fabs(order - 2.0) < 0.5 ? 0.5
                                                            : 0.3;
            return {{1.0, -1.0}, {a, 0.5 * a}};
        }
        default:
            return {{1.0, 1.0}, {0.0, 0.0}};
    }
}

// The phase of a line of f Hz delayed by dt seconds: e^(-i 2 pi f dt).
cplx delayed(double f, double dt) {
    double s, c;
    rmath::sincos(-kTwoPi * f * dt, s, c);
    return {c, s};
}

}  // namespace

double structure_share(Direction d) {
    // An impact's ring and the high lines leave the housing mostly along the load line (the
    // reference), less across it, least along the shaft.
    static constexpr double kShare[3] = {0.6, 1.0, 0.35};
    return kShare[static_cast<int>(d)];
}

cplx channel_gain(Source s, double f, double order, ChannelId id) {
    const ChannelInfo& c = channel_info(id);
    const int end = c.point == Point::DriveEnd ? 0 : 1;
    switch (s) {
        case Source::Bearing:
        case Source::Gear: {
            // Structure-borne from the drive end's bearing (the reference hears it at its own
            // housing) or from the mesh beside the far one (the reference hears it across).
            const double share = structure_share(c.direction);
            if (end == 0) return share;
            return s == Source::Bearing ? share * kPathGain * delayed(f, kPathDelay)
                                        : share * kGearNear * delayed(f, -kPathDelay);
        }
        case Source::Looseness: {
            // A housing lifting off its seat moves along the lift: vertically, in phase in
            // every direction; the far end only by what the frame carries across.
            static constexpr double kLift[3] = {0.25, 1.0, 0.1};
            return kLift[static_cast<int>(c.direction)] * (end == 0 ? 1.0 : 0.15);
        }
        default:
            break;
    }
    // A force turning with the shaft at this order: its horizontal part leads its vertical
    // one by a quarter turn, each direction through its pedestal's receptance (as a ratio to
    // the vertical one, which the reference's levels already contain).
    const Shares sh = rotor_shares(s, order);
    const cplx v = pedestal(Direction::Vertical, f);
    switch (c.direction) {
        case Direction::Vertical:
            return sh.radial[end];
        case Direction::Horizontal:
            return sh.radial[end] * cplx(0.0, 1.0) * (pedestal(Direction::Horizontal, f) / v);
        case Direction::Axial:
            return sh.axial[end] * (pedestal(Direction::Axial, f) / v);
    }
    return 0.0;
}

}  // namespace vibsim
