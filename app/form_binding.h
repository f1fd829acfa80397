#pragma once
#include <QObject>
#include <QString>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cycle.h"
#include "czech_number.h"

class QCheckBox;
class QLineEdit;
class QDoubleSpinBox;
class MachineChoice;
class RealisticBinding;
class QMainWindow;

namespace Ui {
class MainWindow;
}

// The form as settings: the ranges and rules of the panel (validators, the bounds the ball
// and pitch diameters set each other, tooltips, refused keystrokes said in the status bar,
// the sampling gate, the lock of an exercise) and the values it shows, read into the
// engine's plain inputs. The only room that reads the machine's fields; GUI thread only.
class FormBinding : public QObject {
    Q_OBJECT
  public:
    // The acquisition parameters as the fields show them, tracked on every value change
    // the fields report. What the panel shows, not what a record was made with: a record
    // carries its own inputs.
    struct Acquisition {
        double f0 = 0;     // nominal input (shaft) frequency, Hz
        int fs = 0;        // sampling frequency, Hz
        double t_max = 0;  // record length, s
    };
    // The whole machine of the form, to put back after an exercise.
    struct Snapshot {
        // The machine's settings of the table (its rows of every machine, in their order), as
        // typed.
        std::vector<double> values;
        bool real = false;
        vibsim::FaultSwitches faults;
        bool realistic = false;  // the machine model (an exercise's is the ideal one)
        int machine = 0;         // the catalogue machine chosen (0: the bearing of the fields)

        // A machine's settings as the form shows them, with these switches.
        static Snapshot of(const vibsim::CycleInputs& in, const vibsim::FaultSwitches& faults);
    };

    // Throws std::runtime_error when a fault of the fault table has no check box in the
    // form: a window without one would read a switch that is not there.
    FormBinding(Ui::MainWindow* ui, QMainWindow* window);
    ~FormBinding() override;

    // Ranges and defaults from the engine's table, the diameters' mutual bounds, the panel's
    // width and the splitter.
    void build_form();
    // Spin boxes without step buttons: values are typed; arrow keys and the wheel step them.
    void gui_visuals();
    // The validators of the limit, band and batch-size fields.
    void regex();
    // Tooltips with each field's unit and range; refused keystrokes said in the status bar.
    void describe_inputs();

    // Reads the acquisition fields into acquisition(), returned as (f0, fs, t_max).
    std::tuple<double, int, double> populate();
    void update_input_freq();
    void update_sampling_freq();
    void update_sampling_time();
    // Below 7680 Hz the impact faults are unticked and disabled, and the status bar says so;
    // at 7680 Hz or more they are enabled, and the ticks the gate took away come back.
    void sampling_freq_check();
    const Acquisition& acquisition() const { return acquisition_; }

    vibsim::BearingSpecs bearing() const;
    vibsim::GearboxSpecs gearbox() const;
    vibsim::FaultSwitches switches() const;
    // Everything a cycle reads, as the form shows it now.
    vibsim::CycleInputs cycle_inputs() const;

    // The result controls (limit fields, Export, the marks switch) on or off.
    void set_result_controls_enabled(bool enabled);
    // The start button and the acquisition fields: off while the loop runs.
    void set_acquisition_fields_enabled(bool enabled);
    // The machine's fields read-only, noise and the gear pair fixed (an exercise).
    void lock_machine(bool locked);
    // The model an exercise runs, shown in "Model stroje"; a realistic exercise's own settings
    // (its modes, slip, severities) are what the student is to find, so they stay hidden.
    void show_exercise_model(bool realistic);
    Snapshot snapshot() const;
    void restore(const Snapshot& form);
    // Ticks the gear pair's switch: a gear fault ran it.
    void show_gearbox_running();
    // Says in the status bar, once for each new case, which lines of the record's faults fold
    // above half its sampling frequency (aliasing).
    void report_aliasing(const vibsim::CycleInputs& in);

    // The eight axis-limit fields, time pane first.
    std::array<QLineEdit*, 12> limit_fields() const;
    // The check box of each switch, in the order of the fault table.
    const std::vector<std::pair<vibsim::FaultSwitches::Flag, QCheckBox*>>& fault_boxes() const {
        return fault_boxes_;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Ui::MainWindow* ui;
    QMainWindow* window_;
    std::vector<std::pair<vibsim::FaultSwitches::Flag, QCheckBox*>> fault_boxes_;
    Acquisition acquisition_;
    std::string aliasing_said_;  // the last aliasing warning shown, empty for none
    std::unique_ptr<RealisticBinding> realistic_;  // the realistic machine's settings
    MachineChoice* machine_;                       // "Stroj": a machine of the catalogue
    // The impact faults whose tick the sampling gate took away, by row of the fault table.
    std::array<bool, vibsim::kFaultCount> gated_off_{};
};
