#pragma once
// The machines of the public bearing data sets, so that a method trained on one geometry can
// be tried on another, and a synthetic set can stand beside the measured one: each with its
// bearing geometry as the set's documentation gives it, the set's sampling rates and shaft
// speeds, and the characteristic frequencies the set publishes (for a check of the
// kinematics against them).
#include <cstddef>
#include <string>

#include "machine.h"

namespace vibsim {

struct CatalogueMachine {
    const char* name;    // on the command line and in Python: --machine NAME
    const char* czech;   // what it is, for the lists and the window's choice
    const char* source;  // where its figures come from: the proper name of the set's keeper
    BearingSpecs bearing;
    int rates[3];   // the set's sampling rates, Hz (0 after the last)
    double rpm[4];  // its shaft speeds, rpm (0 after the last); the first is the default
    // The published characteristic frequencies: multiples of the shaft frequency when
    // published_at_rpm is 0, else Hz at that speed; 0 where none is published. tolerance is
    // the published figures' last place (an absolute difference in the same unit).
    BearingFreqs published;
    double published_at_rpm;
    double tolerance;
};

inline constexpr CatalogueMachine kMachines[] = {
    {"cwru-6205",
     "CWRU 6205-2RS, strana pohonu",
     "Case Western Reserve University Bearing Data Center",
     {9, 7.94, 39.04, 0.0},
     {12000, 48000, 0},
     {1797, 1772, 1750, 1730},
     {3.5848, 5.4152, 2.3567, 0.39828},
     0.0,
     1e-4},
    // The set publishes d as 0.2656 in (6.746 mm; 6.75 rounded). No single ratio d/D meets
    // its four figures to 1e-4: BPFO 3.0530 needs d/D in [0.236725, 0.236775], BSF 1.9940 in
    // [0.236684, 0.236706]. 6.746 / 28.5 gives BPFI, BSF and FTF within 1e-4 and BPFO 3.05319
    // (the published 3.0530 reads as a value cut rather than rounded).
    {"cwru-6203",
     "CWRU 6203-2RS, strana ventilátoru",
     "Case Western Reserve University Bearing Data Center",
     {8, 6.746, 28.5, 0.0},
     {12000, 0, 0},
     {1797, 1772, 1750, 1730},
     {3.0530, 4.9469, 1.9940, 0.3817},
     0.0,
     2e-4},
    // A double-row spherical roller bearing, 16 rollers a row; 0.331 in and 2.815 in.
    {"ims-za2115",
     "IMS ZA-2115, dvouřadé soudečkové, běh do selhání",
     "NSF I/UCR Center for Intelligent Maintenance Systems (NASA Prognostics Data Repository)",
     {16, 8.407, 71.501, 15.17, true},
     {20480, 0, 0},
     {2000, 0, 0, 0},
     {236.4, 296.9, 139.9, 14.8},
     2000.0,
     0.05},
    // 8 rollers of 0.235 in on a 1.245 in pitch circle; the set publishes no fault frequency.
    {"mfpt-nice",
     "MFPT, ložisko NICE",
     "Society for Machinery Failure Prevention Technology (MFPT)",
     {8, 5.969, 31.623, 0.0},
     {97656, 0, 0},
     {1500, 0, 0, 0},
     {0, 0, 0, 0},
     0.0,
     0.0},
};

// The machine of that name; null for none.
const CatalogueMachine* machine_named(const std::string& name);
// "cwru-6205, cwru-6203, ims-za2115, mfpt-nice"
std::string machine_names();
// The catalogue as the generator lists it: a machine a line with its geometry, rates and
// speeds (Czech, decimal commas).
std::string machine_list();

}  // namespace vibsim
