#include "shaft_angle.h"

#include <cmath>

#include "constants.h"
#include "record_math.h"

namespace vibsim {

ShaftAngle::ShaftAngle(SpeedProfile profile, double f_start, double f_end, double depth,
                       double period, double t_max)
    : profile_(profile), fs_(f_start), fe_(f_end), depth_(depth), period_(period), t_max_(t_max) {}

double ShaftAngle::angle(double t) const {
    switch (profile_) {
        case SpeedProfile::Constant:
            break;
        case SpeedProfile::Ramp:
            return kTwoPi * (fs_ * t + (fe_ - fs_) * t * t / (2.0 * t_max_));
        case SpeedProfile::Fluctuation:
            return kTwoPi * fs_ *
                   (t + depth_ * period_ / kTwoPi * (1.0 - rmath::cos(kTwoPi * t / period_)));
    }
    return kTwoPi * fs_ * t;
}

double ShaftAngle::speed(double t) const {
    switch (profile_) {
        case SpeedProfile::Constant:
            break;
        case SpeedProfile::Ramp:
            return fs_ + (fe_ - fs_) * t / t_max_;
        case SpeedProfile::Fluctuation:
            return fs_ * (1.0 + depth_ * rmath::sin(kTwoPi * t / period_));
    }
    return fs_;
}

double ShaftAngle::advance(double t, double dt) const {
    switch (profile_) {
        case SpeedProfile::Constant:
            break;
        case SpeedProfile::Ramp:
            return kTwoPi * (fs_ * dt + (fe_ - fs_) * (2.0 * t + dt) * dt / (2.0 * t_max_));
        case SpeedProfile::Fluctuation:
            // cos a - cos b = 2 sin((a + b) / 2) sin((b - a) / 2)
            return kTwoPi * fs_ *
                   (dt + depth_ * period_ / kTwoPi * 2.0 *
                             rmath::sin(kPi * (2.0 * t + dt) / period_) *
                             rmath::sin(kPi * dt / period_));
    }
    return kTwoPi * fs_ * dt;
}

double ShaftAngle::time_of(double theta) const {
    const double turns = theta / kTwoPi;
    switch (profile_) {
        case SpeedProfile::Constant:
            break;
        case SpeedProfile::Ramp: {
            // (f_e - f_s) / (2 T) t^2 + f_s t - turns = 0, in the form that stays exact when the
            // ramp is flat: t = 2 turns / (f_s + sqrt(f_s^2 + 2 (f_e - f_s) turns / T)).
            const double slope = (fe_ - fs_) / t_max_;
            return 2.0 * turns / (fs_ + std::sqrt(fs_ * fs_ + 2.0 * slope * turns));
        }
        case SpeedProfile::Fluctuation: {
            // The angle rises with a slope between (1 - depth) and (1 + depth) x 2 pi f: Newton
            // from the constant speed's time converges in a few steps.
            double t = turns / fs_;
            for (int i = 0; i < 50; ++i) {
                const double dt = (angle(t) - theta) / (kTwoPi * speed(t));
                t -= dt;
                if (std::fabs(dt) < 1e-13) break;
            }
            return t;
        }
    }
    return turns / fs_;
}

double ShaftAngle::mean_speed() const { return angle(t_max_) / (kTwoPi * t_max_); }

std::vector<double> ShaftAngle::tacho() const {
    std::vector<double> pulses;
    tacho(pulses);
    return pulses;
}

void ShaftAngle::tacho(std::vector<double>& out) const {
    out.clear();
    for (double k = 1;; ++k) {
        const double t = time_of(kTwoPi * k);
        if (!(t <= t_max_)) break;
        out.push_back(t);
    }
}

}  // namespace vibsim
