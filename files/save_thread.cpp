#include "save_thread.h"

#include <utility>

namespace vibsim {

WriteResult save_table(OutputFile& file, const Table& table, WriteQueue::Ticket& ticket) {
    ticket.wait();
    const WriteResult result = write_table(file, table);
    ticket.release();
    if (result.ok)
        print_line(saved_line(file.path()));
    else
        print_line(result.message, true);
    return result;
}

SaveThread::SaveThread(WriteQueue& queue, std::unique_ptr<OutputFile> file, Table table, Done done)
    : file_(std::move(file)),
      table_(std::move(table)),
      ticket_(queue.take(file_->path())),
      done_(std::move(done)) {}

void SaveThread::run() {
    const WriteResult result = save_table(*file_, table_, ticket_);
    table_.clear();  // the rows are no longer needed once written
    file_.reset();
    if (done_) done_(result);
}

}  // namespace vibsim
