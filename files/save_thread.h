#pragma once
#include <QRunnable>
#include <QString>
#include <functional>

#include "table_writer.h"
#include "write_queue.h"

namespace vibsim {

// A background task that writes one table to one file, then prints the console line
// "Soubor <name> uložen." (or, on failure, a Czech message on standard error).
//
// Created on the GUI thread, which hands it the table and takes its place in the file's
// write queue; run() happens on a pool thread, and the table is touched by nothing else
// from then on. `done` is called on the pool thread when the write has ended.
class SaveThread : public QRunnable {
  public:
    using Done = std::function<void(const WriteResult&)>;

    SaveThread(QString file_name, Table table, Done done = {});
    void run() override;

  private:
    QString file_name_;
    Table table_;
    WriteQueue::Ticket ticket_;
    Done done_;
};

// Writes a table on the calling thread in its turn for the file, and prints the console
// line or the error; what export and the save task both do.
WriteResult save_table(const QString& file_name, const Table& table,
                       const WriteQueue::Ticket& ticket);

}  // namespace vibsim
