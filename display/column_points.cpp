#include "column_points.h"

#include <algorithm>
#include <cmath>

namespace vibsim {

QCPRange value_range(const double* y, std::size_t n) {
    double lo[4] = {y[0], y[0], y[0], y[0]}, hi[4] = {y[0], y[0], y[0], y[0]};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (std::size_t k = 0; k < 4; ++k) {
            lo[k] = y[i + k] < lo[k] ? y[i + k] : lo[k];
            hi[k] = y[i + k] > hi[k] ? y[i + k] : hi[k];
        }
    for (; i < n; ++i) {
        lo[0] = y[i] < lo[0] ? y[i] : lo[0];
        hi[0] = y[i] > hi[0] ? y[i] : hi[0];
    }
    return QCPRange(std::min({lo[0], lo[1], lo[2], lo[3]}), std::max({hi[0], hi[1], hi[2], hi[3]}));
}

void column_points(const double* x, const double* y, std::size_t n, double lo, double hi,
                   int columns, QVector<QCPGraphData>& out) {
    out.clear();
    if (n == 0) return;
    // The samples in view, with one neighbour on each side.
    std::size_t begin = static_cast<std::size_t>(std::lower_bound(x, x + n, lo) - x);
    std::size_t end = static_cast<std::size_t>(std::upper_bound(x, x + n, hi) - x);
    if (begin > 0) --begin;
    if (end < n) ++end;
    if (end <= begin) return;
    const double span = hi - lo;
    if (columns <= 0 || !(span > 0) || end - begin <= 4 * static_cast<std::size_t>(columns)) {
        out.reserve(static_cast<int>(end - begin));
        for (std::size_t i = begin; i < end; ++i) out.append(QCPGraphData(x[i], y[i]));
        return;
    }
    out.reserve(4 * columns + 8);
    // The pixel column as the plot maps a key: (key - lo) / span x width, floored; the
    // neighbours outside the range fall in columns of their own.
    auto column_of = [&](double key) {
        return static_cast<long long>(std::floor((key - lo) / span * columns));
    };
    // Columns are runs of samples: each run's end is found by bisection, and its extremes
    // by a plain pass that the compiler can vectorise.
    std::size_t a = begin;
    while (a < end) {
        const long long c = column_of(x[a]);
        const std::size_t b = static_cast<std::size_t>(
            std::partition_point(x + a, x + end, [&](double key) { return column_of(key) <= c; }) -
            x);
        if (b - a <= 4) {
            for (std::size_t i = a; i < b; ++i) out.append(QCPGraphData(x[i], y[i]));
        } else {
            const QCPRange r = value_range(y + a, b - a);
            const double low = r.lower, high = r.upper;
            const std::size_t il = static_cast<std::size_t>(std::find(y + a, y + b, low) - y);
            const std::size_t ih = static_cast<std::size_t>(std::find(y + a, y + b, high) - y);
            // First, lowest, highest and last sample, in their order, each once.
            const std::size_t picks[4] = {a, std::min(il, ih), std::max(il, ih), b - 1};
            std::size_t previous = end;
            for (std::size_t p : picks) {
                if (p == previous) continue;
                out.append(QCPGraphData(x[p], y[p]));
                previous = p;
            }
        }
        a = b;
    }
}

}  // namespace vibsim
