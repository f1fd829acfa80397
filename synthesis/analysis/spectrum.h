#pragma once
#include <cstddef>
#include <mutex>
#include <vector>

namespace vibsim {

// Amplitude spectrum of a real record by FFTW's real-to-complex transform. The plan is kept
// while the record length stays the same, and remade when it changes.
//
// FFTW's planner is not thread-safe: every plan of the program is made and destroyed under
// this lock, so that objects of different threads may plan at once (each object is used by
// one thread).
std::mutex& fftw_planner_mutex();
// FFTW's planner makes its next plans for a transform of n points with the threads that
// length is worth (FFTW's threads for long records, one thread for short ones; 0: one
// thread). Called before every plan, under the planner's lock.
void plan_threads_for(std::size_t n);

class Spectrum {
  public:
    // `may_thread`: long records may use FFTW's threads; a worker that already keeps a core
    // busy passes false.
    explicit Spectrum(bool may_thread = true) : may_thread_(may_thread) {}
    ~Spectrum();
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;

    // For n = y.size(): f[k] = k fs / n and mag[k] = |Y[k]| x 2 / n for k = 0 .. n/2, every
    // bin (DC and, for even n, the last) scaled by 2/n. An empty record gives empty arrays.
    void compute(const double* y, std::size_t n, int fs, std::vector<double>& f,
                 std::vector<double>& mag);
    void compute(const std::vector<double>& y, int fs, std::vector<double>& f,
                 std::vector<double>& mag) {
        compute(y.data(), y.size(), fs, f, mag);
    }
    // The half spectrum of y, unscaled: n/2 + 1 bins as (re, im) pairs, valid until the next
    // call. Empty y: null.
    const double* transform(const double* y, std::size_t n);
    const double* transform(const std::vector<double>& y) { return transform(y.data(), y.size()); }

  private:
    void plan_for(std::size_t n);
    void release();

    bool may_thread_ = true;
    std::size_t n_ = 0;
    double* in_ = nullptr;
    void* out_ = nullptr;   // fftw_complex[n/2 + 1]
    void* plan_ = nullptr;  // fftw_plan
};

}  // namespace vibsim
