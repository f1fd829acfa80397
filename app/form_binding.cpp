#include "form_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMainWindow>
#include <QPalette>
#include <QRadioButton>
#include <QRegExpValidator>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

#include "aliasing.h"
#include "form_ranges.h"
#include "input_tips.h"
#include "machine_choice.h"
#include "ranges.h"
#include "realistic_binding.h"
#include "ui_gui.h"

// The fault check boxes are found once by the names in the fault table. A missing one is a
// broken form: said at start-up in every build, before any cycle could read it.
FormBinding::FormBinding(Ui::MainWindow* form, QMainWindow* window)
    : QObject(window), ui(form), window_(window) {
    for (const vibsim::FaultInfo& f : vibsim::kFaultTable) {
        auto* box = window->findChild<QCheckBox*>(QLatin1String(f.check_box));
        if (!box)
            throw std::runtime_error(std::string("Formulář nemá zaškrtávací pole ") + f.check_box +
                                     " poruchy „" + f.name + "“.");
        // The fault's name is the fault table's, the one place of the term.
        const QString name = QString::fromUtf8(f.czech);
        box->setText(name.left(1).toUpper() + name.mid(1));
        fault_boxes_.emplace_back(f.flag, box);
    }
    realistic_ = std::make_unique<RealisticBinding>(ui, window, this, fault_boxes_);
    machine_ = new MachineChoice(ui, window);
}

FormBinding::~FormBinding() = default;

void FormBinding::build_form() {
    // Ranges, decimals and defaults come from the engine's one table of them.
    namespace R = vibsim::ranges;
    apply_parameters(window_, vibsim::ParameterScope::Machine);
    ui->doubleSpinBox_t_max->setSingleStep(0.1);
    ui->spinBox_SamplingFreq->setSingleStep(1000);
    // Thousands grouped as Czech prints them (25 600); digits typed without a space are taken.
    ui->spinBox_SamplingFreq->setGroupSeparatorShown(true);
    ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("5"));
    realistic_->build();
    machine_->build();
    connect(ui->radioButton_model_realistic, &QRadioButton::toggled, this,
            [this] { sampling_freq_check(); });
    // The panel scrolls only vertically: make room for its widest row, with either machine's
    // settings shown.
    int widest = ui->panel->minimumSizeHint().width();
    ui->radioButton_model_realistic->setChecked(true);
    widest = std::max(widest, ui->panel->minimumSizeHint().width());
    ui->radioButton_model_ideal->setChecked(true);
    ui->scrollArea_panel->setMinimumWidth(
        widest + ui->scrollArea_panel->verticalScrollBar()->sizeHint().width());
    // The rolling elements stay smaller than the pitch circle: each field bounds the other.
    auto* ball = ui->spinBox_ball_diameter;
    auto* pitch = ui->spinBox_pitch_diameter;
    // (The form's fields take whole millimetres; the engine's limits are whole too.)
    const int ball_max = static_cast<int>(R::ball_diameter.max);
    const int pitch_min = static_cast<int>(R::pitch_diameter.min);
    ball->setMaximum(pitch->value() - 1);
    pitch->setMinimum(std::max(pitch_min, ball->value() + 1));
    connect(pitch, qOverload<int>(&QSpinBox::valueChanged), ball,
            [ball, ball_max](int p) { ball->setMaximum(std::min(ball_max, p - 1)); });
    connect(ball, qOverload<int>(&QSpinBox::valueChanged), pitch,
            [pitch, pitch_min](int d) { pitch->setMinimum(std::max(pitch_min, d + 1)); });
}

void FormBinding::gui_visuals() {
    for (QAbstractSpinBox* box :
         std::initializer_list<QAbstractSpinBox*>{ui->doubleSpinBox_t_max,
                                                  ui->spinBox_SamplingFreq,
                                                  ui->doubleSpinBox_InputFreq,
                                                  ui->spinBox_rolling_elements,
                                                  ui->spinBox_ball_diameter,
                                                  ui->spinBox_pitch_diameter,
                                                  ui->spinBox_contact_angle,
                                                  ui->spinBox_pinion,
                                                  ui->spinBox_gear,
                                                  ui->doubleSpinBox_slip,
                                                  ui->doubleSpinBox_load_zone,
                                                  ui->spinBox_mode_count,
                                                  ui->doubleSpinBox_f_end,
                                                  ui->doubleSpinBox_depth,
                                                  ui->doubleSpinBox_period,
                                                  ui->doubleSpinBox_snr,
                                                  ui->doubleSpinBox_impact_cv,
                                                  ui->doubleSpinBox_outer_angle,
                                                  ui->doubleSpinBox_speed_spread,
                                                  ui->spinBox_averages})
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
}

