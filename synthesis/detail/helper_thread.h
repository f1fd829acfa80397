#pragma once
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace vibsim {

// A thread that runs one job at a time for its owner and waits for the next between them:
// the second core's share of a cycle, without starting a thread every cycle. The job is a
// plain function and its argument, so that handing it over allocates nothing.
//
// Waking a sleeping thread takes some 50 microseconds here, a tenth of a short cycle: so
// both sides first watch for the other for a short while (kSpin) before they sleep. Records
// that follow one another (a benchmark, a data set) hand over at once; a window that ticks
// now and then costs a fraction of a millisecond of a core each tick.
class HelperThread {
  public:
    using Job = void (*)(void*);

    HelperThread();
    ~HelperThread();
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // Runs job(arg) on the helper; the previous job must have been waited for.
    void start(Job job, void* arg);
    // Waits until the job has run; an exception it threw is thrown here.
    void wait();

  private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    Job job_ = nullptr;
    void* arg_ = nullptr;
    // Set and cleared under the mutex, read without it while watching.
    std::atomic<bool> busy_{false}, quit_{false};
    std::exception_ptr failure_;
    std::thread thread_;  // last: starts when everything it reads exists
};

}  // namespace vibsim
