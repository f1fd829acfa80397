/*
 * Turns the text of an axis's two limit fields into a range, or into nothing when parse_limit
 * finds too few usable numbers.
 */
#include "plot_limits.h"

#include <cmath>

namespace vibsim {

std::optional<double> parse_limit(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    QString dotted = text;
    dotted.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = dotted.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<AxisRange> one_sided_limits(const LimitFields& f, double upper) {
    const std::optional<double> lo = parse_limit(f.min), hi = parse_limit(f.max);
    if (lo && hi) return AxisRange{*lo, *hi};
    if (lo) return AxisRange{*lo, upper};
    // Unreadable text in min counts as empty: "-" with "50" gives 0 to 50.
    if (hi) return AxisRange{0.0, *hi};
    return std::nullopt;
}

std::optional<AxisRange> paired_limits(const LimitFields& f) {
    const std::optional<double> lo = parse_limit(f.min), hi = parse_limit(f.max);
    if (lo && hi) return AxisRange{*lo, *hi};
    return std::nullopt;
}

}  // namespace vibsim
