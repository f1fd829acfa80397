#pragma once
#include <cstddef>
#include <vector>

#include "spectrum.h"

namespace vibsim {

// The short-time spectrum of a record, the view in which a run-up's lines are read as they
// sweep: frames of `length` samples a `hop` apart (length x (1 - overlap)), each through a
// periodic Hann window, amplitude-corrected (a sine on a bin reads its amplitude). Frame j
// starts at sample j hop and stands at its centre's time, (j hop + length / 2) / fs.
struct SpectrogramFrames {
    std::size_t frames = 0, bins = 0;  // bins = length / 2 + 1, from 0 to fs/2
    double df = 0;                     // Hz between bins
    std::vector<double> t;             // each frame's time, s
    std::vector<double> mag;           // frames x bins, frame by frame
};

// One thread per object; the plan and the window are kept while the frame length stays.
class Spectrogram {
  public:
    // length >= 2 and at most n; overlap in [0, 1) (0.75: a hop of a quarter frame).
    const SpectrogramFrames& compute(const double* y, std::size_t n, int fs, std::size_t length,
                                     double overlap);

  private:
    Spectrum spectrum_{false};
    std::vector<double> window_, frame_;
    double scale_ = 0;
    SpectrogramFrames out_;
};

}  // namespace vibsim
