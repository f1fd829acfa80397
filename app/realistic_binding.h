#pragma once
#include <QObject>
#include <array>
#include <utility>
#include <vector>

#include "realistic.h"

class QCheckBox;
class QDoubleSpinBox;
class QMainWindow;
namespace Ui {
class MainWindow;
}

// The realistic machine's settings in the form, shown only when "Realistický" is chosen:
// slip, load zone, one to three structural modes, the speed's profile (only its own fields
// enabled), the noise's ratio and colour, and a severity beside each fault's check box (the
// faults then laid in one column, so that the panel grows in height, not in width). The
// modes are kept below half the sampling frequency. GUI thread only.
class RealisticBinding : public QObject {
  public:
    using FaultBoxes = std::vector<std::pair<vibsim::FaultSwitches::Flag, QCheckBox*>>;
    // `wheel_filter` is the form's event filter, which makes the wheel over a field that is
    // not being edited scroll the panel.
    RealisticBinding(Ui::MainWindow* ui, QMainWindow* window, QObject* wheel_filter,
                     const FaultBoxes& fault_boxes);
    // Ranges and defaults from the engine's table, the choices, the severities, the links.
    void build();
    bool chosen() const;
    // The settings' fields and the severities hidden while the model stays chosen (a realistic
    // exercise's settings are the student's to find); shown again with false.
    void hide_settings(bool hidden);
    vibsim::RealisticModel model() const;

  private:
    void show();
    // Each mode below half the rate `fs`: the value the user gave it, or as near as the rate
    // allows.
    void bound_modes(int fs);
    // A structural mode's three fields, in the form's row of that mode.
    struct ModeFields {
        QDoubleSpinBox *f, *zeta, *gain;
    };
    std::array<ModeFields, 3> mode_fields() const;
    static const std::array<vibsim::StructuralMode, 3>& mode_defaults();

    Ui::MainWindow* ui;
    QMainWindow* window_;
    QObject* wheel_filter_;
    const FaultBoxes& fault_boxes_;
    // Whether each mode's damping was changed since the form was built: until then the mode
    // has the engine's exact damping, which the field, at its three decimals, only shows.
    std::array<bool, 3> zeta_changed_{};
    // The frequency the user (or a restored form) gave each mode, which the rate's bound may
    // have lowered for a while; set while the bound itself moves the fields.
    std::array<double, 3> wanted_f_{};
    bool bounding_ = false;
    bool hidden_ = false;
    // The severity of each fault but the noise (set by its ratio), by the fault table's row.
    std::vector<std::pair<std::size_t, QDoubleSpinBox*>> severity_boxes_;
    // Where the form puts each fault's check box, by the fault table's row.
    struct FormPlace {
        QCheckBox* box;
        int row, column;
    };
    std::vector<FormPlace> form_places_;
};
