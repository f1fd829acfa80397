// The realistic machine's record: the shaft's integrated angle drives every line and every
// impact; impacts at exact times with random slip, weighted by the load zone, each a force
// pulse ringing the structure's modes; severities; the machine's own background.
#include <algorithm>
#include <cmath>
#include <complex>

#include "constants.h"
#include "cycle.h"
#include "harmonic_sum.h"
#include "indicators.h"
#include "realistic.h"
#include "realistic_parts.h"
#include "realistic_record.h"
#include "record_math.h"
#include "time_grid.h"

namespace vibsim {

double load_factor(double psi, double eps, bool rollers) {
    // Stribeck's distribution, psi from the load line: the load-deflection exponent of a
    // point contact (balls, Hertz: 3/2) or of a line contact (rollers, Palmgren: 10/9).
    const double bracket = 1.0 - (1.0 - rmath::cos(psi)) / (2.0 * eps);
    if (!(bracket > 0)) return 0.0;
    return rollers ? rmath::pow(bracket, 10.0 / 9.0) : rmath::pow(bracket, 1.5);
}

namespace {

using Line = RealisticLine;

// A standard normal draw cut at +-3 (drawn again beyond), so that no spacing can reverse.
double cut_normal(RandomSource& rng) {
    for (;;) {
        const double xi = rng.normal();
        if (std::fabs(xi) <= 3.0) return xi;
    }
}

// The modes a record rings: the model's, each drawn from its range where it has one (from a
// stream of its own, taken only then, so that fixed modes leave every draw as it was); the
// rest zero.
std::array<StructuralMode, 3> record_modes(const RealisticModel& m, RandomSource& rng) {
    std::array<StructuralMode, 3> out{};
    out.fill(StructuralMode{0, 0, 0});
    bool drawn = false;
    for (int k = 0; k < m.mode_count; ++k) drawn = drawn || m.modes[std::size_t(k)].drawn();
    RandomSource d(drawn ? rng.next_seed() : 0);
    auto from = [&d](double lo, double hi) { return hi > 0 ? d.uniform(lo, hi) : lo; };
    for (int k = 0; k < m.mode_count; ++k) {
        const StructuralMode& s = m.modes[static_cast<std::size_t>(k)];
        out[std::size_t(k)] = {from(s.f, s.f_to), from(s.zeta, s.zeta_to), from(s.gain, s.gain_to)};
    }
    return out;
}

// The force of an impact: a raised-cosine pulse of kPulse seconds, f(u) = sin^2(pi u / kPulse)
// times its peak, the order of a Hertzian contact's duration as an element meets the far edge
// of a spall (Sawalhi and Randall). Finite, so that the structure's response is smooth and its
// spectrum falls off above some 1 / kPulse.
constexpr double kPulse = 1e-4;

// The force pulse's transform at a mode, G(u) = integral over [0, u] of f(s) e^(-lambda s) ds
// for the unit pulse (f = (1 - cos q s) / 2, q = 2 pi / kPulse):
// G(u) = [E(-lambda) - E(iq - lambda) / 2 - E(-iq - lambda) / 2] / 2, E(mu) = (e^(mu u) - 1) / mu.
// A mode x'' + 2 sigma x' + w^2 x = gain f(t) answers it with the acceleration
// x''(u) = gain [f(u) + Im(lambda^2 e^(lambda u) G(u)) / w_d], lambda = -sigma + i w_d
// (the convolution with the impulse response e^(-sigma t) sin(w_d t) / w_d, differentiated
// twice). Its velocity starts and ends at rest, so the acceleration has no net area: the
// record's mean stays at zero and its spectrum falls as w^2 below the mode, as an
// accelerometer's does. Multiplied out, e^(lambda u) G(u) is a sum of E = e^(lambda u),
// P = e^(i q u) and its conjugate, whence ModeStep's constants. Each mode's, at the grid's
// step, into `out`.
void mode_steps(const std::array<StructuralMode, 3>& modes, int count, double step,
                std::vector<ModeStep>& out) {
    out.clear();
    const std::complex<double> iq(0.0, kTwoPi / kPulse);
    for (int k = 0; k < count; ++k) {
        const StructuralMode& s = modes[static_cast<std::size_t>(k)];
        const double w = kTwoPi * s.f;
        const double decay = s.zeta * w, wd = w * std::sqrt(1.0 - s.zeta * s.zeta);
        const std::complex<double> lambda(-decay, wd), l2 = lambda * lambda / wd;
        const std::complex<double> k0 = 0.5 * l2 / lambda, kp = 0.25 * l2 / (iq - lambda),
                                   km = 0.25 * l2 / (-iq - lambda);
        // The ring's phasor at the pulse's end, over e^(lambda kPulse): with P = 1 there.
        const std::complex<double> end = rmath::exp(lambda * kPulse);
        const std::complex<double> after =
            s.gain * (k0 * (end - 1.0) - (kp + km) * (1.0 - end)) / end;
        const double cut = rmath::log(1e5) / decay + kPulse;
        out.push_back({lambda, s.gain, k0, kp, km, after, rmath::exp(lambda * step),
                       rmath::exp(iq * step), static_cast<std::size_t>(std::ceil(cut / step)) + 1});
    }
}

// y += amp x the structure's response to a pulse that begins at time tk (s), evaluated at the
// exact offsets of the samples after it.
void add_pulse(RecordView y, double step, double tk, double amp,
               const std::vector<ModeStep>& modes) {
    const std::size_t n = y.size();
    const double first = std::ceil(tk / step);
    if (!(first < static_cast<double>(n))) return;
    const std::size_t i0 = first < 0 ? 0 : static_cast<std::size_t>(first);
    const double u0 = static_cast<double>(i0) * step - tk;
    double s0, c0;
    rmath::sincos(kTwoPi / kPulse * u0, s0, c0);
    const std::complex<double> p0(c0, s0);  // std::polar(1, .), whose products by 1 are exact
    for (const ModeStep& m : modes) {
        const std::size_t end = std::min(n, i0 + m.length);
        std::complex<double> e = rmath::exp(m.lambda * u0), p = p0;
        std::size_t i = i0;
        const double g = amp * m.gain;
        for (double u = u0; i < end && u < kPulse; ++i, u = static_cast<double>(i) * step - tk) {
            const std::complex<double> ring =
                m.k0 * (e - 1.0) - m.kp * (p - e) - m.km * (std::conj(p) - e);
            y[i] += g * (0.5 * (1.0 - p.real()) + ring.imag());
            e *= m.turn;
            p *= m.spin;
        }
        std::complex<double> z = amp * m.after * e;
        for (; i < end; ++i) {
            y[i] += z.imag();
            z *= m.turn;
        }
    }
}

// Paul Kellet's filter, white to pink (-3 dB an octave) within 0.05 dB over nine octaves
// below a quarter of the rate: a fixed recursion, so that a seed gives the same noise.
void make_pink(std::vector<double>& w) {
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (double& x : w) {
        const double white = x;
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        x = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
        b6 = white * 0.115926;
    }
}

// y[i] += sum of amp sin(ratio theta(t_i)) over the lines, for a speed that changes. Over a
// block of samples the angle is taken as a cubic in the sample index (a ramp's is a quadratic:
// exact; for a fluctuation its fourth-order term stays below some 1e-8 rad a radian of line
// phase over a block of 64), so each line's phasor e^(i ratio theta) is advanced by finite
// differences: a rotation that rotates, whose rotation rotates (a ramp's rotation rotates by
// a constant), two or three complex multiplies a sample instead of a sine, eight lines side by
// side in the vector kernel of the harmonic sum's processors (step_lines_over_angle). Every
// block starts again from the exact angle: a ramp's every kHarmonicBlock samples (its
// rounding stays below 1e-10 rad over one), a fluctuation's every 64.
void add_lines_over_angle(RecordView y, double step, const ShaftAngle& angle,
                          const std::vector<Line>& lines, std::vector<double>& scratch) {
    const bool cubic = angle.profile() != SpeedProfile::Ramp;
    const std::size_t block = cubic ? 64 : kHarmonicBlock;
    const std::size_t m = (lines.size() + 7) / 8 * 8, n = y.size();
    // Eight arrays of m lines; the lines past the last stay at z = 0, adding nothing.
    scratch.assign(8 * m, 0.0);
    double* zr = scratch.data();
    double* zi = zr + m;
    double* wr = zi + m;
    double* wi = wr + m;
    double* cr = wi + m;
    double* ci = cr + m;
    double* er = ci + m;
    double* ei = er + m;
    for (std::size_t i0 = 0; i0 < n; i0 += block) {
        const double t0 = static_cast<double>(y.first() + i0) * step;
        const double a0 = angle.angle(t0);
        const double s1 = angle.advance(t0, step), s2 = angle.advance(t0, 2 * step),
                     s3 = angle.advance(t0, 3 * step);
        // The forward differences at the block's start: theta_i = a0 + i d1 + i(i-1)/2 d2 +
        // i(i-1)(i-2)/6 d3 is what the three rotations make.
        const double d1 = s1, d2 = s2 - 2 * s1, d3 = cubic ? s3 - 3 * s2 + 3 * s1 : 0.0;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const double q = lines[l].ratio, a = lines[l].amp, b = lines[l].quad;
            double s0, c0;
            rmath::sincos(q * a0, s0, c0);
            if (b == 0) {
                zr[l] = a * c0;
                zi[l] = a * s0;
            } else {  // (a + i b) e^(i q theta)
                zr[l] = a * c0 - b * s0;
                zi[l] = a * s0 + b * c0;
            }
            rmath::sincos(q * d1, wi[l], wr[l]);
            rmath::sincos(q * d2, ci[l], cr[l]);
            rmath::sincos(q * d3, ei[l], er[l]);
        }
        step_lines_over_angle(y.data() + i0, std::min(block, n - i0), m, scratch.data(), cubic);
    }
}

// The shaft faults' levels: a fault of severity 1 at kSevere x the C/D boundary of the class
// (zone D), so that severity 0.3 stands at 0.336 x C/D, within zone B of every class (A/B is
// 0.16, B/C 0.39 to 0.40 x C/D); a healthy shaft at kHealthy x A/B, deep in zone A. Each by
// the velocity of its own lines, whatever band they fall in.
constexpr double kSevere = 1.12, kHealthy = 0.15;

}  // namespace

