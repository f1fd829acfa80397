#include "data_files.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QRunnable>
#include <QStatusBar>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <new>

#include "available_memory.h"
#include "batch.h"
#include "exercise_session.h"
#include "form_binding.h"
#include "metadata_writer.h"
#include "ranges.h"
#include "save_thread.h"
#include "simulation_loop.h"
#include "time_grid.h"
#include "ui_gui.h"

namespace {

// What a data file of the window says of its set besides the records: the inputs the
// records were made with, never the form's current ones. An exercise's file is a student's:
// the machine and the records, not which faults they hold (that is what is to be found; the
// teacher's key comes from vibsim-gen --exercise ... --metadata).
std::vector<vibsim::Setting> settings_of(const vibsim::CycleInputs& in, std::size_t samples,
                                         long long records, bool exercise) {
    std::vector<vibsim::Setting> settings = vibsim::set_settings(in, samples);
    settings.push_back({"records", records});
    if (exercise)
        settings.erase(std::remove_if(settings.begin(), settings.end(),
                                      [](const vibsim::Setting& s) { return s.name == "faults"; }),
                       settings.end());
    return settings;
}

void describe_set(vibsim::Dataset* data, const vibsim::CycleInputs& in, std::uint64_t seed,
                  std::size_t samples, bool exercise) {
    data->seed = seed;
    data->fs = in.fs;
    data->settings =
        settings_of(in, samples, static_cast<long long>(data->table.size()) - 1, exercise);
    data->fault_columns = !exercise;
    data->faults = vibsim::with_gear_pair(in.faults);
    data->realistic = in.model == vibsim::MachineModel::Realistic;
    if (exercise)
        for (vibsim::RecordLabel& l : data->labels) l.faults = vibsim::FaultSwitches{};
}

}  // namespace

DataFiles::DataFiles(Ui::MainWindow* form_ui, QMainWindow* window, SimulationLoop& loop,
                     FormBinding& form, RecordSource& source)
    : QObject(window),
      ui(form_ui),
      window_(window),
      loop_(loop),
      form_(form),
      source_(source),
      threadpool(new QThreadPool(this)) {
    prompts_.ask_save_file_name = [](QWidget* parent, const QString& caption, const QString& name,
                                     const QString& filters, QString* chosen) {
        return QFileDialog::getSaveFileName(parent, caption, name, filters, chosen);
    };
    prompts_.ask_close_during_batch = ask_close_during_batch;
    // A save task reports on its pool thread; the message is shown from the GUI thread.
    connect(
        this, &DataFiles::save_finished, this,
        [this](bool ok, const QString& message) {
            if (ok)
                window_->statusBar()->showMessage(message, 5000);
            else
                window_->statusBar()->showMessage(message);
        },
        Qt::QueuedConnection);
}

DataFiles::~DataFiles() { threadpool->waitForDone(); }

void DataFiles::report_failure(const QString& message) {
    vibsim::print_line(message.toStdString(), true);
    window_->statusBar()->showMessage(message);
}

