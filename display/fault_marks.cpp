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

}  // namespace

std::vector<FaultMark> fault_marks(const MarkInputs& in) {
    std::vector<FaultMark> m;
    const FaultSwitches& f = in.faults;
    if (f.imbalance)
        harmonics(m, in.f0, 2, "gold", QStringLiteral("Nevyváženost x1"),
                  QStringLiteral("Nevyváženost x2"));
    if (f.misalignment_parallel)
        harmonics(m, in.f0, 3, "green", QStringLiteral("Paralelní nesouosost x1"),
                  QStringLiteral("Paralelní nesouosost x2-x3"));
    if (f.misalignment_angular)
        harmonics(m, in.f0, 3, "lime", QStringLiteral("Úhlová nesouosost x1"),
                  QStringLiteral("Úhlová nesouosost x2-x3"));
    if (in.bearing) {
        const BearingFreqs& b = *in.bearing;
        if (f.bpfo)
            harmonics(m, b.bpfo, 4, "blue", QStringLiteral("BPFO x1"),
                      QStringLiteral("BPFO x2-x4"));
        if (f.bpfi)
            harmonics(m, b.bpfi, 3, "cyan", QStringLiteral("BPFI x1"),
                      QStringLiteral("BPFI x2-x3"));
        if (f.bsf)
            harmonics(m, b.bsf, 4, "darkviolet", QStringLiteral("BSF"),
                      QStringLiteral("BSF x2-x4"));
        if (f.ftf)
            harmonics(m, b.ftf, 4, "deeppink", QStringLiteral("FTF x1"),
                      QStringLiteral("FTF x2-x4"));
    }
    if (f.gearbox && in.gearbox) {
        m.push_back({in.gearbox->f_mesh, QColor(QLatin1String("peru")), Qt::SolidLine,
                     QStringLiteral("Zubová frekvence")});
        m.push_back({in.gearbox->f_gear, QColor(QLatin1String("sandybrown")), Qt::SolidLine,
                     QStringLiteral("Výstupní frekvence")});
    }
    return m;
}

}  // namespace vibsim