namespace {

double rms(const double* y, std::size_t n) {
    double s = 0;
    for (std::size_t i = 0; i < n; ++i) s += y[i] * y[i];
    return n ? std::sqrt(s / static_cast<double>(n)) : 0.0;
}

// The lines cost some ten nanoseconds a sample each: worth a thread from four blocks on.
constexpr std::size_t kLinePart = 4 * kHarmonicBlock;

// Lines [from, end) of the record's onto `to`, over the shaft's angle: at a constant speed a
// sum of sines on the grid; otherwise each line at its angle, sample by sample. Both in parts
// of whole harmonic blocks over the workspace's threads, which give the whole record's bits.
void add_record_lines(RecordView to, double step, const ShaftAngle& angle, double f_start,
                      std::size_t from, std::size_t end, detail::RealisticScratch& rs,
                      CycleWorkspace& ws, const std::vector<Line>* phased = nullptr) {
    struct Job {
        RecordView to;
        double step;
        const ShaftAngle& angle;
        const std::vector<Line>& lines;
        detail::RealisticScratch& rs;
    };
    if (angle.constant()) {
        std::vector<Tone>& tones = rs.tones;
        tones.clear();
        if (phased)
            for (const Line& l : *phased) tones.push_back({l.ratio * f_start, l.amp, l.quad});
        else
            for (std::size_t i = from; i < end; ++i)
                tones.push_back({rs.lines[i].ratio * f_start, rs.lines[i].amp});
        Job job{to, step, angle, rs.lines, rs};
        ws.in_parts(
            to.size(),
            [](void* arg, std::size_t, std::size_t lo, std::size_t hi) {
                const Job& j = *static_cast<Job*>(arg);
                const std::vector<Tone>& t = j.rs.tones;
                const RecordView part = j.to.part(lo, hi);
                add_harmonic_sum(part.data(), part.size(), j.step, t.data(), t.size(),
                                 part.first());
            },
            &job, kLinePart);
        return;
    }
    const bool all = from == 0 && end == rs.lines.size();
    if (!all && !phased)
        rs.shape.assign(rs.lines.begin() + static_cast<std::ptrdiff_t>(from),
                        rs.lines.begin() + static_cast<std::ptrdiff_t>(end));
    rs.phasors.resize(ws.part_count(to.size(), kLinePart));
    Job job{to, step, angle, phased ? *phased : all ? rs.lines : rs.shape, rs};
    ws.in_parts(
        to.size(),
        [](void* arg, std::size_t k, std::size_t lo, std::size_t hi) {
            const Job& j = *static_cast<Job*>(arg);
            add_lines_over_angle(j.to.part(lo, hi), j.step, j.angle, j.lines, j.rs.phasors[k]);
        },
        &job);
}

// The machine's background, from its own stream and independent of its faults (Randall and
// Antoni's "background noise", the rest of the machine heard through the same structure):
// - structure-borne noise: broadband (white or pink) plus the same noise through each mode's
//   resonance (a band-pass of the mode's frequency and damping, kResonance x its gain at its
//   peak), so that the background's spectrum has the humps a healthy machine's has, scaled to
//   an RMS of kBackgroundReference x 10^(-SNR / 20);
// - the sensor's noise floor: white, kSensorFloor RMS (some 0.5 mg, a general-purpose
//   piezoelectric accelerometer's broadband noise), from a stream of its own.
// The structure's part into `out` (n samples), independent of the rest of the record: made
// beside it.
constexpr double kResonance = 1.0, kSensorFloor = 0.005;

void make_background(const RealisticModel& m, const std::array<StructuralMode, 3>& modes, int fs,
                     std::uint64_t seed, std::size_t n, std::vector<double>& w,
                     std::vector<double>& out) {
    w.assign(n, 0.0);
    RandomSource d(seed);
    d.add_normals(w.data(), n);
    if (m.noise == NoiseColor::Pink) make_pink(w);
    // The broadband part, then each resonance's band-pass of it (a biquad of unit peak gain,
    // Q = 1 / (2 zeta)) added.
    out.assign(w.begin(), w.end());
    for (int k = 0; k < m.mode_count; ++k) {
        const StructuralMode& s = modes[static_cast<std::size_t>(k)];
        const double w0 = kTwoPi * s.f / fs, alpha = rmath::sin(w0) * s.zeta;
        const double a0 = 1 + alpha, a1 = -2 * rmath::cos(w0) / a0, a2 = (1 - alpha) / a0;
        const double b0 = alpha / a0, g = kResonance * s.gain;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double x0 = w[i], v = b0 * (x0 - x2) - a1 * y1 - a2 * y2;
            x2 = x1, x1 = x0, y2 = y1, y1 = v;
            out[i] += g * v;
        }
    }
    const double drawn = rms(out.data(), n);
    const double scale =
        drawn > 0 ? kBackgroundReference * rmath::pow(10.0, -m.snr_db / 20.0) / drawn : 0.0;
    for (std::size_t i = 0; i < n; ++i) out[i] *= scale;
}

}  // namespace

