#include "write_queue.h"

#include <QFileInfo>

namespace vibsim {

WriteQueue::Ticket WriteQueue::take(const QString& path) {
    // One key per file however the path was spelt (relative, with "..", ...).
    const QString key = QFileInfo(path).absoluteFilePath();
    QMutexLocker lock(&mutex_);
    return {key, lines_[key].next++};
}

void WriteQueue::wait(const Ticket& ticket) {
    QMutexLocker lock(&mutex_);
    while (lines_[ticket.key].serving != ticket.number) turn_.wait(&mutex_);
}

void WriteQueue::finish(const Ticket& ticket) {
    QMutexLocker lock(&mutex_);
    Line& line = lines_[ticket.key];
    ++line.serving;
    if (line.serving == line.next) lines_.erase(ticket.key);  // nobody waits: forget the name
    turn_.wakeAll();
}

WriteQueue& WriteQueue::instance() {
    static WriteQueue queue;
    return queue;
}

}  // namespace vibsim
