#pragma once
#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <map>

namespace vibsim {

// Keeps writes of one file apart and in the order they were asked for: each write takes a
// ticket for its path when it is asked for (on the GUI thread), waits until its ticket is
// served, writes, and passes on to the next. Two batch tasks of one name, or an export of
// the name a task is writing, thus never overlap, and the later one's content wins.
//
// Thread-safe: tickets are taken on any thread, waited for and finished on any thread.
class WriteQueue {
  public:
    struct Ticket {
        QString key;
        unsigned long long number = 0;
    };

    Ticket take(const QString& path);
    void wait(const Ticket& ticket);
    void finish(const Ticket& ticket);

    // The process-wide queue, shared by the window's exports and save tasks.
    static WriteQueue& instance();

  private:
    struct Line {
        unsigned long long next = 0;     // number of the next ticket to hand out
        unsigned long long serving = 0;  // number of the ticket that may write
    };
    QMutex mutex_;
    QWaitCondition turn_;
    std::map<QString, Line> lines_;
};

}  // namespace vibsim