void defect_impact_times(const ShaftAngle& a, double ratio, double spacing, double phase0,
                         double slip, double t_max, RandomSource& rng, std::vector<double>& out) {
    out.clear();
    double exact_before = 0, t = 0;
    for (long long k = 0;; ++k) {
        const double exact = a.time_of((phase0 + spacing * static_cast<double>(k)) / ratio);
        t = k == 0 ? exact : t + (exact - exact_before) * (1.0 + slip * cut_normal(rng));
        exact_before = exact;
        if (!(t <= t_max) || !(exact <= t_max + 1.0)) break;
        out.push_back(t);
    }
}

void set_overall_velocity(const RealisticModel& m, const std::vector<double>& f,
                          const std::vector<double>& mag, std::size_t n, CycleResult& r) {
    r.velocity_rms = overall_velocity(f, mag, n);
    r.zone = 1 + static_cast<int>(severity_zone(r.velocity_rms, m.machine_class));
}

void detail::RealisticRecord::at_velocity(double velocity) {
    double sum = 0;
    for (const RealisticLine& l : rs.shape) {
        const double v = l.amp / (kTwoPi * std::fabs(l.ratio) * r.f0c);
        sum += 0.5 * v * v;
    }
    const double k = sum > 0 ? velocity / std::sqrt(sum) : 0.0;
    for (const RealisticLine& l : rs.shape) rs.lines.push_back({l.ratio, k * l.amp});
}

