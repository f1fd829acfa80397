#include "fault_marks.h"

namespace vibsim {
namespace {

// A fault's line at its frequency and dotted lines at multiples 2 .. last; the first
// multiple carries the second label, the others none.
void harmonics(std::vector<FaultMark>& out, double f, int last, const char* color,
               const QString& first_label, const QString& multiples_label) {
    const QColor c{QLatin1String(color)};
    out.push_back({f, c, Qt::SolidLine, first_label});
    for (int h = 2; h <= last; ++h)
        out.push_back({h * f, c, Qt::DotLine, h == 2 ? multiples_label : QString()});
}

// One fault's marks: its switch, where its frequency comes from, the highest multiple
// marked, the colour and the two legend labels.
struct MarkRow {
    bool FaultSwitches::*on;
    double BearingFreqs::*freq;  // null: the shaft frequency
    int last;
    const char* color;
    const char* first_label;
    const char* multiples_label;
};

const MarkRow kRows[] = {
    {&FaultSwitches::imbalance, nullptr, 2, "gold", "Nevyváženost x1", "Nevyváženost x2"},
    {&FaultSwitches::misalignment_parallel, nullptr, 3, "green", "Paralelní nesouosost x1",
     "Paralelní nesouosost x2-x3"},
    {&FaultSwitches::misalignment_angular, nullptr, 3, "lime", "Úhlová nesouosost x1",
     "Úhlová nesouosost x2-x3"},
    {&FaultSwitches::bpfo, &BearingFreqs::bpfo, 4, "blue", "BPFO x1", "BPFO x2-x4"},
    {&FaultSwitches::bpfi, &BearingFreqs::bpfi, 3, "cyan", "BPFI x1", "BPFI x2-x3"},
    {&FaultSwitches::bsf, &BearingFreqs::bsf, 4, "darkviolet", "BSF", "BSF x2-x4"},
    {&FaultSwitches::ftf, &BearingFreqs::ftf, 4, "deeppink", "FTF x1", "FTF x2-x4"},
};

}  // namespace

std::vector<FaultMark> fault_marks(const MarkInputs& in) {
    std::vector<FaultMark> m;
    for (const MarkRow& row : kRows) {
        if (!(in.faults.*row.on)) continue;
        if (row.freq && !in.bearing) continue;
        const double f = row.freq ? (*in.bearing).*row.freq : in.f0;
        harmonics(m, f, row.last, row.color, QString::fromUtf8(row.first_label),
                  QString::fromUtf8(row.multiples_label));
    }
    if (in.faults.gearbox && in.gearbox) {
        m.push_back({in.gearbox->f_mesh, QColor(QLatin1String("peru")), Qt::SolidLine,
                     QStringLiteral("Zubová frekvence")});
        m.push_back({in.gearbox->f_gear, QColor(QLatin1String("sandybrown")), Qt::SolidLine,
                     QStringLiteral("Výstupní frekvence")});
    }
    return m;
}

}  // namespace vibsim