void FormBinding::regex() {
    auto install = [](std::initializer_list<QLineEdit*> edits, const char* pattern) {
        for (QLineEdit* edit : edits)
            edit->setValidator(new QRegExpValidator(QRegExp(QString::fromLatin1(pattern)), edit));
    };
    install({ui->lineEdit_t_x_min, ui->lineEdit_t_x_max}, "^$|\\d+(\\,\\d+)?");
    install({ui->lineEdit_f_y_min, ui->lineEdit_f_y_max, ui->lineEdit_env_y_min,
             ui->lineEdit_env_y_max},
            "^$|\\d+(\\,\\d+)?");
    install({ui->lineEdit_t_y_min, ui->lineEdit_t_y_max}, "^$|-?\\d+(\\,\\d+)?");
    install({ui->lineEdit_f_x_min, ui->lineEdit_f_x_max, ui->lineEdit_env_lo, ui->lineEdit_env_hi,
             ui->lineEdit_env_x_min, ui->lineEdit_env_x_max},
            "^$|\\d+");
    install({ui->lineEdit_x_copies_to_doc}, "[1-9]\\d*$");
    // In decibels an amplitude limit is typed with its sign (−60 dB lies below 1): the spectra's
    // amplitude fields then take a minus too; back in linear amplitudes a negative limit
    // means nothing, so it is cleared, and the status bar says so.
    connect(ui->checkBox_db, &QCheckBox::toggled, this, [this](bool db) {
        QStringList cleared;
        for (QLineEdit* edit : {ui->lineEdit_f_y_min, ui->lineEdit_f_y_max, ui->lineEdit_env_y_min,
                                ui->lineEdit_env_y_max}) {
            auto* v = const_cast<QRegExpValidator*>(
                qobject_cast<const QRegExpValidator*>(edit->validator()));
            if (v)
                v->setRegExp(
                    QRegExp(QString::fromLatin1(db ? "^$|-?\\d+(\\,\\d+)?" : "^$|\\d+(\\,\\d+)?")));
            if (!db && edit->text().startsWith(QLatin1Char('-'))) {
                cleared << edit->text();
                edit->clear();
            }
        }
        if (!cleared.isEmpty())
            window_->statusBar()->showMessage(
                QStringLiteral("Záporné meze amplitudy (%1) platí jen v dB: pole jsou prázdná, "
                               "mez je opět automatická.")
                    .arg(cleared.join(QStringLiteral(", "))),
                8000);
    });
}

// Every input says what it is, in which unit and range (from the engine's table of ranges),
// and a refused keystroke says why in the status bar.
void FormBinding::describe_inputs() {
    for (const InputTip& in : input_tips(ui)) {
        in.field->setToolTip(in.tip);
        in.field->installEventFilter(this);
        // The wheel does not take a number field's focus (see eventFilter).
        if (qobject_cast<QAbstractSpinBox*>(in.field) || qobject_cast<QComboBox*>(in.field))
            in.field->setFocusPolicy(Qt::StrongFocus);
    }
}

