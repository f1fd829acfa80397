#pragma once
#include <QObject>
#include <optional>

#include "machine.h"

class QComboBox;
class QLabel;
class QMainWindow;
namespace Ui {
class MainWindow;
}

// "Stroj" above the bearing's fields: the machines of the public data sets. Choosing one puts
// its bearing into use exactly as its set gives it (diameters to a thousandth, the angle to a
// hundredth) and shows those figures under the fields; the whole-millimetre fields show
// the nearest whole values and stay locked until "Vlastní ložisko" is chosen again. It also
// sets the set's first sampling rate and shaft speed. While the loop runs, its acquisition
// settings are locked: a machine chosen then waits, whole, until the loop stops.
// GUI thread only.
class MachineChoice : public QObject {
    Q_OBJECT
  public:
    MachineChoice(Ui::MainWindow* ui, QMainWindow* window);
    // The choice and the line of exact figures, in the bearing's group.
    void build();
    // The chosen machine's bearing; none for "Vlastní ložisko".
    std::optional<vibsim::BearingSpecs> bearing() const;
    // 0: "Vlastní ložisko", k: the catalogue's machine k - 1: the machine in use (one chosen
    // while the loop runs is not, until it stops).
    int index() const;
    void set_index(int index);
    void set_enabled(bool enabled);
    // Whether the bearing's fields are locked by a chosen machine (and not by an exercise,
    // which disables the choice).
    bool locks_fields() const;
    // The bearing's fields locked while a machine is chosen, open otherwise (after the lock of
    // an exercise is lifted).
    void refresh_lock();

    // The loop runs (a choice waits) or stopped (a waiting choice is put into use).
    void set_running(bool running);

  private:
    void chosen(int index);
    void apply(int index);
    Ui::MainWindow* ui;
    QMainWindow* window_;
    QComboBox* combo_ = nullptr;
    QLabel* exact_ = nullptr;
    int applied_ = 0;
    bool running_ = false;
};
