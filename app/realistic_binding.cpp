#include "realistic_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QMainWindow>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStatusBar>
#include <QStringList>
#include <algorithm>

#include "czech_number.h"
#include "form_ranges.h"
#include "ranges.h"
#include "ui_gui.h"

RealisticBinding::RealisticBinding(Ui::MainWindow* form, QMainWindow* window, QObject* wheel_filter,
                                   const FaultBoxes& fault_boxes)
    : QObject(window),
      ui(form),
      window_(window),
      wheel_filter_(wheel_filter),
      fault_boxes_(fault_boxes) {}

bool RealisticBinding::chosen() const { return ui->radioButton_model_realistic->isChecked(); }

// The realistic machine's settings, shown only when it is chosen: ranges and defaults from
// the engine's table, a severity beside each fault's check box, the fields that the speed's
// profile does not use disabled, the mode kept below half the sampling frequency.
void RealisticBinding::build() {
    namespace R = vibsim::ranges;
    // A row too long for a narrow panel puts its field beneath its label.
    ui->formLayout_realistic->setRowWrapPolicy(QFormLayout::WrapLongRows);
    apply_parameters(window_, vibsim::ParameterScope::Realistic);
    apply_range(ui->spinBox_mode_count, vibsim::ranges::Range<int>{1, R::max_modes, 1});
    // Each mode's row: frequency, damping ratio and gain side by side, named by their signs.
    const auto& defaults = mode_defaults();
    for (std::size_t k = 0; k < mode_fields().size(); ++k) {
        const ModeFields m = mode_fields()[k];
        apply_range(m.f, R::mode_freq);
        apply_range(m.zeta, R::mode_zeta);
        apply_range(m.gain, R::mode_gain);
        m.f->setValue(defaults[k].f);
        m.zeta->setValue(defaults[k].zeta);
        m.gain->setValue(defaults[k].gain);
        m.f->setSuffix(QStringLiteral(" Hz"));
        m.f->setSingleStep(100);
        m.zeta->setPrefix(QStringLiteral("ζ "));
        m.zeta->setSingleStep(0.01);
        m.gain->setPrefix(QStringLiteral("zisk "));
        m.gain->setSingleStep(0.1);
        for (QDoubleSpinBox* box : {m.f, m.zeta, m.gain}) {
            box->setButtonSymbols(QAbstractSpinBox::NoButtons);
            box->installEventFilter(wheel_filter_);
            box->setFocusPolicy(Qt::StrongFocus);
        }
        const QString which = QStringLiteral("Mód konstrukce %1").arg(k + 1);
        m.f->setToolTip(which +
                        QStringLiteral(": vlastní frekvence, kterou rozezní každý ráz, "
                                       "%1 až %2\u00a0Hz, pod polovinou vzorkovací frekvence")
                            .arg(vibsim::czech_number(R::mode_freq.min),
                                 vibsim::czech_number(R::mode_freq.max)));
        m.zeta->setToolTip(which + QStringLiteral(": poměrný útlum ζ, %1 až %2")
                                       .arg(vibsim::czech_number(R::mode_zeta.min),
                                            vibsim::czech_number(R::mode_zeta.max)));
        m.gain->setToolTip(which + QStringLiteral(": zisk (výška odezvy na ráz), %1 až %2")
                                       .arg(vibsim::czech_number(R::mode_gain.min),
                                            vibsim::czech_number(R::mode_gain.max)));
        connect(m.zeta, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                [this, k] { zeta_changed_[k] = true; });
    }
    ui->comboBox_speed->addItems(
        {QStringLiteral("stálé"), QStringLiteral("rozběh či doběh"), QStringLiteral("kolísání")});
    ui->comboBox_noise_color->addItems({QStringLiteral("bílý"), QStringLiteral("růžový")});
    ui->comboBox_bearing_kind->addItems({QStringLiteral("kuličkové"), QStringLiteral("válečkové")});
    ui->comboBox_bearing_kind->setToolTip(QStringLiteral(
        "Kuličky, nebo válečky: zatížení se mezi ně rozkládá jinak "
        "(u kuliček s mocninou 3/2, u válečků 10/9). Stroj z katalogu jej dává sám."));
    ui->comboBox_machine_class->addItems({QStringLiteral("I – malé stroje"),
                                          QStringLiteral("II – střední stroje"),
                                          QStringLiteral("III – velké, tuhý základ"),
                                          QStringLiteral("IV – velké, poddajný základ")});
    // The views of a realistic record, which has units: the quantity and the convention.
    ui->comboBox_quantity->addItems(
        {QStringLiteral("zrychlení [m/s²]"), QStringLiteral("zrychlení [g]"),
         QStringLiteral("rychlost [mm/s]"), QStringLiteral("výchylka [µm]")});
    ui->comboBox_convention->addItems(
        {QStringLiteral("0-špička"), QStringLiteral("RMS"), QStringLiteral("špička-špička")});

    // A severity for every fault but the noise. The ideal machine keeps the form's two
    // columns of faults; the realistic one lays them in one, each with its severity beside it,
    // so that the panel grows in height, not in width.
    auto* grid = qobject_cast<QGridLayout*>(ui->groupBox_faults->layout());
    for (std::size_t k = 0; k < fault_boxes_.size(); ++k) {
        QCheckBox* box = fault_boxes_[k].second;
        const int at = grid ? grid->indexOf(box) : -1;
        int row = 0, column = 0, rows = 0, columns = 0;
        if (at >= 0) grid->getItemPosition(at, &row, &column, &rows, &columns);
        form_places_.push_back({box, row, column});
        if (fault_boxes_[k].first == &vibsim::FaultSwitches::noise) continue;
        auto* severity = new QDoubleSpinBox(ui->groupBox_faults);
        severity->setObjectName(QStringLiteral("doubleSpinBox_severity_") +
                                QString::fromLatin1(vibsim::kFaultTable[k].name));
        apply_range(severity, R::severity);
        severity->setSingleStep(0.1);
        severity->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // The wheel over it scrolls the panel, as over every other field.
        severity->installEventFilter(wheel_filter_);
        severity->setFocusPolicy(Qt::StrongFocus);
        // The running gear pair is no fault: its figure is its share of the rated load.
        severity->setToolTip(
            fault_boxes_[k].first == &vibsim::FaultSwitches::gearbox
                ? QStringLiteral("Zatížení převodovky (realistický model): podíl jmenovitého "
                                 "zatížení, 0 bez zatížení, 1 jmenovité; úroveň zubové "
                                 "frekvence roste se zatížením")
                : QStringLiteral("Míra poruchy „%1“: 0 zdravý stroj, 1 plně rozvinutá porucha "
                                 "(realistický model)")
                      .arg(box->text()));
        severity_boxes_.emplace_back(k, severity);
    }
    connect(ui->radioButton_model_realistic, &QRadioButton::toggled, this, [this] { show(); });
    // Chosen by the user, the realistic machine is heard as a sensor hears it: its impacts,
    // without the plain lines of their frequencies, until those are asked for ("Rázy i jejich
    // čáry"). (An exercise or a restored form sets its own mode.)
    connect(ui->radioButton_model_realistic, &QRadioButton::clicked, this, [this](bool on) {
        if (on) ui->radioButton_Real->setChecked(true);
    });
    connect(ui->comboBox_speed, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { show(); });
    connect(ui->spinBox_mode_count, qOverload<int>(&QSpinBox::valueChanged), this,
            [this] { show(); });
    // The structure's modes ring below half the sampling frequency: their bound follows the rate.
    // The rate's field reports every value typed on the way (5, 51, 512, 5120 on the way to
    // 51200), so a mode pulled down by the bound keeps the value the user gave it and gets it
    // back as soon as the rate admits it again.
    for (std::size_t k = 0; k < mode_fields().size(); ++k) {
        wanted_f_[k] = mode_fields()[k].f->value();
        connect(mode_fields()[k].f, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                [this, k](double f) {
                    if (!bounding_) wanted_f_[k] = f;
                });
    }
    connect(ui->spinBox_SamplingFreq, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int fs) { bound_modes(fs); });
    bound_modes(ui->spinBox_SamplingFreq->value());
    show();
}