double detail::RealisticRecord::housing_gain(double f) const {
    // A force on the housing moves its mass (the 1) and rings each mode by its amplification
    // r^2 / |1 - r^2 + 2 i zeta r| at r = f / f_mode (the modes' magnitudes added): a line in a
    // mode's band stands up to gain / (2 zeta) higher.
    double h = 1.0;
    for (int k = 0; k < in.realistic.mode_count; ++k) {
        const StructuralMode& s = r.modes[static_cast<std::size_t>(k)];
        const double q = f / s.f;
        h += s.gain * q * q / rmath::hypot(1.0 - q * q, 2.0 * s.zeta * q);
    }
    return h;
}

void detail::RealisticRecord::through_housing(double scale) {
    for (const RealisticLine& l : rs.shape)
        rs.lines.push_back({l.ratio, scale * l.amp * housing_gain(std::fabs(l.ratio) * r.f0c)});
}

namespace {

// A rolling element's spin axis wanders (Randall and Antoni): its defect meets the races only
// while it lies near the element's rolling track. The defect's angle from the track walks by
// kWander rad (standard deviation) a half spin; it strikes with 1 - |sin angle| / kTrack where
// that is positive, so that it strikes some two fifths of the time, in runs that come and go.
constexpr double kWander = 0.15, kTrack = 0.6;
// The inner race's impacts reach the sensor through the rolling elements and the outer race,
// each a further interface (McFadden and Smith): at kInnerPath of the outer race's. An
// outer-race defect outside the load zone is still passed by elements that their centrifugal
// force and the preload keep on it: at kUnloaded of the full load at least.
constexpr double kInnerPath = 0.5, kUnloaded = 0.05;

}  // namespace

