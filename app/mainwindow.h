#pragma once
#include <QList>
#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "cycle.h"
#include "envelope_spectrum.h"
#include "exercise.h"
#include "navigation_toolbar.h"
#include "random_source.h"
#include "spectrum.h"
#include "table_writer.h"
#include "write_queue.h"

class QCheckBox;
class QLineEdit;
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
        double f0 = 0;     // nominal input (shaft) frequency, Hz
        int fs = 0;        // sampling frequency, Hz
        double t_max = 0;  // record length, s
    };
    // What the last finished cycle left for the redraw, the fault marks and export.
    struct LastCycle {
        vibsim::Row t, y;  // time grid and record
        // (t, y) again, as export reads it: the record that was finished last when the file
        // name was confirmed, whatever the loop does meanwhile.
        std::pair<vibsim::Row, vibsim::Row> temp;
        vibsim::Row f_plot, x_mag_plot;  // spectrum, the 0 Hz bin included; shared with the pane
        std::optional<vibsim::BearingFreqs> bearing_freqs;
        std::optional<vibsim::GearboxFreqs> gearbox_freqs;
        // The record's label for the data files: its own seed, the machine's frequencies and
        // the components it contains.
        std::optional<vibsim::RecordLabel> label;
        // The envelope spectrum of the record in the typed band; empty for a band that
        // cannot be used.
        vibsim::Row env_f, env_mag;
    };
    // What closing the window during a batch does.
    enum class CloseDuringBatch { CancelBatch, Wait, KeepOpen };
    // The questions the window asks the user; tests replace them so that no modal dialog
    // opens. The save dialog: (parent, caption, proposed name, filters, the chosen filter)
    // -> path or empty.
    struct Prompts {
        std::function<QString(QWidget*, const QString&, const QString&, const QString&, QString*)>
            ask_save_file_name;
        std::function<CloseDuringBatch(QWidget*)> ask_close_during_batch;
    };

    // Simulation loop and gating.
    void start_simulation();
    void stop_simulation();
    void data_stream();
    // Sets the enabled state of the result controls: true enables them (the name is the
    // form's contract, from the start handler's point of view).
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
    // Only read the fields (every cycle reads them afresh); wired to their fields' signals
    // they change nothing.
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

    // Exercises: a hidden machine fault to find. While one runs, the form shows its machine
    // (read-only), the cycles make its records from its code, and the fault switches are the
    // student's diagnosis, which changes nothing in the signal.
    void new_exercise();
    void load_exercise(const QString& code);
    void score_exercise();
    void end_exercise();
    bool exercise_running() const { return exercise_.has_value(); }

    // Read-only views of the window's state, for what is built on the window and for tests.
    const Acquisition& acquisition() const { return acquisition_; }
    const LastCycle& last_cycle() const { return last_; }
    int records_per_batch() const { return save_x_values; }
    const QTimer& loop_timer() const { return *timer; }
    QThreadPool& save_pool() const { return *threadpool; }
    const QList<vibsim::NavigationToolbar*>& navigation_toolbars() const { return toolbars; }
    Ui::MainWindow* form() const { return ui.get(); }
    // Stores a cycle's results as a cycle does, without running one and without touching
    // the form: what the panes, the marks and export then show.
    void show_result(vibsim::CycleResult result);
    void set_prompts(Prompts prompts) { prompts_ = std::move(prompts); }

  signals:
    // A save task has ended (on the GUI thread): ok, and the Czech message when it failed.
    void save_finished(bool ok, const QString& message);

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build_form();
    void find_fault_boxes();
    void describe_inputs();
    std::array<QLineEdit*, 8> limit_fields() const;
    void connect_signals_slots();
    void gui_visuals();
    void regex();
    void create_toolbars();
    void report_failure(const QString& message);
    void redraw_page(int page);  // 0 spectrum, 1 waveform, 2 envelope spectrum
    void redraw_spectrum();
    void redraw_time();
    void redraw_envelope();
    void compute_envelope();
    vibsim::MplCanvas::Scale amplitude_scale() const;
    QString amplitude_label() const;
    std::vector<vibsim::NamedFrequency> named_frequencies() const;
    vibsim::CycleInputs cycle_inputs(const Acquisition& acquisition) const;
    void set_acquisition_fields_enabled(bool enabled);
    // Asks for a file to save into; the format follows the extension typed, else the chosen
    // filter (whose extension a name without one gets). Empty when cancelled.
    QString ask_data_file(const QString& proposed, bool with_sound, vibsim::DataFormat* format);
    bool open_for_writing(const QString& name, vibsim::DataFormat format,
                          std::unique_ptr<vibsim::OutputFile>* file);
    bool run_batch(int count, const Acquisition& acquisition, vibsim::Dataset* data);
    void build_worker(std::unique_ptr<vibsim::OutputFile> file, vibsim::Dataset data);
    vibsim::Row publish(std::vector<double>& v);

    std::unique_ptr<Ui::MainWindow> ui;
    // The fault switches with their check boxes, in the order of the fault table.
    std::vector<std::pair<vibsim::FaultSwitches::Flag, QCheckBox*>> fault_boxes_;
    Acquisition acquisition_;
    LastCycle last_;                     // empty until the first cycle
    std::array<bool, 3> stale_pages_{};  // pages whose pane waits for its tab to be chosen
    int save_x_values = 5;               // records per batch save
    QThreadPool* threadpool = nullptr;
    QTimer* timer = nullptr;
    QList<vibsim::NavigationToolbar*> toolbars;
    Prompts prompts_;
    vibsim::WriteQueue write_queue_;      // exports and save tasks of one file wait for each other
    std::vector<bool*> running_batches_;  // the cancel flags of the batches being computed
    bool close_after_batch_ = false;
    vibsim::RandomSource rng_;
    vibsim::Spectrum spectrum_;
    vibsim::EnvelopeSpectrum envelope_;
    struct SavedForm {  // the form as it was before an exercise
        double f0, t_max;
        int fs, n, d, p, theta, pinion, gear;
        bool real;
        vibsim::FaultSwitches faults;
    };
    void set_form(const SavedForm& form);
    SavedForm form_now() const;
    void lock_machine(bool locked);
    std::optional<vibsim::Exercise> exercise_;
    SavedForm before_exercise_{};
    std::uint64_t exercise_record_ = 0;  // the index of the next record of the exercise
    // The loop's cycles reuse it; a long record's faults are spread over every core.
    vibsim::CycleWorkspace workspace_{vibsim::CycleWorkspace::all_cores()};
    std::vector<std::shared_ptr<std::vector<double>>> rows_;  // handed out, taken back when free
};
