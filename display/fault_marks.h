#pragma once
#include <QColor>
#include <QString>
#include <optional>
#include <vector>

#include "cycle.h"

namespace vibsim {

// One vertical mark on the spectrum: a characteristic frequency of an enabled fault.
struct FaultMark {
    double freq;
    QColor color;
    Qt::PenStyle style;  // solid at the frequency itself, dotted at its multiples
    QString label;       // empty: kept out of the legend
};

// The fault switches, and the frequencies the marks stand at.
struct MarkInputs {
    FaultSwitches faults;  // noise and the gear faults have no marks of their own
    double f0 = 0;         // the nominal shaft frequency, not the cycle's jittered one
    // The last cycle's frequencies; before the first cycle there is nothing to mark.
    std::optional<BearingFreqs> bearing;
    std::optional<GearboxFreqs> gearbox;
};

// The marks of every enabled fault, in the order they are drawn and listed in the legend.
std::vector<FaultMark> fault_marks(const MarkInputs& in);

}  // namespace vibsim
