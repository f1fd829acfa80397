#include "helper_thread.h"

#include <chrono>

namespace vibsim {
namespace {

// How long each side watches before it sleeps: longer than the gap between the parts of
// records made one after another, short beside a window's tick.
constexpr std::chrono::microseconds kSpin{300};

// Watches until done() or kSpin has passed; true if done() came true.
template <class Done>
bool watch(Done done) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (unsigned k = 1;; ++k) {
        if (done()) return true;
        // The clock is asked now and then, and the core offered to any other thread
        // (FFTW's, say) that is ready to run on it.
        if (k % 64 == 0) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::yield();
        }
    }
}

}  // namespace

HelperThread::HelperThread() : thread_([this] { loop(); }) {}

HelperThread::~HelperThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_.store(true, std::memory_order_relaxed);
    }
    wake_.notify_one();
    thread_.join();
}

void HelperThread::start(Job job, void* arg) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = job;
        arg_ = arg;
        busy_.store(true, std::memory_order_relaxed);
    }
    wake_.notify_one();
}

void HelperThread::wait() {
    watch([this] { return !busy_.load(std::memory_order_relaxed); });
    // The mutex orders what the job wrote before what this thread reads next.
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return !busy_.load(std::memory_order_relaxed); });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void HelperThread::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const auto called = [this] {
            return busy_.load(std::memory_order_relaxed) || quit_.load(std::memory_order_relaxed);
        };
        if (!called()) {
            lock.unlock();
            watch(called);
            lock.lock();
        }
        wake_.wait(lock, called);
        if (quit_.load(std::memory_order_relaxed)) return;
        lock.unlock();
        std::exception_ptr failure;
        try {
            job_(arg_);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        failure_ = failure;
        busy_.store(false, std::memory_order_relaxed);
        done_.notify_one();
    }
}

}  // namespace vibsim