void RealisticBinding::bound_modes(int fs) {
    const double top = std::min(vibsim::ranges::mode_freq.max, fs / 2.0 - 1.0);
    QStringList pulled;
    for (std::size_t k = 0; k < mode_fields().size(); ++k) {
        QDoubleSpinBox* mode = mode_fields()[k].f;
        const double before = mode->value();
        {
            const QScopedValueRollback<bool> quiet(bounding_, true);
            mode->setMaximum(std::max(mode->minimum(), top));
            mode->setValue(wanted_f_[k]);
        }
        // Said only of a mode in use: the hidden ones follow the rate silently.
        if (mode->value() < before && chosen() &&
            static_cast<int>(k) < ui->spinBox_mode_count->value())
            pulled << QStringLiteral("mód %1 na %2\u00a0Hz (zadáno %3\u00a0Hz)")
                          .arg(k + 1)
                          .arg(vibsim::czech_number(mode->value()),
                               vibsim::czech_number(wanted_f_[k]));
    }
    if (!pulled.isEmpty())
        window_->statusBar()->showMessage(
            QStringLiteral("Rezonance realistického modelu musí ležet pod polovinou vzorkovací "
                           "frekvence: %1. Zadaná hodnota se vrátí, až ji vzorkovací frekvence "
                           "dovolí.")
                .arg(pulled.join(QStringLiteral(", "))),
            10000);
}

