#pragma once
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace vibsim {

// A thread that runs one job at a time for its owner and waits for the next between them:
// the second core's share of a cycle, without starting a thread every cycle. The job is a
// plain function and its argument, so that handing it over allocates nothing.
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
    bool busy_ = false, quit_ = false;
    std::exception_ptr failure_;
    std::thread thread_;  // last: starts when everything it reads exists
};

}  // namespace vibsim
