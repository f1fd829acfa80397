#pragma once
#include <QColor>
#include <QString>
#include <vector>

namespace vibsim {

// One vertical mark on the spectrum: a characteristic frequency of an enabled fault.
struct FaultMark {
    double freq;
    QColor color;
    Qt::PenStyle style;  // solid at the frequency itself, dotted at its multiples
    QString label;       // empty: kept out of the legend
};

// The fault switches that carry marks, and the frequencies the marks stand at.
struct MarkInputs {
    bool imbalance = false;
    bool misalignment_parallel = false;
    bool misalignment_angular = false;
    bool bpfo = false;
    bool bpfi = false;
    bool bsf = false;
    bool ftf = false;
    bool gearbox = false;
    double f0 = 0;  // the nominal shaft frequency, not the cycle's jittered one
    double bpfo_freq = 0, bpfi_freq = 0, bsf_freq = 0, ftf_freq = 0;  // of the last cycle
    double f_gear = 0, f_mesh = 0;                                    // of the last cycle
};

// The marks of every enabled fault, in the order they are drawn and listed in the legend.
std::vector<FaultMark> fault_marks(const MarkInputs& in);

}  // namespace vibsim
