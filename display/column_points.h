#pragma once
#include <qcustomplot.h>

#include <cstddef>

namespace vibsim {

// The points that draw a series with ascending keys exactly at a given number of columns
// over the keys [lo, hi]: a column with more than four samples is drawn by its first, its
// lowest, its highest and its last sample, in the order they occur, so that every peak and
// trough and every join to the next column stands where the full series would put it; a
// column with fewer is drawn by all of them. One sample beyond each end of the range is kept,
// so that the line runs on to the frame. `out` is replaced.
void column_points(const double* x, const double* y, std::size_t n, double lo, double hi,
                   int columns, QVector<QCPGraphData>& out);

// The lowest and highest of n >= 1 values, in four independent runs so that the processor
// overlaps them (the order of a minimum does not change it).
QCPRange value_range(const double* y, std::size_t n);

}  // namespace vibsim