double detail::RealisticRecord::outer_load(double at) const {
    return std::max(kUnloaded, load_factor(at, in.realistic.load_zone, in.bearing.rollers));
}

void detail::RealisticRecord::impacts(RandomSource& draw, const ImpactTrain& t, double& rate) {
    const RealisticModel& m = in.realistic;
    const bool rollers = in.bearing.rollers;
    const double phase0 = draw.uniform(0.0, t.spacing);
    const double psi0 = t.contact == Contact::Fixed ? 0.0 : draw.uniform(0.0, kTwoPi);
    double track = t.contact == Contact::Element ? draw.uniform(-kPi, kPi) : 0.0;
    std::vector<double>& times = rs.impact_times;
    defect_impact_times(angle, t.ratio, t.spacing, phase0, m.slip, in.t_max, draw, times);
    const double fixed = outer_load(t.angle);
    for (std::size_t k = 0; k < times.size(); ++k) {
        const double tk = times[k];
        // Each impact's strength about its mean: a normal draw cut at 3 deviations (so that it
        // stays positive), whose deviation the cut lowers to 0.98658 of the normal's.
        const double strength = 1.0 + m.impact_cv * cut_normal(draw) / 0.9865784;
        double weight = fixed;
        if (t.contact != Contact::Fixed)
            weight = load_factor(t.turn_ratio * angle.angle(tk) + psi0, m.load_zone, rollers);
        if (t.contact == Contact::Element) {
            track += kWander * draw.normal();
            weight *= std::max(0.0, 1.0 - std::fabs(rmath::sin(track)) / kTrack);
            if (k % 2 == 1) weight *= kInnerPath;  // the outer race and the inner in turn
        }
        if (!(weight > 0)) continue;
        add_pulse(into, step, tk, t.amp * strength * weight, rs.modes);
        // Heard at the far bearing across the frame: later from the drive end's bearing,
        // earlier (and louder) from the mesh beside it, through that housing's modes.
        if (rs.far_end) {
            const bool bearing = t.source == Source::Bearing;
            add_pulse(rs.far_housing, step, bearing ? tk + kPathDelay : tk - kPathDelay,
                      t.amp * strength * weight * (bearing ? kPathGain : kGearNear), rs.far_modes);
        }
    }
    if (times.size() >= 2)
        rate = static_cast<double>(times.size() - 1) / (times.back() - times.front());
}

