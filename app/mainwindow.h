#pragma once
#include <QList>
#include <QMainWindow>
#include <QString>
#include <memory>
#include <tuple>
#include <utility>

#include "cycle.h"
#include "data_files.h"
#include "exercise_session.h"
#include "form_binding.h"
#include "navigation_toolbar.h"
#include "plot_pages.h"
#include "simulation_loop.h"

class QThreadPool;
class QTimer;

namespace Ui {
class MainWindow;
}

// Where the program's files ("gui.ui", "ku.png") are: beside the executable when it runs as
// a deployed bundle, in the installed data folder when it is installed, else in the current
// working directory.
QString resource_path(const QString& relative);

// The main window wires its rooms, each of which owns one concern: the form binding (the
// settings the panel shows), the simulation loop (the timer and the last record), the plot
// pages, the data files and the exercise session. Its handlers keep the names the form's
// wiring gives them and pass each event to the room it belongs to. GUI thread only.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    using Acquisition = FormBinding::Acquisition;
    using CloseDuringBatch = DataFiles::CloseDuringBatch;
    using Prompts = DataFiles::Prompts;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;
    // Shows the window at the form's size where it fits the screen's free area with its
    // frame, centred there; on a smaller screen at the size that fits, maximised, so that no
    // axis, strip or status bar lies past the screen's edge.
    void show_fitted();

    // Simulation loop and gating.
    void start_simulation();
    void stop_simulation();
    void data_stream();
    // Sets the enabled state of the result controls: true enables them (the name is the
    // form's, from the start handler's point of view).
    void disable_on_start(bool state);
    void update_input_freq() { form_->update_input_freq(); }
    void update_sampling_freq() { form_->update_sampling_freq(); }
    void update_sampling_time() { form_->update_sampling_time(); }
    void sampling_freq_check() { form_->sampling_freq_check(); }
    std::tuple<double, int, double> populate() { return form_->populate(); }
    int timer_period_ms() const;

    // One cycle of the form's (or the exercise's) inputs; the record becomes the last one.
    std::pair<vibsim::Row, vibsim::Row> calc_functions();
    // Only read the fields (every cycle reads them afresh); wired to their fields' signals
    // they change nothing.
    vibsim::BearingSpecs update_bearing() const { return form_->bearing(); }
    vibsim::GearboxSpecs update_gearbox() const { return form_->gearbox(); }

    // Plot panes.
    void update_graph() { pages_->update_graph(); }
    bool graph_vertical_lines() { return pages_->graph_vertical_lines(); }
    void switch_toolbar() { pages_->switch_toolbar(); }

    // Data files.
    void update_copies_to_doc_value(const QString& text) {
        files_->update_copies_to_doc_value(text);
    }
    void export_data() { files_->export_data(); }
    void save_to_file() { files_->save_to_file(); }
    void build_worker(const QString& file_name, vibsim::Table table) {
        files_->build_worker(file_name, std::move(table));
    }

    // Exercises.
    void new_exercise();
    void load_exercise(const QString& code) { exercise_->load_exercise(code); }
    void score_exercise() { exercise_->score_exercise(); }
    void end_exercise() { exercise_->end_exercise(); }
    bool exercise_running() const { return exercise_->running(); }

    // Read-only views of the rooms, for what is built on the window and for tests.
    const Acquisition& acquisition() const { return form_->acquisition(); }
    const LastCycle& last_cycle() const { return loop_->last(); }
    const EnvelopePage& envelope_page() const { return pages_->envelope(); }
    PlotPages& plot_pages() const { return *pages_; }
    int records_per_batch() const { return files_->records_per_batch(); }
    const QTimer& loop_timer() const { return *loop_->timer(); }
    QThreadPool& save_pool() const { return files_->pool(); }
    const QList<vibsim::NavigationToolbar*>& navigation_toolbars() const {
        return pages_->toolbars();
    }
    Ui::MainWindow* form() const { return ui.get(); }
    // Makes `result` the last record, as if a cycle of `in` (the form's inputs when none
    // are given) had made it: what the panes, the marks and export then show.
    void show_result(vibsim::CycleResult result);
    void set_prompts(Prompts prompts) { files_->set_prompts(std::move(prompts)); }
    // The loop's next records from a fixed seed (pictures that are made again the same).
    void reseed(std::uint64_t seed) { source_->reseed(seed); }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void connect_signals_slots();

    std::unique_ptr<Ui::MainWindow> ui;
    FormBinding* form_ = nullptr;
    SimulationLoop* loop_ = nullptr;
    ExerciseSession* exercise_ = nullptr;
    std::unique_ptr<RecordSource> source_;
    PlotPages* pages_ = nullptr;
    DataFiles* files_ = nullptr;
};
