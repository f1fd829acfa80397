// The realistic machine's record: the shaft's integrated angle drives every line and every
// impact; impacts at exact times with random slip, weighted by the load zone, ringing the
// structure's modes; severities; noise by its signal-to-noise ratio.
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
#include "time_grid.h"

namespace vibsim {

double load_factor(double psi, double eps) {
    // Stribeck's distribution for ball bearings (exponent 3/2), psi from the load line.
    const double bracket = 1.0 - (1.0 - std::cos(psi)) / (2.0 * eps);
    return bracket > 0 ? std::pow(bracket, 1.5) : 0.0;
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

// Each mode's recurrence at the grid's step, into `out`.
void mode_steps(const std::array<StructuralMode, 3>& modes, int count, double step,
                std::vector<ModeStep>& out) {
    out.clear();
    for (int k = 0; k < count; ++k) {
        const StructuralMode& s = modes[static_cast<std::size_t>(k)];
        const double w = kTwoPi * s.f;
        const double decay = s.zeta * w, wd = w * std::sqrt(1.0 - s.zeta * s.zeta);
        const std::complex<double> turn =
            std::exp(-decay * step) *
            std::complex<double>(std::cos(wd * step), std::sin(wd * step));
        const double cut = std::log(1e5) / decay;
        out.push_back(
            {decay, wd, s.gain, turn, static_cast<std::size_t>(std::ceil(cut / step)) + 1});
    }
}

// y += amp x the structure's response to an impact at time tk (s), evaluated at the exact
// offsets of the samples after it.
void add_response(RecordView y, double step, double tk, double amp,
                  const std::vector<ModeStep>& modes) {
    const std::size_t n = y.size();
    const double first = std::ceil(tk / step);
    if (!(first < static_cast<double>(n))) return;
    const std::size_t i0 = first < 0 ? 0 : static_cast<std::size_t>(first);
    const double dt = static_cast<double>(i0) * step - tk;
    for (const ModeStep& m : modes) {
        std::complex<double> z = amp * m.gain * std::exp(-m.decay * dt) *
                                 std::complex<double>(std::cos(m.wd * dt), std::sin(m.wd * dt));
        const std::size_t end = std::min(n, i0 + m.length);
        for (std::size_t i = i0; i < end; ++i) {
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
// block of samples the angle is taken as a cubic in the sample index (exact for a ramp, whose
// angle is a quadratic; for a fluctuation its fourth-order term stays below some 1e-8 rad
// a radian of line phase over a block), so each line's phasor e^(i ratio theta) is advanced by
// finite differences: a rotation that rotates, whose rotation rotates, three complex multiplies a
// sample instead of a sine. Every block starts again from the exact angle. The lines are kept side
// by side (each part in an array of its own) so that one sample's step of every line is one pass
// over plain arrays.
void add_lines_over_angle(RecordView y, double step, const ShaftAngle& angle,
                          const std::vector<Line>& lines, std::vector<double>& scratch) {
    constexpr std::size_t kBlock = 64;
    const std::size_t m = lines.size(), n = y.size();
    scratch.assign(8 * m, 0.0);
    // Eight arrays that do not overlap: the compiler may step every line at once.
    double* __restrict zr = scratch.data();
    double* __restrict zi = zr + m;
    double* __restrict wr = zi + m;
    double* __restrict wi = wr + m;
    double* __restrict cr = wi + m;
    double* __restrict ci = cr + m;
    double* __restrict er = ci + m;
    double* __restrict ei = er + m;
    for (std::size_t i0 = 0; i0 < n; i0 += kBlock) {
        const double t0 = static_cast<double>(i0) * step;
        const double a0 = angle.angle(t0);
        const double s1 = angle.advance(t0, step), s2 = angle.advance(t0, 2 * step),
                     s3 = angle.advance(t0, 3 * step);
        // The forward differences at the block's start: theta_i = a0 + i d1 + i(i-1)/2 d2 +
        // i(i-1)(i-2)/6 d3 is what the three rotations make.
        const double d1 = s1, d2 = s2 - 2 * s1, d3 = s3 - 3 * s2 + 3 * s1;
        for (std::size_t l = 0; l < m; ++l) {
            const double q = lines[l].ratio;
            zr[l] = lines[l].amp * std::cos(q * a0);
            zi[l] = lines[l].amp * std::sin(q * a0);
            wr[l] = std::cos(q * d1);
            wi[l] = std::sin(q * d1);
            cr[l] = std::cos(q * d2);
            ci[l] = std::sin(q * d2);
            er[l] = std::cos(q * d3);
            ei[l] = std::sin(q * d3);
        }
        const std::size_t end = std::min(n, i0 + kBlock);
        for (std::size_t i = i0; i < end; ++i) {
            double sum = 0;
            for (std::size_t l = 0; l < m; ++l) sum += zi[l];
            y[i] += sum;
            for (std::size_t l = 0; l < m; ++l) {
                const double r = zr[l] * wr[l] - zi[l] * wi[l];
                zi[l] = zr[l] * wi[l] + zi[l] * wr[l];
                zr[l] = r;
                const double u = wr[l] * cr[l] - wi[l] * ci[l];
                wi[l] = wr[l] * ci[l] + wi[l] * cr[l];
                wr[l] = u;
                const double v = cr[l] * er[l] - ci[l] * ei[l];
                ci[l] = cr[l] * ei[l] + ci[l] * er[l];
                cr[l] = v;
            }
        }
    }
}

// The realistic machine's levels: a fault of severity 1 at kSevere x the C/D boundary of the
// class (zone D), so that severity 0.3 stands at 0.336 x C/D, within zone B of every class
// (A/B is 0.16, B/C 0.39 to 0.40 x C/D); a healthy part at kHealthy x A/B, so that the
// healthy machine lies deep in zone A and its 1x, which an imbalance adds to in phase, moves
// no fault across a boundary.
constexpr double kSevere = 1.12, kHealthy = 0.15;

// The magnitudes |Q_m|, m = 0, 1, ..., of the Fourier series of the load factor over one
// turn through the load zone (q(psi) = sum Q_m e^(i m psi)): the weights by which the zone
// spreads the lines of a defect that it modulates (the inner race, a rolling element) into
// sidebands m x the turn's rate away, the m = 0 one included, at the turn's own harmonics.
// Those past 1e-3 of the mean (1e-6 of its power) are left out.
std::vector<double> load_harmonics(double eps) {
    constexpr int kSteps = 720, kMost = 60;
    std::vector<double> q(kSteps), out;
    for (int k = 0; k < kSteps; ++k) q[k] = load_factor(kTwoPi * (k + 0.5) / kSteps, eps);
    for (int m = 0; m <= kMost; ++m) {
        std::complex<double> sum = 0;
        for (int k = 0; k < kSteps; ++k)
            sum += q[k] * std::polar(1.0, -kTwoPi * m * (k + 0.5) / kSteps);
        const double mag = std::abs(sum) / kSteps;
        if (m > 0 && mag < 1e-3 * out[0]) break;
        out.push_back(mag);
    }
    return out;
}

// A component's overall velocity, the severity standard's RMS within 10 to 1000 Hz, from its
// lines and its impacts in closed form (its level is set before it is drawn):
// - a line of acceleration amplitude a at f: a / (2 pi f) / sqrt 2;
// - a train of impacts of amplitude a x q(t) at `rate` per second, each ringing the modes
//   (transfer H(w) = sum of gain w_d / ((sigma + i w)^2 + w_d^2)), a load q of Fourier
//   magnitudes |Q_m| at the turn's rate f_turn: lines at k x rate + m x f_turn (k and m of
//   either sign, the frequency positive) of acceleration 2 rate a |H| |Q_m|, velocity that
//   over 2 pi f; slip smears the lines and keeps their power.
}  // namespace

class detail::RealisticLevels {
  public:
    // `bin`: the record's frequency step fs / n. The overall velocity is taken over the
    // record's spectrum, in which a line between two bins spreads its power over its
    // neighbours (|X_k|^2 ~ sinc^2(k - f / bin)): a line near a band edge counts by the share
    // of its power that falls on the band's bins.
    RealisticLevels(double f_shaft, const std::array<StructuralMode, 3>& modes, int count,
                    double bin)
        : f_(f_shaft),
          modes_(modes),
          count_(count),
          bin_(bin),
          first_(std::ceil(kSeverityBandLo / bin)),
          last_(std::floor(kSeverityBandHi / bin)) {}

    double velocity(const std::vector<RealisticLine>& lines, double rate, double amp, double f_turn,
                    const std::vector<double>& load) const {
        double sum = 0;
        for (const RealisticLine& l : lines) {
            const double f = std::fabs(l.ratio) * f_;
            if (const double w = in_band(f); w > 0) {
                const double v = l.amp / (kTwoPi * f);
                sum += 0.5 * v * v * w;
            }
        }
        if (amp == 0 || !(rate > 0)) return std::sqrt(sum);
        // The lines within reach of the band: for each sideband order m, the k that bring
        // k x rate + m x f_turn there.
        const long mmax = static_cast<long>(load.size()) - 1;
        const double lo = std::max(0.0, (first_ - kFar) * bin_), hi = (last_ + kFar) * bin_;
        for (long m = -mmax; m <= mmax; ++m)
            for (long k = static_cast<long>(std::ceil((lo - m * f_turn) / rate));
                 k * rate + m * f_turn <= hi; ++k) {
                const double f = k * rate + m * f_turn;
                if (!(f > 0)) continue;
                const double w = in_band(f);
                if (!(w > 0)) continue;
                const double line =
                    2 * rate * amp * std::abs(transfer(kTwoPi * f)) * load[std::abs(m)];
                const double v = line / (kTwoPi * f);
                sum += 0.5 * v * v * w;
            }
        return std::sqrt(sum);
    }

  private:
    // The share of a line's power at f that falls on the band's bins. A line at p = f / bin
    // bins puts sin^2(pi p) / (pi (k - p))^2 of its power on bin k; the sums of 1 / (k - p)^2
    // over the bins beyond an edge are the trigamma function's values, so the share is exact
    // for that kernel and takes one sine.
    double in_band(double f) const {
        const double p = f / bin_;
        if (p < first_ - kFar || p > last_ + kFar) return 0.0;
        if (p > first_ + kFar && p < last_ - kFar) return 1.0;
        const double s = std::sin(kPi * p), s2 = s * s / (kPi * kPi);
        if (s2 < 1e-24) return p >= first_ - 0.5 && p <= last_ + 0.5 ? 1.0 : 0.0;  // on a bin
        if (p < first_) return s2 * (trigamma(first_ - p) - trigamma(last_ + 1 - p));
        if (p > last_) return s2 * (trigamma(p - last_) - trigamma(p - first_ + 1));
        return std::max(0.0, 1.0 - s2 * (trigamma(p - first_ + 1) + trigamma(last_ + 1 - p)));
    }

    // psi'(x) = sum over j >= 0 of 1 / (x + j)^2, x > 0: raised by the recurrence to x >= 6,
    // then its asymptotic series (error below 1e-9).
    static double trigamma(double x) {
        double sum = 0;
        for (; x < 6; x += 1) sum += 1 / (x * x);
        const double r = 1 / x, r2 = r * r;
        return sum + r + r2 / 2 + r * r2 / 6 - r * r2 * r2 / 30 + r * r2 * r2 * r2 / 42;
    }

    static constexpr double kFar = 64;  // bins beyond the edges: below 0.5 % either way
    std::complex<double> transfer(double w) const {
        std::complex<double> h = 0;
        for (int k = 0; k < count_; ++k) {
            const StructuralMode& s = modes_[static_cast<std::size_t>(k)];
            const double wn = kTwoPi * s.f, sigma = s.zeta * wn;
            const double wd = wn * std::sqrt(1.0 - s.zeta * s.zeta);
            const std::complex<double> p(sigma, w);
            h += s.gain * wd / (p * p + wd * wd);
        }
        return h;
    }

    double f_;
    const std::array<StructuralMode, 3>& modes_;
    int count_;
    double bin_, first_, last_;  // the band's first and last bins
};

namespace {

double rms(const double* y, std::size_t n) {
    double s = 0;
    for (std::size_t i = 0; i < n; ++i) s += y[i] * y[i];
    return n ? std::sqrt(s / static_cast<double>(n)) : 0.0;
}

// Lines [from, end) of the record's onto `to`, over the shaft's angle: at a constant speed a
// sum of sines on the grid; otherwise each line at its angle, sample by sample.
void add_record_lines(RecordView to, double step, const ShaftAngle& angle, double f_start,
                      std::size_t from, std::size_t end, detail::RealisticScratch& rs) {
    const std::vector<Line>& lines = rs.lines;
    if (angle.constant()) {
        std::vector<Tone>& tones = rs.tones;
        tones.clear();
        for (std::size_t i = from; i < end; ++i)
            tones.push_back({lines[i].ratio * f_start, lines[i].amp});
        add_harmonic_sum(to.data(), to.size(), step, tones.data(), tones.size(), 0);
    } else if (from == 0 && end == lines.size()) {
        add_lines_over_angle(to, step, angle, lines, rs.phasors);
    } else {
        std::vector<Line>& some = rs.shape;
        some.assign(lines.begin() + static_cast<std::ptrdiff_t>(from),
                    lines.begin() + static_cast<std::ptrdiff_t>(end));
        add_lines_over_angle(to, step, angle, some, rs.phasors);
    }
}

// The noise, from its own stream: sigma = RMS(record without noise) x 10^(-SNR / 20), the
// drawn noise scaled to it, onto y (and into `part`, when the components are kept).
void add_noise(const RealisticModel& m, std::uint64_t seed, RecordView y, std::vector<double>& w,
               std::vector<double>* part) {
    const std::size_t n = y.size();
    w.assign(n, 0.0);
    RandomSource d(seed);
    d.add_normals(w.data(), n);
    if (m.noise == NoiseColor::Pink) make_pink(w);
    const double drawn = rms(w.data(), n);
    const double sigma = rms(y.data(), n) * std::pow(10.0, -m.snr_db / 20.0);
    const double scale = drawn > 0 ? sigma / drawn : 0.0;
    if (part)
        for (std::size_t i = 0; i < n; ++i) (*part)[i] = scale * w[i];
    for (std::size_t i = 0; i < n; ++i) y[i] += scale * w[i];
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

double detail::RealisticRecord::scaled(double velocity, double train_ratio, double spacing,
                                       double train_amp, double turn_ratio) {
    static const std::vector<double> full_load{1.0};
    const double rate = train_amp != 0 ? train_ratio * r.f0c * kTwoPi / spacing : 0.0;
    const double unit = levels.velocity(rs.shape, rate, train_amp, turn_ratio * r.f0c,
                                        turn_ratio > 0 ? rs.load_harmonics : full_load);
    const double k = unit > 0 ? velocity / unit : 0.0;
    for (const RealisticLine& l : rs.shape) rs.lines.push_back({l.ratio, k * l.amp});
    return k * train_amp;
}

void detail::RealisticRecord::impacts(RandomSource& draw, double ratio, double spacing, double amp,
                                      double turn_ratio, double psi0, double& rate) {
    const RealisticModel& m = in.realistic;
    const double phase0 = draw.uniform(0.0, spacing);
    std::vector<double>& times = rs.impact_times;
    defect_impact_times(angle, ratio, spacing, phase0, m.slip, in.t_max, draw, times);
    for (const double tk : times) {
        const double load =
            turn_ratio > 0 ? load_factor(turn_ratio * angle.angle(tk) + psi0, m.load_zone) : 1.0;
        add_response(into, step, tk, amp * load, rs.modes);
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
    RecordDraws d{rng.uniform(0.95, 1.05), {}, 0};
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
    if (rs.load_eps != m.load_zone) {
        rs.load_harmonics = load_harmonics(m.load_zone);
        rs.load_eps = m.load_zone;
    }

    // Each component's level is set by its own overall velocity (RMS over the severity
    // standard's 10 to 1000 Hz): its shape (the relative heights of its lines and its impacts)
    // is drawn as before, then scaled so that a fault of severity s stands at s x kSevere x the
    // class's C/D boundary, a healthy part at kHealthy x its A/B boundary.
    const ZoneBounds& zone = zone_bounds(m.machine_class);
    const detail::RealisticLevels levels(r.f0c, r.modes, m.mode_count,
                                         static_cast<double>(in.fs) / n);
    detail::RealisticRecord rec{in,
                                angle,
                                b,
                                g,
                                r,
                                rs,
                                levels,
                                step,
                                kSevere * zone.cd / 1000.0,
                                kHealthy * zone.ab / 1000.0,
                                y};
    Parts parts(ws.keep_components_, in, n, r.components);

    // The shaft's residual unbalance: the healthy machine's 1x.
    rec.shape().assign(1, {1.0, 1.0});
    rs.lines.clear();
    parts.begin("shaft", rec);
    rec.scaled(rec.healthy, 0, 1, 0, 0);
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
    parts.add_lines(y, rs.lines.size(), [&](RecordView to, std::size_t from, std::size_t end) {
        add_record_lines(to, step, angle, f_start, from, end, rs);
    });

    if (on.noise) add_noise(m, draws.noise_seed, y, rs.noise, parts.noise());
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