// A keystroke that a field refuses (a value beyond its range, a dot instead of a comma)
// leaves its text as it was: then the status bar says what the field takes. The wheel turns
// a number only in the field being edited: over any other field it scrolls the panel, so that
// scrolling down the form cannot change a setting on the way.
bool FormBinding::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        auto* field = qobject_cast<QWidget*>(watched);
        const bool number = qobject_cast<QAbstractSpinBox*>(watched) ||
                            qobject_cast<QComboBox*>(watched);  // a choice turns as a number
        if (number && !field->hasFocus()) {
            QCoreApplication::sendEvent(ui->scrollArea_panel->verticalScrollBar(), event);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* field = qobject_cast<QWidget*>(watched);
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // A decimal field reads a typed dot as the decimal comma, so that 25.5 is 25,5 and not
        // 255 (the generator and Python take a dot; the form shows the Czech comma).
        if (auto* box = qobject_cast<QDoubleSpinBox*>(field);
            box && typed == QLatin1String(".") && !box->isReadOnly() &&
            box->locale().decimalPoint() != QLatin1Char('.')) {
            QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier,
                            box->locale().decimalPoint());
            QCoreApplication::sendEvent(box, &comma);
            return true;
        }
        auto text_of = [](QWidget* w) {
            if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
            if (auto* box = qobject_cast<QAbstractSpinBox*>(w)) return box->text();
            return QString();
        };
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool edits = (!typed.isEmpty() && typed.at(0).isPrint()) ||
                           key == Qt::Key_Backspace || key == Qt::Key_Delete;
        if (auto* box = qobject_cast<QAbstractSpinBox*>(field); box && box->isReadOnly() && edits) {
            if (machine_->locks_fields()) {
                window_->statusBar()->showMessage(
                    QStringLiteral("Ložisko dává zvolený stroj (Stroj): vlastní rozměry lze "
                                   "zadat po volbě „Vlastní ložisko“."),
                    8000);
                return true;
            }
            window_->statusBar()->showMessage(
                QStringLiteral("Stroj určuje cvičení: během cvičení toto pole nelze měnit "
                               "(opět po „Ukončit cvičení“)."),
                8000);
            return true;
        }
        if (field && !typed.isEmpty() && typed.at(0).isPrint()) {
            const QString before = text_of(field);
            QStatusBar* status = window_->statusBar();
            QTimer::singleShot(0, field, [status, field, typed, before, text_of] {
                if (text_of(field) != before) return;
                QString tip = field->toolTip();
                if (auto* box = qobject_cast<QSpinBox*>(field))  // today's bounds, which may
                    tip += QStringLiteral(" (nyní %1 až %2)")    // depend on another field
                               .arg(vibsim::czech_number(box->minimum()),
                                    vibsim::czech_number(box->maximum()));
                status->showMessage(
                    QStringLiteral("Znak „%1“ sem nelze zapsat. %2").arg(typed, tip), 8000);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

std::tuple<double, int, double> FormBinding::populate() {
    acquisition_.f0 = ui->doubleSpinBox_InputFreq->value();
    acquisition_.t_max = ui->doubleSpinBox_t_max->value();
    acquisition_.fs = ui->spinBox_SamplingFreq->value();
    return {acquisition_.f0, acquisition_.fs, acquisition_.t_max};
}

void FormBinding::update_input_freq() { acquisition_.f0 = ui->doubleSpinBox_InputFreq->value(); }

void FormBinding::update_sampling_freq() {
    acquisition_.fs = ui->spinBox_SamplingFreq->value();
    sampling_freq_check();
}

void FormBinding::update_sampling_time() {
    acquisition_.t_max = ui->doubleSpinBox_t_max->value();
    sampling_freq_check();
}

void FormBinding::sampling_freq_check() {
    // The impact models ring at 3 kHz: below 7680 Hz they are switched off. The gate runs on
    // every value the field reports, the digits of a number being typed included, so it
    // remembers the ticks it took away itself and gives them back once the rate admits them
    // again: typing 51200 over 25600 passes 5, 51, 512 and 5120 and keeps the user's choice.
    // The realistic machine's modes are kept below half the rate by their own fields, so its
    // impacts need no gate.
    const bool allowed =
        realistic_->chosen() || acquisition_.fs >= vibsim::ranges::impact_sampling_threshold;
    QStringList changed;
    for (std::size_t i = 0; i < fault_boxes_.size(); ++i) {
        if (!vibsim::kFaultTable[i].impact) continue;
        QCheckBox* box = fault_boxes_[i].second;
        if (!allowed && box->isChecked()) {
            gated_off_[i] = true;
            box->setChecked(false);
            changed << box->text();
        } else if (allowed && gated_off_[i]) {
            gated_off_[i] = false;
            box->setChecked(true);
            changed << box->text();
        }
        box->setEnabled(allowed);
        // A greyed box says why where the user looks: its own tooltip.
        const QString why =
            QStringLiteral(
                "\nNedostupné: pod %1\u00a0Hz vzorkovací frekvence nelze rázové poruchy ideálního "
                "modelu simulovat (jejich rezonance 3\u00a0kHz by se překryla).")
                .arg(vibsim::czech_number(vibsim::ranges::impact_sampling_threshold));
        QString tip = box->toolTip();
        if (tip.endsWith(why)) tip.chop(why.size());
        box->setToolTip(allowed ? tip : tip + why);
    }
    if (changed.isEmpty()) return;
    const QString list = changed.join(QStringLiteral(", "));
    window_->statusBar()->showMessage(
        allowed ? QStringLiteral("Vzorkovací frekvence je zase alespoň %1\u00a0Hz: poruchy %2 jsou "
                                 "opět zapnuty.")
                      .arg(vibsim::czech_number(vibsim::ranges::impact_sampling_threshold), list)
                : QStringLiteral("Pod %1\u00a0Hz nelze simulovat rázové poruchy ideálního modelu "
                                 "(jeho rezonance 3 kHz by se překryla): vypnuty %2. Zapnou se "
                                 "znovu, až bude vzorkovací frekvence alespoň %1\u00a0Hz, nebo "
                                 "s realistickým modelem.")
                      .arg(vibsim::czech_number(vibsim::ranges::impact_sampling_threshold), list),
        10000);
}

vibsim::BearingSpecs FormBinding::bearing() const {
    if (const std::optional<vibsim::BearingSpecs> exact = machine_->bearing()) return *exact;
    return {ui->spinBox_rolling_elements->value(),
            static_cast<double>(ui->spinBox_ball_diameter->value()),
            static_cast<double>(ui->spinBox_pitch_diameter->value()),
            static_cast<double>(ui->spinBox_contact_angle->value()),
            ui->comboBox_bearing_kind->currentIndex() == 1};
}

vibsim::GearboxSpecs FormBinding::gearbox() const {
    return {ui->spinBox_pinion->value(), ui->spinBox_gear->value()};
}

vibsim::FaultSwitches FormBinding::switches() const {
    vibsim::FaultSwitches f;
    for (const auto& [flag, box] : fault_boxes_) f.*flag = box->isChecked();
    return f;
}

vibsim::CycleInputs FormBinding::cycle_inputs() const {
    vibsim::CycleInputs in;
    in.f0 = acquisition_.f0;
    in.fs = acquisition_.fs;
    in.t_max = acquisition_.t_max;
    in.waveform_real = ui->radioButton_Real->isChecked();
    in.bearing = bearing();
    in.gearbox = gearbox();
    in.faults = switches();
    if (realistic_->chosen()) {
        in.model = vibsim::MachineModel::Realistic;
        in.realistic = realistic_->model();
    }
    return in;
}

std::array<QLineEdit*, 12> FormBinding::limit_fields() const {
    return {ui->lineEdit_t_x_min,   ui->lineEdit_t_x_max,   ui->lineEdit_t_y_min,
            ui->lineEdit_t_y_max,   ui->lineEdit_f_x_min,   ui->lineEdit_f_x_max,
            ui->lineEdit_f_y_min,   ui->lineEdit_f_y_max,   ui->lineEdit_env_x_min,
            ui->lineEdit_env_x_max, ui->lineEdit_env_y_min, ui->lineEdit_env_y_max};
}

void FormBinding::set_result_controls_enabled(bool enabled) {
    for (QLineEdit* edit : limit_fields()) edit->setEnabled(enabled);
    ui->pushButton_export->setEnabled(enabled);
    ui->checkBox_fault_marks->setEnabled(enabled);
}

void FormBinding::set_acquisition_fields_enabled(bool enabled) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->pushButton_start_loop, ui->doubleSpinBox_t_max,
                                         ui->spinBox_SamplingFreq, ui->doubleSpinBox_InputFreq})
        w->setEnabled(enabled);
    // A machine sets the acquisition too: one chosen while they are locked waits for the stop.
    machine_->set_running(!enabled);
}

