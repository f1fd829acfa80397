/*
 * Cuts a record into overlapping windowed frames and stores each frame's scaled magnitudes as one
 * row of a flat array. Window, scale and output persist between calls, so the next compute
 * overwrites what the returned reference shows.
 */
#include "spectrogram.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "analyser_spectrum.h"

namespace vibsim {

const SpectrogramFrames& Spectrogram::compute(const double* y, std::size_t n, int fs,
                                              std::size_t length, double overlap) {
    if (length < 2 || length > n || !(overlap >= 0 && overlap < 1))
        throw std::invalid_argument("spectrogram frame length or overlap out of range");
    if (window_.size() != length) {
        window_ = spectrum_window(SpectrumWindow::Hann, length);
        double sum = 0;
        for (double w : window_) sum += w;
        // A sine of amplitude A on a bin: |X| = A sum / 2. Every bin scaled alike, as the
        // program's spectrum scales them.
        scale_ = 2.0 / sum;
        frame_.resize(length);
    }
    // Without the floor of 1, an overlap close to 1 would round to a zero hop and a division by
    // zero below.
    const auto hop = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::lround(static_cast<double>(length) * (1 - overlap))));
    SpectrogramFrames& s = out_;
    // Samples after the last full frame are not read: n = 1000, length 256 and hop 64 give 12
    // frames, ending at sample 960.
    s.frames = (n - length) / hop + 1;
    s.bins = length / 2 + 1;
    s.df = static_cast<double>(fs) / static_cast<double>(length);
    s.t.resize(s.frames);
    s.mag.resize(s.frames * s.bins);
    for (std::size_t j = 0; j < s.frames; ++j) {
        const double* x = y + j * hop;
        for (std::size_t k = 0; k < length; ++k) frame_[k] = x[k] * window_[k];
        const double* z = spectrum_.transform(frame_.data(), length);
        double* row = s.mag.data() + j * s.bins;
        for (std::size_t k = 0; k < s.bins; ++k)
            row[k] = std::sqrt(z[2 * k] * z[2 * k] + z[2 * k + 1] * z[2 * k + 1]) * scale_;
        s.t[j] = (static_cast<double>(j * hop) + length / 2.0) / fs;
    }
    return s;
}

}  // namespace vibsim
