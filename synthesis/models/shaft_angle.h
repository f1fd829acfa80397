#pragma once
#include <vector>

namespace vibsim {

// How the shaft's speed runs within a record.
enum class SpeedProfile {
    Constant,     // f(t) = f_start
    Ramp,         // linear from f_start to f_end over the record: a run-up or a coast-down
    Fluctuation,  // f(t) = f_start (1 + depth sin(2 pi t / period))
};

// The shaft's angle through a record, integrated from its speed: everything that turns
// (the bearing's cage, elements and races, the gear pair) follows this angle, never f(t) t.
// theta(0) = 0. The speed stays above zero (a ramp's ends and 1 - depth are positive), so
// the angle rises and each angle is reached once: time_of() finds it.
//   constant:    theta = 2 pi f t
//   ramp:        theta = 2 pi (f_s t + (f_e - f_s) t^2 / (2 T))
//   fluctuation: theta = 2 pi f (t + depth P / (2 pi) (1 - cos(2 pi t / P)))
class ShaftAngle {
  public:
    ShaftAngle(SpeedProfile profile, double f_start, double f_end, double depth, double period,
               double t_max);
    double angle(double t) const;  // rad
    double speed(double t) const;  // Hz
    // angle(t + dt) - angle(t), formed without the cancellation of the difference of two large
    // angles (a long record turns thousands of radians).
    double advance(double t, double dt) const;
    // The time at which the angle reaches theta (theta >= 0): exact for the constant speed and
    // the ramp (the root of a quadratic), Newton's method to 1e-12 s for a fluctuation.
    double time_of(double theta) const;
    // The mean speed over the record, angle(t_max) / (2 pi t_max).
    double mean_speed() const;
    // One tacho pulse a revolution: the times at which the angle crosses 2 pi k, k = 1, 2, ...,
    // up to t_max.
    std::vector<double> tacho() const;
    void tacho(std::vector<double>& out) const;  // into out, which keeps its memory
    bool constant() const { return profile_ == SpeedProfile::Constant; }
    SpeedProfile profile() const { return profile_; }

  private:
    SpeedProfile profile_;
    double fs_, fe_, depth_, period_, t_max_;
};

}  // namespace vibsim
