/*
 * Serves the writers of one file in ticket order: take numbers the caller, wait sleeps until that
 * number is served, and release records it and advances the line, all on lines_ under one mutex.
 */
#include "write_queue.h"

#include "output_file.h"

namespace vibsim {

WriteQueue::Ticket::Ticket(Ticket&& other) noexcept
    : queue_(other.queue_), key_(std::move(other.key_)), number_(other.number_) {
    // The emptied ticket must forget the queue, or its destructor would release the same number
    // again.
    other.queue_ = nullptr;
}

WriteQueue::Ticket& WriteQueue::Ticket::operator=(Ticket&& other) noexcept {
    if (this != &other) {
        release();
        queue_ = other.queue_;
        key_ = std::move(other.key_);
        number_ = other.number_;
        other.queue_ = nullptr;
    }
    return *this;
}

void WriteQueue::Ticket::wait() {
    if (queue_) queue_->wait(*this);
}

void WriteQueue::Ticket::release() {
    if (!queue_) return;
    queue_->release(*this);
    queue_ = nullptr;
}

WriteQueue::Ticket WriteQueue::take(const std::string& path) {
    std::string key = resolved_file(path);
    const std::lock_guard<std::mutex> lock(mutex_);
    const unsigned long long number = lines_[key].next++;
    return Ticket(this, std::move(key), number);
}

void WriteQueue::wait(const Ticket& ticket) {
    std::unique_lock<std::mutex> lock(mutex_);
    turn_.wait(lock, [&] { return lines_[ticket.key_].serving == ticket.number_; });
}

void WriteQueue::release(const Ticket& ticket) {
    const std::lock_guard<std::mutex> lock(mutex_);
    Line& line = lines_[ticket.key_];
    // Ticket 2 released while 0 is served stays in the set until 0 and 1 are released.
    line.released.insert(ticket.number_);
    // Serve on past every ticket that has already let go of its turn.
    while (!line.released.empty() && *line.released.begin() == line.serving) {
        line.released.erase(line.released.begin());
        ++line.serving;
    }
    if (line.serving == line.next) lines_.erase(ticket.key_);  // nobody waits: forget the file
    // The files share one condition variable, so wake all waiters to recheck.
    turn_.notify_all();
}

}  // namespace vibsim
