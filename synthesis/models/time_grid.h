#pragma once
#include <cstddef>
#include <vector>

namespace vibsim {

// Number of samples of a record: fs x t_max formed in double precision and truncated, never
// rounded (100 Hz x 0.57 s lies just below 57 and gives 56).
std::size_t sample_count(int fs, double t_max);

// Spacing of the time grid: t_max / (N - 1), so that the grid ends exactly at t_max. It is
// not 1/fs; a one-sample grid has spacing 0.
double grid_step(std::size_t n, double t_max);

// N values from 0 to t_max inclusive: t[i] = i x step, the last one set to exactly t_max.
std::vector<double> make_time_grid(int fs, double t_max);

}  // namespace vibsim