namespace {

// A record's draws from the set's stream, in an order that may never change. The first draw
// is the speed's, as in the ideal machine; then each fault of the table draws from a stream
// of its own, so that switching one off (or its severity to 0) leaves every other component as
// it was. The streams' places are frozen: the first kFrozenFaultRows rows' before the noise's,
// a row added to the table after it (and after the modes' draws), so that a new fault changes
// no record of the others.
struct RecordDraws {
    double jitter;
    std::array<std::uint64_t, kFaultCount> seeds{};
    std::uint64_t noise_seed;
};
RecordDraws draw_record(const RealisticModel& m, RandomSource& rng, CycleResult& r) {
    RecordDraws d{1.0 + m.speed_spread * rng.uniform(-1.0, 1.0), {}, 0};
    for (std::size_t k = 0; k < kFrozenFaultRows; ++k) d.seeds[k] = rng.next_seed();
    d.noise_seed = rng.next_seed();
    r.modes = record_modes(m, rng);
    for (std::size_t k = kFrozenFaultRows; k < kFaultCount; ++k) d.seeds[k] = rng.next_seed();
    return d;
}

// What the record states of its timing: its mean speed and the frequencies that follow from
// it, its tacho, its speeds at both ends; the impact rates are filled as the trains are made.
void state_timing(const ShaftAngle& angle, const CycleInputs& in, CycleResult& r) {
    r.f0c = angle.mean_speed();
    r.bearing_freqs = bearing_kinematics(r.f0c, in.bearing);
    r.gearbox_freqs = gear_kinematics(r.f0c, in.gearbox);
    angle.tacho(r.tacho);
    r.speed_start = angle.speed(0.0);
    r.speed_end = angle.speed(in.t_max);
    std::fill(std::begin(r.rates), std::end(r.rates), 0.0);
}

// The components kept apart (when the workspace keeps them): each part's impacts go to its own
// record, its lines are the range [from, to) of the record's lines, and the record is their
// sum, in their order. Kept together, everything goes to the record itself.
class Parts {
  public:
    Parts(bool apart, const CycleInputs& in, std::size_t n, std::vector<std::vector<double>>& parts)
        : apart_(apart),
          names_(apart ? component_names(in) : std::vector<std::string>{}),
          parts_(parts),
          lines_(names_.size(), {0, 0}) {
        parts_.resize(names_.size());
        for (std::vector<double>& part : parts_) part.assign(n, 0.0);
    }
    // The named component starts: its impacts go to its part, its lines from here.
    void begin(const char* name, detail::RealisticRecord& rec) {
        if (!apart_) return;
        end(rec);
        at_ = static_cast<std::size_t>(std::find(names_.begin(), names_.end(), name) -
                                       names_.begin());
        rec.into = RecordView(parts_[at_]);
        lines_[at_].first = rec.rs.lines.size();
    }
    void end(const detail::RealisticRecord& rec) {
        if (apart_) lines_[at_].second = rec.rs.lines.size();
    }
    // The lines onto the record (kept apart: onto each part, then the parts' sum but the
    // noise's, which comes after).
    template <typename AddLines>
    void add_lines(RecordView y, std::size_t line_count, AddLines add) {
        if (!apart_) return add(y, 0, line_count);
        for (std::size_t c = 0; c < parts_.size(); ++c)
            if (lines_[c].second > lines_[c].first)
                add(RecordView(parts_[c]), lines_[c].first, lines_[c].second);
        for (const std::vector<double>& p : parts_)
            if (&p != &parts_.back() || names_.back() != "noise")
                for (std::size_t i = 0; i < y.size(); ++i) y[i] += p[i];
    }
    std::vector<double>* noise() { return apart_ ? &parts_.back() : nullptr; }

