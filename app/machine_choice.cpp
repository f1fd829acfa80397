/*
 * Offers the catalogue's machines in a combo box added to the bearing group and puts the chosen
 * one into the form. Entry 0 is the user's own bearing and entry k stands for kMachines[k - 1]. A
 * change in the box reaches chosen(), which applies it at once or, while the loop runs, leaves it
 * waiting in the box until set_running(false) picks it up. The box thus holds what is selected and
 * applied_ what is in use; bearing() and the locks follow the latter. build() must run before any
 * method that touches the widgets, which are null until then.
 */
#include "machine_choice.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QMainWindow>
#include <QSpinBox>
#include <QStatusBar>
#include <algorithm>
#include <cmath>

#include "czech_number.h"
#include "machines.h"
#include "ui_gui.h"

MachineChoice::MachineChoice(Ui::MainWindow* form, QMainWindow* window)
    : QObject(window), ui(form), window_(window) {}

void MachineChoice::build() {
    combo_ = new QComboBox(ui->groupBox_bearing);
    combo_->setObjectName(QStringLiteral("comboBox_machine"));
    combo_->addItem(QStringLiteral("Vlastní ložisko"));
    for (const vibsim::CatalogueMachine& m : vibsim::kMachines) {
        combo_->addItem(QString::fromUtf8(m.czech));
        combo_->setItemData(combo_->count() - 1,
                            QStringLiteral("%1 (%2): %3")
                                .arg(QString::fromUtf8(m.czech), QString::fromUtf8(m.name),
                                     QString::fromUtf8(m.source)),
                            Qt::ToolTipRole);
    }
    combo_->setToolTip(
        QStringLiteral("Ložisko stroje z veřejné sady dat s přesnými rozměry, vzorkovací "
                       "frekvencí a otáčkami sady; „Vlastní ložisko“ jej zadá v polích níže."));
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(12);
    auto* label = new QLabel(QStringLiteral("Stroj"), ui->groupBox_bearing);
    label->setObjectName(QStringLiteral("label_machine"));
    // Row 0 pushes the form's own rows down, so the choice stands above the fields it fills; the
    // exact figures go in after the last row.
    ui->formLayout_bearing->insertRow(0, label, combo_);
    exact_ = new QLabel(ui->groupBox_bearing);
    exact_->setObjectName(QStringLiteral("label_machine_exact"));
    exact_->setWordWrap(true);
    // An ignored width hint lets the long line wrap to the panel instead of widening it.
    exact_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    exact_->hide();
    ui->formLayout_bearing->addRow(exact_);
    // Connected only after the box is filled: the first addItem moves the current index from -1 to
    // 0, which would otherwise call chosen() during the build.
    connect(combo_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int i) { chosen(i); });
}

// Gives the catalogue's unrounded figures, not the whole numbers in the fields; empty means the
// fields count.
std::optional<vibsim::BearingSpecs> MachineChoice::bearing() const {
    const int i = index();
    if (i <= 0) return std::nullopt;
    return vibsim::kMachines[static_cast<std::size_t>(i - 1)].bearing;
}

int MachineChoice::index() const { return applied_; }

// A changed index has already come through chosen(), and applying it again writes the same values.
// With the index unchanged Qt emits no signal, so the direct call is what restores the machine's
// values.
void MachineChoice::set_index(int index) {
    combo_->setCurrentIndex(index);
    if (!running_) apply(index);  // also when the combo already showed it
}

// A choice changed and changed back during the run equals applied_ again, so nothing is rewritten
// and no message appears.
void MachineChoice::set_running(bool running) {
    running_ = running;
    if (!running && combo_->currentIndex() != applied_) {
        apply(combo_->currentIndex());
        window_->statusBar()->showMessage(
            QStringLiteral("Použit stroj „%1“ zvolený za běhu.").arg(combo_->currentText()), 8000);
    }
}

void MachineChoice::set_enabled(bool enabled) { combo_->setEnabled(enabled); }

bool MachineChoice::locks_fields() const { return index() > 0 && combo_->isEnabled(); }

void MachineChoice::refresh_lock() {
    const bool machine = index() > 0;
    QSpinBox* fields[] = {ui->spinBox_rolling_elements, ui->spinBox_ball_diameter,
                          ui->spinBox_pitch_diameter, ui->spinBox_contact_angle};
    for (QSpinBox* box : fields) {
        // Read-only stops typing, yet apply() can still write the values with setValue.
        box->setReadOnly(machine);
        QPalette look;  // empty: the field takes the window's palette again
        if (machine) look.setColor(QPalette::Base, window_->palette().color(QPalette::Window));
        box->setPalette(look);
    }
    exact_->setVisible(machine);
}

// While the loop runs applied_ stays as it was. Going back to the machine in use shows an empty
// message, which clears the notice about waiting.
void MachineChoice::chosen(int index) {
    if (!running_) {
        apply(index);
        return;
    }
    window_->statusBar()->showMessage(
        index == applied_
            ? QString()
            : QStringLiteral("Stroj „%1“ se použije po zastavení simulace: za běhu se "
                             "vzorkovací frekvence, délka záznamu ani otáčky nemění.")
                  .arg(combo_->currentText()),
        10000);
}

void MachineChoice::apply(int index) {
    applied_ = std::max(0, index);
    refresh_lock();
    // Returning to the own bearing only unlocks the fields; they keep the last machine's rounded
    // numbers as a starting point.
    if (index <= 0) return;
    const vibsim::CatalogueMachine& m = vibsim::kMachines[static_cast<std::size_t>(index - 1)];
    const vibsim::BearingSpecs& b = m.bearing;
    // The fields show the nearest whole values; the ball stays below the pitch circle.
    ui->spinBox_rolling_elements->setValue(b.n);
    // The order keeps the ball below the pitch on the way too: from 20/90 to 8/15 the pairs run
    // 1/90, 1/15, 8/15, while writing the pitch first would pass through 20/15.
    ui->spinBox_ball_diameter->setValue(1);
    ui->spinBox_pitch_diameter->setValue(static_cast<int>(std::lround(b.p)));
    ui->spinBox_ball_diameter->setValue(static_cast<int>(std::lround(b.d)));
    ui->spinBox_contact_angle->setValue(static_cast<int>(std::lround(b.theta_deg)));
    ui->spinBox_SamplingFreq->setValue(m.rates[0]);
    // Revolutions per minute to hertz: 1797 gives 29.95.
    ui->doubleSpinBox_InputFreq->setValue(m.rpm[0] / 60.0);
    // Its kind of bearing, and its published speed without a drawn spread.
    ui->comboBox_bearing_kind->setCurrentIndex(b.rollers ? 1 : 0);
    ui->doubleSpinBox_speed_spread->setValue(0.0);
    exact_->setText(
        QStringLiteral("Přesně podle sady: %1 valivých těles, d\u00a0=\u00a0%2\u00a0mm, "
                       "D\u00a0=\u00a0%3\u00a0mm, stykový úhel %4°.")
            .arg(b.n)
            .arg(vibsim::czech_number(b.d), vibsim::czech_number(b.p),
                 vibsim::czech_number(b.theta_deg)));
}
