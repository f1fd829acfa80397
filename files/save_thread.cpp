#include "save_thread.h"

#include <utility>

namespace vibsim {

WriteResult save_table(const QString& file_name, const Table& table,
                       const WriteQueue::Ticket& ticket) {
    WriteQueue& queue = WriteQueue::instance();
    queue.wait(ticket);
    const WriteResult result = write_table(file_name, table);
    queue.finish(ticket);
    if (result.ok)
        print_line(saved_line(file_name));
    else
        print_line(result.message, true);
    return result;
}

SaveThread::SaveThread(QString file_name, Table table, Done done)
    : file_name_(std::move(file_name)),
      table_(std::move(table)),
      ticket_(WriteQueue::instance().take(file_name_)),
      done_(std::move(done)) {}

void SaveThread::run() {
    const WriteResult result = save_table(file_name_, table_, ticket_);
    table_.clear();  // the rows are no longer needed once written
    if (done_) done_(result);
}

}  // namespace vibsim