  private:
    const bool apart_;
    const std::vector<std::string> names_;
    std::vector<std::vector<double>>& parts_;
    std::vector<std::pair<std::size_t, std::size_t>> lines_;
    std::size_t at_ = 0;
};

// The far housing's modes: each of the drive end's at kFarModeRatio its frequency (below a
// tenth under the Nyquist frequency, where a resonance of the grid still rings).
std::array<StructuralMode, 3> far_modes(std::array<StructuralMode, 3> modes, int fs) {
    for (StructuralMode& m : modes) m.f = std::min(m.f * kFarModeRatio, 0.45 * fs);
    return modes;
}

// A channel's lines: each of the record's through its source's gain to the channel, less `less`
// times the line itself; those of the rotor's forces, or those that reach the housing through
// the structure (the bearing's and the mesh's, which differ between a housing's directions
// only by a factor).
bool structure_borne(Source s) { return s == Source::Bearing || s == Source::Gear; }
void channel_lines(const detail::RealisticScratch& rs, double f0c, ChannelId c, bool structure,
                   double less, std::vector<Line>& out) {
    out.clear();
    for (std::size_t k = 0; k < rs.sources.size(); ++k) {
        if (structure_borne(rs.sources[k].second) != structure) continue;
        const std::size_t end =
            k + 1 < rs.sources.size() ? rs.sources[k + 1].first : rs.lines.size();
        for (std::size_t i = rs.sources[k].first; i < end; ++i) {
            const Line& l = rs.lines[i];
            const std::complex<double> g =
                channel_gain(rs.sources[k].second, std::fabs(l.ratio) * f0c, std::fabs(l.ratio), c);
            const std::complex<double> net = g - less;
            if (net != 0.0) out.push_back({l.ratio, l.amp * net.real(), l.amp * net.imag()});
        }
    }
}

// What the channels beyond the reference need while the record is made.
struct ChannelNeeds {
    bool near = false, far = false;
};
ChannelNeeds channel_needs(const std::vector<ChannelId>& asked) {
    ChannelNeeds n;
    for (const ChannelId id : asked) {
        const ChannelInfo& c = channel_info(id);
        if (c.tacho || id == kReferenceChannel) continue;
        (c.point == Point::DriveEnd ? n.near : n.far) = true;
    }
    return n;
}

// Every channel asked for, into r.channels: the reference's record itself, the tacho, and each
// other one as its housing's structure-borne part (impacts and lines) in its direction, the
// rotor's lines through their sources' gains and a background of its own (its streams from
// `streams`, two a channel of the table whichever are asked, so that a channel's noise does not
// depend on the others).
struct ChannelJob {
    const CycleInputs& in;
    const ShaftAngle& angle;
    double f_start, step;
    bool noise;
};
void make_channels(const ChannelJob& job, RecordView y, RandomSource streams,
                   detail::RealisticScratch& rs, CycleWorkspace& ws, CycleResult& r) {
    const std::size_t n = y.size();
    std::array<std::uint64_t, 2 * kChannelCount> seeds{};
    for (std::uint64_t& s : seeds) s = streams.next_seed();
    const std::array<StructuralMode, 3> far = far_modes(r.modes, job.in.fs);
    // What reaches a housing through the structure, its impacts and the lines of its bearing
    // and mesh, made once for each housing and scaled to each of its directions: at the far
    // end its own impacts and those lines; at the drive end the reference's record before its
    // background (which holds them with the rotor's lines, taken out again channel by channel).
    if (channel_needs(job.in.channels).far) {
        channel_lines(rs, r.f0c, ChannelId::FarV, true, 0.0, rs.channel_lines);
        add_record_lines(rs.far_housing, job.step, job.angle, job.f_start, 0, 0, rs, ws,
                         &rs.channel_lines);
    }
    r.channels.resize(job.in.channels.size());
    for (std::size_t k = 0; k < job.in.channels.size(); ++k) {
        const ChannelInfo& c = channel_info(job.in.channels[k]);
        std::vector<double>& out = r.channels[k];
        if (c.id == kReferenceChannel) {
            out.assign(y.begin(), y.end());
            continue;
        }
        if (c.tacho) {
            tacho_channel(job.angle, n, job.step, out);
            continue;
        }
        const bool near = c.point == Point::DriveEnd;
        const std::vector<double>& housing = near ? rs.near_housing : rs.far_housing;
        const double share = structure_share(c.direction);
        out.resize(n);
        for (std::size_t i = 0; i < n; ++i) out[i] = share * housing[i];
        // The rotor's lines through the channel's gains (at the drive end less the reference's
        // own, which its record scaled by the share holds: their gain there is 1).
        channel_lines(rs, r.f0c, c.id, false, near ? share : 0.0, rs.channel_lines);
        add_record_lines(out, job.step, job.angle, job.f_start, 0, 0, rs, ws, &rs.channel_lines);
        if (!job.noise) continue;
        const std::size_t row = static_cast<std::size_t>(c.id);
        make_background(job.in.realistic, near ? r.modes : far, job.in.fs, seeds[2 * row], n,
                        rs.noise, rs.channel_noise);
        rs.floor.assign(n, 0.0);
        RandomSource(seeds[2 * row + 1]).add_normals(rs.floor.data(), n);
        for (std::size_t i = 0; i < n; ++i)
            out[i] += rs.channel_noise[i] + kSensorFloor * rs.floor[i];
    }
}

}  // namespace

