#pragma once
// The machine as plain numbers: its geometry as the form gives it and the characteristic
// frequencies a cycle derives from it. No behaviour; shared by the models, the fault marks,
// the window and the files.

namespace vibsim {

// Bearing geometry as the form gives it: n rolling elements, rolling-element diameter d and
// pitch diameter p in millimetres, contact angle in degrees; and whether its rolling elements
// are rollers (a line contact) rather than balls (a point contact), which sets how its load
// spreads over the elements.
struct BearingSpecs {
    int n;
    double d;
    double p;
    double theta_deg;
    bool rollers = false;
};

// Teeth of the input wheel (pinion, on the shaft) and of the output wheel.
struct GearboxSpecs {
    int pinion;
    int gear;
};

// Characteristic bearing frequencies in Hz: outer race, inner race, rolling element, cage.
struct BearingFreqs {
    double bpfo;
    double bpfi;
    double bsf;
    double ftf;
};

// The gear pair's frequencies in Hz: the 2 kHz ring of a local tooth fault, the input shaft
// (pinion), the output shaft and the tooth mesh.
struct GearboxFreqs {
    double ring;
    double f_pin;
    double f_gear;
    double f_mesh;
};

}  // namespace vibsim