// The machine's fields cannot be edited during an exercise, and look it: their ground is the
// window's, as a label's (a read-only field would look as editable as any other). Noise and
// the running gear pair are states of the exercise, not part of the diagnosis.
void FormBinding::lock_machine(bool locked) {
    for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{
             ui->doubleSpinBox_InputFreq, ui->doubleSpinBox_t_max, ui->spinBox_SamplingFreq,
             ui->spinBox_rolling_elements, ui->spinBox_ball_diameter, ui->spinBox_pitch_diameter,
             ui->spinBox_contact_angle, ui->spinBox_pinion, ui->spinBox_gear}) {
        box->setReadOnly(locked);
        QPalette look;  // empty: the field takes the window's palette again
        if (locked) look.setColor(QPalette::Base, window_->palette().color(QPalette::Window));
        box->setPalette(look);
    }
    ui->radioButton_Real->setEnabled(!locked);
    ui->radioButton_Harmonic->setEnabled(!locked);
    ui->checkBox_Noise->setEnabled(!locked);
    ui->checkBox_Gearbox->setEnabled(!locked);
    ui->groupBox_model->setEnabled(!locked);
    machine_->set_enabled(!locked);
    if (!locked) machine_->refresh_lock();
}

void FormBinding::show_exercise_model(bool realistic) {
    realistic_->hide_settings(realistic);
    (realistic ? ui->radioButton_model_realistic : ui->radioButton_model_ideal)->setChecked(true);
}

