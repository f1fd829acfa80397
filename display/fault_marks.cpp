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
    if (in.imbalance)
        harmonics(m, in.f0, 2, "gold", QStringLiteral("Nevyváženost x1"),
                  QStringLiteral("Nevyváženost x2"));
    if (in.misalignment_parallel)
        harmonics(m, in.f0, 3, "green", QStringLiteral("Paralelní nesouosost x1"),
                  QStringLiteral("Paralelní nesouosost x2-x3"));
    if (in.misalignment_angular)
        harmonics(m, in.f0, 3, "lime", QStringLiteral("Úhlová nesouosost x1"),
                  QStringLiteral("Úhlová nesouosost x2-x3"));
    if (in.bpfo)
        harmonics(m, in.bpfo_freq, 4, "blue", QStringLiteral("BPFO x1"),
                  QStringLiteral("BPFO x2-x4"));
    if (in.bpfi)
        harmonics(m, in.bpfi_freq, 3, "cyan", QStringLiteral("BPFI x1"),
                  QStringLiteral("BPFI x2-x3"));
    if (in.bsf)
        harmonics(m, in.bsf_freq, 4, "darkviolet", QStringLiteral("BSF"),
                  QStringLiteral("BSF x2-x4"));
    if (in.ftf)
        harmonics(m, in.ftf_freq, 4, "deeppink", QStringLiteral("FTF x1"),
                  QStringLiteral("FTF x2-x4"));
    if (in.gearbox) {
        m.push_back({in.f_mesh, QColor(QLatin1String("peru")), Qt::SolidLine,
                     QStringLiteral("Zubová frekvence")});
        m.push_back({in.f_gear, QColor(QLatin1String("sandybrown")), Qt::SolidLine,
                     QStringLiteral("Výstupní frekvence")});
    }
    return m;
}

}  // namespace vibsim
