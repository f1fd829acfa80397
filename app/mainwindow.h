#pragma once
#include <QList>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "cycle.h"
#include "navigation_toolbar.h"
#include "random_source.h"
#include "spectrum.h"
#include "table_writer.h"
#include "write_queue.h"

class QThreadPool;
class QTimer;

namespace Ui {
class MainWindow;
}

// Where the program's files ("gui.ui", "ku.png") are: beside the executable when it runs as
// a deployed bundle, in the installed data folder when it is installed, else in the current
// working directory.
QString resource_path(const QString& relative);

// The main window: the form, the simulation loop, the gating of controls, the redraw of
// both panes and the data files. Everything here runs on the GUI thread; only the save tasks
// it starts run on its pool.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The acquisition parameters that a cycle uses; a batch keeps its own copy fixed.
    struct Acquisition {
        double f0;
        int fs;
        double t_max;
    };

    // Simulation loop and gating.
    void start_simulation();
    void stop_simulation();
    void data_stream();
    void disable_on_start(bool state);
    void update_input_freq();
    void update_sampling_freq();
    void update_sampling_time();
    void sampling_freq_check();
    std::tuple<double, int, double> populate();
    int timer_period_ms() const;

    // One cycle from the form's current state (with the window's acquisition parameters, or
    // a batch's); stores the results and returns the record.
    std::pair<vibsim::Row, vibsim::Row> calc_functions();
    std::pair<vibsim::Row, vibsim::Row> calc_functions(const Acquisition& acquisition);
    vibsim::BearingSpecs update_bearing() const;
    vibsim::GearboxSpecs update_gearbox() const;
    // The fault switches as they stand.
    vibsim::FaultSwitches read_switches() const;

    // Plot panes.
    void update_graph();
    bool graph_vertical_lines();
    void switch_toolbar();

    // Data files.
    void update_copies_to_doc_value(const QString& text);
    void export_data();
    void save_to_file();
    void build_worker(const QString& file_name, vibsim::Table table);
    // Hands a table and its open file to a save task on the pool.
    void build_worker(std::unique_ptr<vibsim::OutputFile> file, vibsim::Table table);

    Ui::MainWindow* form() const { return ui.get(); }

    // Acquisition parameters and the last cycle's results.
    double f0 = 0;
    int fs = 0;
    double t_max = 0;
    vibsim::Row t, y;                          // time grid and record of the last cycle
    std::pair<vibsim::Row, vibsim::Row> temp;  // (t, y) of the last finished cycle
    std::vector<double> f_plot, x_mag_plot;
    std::optional<vibsim::BearingFreqs> bearing_freqs;
    std::optional<vibsim::GearboxFreqs> gearbox_freqs;
    int save_x_values = 5;
    QThreadPool* threadpool = nullptr;
    QTimer* timer = nullptr;
    QList<vibsim::NavigationToolbar*> toolbars;

    // The save-file dialog: (parent, caption, proposed name, filter) -> chosen path or empty.
    // Tests replace it so that no modal dialog opens.
    std::function<QString(QWidget*, const QString&, const QString&, const QString&)>
        ask_save_file_name;
    // What closing the window during a batch does; asked of the user, replaced by tests.
    enum class CloseDuringBatch { CancelBatch, Wait, KeepOpen };
    std::function<CloseDuringBatch(QWidget*)> ask_close_during_batch;

  signals:
    // A save task has ended (on the GUI thread): ok, and the Czech message when it failed.
    void save_finished(bool ok, const QString& message);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void build_form();
    void connect_signals_slots();
    void gui_visuals();
    void regex();
    void create_toolbars();
    void report_failure(const QString& message);
    void redraw_spectrum();
    void redraw_time();

    bool open_for_writing(const QString& name, std::unique_ptr<vibsim::OutputFile>* file);
    bool run_batch(int count, const Acquisition& acquisition, vibsim::Table* table);

    std::unique_ptr<Ui::MainWindow> ui;
    vibsim::WriteQueue write_queue_;      // exports and save tasks of one file wait for each other
    std::vector<bool*> running_batches_;  // the cancel flags of the batches being computed
    bool close_after_batch_ = false;
    vibsim::RandomSource rng_;
    vibsim::Spectrum spectrum_;
};
