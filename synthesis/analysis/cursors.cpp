#include "cursors.h"

#include <algorithm>
#include <cmath>

namespace vibsim {

std::size_t snap_bin(const std::vector<double>& mag, std::size_t near, std::size_t reach) {
    if (mag.size() < 2) return 0;
    const std::size_t last = mag.size() - 1;
    near = std::min(std::max<std::size_t>(near, 1), last);
    // The largest within one bin of the click; of equal ones the nearest to it.
    auto distance = [near](std::size_t k) { return k > near ? k - near : near - k; };
    std::size_t best = near > 1 ? near - 1 : 1;
    for (std::size_t k = best + 1; k <= std::min(last, near + 1); ++k)
        if (mag[k] > mag[best] || (mag[k] == mag[best] && distance(k) < distance(best))) best = k;
    // On a line's flank the click meant the line: up the flank to its top, at most `reach`
    // bins further (a line's skirt), never across a valley.
    for (std::size_t step = 0; step < reach; ++step) {
        if (best < last && mag[best + 1] > mag[best])
            ++best;
        else if (best > 1 && mag[best - 1] > mag[best])
            --best;
        else
            break;
    }
    return best;
}

std::vector<double> harmonic_lines(double f, int count) {
    std::vector<double> lines;
    for (int h = 1; h <= count; ++h) lines.push_back(h * f);
    return lines;
}

std::vector<double> sideband_lines(double centre, double spacing, int count) {
    std::vector<double> lines;
    for (int k = count; k >= 1; --k)
        if (centre - k * spacing > 0) lines.push_back(centre - k * spacing);
    for (int k = 1; k <= count; ++k) lines.push_back(centre + k * spacing);
    return lines;
}

std::string nearest_characteristic(double f, double bin, const std::vector<NamedFrequency>& named) {
    // Every named frequency with a multiple within one bin, nearest first: with the default
    // bearing 3 x BPFO and 2 x BPFI are one line, and the read-out names both.
    struct Match {
        double gap;
        std::string text;
    };
    std::vector<Match> found;
    for (const NamedFrequency& n : named) {
        if (!(n.freq > 0)) continue;
        Match best{bin, {}};
        for (int h = 1; h <= 10; ++h) {
            const double gap = std::fabs(f - h * n.freq);
            if (gap <= best.gap)
                best = {gap, (h == 1 ? std::string() : std::to_string(h) + "× ") + n.name};
        }
        if (!best.text.empty()) found.push_back(best);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Match& a, const Match& b) { return a.gap < b.gap; });
    std::string said;
    for (const Match& m : found) said += (said.empty() ? "≈ " : " = ") + m.text;
    return said;
}

}  // namespace vibsim