FormBinding::Snapshot FormBinding::Snapshot::of(const vibsim::CycleInputs& in,
                                                const vibsim::FaultSwitches& faults) {
    Snapshot s;
    for (const vibsim::Parameter& q : vibsim::kParameters)
        if (q.scope == vibsim::ParameterScope::Machine) s.values.push_back(q.typed(in));
    s.real = in.waveform_real;
    s.faults = faults;
    return s;
}

FormBinding::Snapshot FormBinding::snapshot() const {
    Snapshot s;
    for (const vibsim::Parameter& q : vibsim::kParameters)
        if (q.scope == vibsim::ParameterScope::Machine) s.values.push_back(field_value(window_, q));
    s.real = ui->radioButton_Real->isChecked();
    s.faults = switches();
    s.realistic = ui->radioButton_model_realistic->isChecked();
    s.machine = machine_->index();
    return s;
}

void FormBinding::restore(const Snapshot& f) {
    gated_off_.fill(false);          // the ticks are set anew
    machine_->set_index(f.machine);  // first: a machine sets the fields, which follow
    // The ball stays below the pitch circle: make room before setting either, and set the
    // ball after the pitch circle.
    const vibsim::Parameter& ball = *vibsim::parameter_named("ball_diameter");
    set_field_value(window_, ball, ball.range.min);
    std::size_t k = 0;
    double ball_value = ball.range.min;
    for (const vibsim::Parameter& q : vibsim::kParameters) {
        if (q.scope != vibsim::ParameterScope::Machine) continue;
        const double v = f.values.at(k++);
        if (&q == &ball)
            ball_value = v;
        else
            set_field_value(window_, q, v);
    }
    set_field_value(window_, ball, ball_value);
    (f.real ? ui->radioButton_Real : ui->radioButton_Harmonic)->setChecked(true);
    (f.realistic ? ui->radioButton_model_realistic : ui->radioButton_model_ideal)->setChecked(true);
    for (const auto& [flag, box] : fault_boxes_) box->setChecked(f.faults.*flag);
}

void FormBinding::show_gearbox_running() { ui->checkBox_Gearbox->setChecked(true); }

void FormBinding::report_aliasing(const vibsim::CycleInputs& in) {
    const std::string warning = vibsim::aliasing_warning(in);
    if (warning == aliasing_said_) return;
    if (warning.empty() && window_->statusBar()->currentMessage() ==
                               QString::fromStdString("Upozornění: " + aliasing_said_))
        window_->statusBar()->clearMessage();
    aliasing_said_ = warning;
    if (!warning.empty())
        window_->statusBar()->showMessage(QString::fromStdString("Upozornění: " + warning));
}
