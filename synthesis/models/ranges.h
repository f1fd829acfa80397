#pragma once
// The admitted range, step and default of every input of the machine model. The form, the
// command-line generator and the tests all take their limits from here, so that a value the
// form accepts is a value the engine has been tested with.
//
// The lower limits keep every quantity that the cycle divides by above zero (sampling
// frequency, record length, input frequency, element count, both diameters, both tooth
// counts), and the record length at 5 ms or more, which the bearing impact pulse needs.

namespace vibsim::ranges {

template <typename T>
struct Range {
    T min;
    T max;
    T value;  // the default: a machine that shows something meaningful at once
    int decimals = 0;
};

// Shaft speed from 6 rpm to 60 000 rpm; 25 Hz is a four-pole motor at 1500 rpm.
inline constexpr Range<double> input_freq{0.1, 1000.0, 25.0, 2};
// Common acquisition rates lie between 1 kHz and 204.8 kHz (2.56 x the analysed band).
inline constexpr Range<int> sampling_freq{1000, 204800, 25600};
// Record length in seconds: at least the 5 ms of one bearing impact pulse.
inline constexpr Range<double> t_max{0.005, 20.0, 1.0, 3};
inline constexpr Range<int> rolling_elements{3, 100, 9};
// Rolling-element and pitch diameters in millimetres, to a thousandth (a bearing given in
// inches, 0.2656 in = 6.746 mm); the form keeps d below p and takes whole millimetres.
inline constexpr Range<double> ball_diameter{1, 499, 8, 3};
inline constexpr Range<double> pitch_diameter{2, 500, 40, 3};
// Contact angle in degrees, to a hundredth: 0 for deep-groove ball bearings, up to 45 for
// angular-contact and tapered roller bearings (a spherical roller bearing's 15.17).
inline constexpr Range<double> contact_angle{0, 45, 0, 2};
inline constexpr Range<int> pinion{1, 500, 20};
inline constexpr Range<int> gear{1, 500, 40};

// The realistic machine (its defaults from the bearing-diagnostics literature): the slip of
// the impact spacing in % of the period; the load-distribution factor (0.5: half the bearing
// loaded); a fluctuation's depth in % and its period in s; the noise's ratio to the record in
// dB; a structural mode's natural frequency (Hz, below half the sampling frequency), damping
// ratio and gain (above 0: a mode that rings nothing would hide every impact while the labels
// still name its fault); a fault's severity (0 healthy, 1 the full fault); the impacts'
// coefficient of variation in % (at 30 % a draw cut at 3 standard deviations stays positive);
// the outer-race defect's angle from the load line in degrees; the spread of each record's
// speed about the nominal one in %.
inline constexpr Range<double> slip_percent{0.0, 5.0, 1.0, 2};
inline constexpr Range<double> load_zone{0.1, 1.0, 0.5, 2};
inline constexpr Range<double> impact_cv_percent{0.0, 30.0, 10.0, 1};
inline constexpr Range<double> outer_angle_deg{0.0, 180.0, 0.0, 0};
inline constexpr Range<double> speed_spread_percent{0.0, 10.0, 5.0, 1};
inline constexpr Range<double> depth_percent{0.0, 50.0, 5.0, 1};
inline constexpr Range<double> period{0.01, 100.0, 1.0, 2};
inline constexpr Range<double> snr_db{-20.0, 80.0, 20.0, 1};
inline constexpr Range<double> mode_freq{10.0, 102400.0, 3000.0, 0};
inline constexpr Range<double> mode_zeta{0.001, 0.999, 0.106, 3};
inline constexpr Range<double> mode_gain{0.01, 100.0, 1.0, 2};  // 0 would ring nothing
inline constexpr Range<double> severity{0.0, 1.0, 1.0, 2};
inline constexpr int max_modes = 3;

// Records per batch (the window's batch save, the generator's data set).
inline constexpr Range<long long> records{1, 1000000000, 5};

// Below this sampling frequency the impact faults (outer race, inner race, rolling
// element, local gear fault) are switched off: their 3 kHz ring would alias.
inline constexpr int impact_sampling_threshold = 7680;

}  // namespace vibsim::ranges
