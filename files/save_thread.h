#pragma once
#include <functional>
#include <memory>

#include "output_file.h"
#include "table_writer.h"
#include "write_queue.h"

namespace vibsim {

// A background task (the window runs it on its pool; the name is the form's, though it is a
// task, not a thread) that writes one data set into one file, already opened, then prints
// the console line "Soubor <name> uložen." (or, on failure, the Czech message on standard
// error).
//
// Created on the GUI thread, which hands it the open file and the data and takes its place
// in the file's write queue; run() happens on a pool thread, and the data is touched by
// nothing else from then on. `done` is called on the pool thread when the write has ended.
// A task destroyed without running discards its file and releases its turn.
class SaveThread {
  public:
    using Done = std::function<void(const WriteResult&)>;

    SaveThread(WriteQueue& queue, std::unique_ptr<OutputFile> file, Dataset data, Done done = {});
    void run();

  private:
    std::unique_ptr<OutputFile> file_;
    Dataset data_;
    WriteQueue::Ticket ticket_;
    Done done_;
};

// Writes a data set into an open file on the calling thread in the file's turn, then prints
// the console line or the error; what export and the save task both do.
// With a metadata file (whose turn the caller holds), its JSON metadata too.
WriteResult save_dataset(OutputFile& file, const Dataset& data, WriteQueue::Ticket& ticket,
                         OutputFile* metadata = nullptr);

}  // namespace vibsim
