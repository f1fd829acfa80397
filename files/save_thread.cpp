/*
 * Runs one save from waiting its turn to reporting the outcome. The ticket is released before the
 * console line is printed, so the next writer of that path does not wait for the console.
 */
#include "save_thread.h"

#include <utility>

namespace vibsim {

WriteResult save_dataset(OutputFile& file, const Dataset& data, WriteQueue::Ticket& ticket,
                         OutputFile* metadata) {
    ticket.wait();
    const WriteResult result = write_dataset(file, data, metadata);
    ticket.release();
    if (result.ok)
        print_line(saved_line(file.path()));
    else
        print_line(result.message, true);
    return result;
}

// Members are initialised in their declared order: file_ must come before ticket_, whose place in
// the queue is taken by the file's path.
SaveThread::SaveThread(WriteQueue& queue, std::unique_ptr<OutputFile> file, Dataset data, Done done)
    : file_(std::move(file)),
      data_(std::move(data)),
      ticket_(queue.take(file_->path())),
      done_(std::move(done)) {}

void SaveThread::run() {
    const WriteResult result = save_dataset(*file_, data_, ticket_);
    data_ = Dataset{};  // the rows are no longer needed once written
    file_.reset();
    if (done_) done_(result);
}

}  // namespace vibsim
