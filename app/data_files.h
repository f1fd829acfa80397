#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch_progress.h"
#include "cycle.h"
#include "data_format.h"
#include "record_writer.h"
#include "table_writer.h"
#include "write_queue.h"

class ExerciseSession;
class FormBinding;
class QMainWindow;
class QThreadPool;
class QWidget;
class RecordSource;
class SimulationLoop;

namespace Ui {
class MainWindow;
}

// The data files: export of the last record, batch save of fresh records, their dialogs, the
// pool of save tasks and the write queue that keeps two writes of one file apart. GUI thread
// only; the save tasks it starts run on its pool.
class DataFiles : public QObject {
    Q_OBJECT
  public:
    // What closing the window during a batch does.
    using CloseDuringBatch = CloseChoice;
    // The questions asked of the user; tests replace them so that no modal dialog opens.
    // The save dialog: (parent, caption, proposed name, filters, the chosen filter) -> path
    // or empty.
    struct Prompts {
        std::function<QString(QWidget*, const QString&, const QString&, const QString&, QString*)>
            ask_save_file_name;
        std::function<CloseDuringBatch(QWidget*)> ask_close_during_batch;
    };

    DataFiles(Ui::MainWindow* ui, QMainWindow* window, SimulationLoop& loop, FormBinding& form,
              RecordSource& source);
    ~DataFiles() override;

    void update_copies_to_doc_value(const QString& text);
    void export_data();
    void save_to_file();
    void build_worker(const QString& file_name, vibsim::Table table);

    // Whether the window may close now: not while a batch is computed (the user is asked
    // whether to cancel it or wait for it); otherwise after the save tasks have written.
    bool may_close();
    // Says a failure on standard error and in the status bar.
    void report_failure(const QString& message);

    int records_per_batch() const { return save_x_values; }
    QThreadPool& pool() const { return *threadpool; }
    void set_prompts(Prompts prompts) { prompts_ = std::move(prompts); }

  signals:
    // A save task has ended (delivered on the GUI thread): ok, and the Czech message.
    void save_finished(bool ok, const QString& message);
    // A batch's last record became the last cycle.
    void record_shown();

  private:
    // Asks for a file to save into; the format follows the extension typed, else the chosen
    // filter (whose extension a name without one gets). Empty when cancelled.
    QString ask_data_file(const QString& proposed, bool with_sound, vibsim::DataFormat* format);
    bool open_for_writing(const QString& name, vibsim::DataFormat format,
                          std::unique_ptr<vibsim::OutputFile>* file);
    // The metadata file beside a data file when the form asks for one (never in an exercise,
    // whose key it would give away): false when asked for and it cannot be opened (said).
    bool open_metadata(const QString& data_name, std::unique_ptr<vibsim::OutputFile>* meta);
    // A file to write and its turn of the write queue.
    struct Target {
        std::unique_ptr<vibsim::OutputFile> file;
        vibsim::WriteQueue::Ticket ticket;
    };
    std::unique_ptr<vibsim::RecordWriter> run_batch(int count, const vibsim::CycleInputs& inputs,
                                                    vibsim::DataFormat format, Target& data,
                                                    Target* meta);
    void finish_worker(Target data, std::unique_ptr<vibsim::RecordWriter> writer,
                       std::optional<Target> meta);
    void build_worker(std::unique_ptr<vibsim::OutputFile> file, vibsim::Dataset data);

    Ui::MainWindow* ui;
    QMainWindow* window_;
    SimulationLoop& loop_;
    FormBinding& form_;
    RecordSource& source_;
    int save_x_values = 5;  // records per batch save
    QThreadPool* threadpool;
    Prompts prompts_;
    vibsim::WriteQueue write_queue_;      // exports and save tasks of one file wait for each other
    std::vector<bool*> running_batches_;  // the cancel flags of the batches being computed
    std::vector<std::string> batch_targets_;  // the files they write (resolved names)
    bool close_after_batch_ = false;
};