void RealisticBinding::hide_settings(bool hidden) {
    hidden_ = hidden;
    show();
}

void RealisticBinding::show() {
    // The record's quantity is a choice whenever its model is realistic; its settings only
    // when they are not an exercise's secret.
    ui->groupBox_quantity->setEnabled(chosen());
    const bool on = chosen() && !hidden_;
    ui->widget_realistic->setVisible(on);
    auto* grid = qobject_cast<QGridLayout*>(ui->groupBox_faults->layout());
    if (grid) {
        for (const FormPlace& p : form_places_) grid->removeWidget(p.box);
        for (const auto& [row, box] : severity_boxes_) grid->removeWidget(box);
        for (std::size_t k = 0; k < form_places_.size(); ++k) {
            const FormPlace& p = form_places_[k];
            if (on)
                grid->addWidget(p.box, static_cast<int>(k), 0);
            else
                grid->addWidget(p.box, p.row, p.column);
        }
        for (const auto& [row, box] : severity_boxes_)
            if (on) grid->addWidget(box, static_cast<int>(row), 1);
    }
    for (const auto& [row, box] : severity_boxes_) box->setVisible(on);
    const int count = ui->spinBox_mode_count->value();
    const QWidget* rows[][2] = {{ui->label_mode_1, ui->widget_mode_1},
                                {ui->label_mode_2, ui->widget_mode_2},
                                {ui->label_mode_3, ui->widget_mode_3}};
    for (int k = 0; k < 3; ++k)
        for (const QWidget* w : rows[k]) const_cast<QWidget*>(w)->setVisible(k < count);
    const int speed = ui->comboBox_speed->currentIndex();
    for (QWidget* w : std::initializer_list<QWidget*>{ui->doubleSpinBox_f_end, ui->label_f_end})
        w->setEnabled(speed == 1);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->doubleSpinBox_depth, ui->label_depth,
                                                      ui->doubleSpinBox_period, ui->label_period})
        w->setEnabled(speed == 2);
}

// The first mode is the engine's; the further ones stand above it, rung more weakly and
// damped less, as a structure's higher modes usually are.
const std::array<vibsim::StructuralMode, 3>& RealisticBinding::mode_defaults() {
    static const std::array<vibsim::StructuralMode, 3> d = {
        vibsim::StructuralMode{}, vibsim::StructuralMode{6500, 0.05, 0.5},
        vibsim::StructuralMode{10000, 0.03, 0.3}};
    return d;
}

std::array<RealisticBinding::ModeFields, 3> RealisticBinding::mode_fields() const {
    return {
        {{ui->doubleSpinBox_mode_f, ui->doubleSpinBox_mode_zeta, ui->doubleSpinBox_mode_gain},
         {ui->doubleSpinBox_mode2_f, ui->doubleSpinBox_mode2_zeta, ui->doubleSpinBox_mode2_gain},
         {ui->doubleSpinBox_mode3_f, ui->doubleSpinBox_mode3_zeta, ui->doubleSpinBox_mode3_gain}}};
}

vibsim::RealisticModel RealisticBinding::model() const {
    vibsim::RealisticModel m;
    m.slip = ui->doubleSpinBox_slip->value() / 100.0;
    m.load_zone = ui->doubleSpinBox_load_zone->value();
    m.impact_cv = ui->doubleSpinBox_impact_cv->value() / 100.0;
    m.outer_angle_deg = ui->doubleSpinBox_outer_angle->value();
    m.speed_spread = ui->doubleSpinBox_speed_spread->value() / 100.0;
    m.mode_count = ui->spinBox_mode_count->value();
    for (std::size_t k = 0; k < mode_fields().size(); ++k) {
        const ModeFields f = mode_fields()[k];
        const double zeta = zeta_changed_[k] ? f.zeta->value() : mode_defaults()[k].zeta;
        m.modes[k] = {f.f->value(), zeta, f.gain->value()};
    }
    const int speed = ui->comboBox_speed->currentIndex();
    m.speed = speed == 1   ? vibsim::SpeedProfile::Ramp
              : speed == 2 ? vibsim::SpeedProfile::Fluctuation
                           : vibsim::SpeedProfile::Constant;
    m.f_end = ui->doubleSpinBox_f_end->value();
    m.depth = ui->doubleSpinBox_depth->value() / 100.0;
    m.period = ui->doubleSpinBox_period->value();
    m.snr_db = ui->doubleSpinBox_snr->value();
    m.noise = ui->comboBox_noise_color->currentIndex() == 1 ? vibsim::NoiseColor::Pink
                                                            : vibsim::NoiseColor::White;
    for (const auto& [row, box] : severity_boxes_) m.severity[row] = box->value();
    m.machine_class =
        static_cast<vibsim::MachineClass>(std::max(0, ui->comboBox_machine_class->currentIndex()));
    return m;
}
