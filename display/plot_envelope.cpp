#include "plot_envelope.h"

#include <algorithm>
#include <cmath>

namespace vibsim {

void envelope(const double* x, const double* y, std::size_t n, double lo, double hi, int columns,
              QVector<QCPGraphData>& out) {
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
    // The pixel column as the plot maps a key: (key - lo) / span x width, floored (and
    // running past either end for the neighbours outside the range).
    auto column_of = [&](double key) {
        return static_cast<long long>(std::floor((key - lo) / span * columns));
    };
    std::size_t first = begin, low = begin, high = begin;
    long long column = column_of(x[begin]);
    auto flush = [&](std::size_t last) {
        // The four samples in their order of occurrence, each once.
        std::size_t picks[4] = {first, std::min(low, high), std::max(low, high), last};
        std::size_t previous = n;
        for (std::size_t p : picks) {
            if (p == previous) continue;
            out.append(QCPGraphData(x[p], y[p]));
            previous = p;
        }
    };
    for (std::size_t i = begin + 1; i < end; ++i) {
        const long long c = column_of(x[i]);
        if (c != column) {
            flush(i - 1);
            first = low = high = i;
            column = c;
            continue;
        }
        if (y[i] < y[low]) low = i;
        if (y[i] > y[high]) high = i;
    }
    flush(end - 1);
}

}  // namespace vibsim