bool DataFiles::may_close() {
    // A batch is computed inside its handler: the window closes once that has returned.
    if (!running_batches_.empty()) {
        switch (prompts_.ask_close_during_batch(window_)) {
            case CloseDuringBatch::CancelBatch:
                for (bool* cancelled : running_batches_) *cancelled = true;
                close_after_batch_ = true;
                break;
            case CloseDuringBatch::Wait:
                close_after_batch_ = true;
                window_->statusBar()->showMessage(
                    QStringLiteral("Okno se zavře, až bude sada uložena."));
                break;
            case CloseDuringBatch::KeepOpen:
                break;
        }
        return false;
    }
    // No file is left half written: wait for the save tasks that are still writing.
    if (threadpool->activeThreadCount() > 0) {
        window_->statusBar()->showMessage(QStringLiteral("Čekám na dokončení ukládání souborů…"));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    threadpool->waitForDone();
    return true;
}

void DataFiles::update_copies_to_doc_value(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    const bool beyond = !text.isEmpty() && (!ok || value > vibsim::ranges::records.max);
    if (beyond)
        window_->statusBar()->showMessage(
            QStringLiteral("Sada může mít nejvýše %1 záznamů.")
                .arg(vibsim::czech_number(double(vibsim::ranges::records.max))),
            8000);
    if (!text.isEmpty() && ok && value != 0 && !beyond) {
        save_x_values = value;
        ui->pushButton_save_data_to_file->setEnabled(true);
    } else {
        ui->pushButton_save_data_to_file->setEnabled(false);
    }
}

QString DataFiles::ask_data_file(const QString& proposed, bool with_sound,
                                 vibsim::DataFormat* format) {
    QStringList filters;
    for (const vibsim::FormatInfo& f : vibsim::kFormatTable)
        if (f.many_records || with_sound) filters << QString::fromUtf8(f.filter);
    QString chosen = filters.front();
    QString name = prompts_.ask_save_file_name(window_, QStringLiteral("Uložit soubor"), proposed,
                                               filters.join(QStringLiteral(";;")), &chosen);
    if (name.isEmpty()) return name;
    *format = vibsim::DataFormat::Csv;
    for (const vibsim::FormatInfo& f : vibsim::kFormatTable)
        if (chosen == QString::fromUtf8(f.filter)) *format = f.format;
    // A typed extension names the format, unless the chosen filter's format has it too
    // (MATLAB 7 and 7.3 are both .mat, both kinds of WAV .wav).
    if (vibsim::has_extension_of(*format, name.toStdString())) return name;
    if (const std::optional<vibsim::DataFormat> typed =
            vibsim::format_of_file(name.toStdString())) {
        *format = *typed;
        return name;
    }
    // A new name typed without an extension gets the chosen format's (a device, say, is
    // written as it is named).
    if (QFileInfo(name).suffix().isEmpty() && !QFileInfo::exists(name))
        name += QString::fromLatin1(vibsim::format_info(*format).extensions).section(' ', 0, 0);
    return name;
}

// Opens the chosen file before anything is computed, so that a missing folder or a file
// that may not be written is said at once. The previous result line goes.
bool DataFiles::open_for_writing(const QString& name, vibsim::DataFormat format,
                                 std::unique_ptr<vibsim::OutputFile>* file) {
    window_->statusBar()->clearMessage();
    // A batch being computed writes its file as it goes and holds the file's turn: another
    // write of it from the events processed between the batch's records would wait for the
    // batch, which waits for the events to return.
    const std::string target = vibsim::resolved_file(name.toStdString());
    if (std::find(batch_targets_.begin(), batch_targets_.end(), target) != batch_targets_.end()) {
        report_failure(QStringLiteral("Do souboru %1 se právě zapisuje sada záznamů; zvolte jiný "
                                      "soubor, nebo počkejte, až se sada uloží.")
                           .arg(name));
        return false;
    }
    std::string error;
    *file = vibsim::open_for(format, name.toStdString(), &error);
    if (!*file) report_failure(QString::fromStdString(error));
    return static_cast<bool>(*file);
}

bool DataFiles::open_metadata(const QString& data_name, std::unique_ptr<vibsim::OutputFile>* meta) {
    if (!ui->checkBox_metadata->isChecked() || source_.in_exercise()) return true;
    // Beside the data file under its name with .json for its extension.
    const QFileInfo data(data_name);
    QString name = data.dir().filePath(data.completeBaseName() + QStringLiteral(".json"));
    if (QFileInfo(name).absoluteFilePath() == data.absoluteFilePath())
        name = data_name + QStringLiteral(".json");
    return open_for_writing(name, vibsim::DataFormat::Csv, meta);
}

void DataFiles::export_data() {
    vibsim::DataFormat format = vibsim::DataFormat::Csv;
    const QString name = ask_data_file(QStringLiteral("export.csv"), true, &format);
    if (name.isEmpty()) return;
    // The record finished last when the name was confirmed (the loop ran on meanwhile), with
    // the inputs it was made with.
    const LastCycle& last = loop_.last();
    if (!last.temp.first || !last.temp.second) return;
    vibsim::Dataset data;
    data.format = format;
    data.table = {last.temp.first, last.temp.second};
    if (last.label) data.labels = {*last.label};
    describe_set(&data, last.inputs, last.label ? last.label->seed : 0, last.temp.second->size(),
                 source_.in_exercise());
    std::unique_ptr<vibsim::OutputFile> file, meta;
    if (!open_for_writing(name, format, &file)) return;
    if (!open_metadata(name, &meta)) return file->discard();
    window_->statusBar()->showMessage(QStringLiteral("Zapisuji soubor %1…").arg(name));
    window_->statusBar()->repaint();
    vibsim::WriteQueue::Ticket ticket = write_queue_.take(file->path());
    std::optional<vibsim::WriteQueue::Ticket> meta_ticket;
    if (meta) {
        meta_ticket.emplace(write_queue_.take(meta->path()));
        meta_ticket->wait();
    }
    const vibsim::WriteResult r = vibsim::save_dataset(*file, data, ticket, meta.get());
    if (meta_ticket) meta_ticket->release();
    if (r.ok)
        window_->statusBar()->showMessage(QString::fromStdString(vibsim::saved_line(file->path())),
                                          5000);
    else
        window_->statusBar()->showMessage(QString::fromStdString(r.message));
}

void DataFiles::save_to_file() {
    vibsim::DataFormat format = vibsim::DataFormat::Csv;
    const QString name = ask_data_file(QStringLiteral("simulace_vibraci.csv"), false, &format);
    if (name.isEmpty()) return;
    const int count = save_x_values;
    // Every row of one batch has one length: the batch keeps the inputs it started with,
    // whatever the fields do meanwhile.
    const vibsim::CycleInputs inputs = source_.inputs();
    const std::size_t n = vibsim::sample_count(inputs.fs, inputs.t_max);
    // The records go to the file as they are made: a batch needs the memory of a few records,
    // whatever their count.
    // (MATLAB 7 keeps the whole records matrix until its file is closed, at most 2 GB.)
    if (format == vibsim::DataFormat::Mat7 && !vibsim::fits_mat7(count, n)) {
        report_failure(QStringLiteral("Sada (záznamů: %1, vzorků v záznamu: %2) je pro formát "
                                      "MATLAB 7 příliš velká (víc než 2 GB v jedné proměnné): "
                                      "zvolte MATLAB 7.3, nebo méně záznamů.")
                           .arg(count)
                           .arg(static_cast<qulonglong>(n)));
        return;
    }
    const bool whole = vibsim::format_info(format).whole;
    const vibsim::MemoryFit fit = vibsim::fits_in_memory(
        vibsim::set_memory_bytes(n, 1, format == vibsim::DataFormat::Csv, whole ? count : 0,
                                 whole ? 8.0 * static_cast<double>(n) : 0.0),
        1);
    if (!fit.fits) {
        report_failure(QStringLiteral("Sada záznamů (vzorků v záznamu: %1) %2. Zmenšete délku "
                                      "záznamu nebo vzorkovací frekvenci.")
                           .arg(static_cast<qulonglong>(n))
                           .arg(QString::fromStdString(vibsim::memory_refusal(fit))));
        return;
    }
    std::unique_ptr<vibsim::OutputFile> file, meta_file;
    if (!open_for_writing(name, format, &file)) return;
    if (!open_metadata(name, &meta_file)) return file->discard();
    // A table that cannot fit the disk (or the file size limit) is refused before its first
    // cycle: at least ten characters a value, the fewest a record's numbers take. (A
    // container's room is checked by its writer, to the byte.)
    const double least = 10.0 * (static_cast<double>(count) + 1) * static_cast<double>(n);
    if (format == vibsim::DataFormat::Csv &&
        !file->check_room(static_cast<unsigned long long>(std::min(least, 1e19)))) {
        report_failure(QString::fromStdString(file->failure()));
        file->discard();
        if (meta_file) meta_file->discard();
        return;
    }
    vibsim::WriteQueue::Ticket ticket = write_queue_.take(file->path());
    Target data{std::move(file), std::move(ticket)};
    std::optional<Target> meta;
    if (meta_file) {
        vibsim::WriteQueue::Ticket meta_ticket = write_queue_.take(meta_file->path());
        meta = Target{std::move(meta_file), std::move(meta_ticket)};
    }
    std::vector<std::string> targets{vibsim::resolved_file(data.file->path())};
    if (meta) targets.push_back(vibsim::resolved_file(meta->file->path()));
    batch_targets_.insert(batch_targets_.end(), targets.begin(), targets.end());
    std::unique_ptr<vibsim::RecordWriter> writer =
        run_batch(count, inputs, format, data, meta ? &*meta : nullptr);
    for (const std::string& t : targets)
        batch_targets_.erase(std::find(batch_targets_.begin(), batch_targets_.end(), t));
    if (writer) {
        finish_worker(std::move(data), std::move(writer), std::move(meta));
    } else {
        data.file->discard();  // the earlier files stay as they were
        if (meta) meta->file->discard();
    }
    if (close_after_batch_ && running_batches_.empty()) {
        close_after_batch_ = false;
        QTimer::singleShot(0, window_, &QWidget::close);
    }
}

// Makes the records of a batch and writes each to the file as it is made (in the file's turn
// of the write queue), with a progress bar and a cancel button in the status bar. The writer
// of the whole batch, left to be closed and committed; null when the batch was cancelled or
// failed (said in the status bar).
std::unique_ptr<vibsim::RecordWriter> DataFiles::run_batch(int count,
                                                           const vibsim::CycleInputs& inputs,
                                                           vibsim::DataFormat format, Target& data,
                                                           Target* meta) {
    vibsim::OutputFile& file = *data.file;
    QStatusBar* status = window_->statusBar();
    // What a cancel leaves behind: the file that stood there before, or none.
    const bool earlier = QFileInfo::exists(QString::fromStdString(file.path()));
    std::optional<BatchProgress> shown(std::in_place, status, count, earlier);
    bool& cancelled = *shown->cancel_flag();
    running_batches_.push_back(&cancelled);

    // The batch is a set of its own: records from per-record seeds of one drawn set seed,
    // as the generator makes them. The last record becomes the window's last cycle.
    const vibsim::RecordSet set{inputs, source_.next_set_seed(), 0, count};
    const bool exercise = source_.in_exercise();
    vibsim::CycleResult last;
    vibsim::RecordLabel last_label;
    bool fits = true;
    std::unique_ptr<vibsim::RecordWriter> writer;
    try {
        vibsim::DatasetHeader header;
        header.seed = set.seed;
        header.fs = inputs.fs;
        header.records = count;
        header.grid = vibsim::make_time_grid(inputs.fs, inputs.t_max);
        header.settings = settings_of(inputs, header.grid.size(), count, exercise);
        header.fault_columns = !exercise;
        header.faults = vibsim::with_gear_pair(inputs.faults);
        header.record_unit = vibsim::record_unit(inputs.model);
        header.realistic = inputs.model == vibsim::MachineModel::Realistic;
        data.ticket.wait();  // an earlier write of this file ends first
        if (meta) meta->ticket.wait();
        writer = vibsim::RecordWriter::open(format, file, header);
        // The metadata as the generator writes it for the same set.
        const bool sound = !vibsim::format_info(format).many_records;
        vibsim::MetadataWriter labels(meta ? meta->file.get() : nullptr);
        if (writer && !labels.begin(header, set.seed, std::nullopt)) writer.reset();
        if (writer)
            vibsim::make_records(set, [&](long long k, std::uint64_t seed,
                                          const vibsim::CycleResult& r) {
                const vibsim::RecordLabel label = vibsim::label_record(k, seed, r, inputs.faults);
                vibsim::RecordLabel in_file = label;
                if (exercise) in_file.faults = vibsim::FaultSwitches{};
                if (!writer->add(r.y.data(), r.y.size(), in_file) ||
                    !labels.record(in_file, sound ? &r.y : nullptr))
                    return false;
                if (k + 1 == count) {
                    last = r;
                    last_label = label;
                }
                shown->set_done(k + 1);
                // Keeps the window responsive; loop ticks may run a cycle of their own in
                // between.
                QCoreApplication::processEvents();
                return !cancelled;
            });
        if (writer && !cancelled) labels.end();
    } catch (const std::bad_alloc&) {
        // Where the system could not tell the free memory beforehand.
        fits = false;
    }
    const bool written = fits && !cancelled && writer && file.ok() && (!meta || meta->file->ok());
    if (written) {
        // A gear fault ran the gear pair; the panes show the batch's last record next.
        if (last.gearbox_on && source_.shows_gearbox()) form_.show_gearbox_running();
        loop_.spectrum_of(last, set.inputs.fs);
        loop_.show_result(std::move(last), set.inputs, last_label);  // its seed and index
        emit record_shown();
    }
    running_batches_.erase(std::find(running_batches_.begin(), running_batches_.end(), &cancelled));
    const bool was_cancelled = cancelled;
    shown.reset();  // the strip leaves the status bar
    if (!fits)
        report_failure(QStringLiteral("Sada (záznamů: %1) se nevešla do paměti; nic nebylo "
                                      "uloženo. Zmenšete délku záznamu.")
                           .arg(count));
    else if (was_cancelled)
        status->showMessage(
            earlier ? QStringLiteral(
                          "Sada zrušena; nic nebylo uloženo, dřívější soubor zůstal beze změny.")
                    : QStringLiteral("Sada zrušena; nic nebylo uloženo."));
    else if (!written)
        report_failure(QString::fromStdString(meta && !meta->file->ok() ? meta->file->failure()
                                                                        : file.failure()));
    if (!written) writer.reset();
    return writer;
}

// Closes and commits a batch's file on the pool (the final sync may take a while), then says
// how it went on the console and, from the GUI thread, in the status bar.
void DataFiles::finish_worker(Target data, std::unique_ptr<vibsim::RecordWriter> writer,
                              std::optional<Target> meta) {
    struct Batch {
        Target data;
        std::unique_ptr<vibsim::RecordWriter> writer;  // writes into data.file: goes first
        std::optional<Target> meta;
    };
    window_->statusBar()->showMessage(
        QStringLiteral("Zapisuji soubor %1…").arg(QString::fromStdString(data.file->path())));
    auto batch =
        std::make_shared<Batch>(Batch{std::move(data), std::move(writer), std::move(meta)});
    threadpool->start(QRunnable::create([this, batch] {
        vibsim::OutputFile& file = *batch->data.file;
        // The data file and its metadata are put in place together, or neither.
        std::string error;
        bool ok = batch->writer->close();
        if (ok && batch->meta)
            ok = vibsim::OutputFile::commit_together({&file, batch->meta->file.get()}, &error);
        else if (ok)
            ok = file.commit();
        const std::string said = ok               ? vibsim::saved_line(file.path())
                                 : !error.empty() ? error
                                                  : file.failure();
        batch->writer.reset();
        if (!ok) {
            file.discard();
            if (batch->meta) batch->meta->file->discard();
        }
        batch->data.ticket.release();
        if (batch->meta) batch->meta->ticket.release();
        vibsim::print_line(said, !ok);
        emit save_finished(ok, QString::fromStdString(said));
    }));
}

void DataFiles::build_worker(const QString& file_name, vibsim::Table table) {
    std::unique_ptr<vibsim::OutputFile> file;
    vibsim::Dataset data;
    data.table = std::move(table);
    if (open_for_writing(file_name, data.format, &file))
        build_worker(std::move(file), std::move(data));
}

void DataFiles::build_worker(std::unique_ptr<vibsim::OutputFile> file, vibsim::Dataset data) {
    const std::string name = file->path();
    window_->statusBar()->showMessage(
        QStringLiteral("Zapisuji soubor %1…").arg(QString::fromStdString(name)));
    // The task owns the file and the rows; the pool runs it once and drops it.
    auto task = std::make_shared<vibsim::SaveThread>(
        write_queue_, std::move(file), std::move(data), [this, name](const vibsim::WriteResult& r) {
            emit save_finished(r.ok,
                               QString::fromStdString(r.ok ? vibsim::saved_line(name) : r.message));
        });
    threadpool->start(QRunnable::create([task] { task->run(); }));
}
