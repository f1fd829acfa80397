/*
 * Keeps one thread waiting for jobs: start() raises busy_, loop() runs the job with the mutex
 * released and lowers busy_, and wait() blocks until then.
 */
#include "helper_thread.h"

namespace vibsim {

HelperThread::HelperThread() : thread_([this] { loop(); }) {}

// A job already running is finished first, because join() waits for loop() to return.
HelperThread::~HelperThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void HelperThread::start(Job job, void* arg) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = job;
        arg_ = arg;
        busy_ = true;
    }
    wake_.notify_one();
}

void HelperThread::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return !busy_; });
    // The exchange empties failure_, so a later wait() does not throw the same exception again.
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void HelperThread::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return busy_ || quit_; });
        if (quit_) return;
        lock.unlock();
        std::exception_ptr failure;
        try {
            job_(arg_);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        failure_ = failure;
        busy_ = false;
        done_.notify_one();
    }
}

}  // namespace vibsim