CycleResult& make_realistic_record(const CycleInputs& in, RandomSource& rng, CycleWorkspace& ws,
                                   RecordView y) {
    CycleResult& r = ws.result;
    detail::RealisticScratch& rs = ws.realistic();
    const RealisticModel& m = in.realistic;
    const std::size_t n = record_length(in, ws);
    const double step = grid_step(n, in.t_max);
    const RecordDraws draws = draw_record(m, rng, r);

    const double f_start = in.f0 * draws.jitter;
    const ShaftAngle angle(m.speed, f_start, m.f_end * draws.jitter, m.depth, m.period, in.t_max);
    state_timing(angle, in, r);
    const FaultSwitches on = with_gear_pair(in.faults);
    r.gearbox_on = on.gearbox;

    // The kinematics as ratios to the shaft angle (frequency / shaft frequency).
    const double f1 = 1.0;
    const BearingFreqs b = bearing_kinematics(f1, in.bearing);
    const GearboxFreqs g = gear_kinematics(f1, in.gearbox);

    mode_steps(r.modes, m.mode_count, step, rs.modes);
    std::fill(y.begin(), y.end(), 0.0);
    // What the channels beyond the reference need as the faults are made: the sources of the
    // lines, and the far bearing's impacts through its own modes.
    if (in.channels.empty()) r.channels.clear();
    const ChannelNeeds needs = channel_needs(in.channels);
    rs.sources.clear();
    rs.far_end = needs.far;
    if (needs.far) {
        mode_steps(far_modes(r.modes, in.fs), m.mode_count, step, rs.far_modes);
        rs.far_housing.assign(n, 0.0);
    }

    // The shaft faults' levels by their velocity in the class's zones; the impacts' and the
    // gear pair's by their force, the impacts growing with the rolling speed.
    const ZoneBounds& zone = zone_bounds(m.machine_class);
    detail::RealisticRecord rec{in,
                                angle,
                                b,
                                g,
                                r,
                                rs,
                                step,
                                kSevere * zone.cd / 1000.0,
                                kHealthy * zone.ab / 1000.0,
                                r.f0c / detail::kImpactReferenceSpeed,
                                y};
    Parts parts(ws.keep_components_, in, n, r.components);

    // The background, which depends on nothing else of the record, is made beside it.
    struct Background {
        const RealisticModel& m;
        const std::array<StructuralMode, 3>& modes;
        int fs;
        std::uint64_t seed;
        std::size_t n;
        std::vector<double>& scratch;
        std::vector<double>& out;
    };
    RandomSource background_streams(draws.noise_seed);
    const std::uint64_t floor_seed = background_streams.next_seed();
    Background background{m,
                          r.modes,
                          in.fs,
                          background_streams.next_seed(),
                          n,
                          rs.noise,
                          parts.noise() ? *parts.noise() : rs.background};
    if (on.noise)
        ws.beside(
            [](void* arg) {
                const Background& job = *static_cast<Background*>(arg);
                make_background(job.m, job.modes, job.fs, job.seed, job.n, job.scratch, job.out);
            },
            &background);
    try {
        // The shaft's residual unbalance: the healthy machine's 1x.
        rec.shape().assign(1, {1.0, 1.0});
        rs.lines.clear();
        parts.begin("shaft", rec);
        rec.source(Source::Static);
        rec.at_velocity(rec.healthy);
        // Then each fault that is on, by its row's model, in the order of the sum.
        for (std::size_t i = 0; i < kSumOrder.second; ++i) {
            const std::size_t row = kSumOrder.first[i];
            const FaultInfo& f = kFaultTable[row];
            const double s = on.*f.flag ? m.severity[row] : 0.0;
            if (!f.realistic || !(s > 0)) continue;
            parts.begin(f.name, rec);
            RandomSource d(draws.seeds[row]);
            f.realistic(rec, s, d);
        }
        parts.end(rec);
        // The sensor's floor meanwhile, here.
        if (on.noise) {
            rs.floor.assign(n, 0.0);
            RandomSource(floor_seed).add_normals(rs.floor.data(), n);
        }
    } catch (...) {
        // The helper writes into the workspace: it ends before the failure leaves (what it
        // threw itself gives way to this).
        try {
            if (on.noise) ws.wait_beside();
        } catch (...) {
        }
        throw;
    }
    if (on.noise) ws.wait_beside();
    parts.add_lines(y, rs.lines.size(), [&](RecordView to, std::size_t from, std::size_t end) {
        add_record_lines(to, step, angle, f_start, from, end, rs, ws);
    });
    // The drive end's channels start from the record as it stands before its background.
    if (needs.near) rs.near_housing.assign(y.begin(), y.end());
    if (on.noise)
        for (std::size_t i = 0; i < n; ++i) {
            background.out[i] += kSensorFloor * rs.floor[i];
            y[i] += background.out[i];
        }
    if (!in.channels.empty())
        make_channels({in, angle, f_start, step, on.noise}, y, background_streams, rs, ws, r);
    r.indicators = indicators(y.data(), n);
    // The overall velocity from the record's spectrum: the caller's, when it takes one.
    if (!ws.spectrum_follows_) {
        rs.spectrum.compute(y.data(), n, in.fs, rs.spectrum_f, rs.spectrum_mag);
        set_overall_velocity(m, rs.spectrum_f, rs.spectrum_mag, n, r);
    }
    return r;
}

std::vector<std::string> component_names(const CycleInputs& in) {
    const FaultSwitches on = with_gear_pair(in.faults);
    // In the order the record adds them: the shaft, the models in the order of the sum, then
    // the noise, by its ratio to all of them.
    std::vector<std::string> names{"shaft"};
    for (std::size_t i = 0; i < kSumOrder.second; ++i)
        if (const FaultInfo& f = kFaultTable[kSumOrder.first[i]]; f.realistic && on.*f.flag)
            names.emplace_back(f.name);
    if (on.noise) names.emplace_back("noise");
    return names;
}

}  // namespace vibsim
