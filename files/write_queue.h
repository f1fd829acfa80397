#pragma once
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace vibsim {

// Keeps writes of one file apart and in the order they were asked for: each write takes a
// ticket for its file when it is asked for (on the GUI thread), waits until its ticket is
// served, writes, and releases it. Two batch tasks of one file, or an export of the file a
// task is writing, thus never overlap, and the later one's content wins. A file is known by
// its resolved name, so two spellings of it (a symbolic link, "./", "..") share one line.
//
// A ticket releases its turn when it is destroyed, whether it wrote or not: a task that is
// dropped without running never holds up the writes after it.
//
// Thread-safe: tickets are taken on any thread, waited for and released on any thread. The
// queue must outlive its tickets.
class WriteQueue {
  public:
    class Ticket {
      public:
        Ticket() = default;
        Ticket(Ticket&& other) noexcept;
        Ticket& operator=(Ticket&& other) noexcept;
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        ~Ticket() { release(); }
        // Blocks until every earlier ticket of the file has been released.
        void wait();
        // Lets the next write of the file go; done at most once, also by the destructor.
        void release();

      private:
        friend class WriteQueue;
        Ticket(WriteQueue* queue, std::string key, unsigned long long number)
            : queue_(queue), key_(std::move(key)), number_(number) {}
        WriteQueue* queue_ = nullptr;
        std::string key_;
        unsigned long long number_ = 0;
    };

    // A ticket for the file that path names.
    Ticket take(const std::string& path);

  private:
    struct Line {
        unsigned long long next = 0;            // number of the next ticket to hand out
        unsigned long long serving = 0;         // number of the ticket that may write
        std::set<unsigned long long> released;  // released before their turn came
    };
    void wait(const Ticket& ticket);
    void release(const Ticket& ticket);

    std::mutex mutex_;
    std::condition_variable turn_;
    std::map<std::string, Line> lines_;
};

}  // namespace vibsim
