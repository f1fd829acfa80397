#include "mainwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegExpValidator>
#include <QScrollBar>
#include <QStatusBar>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <new>

#include "available_memory.h"
#include "batch.h"
#include "envelope_spectrum.h"
#include "fault_marks.h"
#include "plot_limits.h"
#include "ranges.h"
#include "save_thread.h"
#include "time_grid.h"
#include "ui_gui.h"

#ifndef VIBSIM_DATA_DIR
#define VIBSIM_DATA_DIR ""
#endif

using vibsim::Row;
using vibsim::Table;

QString resource_path(const QString& relative) {
    // A deployed bundle carries its resources beside the executable; an installed program
    // finds them in its data folder (also relative to the executable, so a moved prefix
    // works); otherwise they are looked for in the working directory.
    const QDir exe(QCoreApplication::applicationDirPath());
    const QString bases[] = {exe.absolutePath(),
                             exe.absoluteFilePath(QStringLiteral("../share/vibsim")),
                             QString::fromUtf8(VIBSIM_DATA_DIR)};
    for (const QString& base : bases)
        if (!base.isEmpty() && QFileInfo::exists(QDir(base).absoluteFilePath(relative)))
            return QDir(base).absoluteFilePath(relative);
    return QDir(QDir::currentPath()).absoluteFilePath(relative);
}

namespace {

template <typename Box, typename Range>
void apply_range(Box* box, const Range& r) {
    box->setRange(r.min, r.max);
    box->setValue(r.value);
}

template <typename Range>
void apply_range(QDoubleSpinBox* box, const Range& r) {
    box->setDecimals(r.decimals);
    box->setRange(r.min, r.max);
    box->setValue(r.value);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), ui(new Ui::MainWindow), rng_(vibsim::RandomSource::random_seed()) {
    build_form();
    find_fault_boxes();
    setWindowIcon(QIcon(resource_path(QStringLiteral("ku.png"))));
    connect_signals_slots();
    gui_visuals();
    regex();
    threadpool = new QThreadPool(this);
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &MainWindow::data_stream);
    populate();
    // The last cycle's results start empty and the batch size at 5 (their initialisers).
    disable_on_start(false);
    lock_machine(false);
    create_toolbars();
    switch_toolbar();
    sampling_freq_check();
    describe_inputs();
    // Empty panes show what they are for, with titles and labels, before the first record.
    update_graph();

    prompts_.ask_save_file_name = [](QWidget* parent, const QString& caption, const QString& name,
                                     const QString& filters, QString* chosen) {
        return QFileDialog::getSaveFileName(parent, caption, name, filters, chosen);
    };
    prompts_.ask_close_during_batch = [](QWidget* parent) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Probíhá ukládání dávky"),
                        QStringLiteral("Dávka záznamů se ještě počítá. Zrušit ji (dřívější soubor "
                                       "zůstane beze změny), nebo počkat, až se uloží, a pak "
                                       "okno zavřít?"),
                        QMessageBox::NoButton, parent);
        QPushButton* cancel =
            box.addButton(QStringLiteral("Zrušit dávku a zavřít"), QMessageBox::DestructiveRole);
        QPushButton* wait =
            box.addButton(QStringLiteral("Počkat a zavřít"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Nezavírat"), QMessageBox::RejectRole);
        box.setDefaultButton(wait);
        box.exec();
        if (box.clickedButton() == cancel) return CloseDuringBatch::CancelBatch;
        if (box.clickedButton() == wait) return CloseDuringBatch::Wait;
        return CloseDuringBatch::KeepOpen;
    };
    // A save task reports on its pool thread; the message is shown from the GUI thread.
    connect(
        this, &MainWindow::save_finished, this,
        [this](bool ok, const QString& message) {
            if (ok)
                statusBar()->showMessage(message, 5000);
            else
                statusBar()->showMessage(message);
        },
        Qt::QueuedConnection);
}

MainWindow::~MainWindow() {
    timer->stop();
    threadpool->waitForDone();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A batch is computed inside its handler: the window closes once that has returned.
    if (!running_batches_.empty()) {
        event->ignore();
        switch (prompts_.ask_close_during_batch(this)) {
            case CloseDuringBatch::CancelBatch:
                for (bool* cancelled : running_batches_) *cancelled = true;
                close_after_batch_ = true;
                break;
            case CloseDuringBatch::Wait:
                close_after_batch_ = true;
                statusBar()->showMessage(QStringLiteral("Okno se zavře, až bude dávka uložena."));
                break;
            case CloseDuringBatch::KeepOpen:
                break;
        }
        return;
    }
    // No file is left half written: wait for the save tasks that are still writing.
    timer->stop();
    if (threadpool->activeThreadCount() > 0) {
        statusBar()->showMessage(QStringLiteral("Čekám na dokončení ukládání souborů…"));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    threadpool->waitForDone();
    event->accept();
}

// ---------------------------------------------------------------- construction

void MainWindow::build_form() {
    ui->setupUi(this);
    // Ranges, decimals and defaults come from the engine's one table of them.
    namespace R = vibsim::ranges;
    apply_range(ui->doubleSpinBox_InputFreq, R::input_freq);
    apply_range(ui->spinBox_SamplingFreq, R::sampling_freq);
    apply_range(ui->doubleSpinBox_t_max, R::t_max);
    apply_range(ui->spinBox_rolling_elements, R::rolling_elements);
    apply_range(ui->spinBox_pitch_diameter, R::pitch_diameter);
    apply_range(ui->spinBox_ball_diameter, R::ball_diameter);
    apply_range(ui->spinBox_contact_angle, R::contact_angle);
    apply_range(ui->spinBox_pinion, R::pinion);
    apply_range(ui->spinBox_gear, R::gear);
    ui->doubleSpinBox_t_max->setSingleStep(0.1);
    ui->spinBox_SamplingFreq->setSingleStep(1000);
    ui->spinBox_contact_angle->setSuffix(QStringLiteral(" °"));
    ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("5"));
    // The panel scrolls only vertically: make room for its widest row.
    ui->scrollArea_panel->setMinimumWidth(
        ui->panel->minimumSizeHint().width() +
        ui->scrollArea_panel->verticalScrollBar()->sizeHint().width());
    // The plot takes what the window gains; the splitter lets the user move the border.
    ui->splitter_main->setStretchFactor(0, 0);
    ui->splitter_main->setStretchFactor(1, 1);

    // The rolling elements stay smaller than the pitch circle: each field bounds the other.
    auto* ball = ui->spinBox_ball_diameter;
    auto* pitch = ui->spinBox_pitch_diameter;
    ball->setMaximum(pitch->value() - 1);
    pitch->setMinimum(std::max(R::pitch_diameter.min, ball->value() + 1));
    connect(pitch, qOverload<int>(&QSpinBox::valueChanged), ball, [ball](int p) {
        ball->setMaximum(std::min(vibsim::ranges::ball_diameter.max, p - 1));
    });
    connect(ball, qOverload<int>(&QSpinBox::valueChanged), pitch, [pitch](int d) {
        pitch->setMinimum(std::max(vibsim::ranges::pitch_diameter.min, d + 1));
    });
}

// The fault check boxes, found once by the names in the fault table; the form test checks
// that each is there.
void MainWindow::find_fault_boxes() {
    for (const vibsim::FaultInfo& f : vibsim::kFaultTable) {
        auto* box = findChild<QCheckBox*>(QLatin1String(f.check_box));
        Q_ASSERT(box);
        fault_boxes_.emplace_back(f.flag, box);
    }
}

// The eight axis-limit fields, time pane first, in the order of the wiring table.
std::array<QLineEdit*, 8> MainWindow::limit_fields() const {
    return {ui->lineEdit_t_x_min, ui->lineEdit_t_x_max, ui->lineEdit_t_y_min, ui->lineEdit_t_y_max,
            ui->lineEdit_f_x_min, ui->lineEdit_f_x_max, ui->lineEdit_f_y_min, ui->lineEdit_f_y_max};
}

// Czech number text for tooltips and messages: a decimal comma, thousands apart.
static QString czech_number(double v) { return QLocale(QLocale::Czech).toString(v, 'g', 12); }

// Every input says what it is, in which unit and range (from the engine's table of ranges),
// and a refused keystroke says why in the status bar.
void MainWindow::describe_inputs() {
    namespace R = vibsim::ranges;
    auto range = [](const QString& what, double lo, double hi, const QString& unit) {
        return QStringLiteral("%1: %2 až %3%4")
            .arg(what, czech_number(lo), czech_number(hi),
                 unit.isEmpty() ? QString() : QStringLiteral(" ") + unit);
    };
    struct Input {
        QWidget* field;
        QString tip;
    };
    const Input inputs[] = {
        {ui->doubleSpinBox_InputFreq,
         range(QStringLiteral("Vstupní (jmenovitá) frekvence hřídele"), R::input_freq.min,
               R::input_freq.max, QStringLiteral("Hz"))},
        {ui->spinBox_SamplingFreq,
         range(QStringLiteral("Vzorkovací frekvence"), R::sampling_freq.min, R::sampling_freq.max,
               QStringLiteral("Hz")) +
             QStringLiteral(".\nPod %1 Hz se rázové poruchy (BPFO, BPFI, BSF, lokální porucha "
                            "ozubení) vypnou.")
                 .arg(czech_number(R::impact_sampling_threshold))},
        {ui->doubleSpinBox_t_max,
         range(QStringLiteral("Délka záznamu"), R::t_max.min, R::t_max.max, QStringLiteral("s"))},
        {ui->spinBox_rolling_elements,
         range(QStringLiteral("Počet valivých těles"), R::rolling_elements.min,
               R::rolling_elements.max, QString())},
        {ui->spinBox_ball_diameter,
         range(QStringLiteral("Průměr valivého tělesa"), R::ball_diameter.min, R::ball_diameter.max,
               QStringLiteral("mm")) +
             QStringLiteral(
                 ".\nMusí být menší než roztečný průměr: nejvýše roztečný průměr − 1 mm.")},
        {ui->spinBox_pitch_diameter,
         range(QStringLiteral("Roztečný průměr"), R::pitch_diameter.min, R::pitch_diameter.max,
               QStringLiteral("mm")) +
             QStringLiteral(
                 ".\nMusí být větší než průměr valivého tělesa: nejméně ten průměr + 1 mm.")},
        {ui->spinBox_contact_angle, range(QStringLiteral("Stykový úhel"), R::contact_angle.min,
                                          R::contact_angle.max, QStringLiteral("°"))},
        {ui->spinBox_pinion, range(QStringLiteral("Zuby pastorku (vstupního kola)"), R::pinion.min,
                                   R::pinion.max, QString())},
        {ui->spinBox_gear,
         range(QStringLiteral("Zuby výstupního kola"), R::gear.min, R::gear.max, QString())},
        {ui->lineEdit_x_copies_to_doc,
         range(QStringLiteral("Počet záznamů v dávce, celé číslo"), double(R::records.min),
               double(R::records.max), QString())},
        {ui->lineEdit_f_x_min,
         QStringLiteral("Dolní mez frekvenční osy [Hz], celé číslo; prázdné: automaticky")},
        {ui->lineEdit_f_x_max,
         QStringLiteral("Horní mez frekvenční osy [Hz], celé číslo; prázdné: automaticky")},
        {ui->lineEdit_f_y_min, QStringLiteral("Dolní mez amplitudy spektra, nezáporné číslo s "
                                              "desetinnou čárkou; prázdné: automaticky")},
        {ui->lineEdit_f_y_max, QStringLiteral("Horní mez amplitudy spektra, nezáporné číslo s "
                                              "desetinnou čárkou; prázdné: automaticky")},
        {ui->lineEdit_t_x_min, QStringLiteral("Dolní mez časové osy [s], nezáporné číslo s "
                                              "desetinnou čárkou; prázdné: automaticky")},
        {ui->lineEdit_t_x_max, QStringLiteral("Horní mez časové osy [s], nezáporné číslo s "
                                              "desetinnou čárkou; prázdné: automaticky")},
        {ui->lineEdit_t_y_min, QStringLiteral("Dolní mez amplitudy průběhu, číslo s desetinnou "
                                              "čárkou (i záporné); platí jen s horní mezí")},
        {ui->lineEdit_t_y_max, QStringLiteral("Horní mez amplitudy průběhu, číslo s desetinnou "
                                              "čárkou (i záporné); platí jen s dolní mezí")},
    };
    for (const Input& in : inputs) {
        in.field->setToolTip(in.tip);
        in.field->installEventFilter(this);
        // The wheel does not take a number field's focus (see eventFilter).
        if (qobject_cast<QAbstractSpinBox*>(in.field)) in.field->setFocusPolicy(Qt::StrongFocus);
    }
}

// A keystroke that a field refuses (a value beyond its range, a dot instead of a comma)
// leaves its text as it was: then the status bar says what the field takes. The wheel turns
// a number only in the field being edited: over any other field it scrolls the panel, so that
// scrolling down the form cannot change a setting on the way.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        auto* box = qobject_cast<QAbstractSpinBox*>(watched);
        if (box && !box->hasFocus()) {
            QCoreApplication::sendEvent(ui->scrollArea_panel->verticalScrollBar(), event);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* field = qobject_cast<QWidget*>(watched);
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        auto text_of = [](QWidget* w) {
            if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
            if (auto* box = qobject_cast<QAbstractSpinBox*>(w)) return box->text();
            return QString();
        };
        if (field && !typed.isEmpty() && typed.at(0).isPrint()) {
            const QString before = text_of(field);
            QTimer::singleShot(0, field, [this, field, typed, before, text_of] {
                if (text_of(field) != before) return;
                QString tip = field->toolTip();
                if (auto* box = qobject_cast<QSpinBox*>(field))  // today's bounds, which may
                    tip += QStringLiteral(" (nyní %1 až %2)")    // depend on another field
                               .arg(czech_number(box->minimum()), czech_number(box->maximum()));
                statusBar()->showMessage(
                    QStringLiteral("Znak „%1“ sem nelze zapsat. %2").arg(typed, tip), 8000);
            });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::connect_signals_slots() {
    connect(ui->pushButton_start_loop, &QPushButton::clicked, this, &MainWindow::start_simulation);
    connect(ui->pushButton_stop_loop, &QPushButton::clicked, this, &MainWindow::stop_simulation);
    connect(ui->pushButton_save_data_to_file, &QPushButton::clicked, this,
            &MainWindow::save_to_file);
    connect(ui->pushButton_export, &QPushButton::clicked, this, &MainWindow::export_data);
    for (QLineEdit* edit : limit_fields())
        connect(edit, &QLineEdit::editingFinished, this, &MainWindow::update_graph);
    connect(ui->checkBox_fault_marks, &QCheckBox::stateChanged, this, &MainWindow::update_graph);
    connect(ui->doubleSpinBox_t_max, &QDoubleSpinBox::textChanged, this,
            &MainWindow::update_sampling_time);
    connect(ui->spinBox_SamplingFreq, &QSpinBox::textChanged, this,
            &MainWindow::update_sampling_freq);
    connect(ui->doubleSpinBox_InputFreq, &QDoubleSpinBox::textChanged, this,
            &MainWindow::update_input_freq);
    // The bearing and gear fields are read afresh by every cycle; these only read them.
    for (QSpinBox* box : {ui->spinBox_rolling_elements, ui->spinBox_ball_diameter,
                          ui->spinBox_pitch_diameter, ui->spinBox_contact_angle})
        connect(box, &QSpinBox::textChanged, this, [this] { update_bearing(); });
    for (QSpinBox* box : {ui->spinBox_pinion, ui->spinBox_gear})
        connect(box, &QSpinBox::textChanged, this, [this] { update_gearbox(); });
    connect(ui->lineEdit_x_copies_to_doc, &QLineEdit::textChanged, this,
            &MainWindow::update_copies_to_doc_value);
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, [this](int page) {
        switch_toolbar();
        if (page >= 0 && page < static_cast<int>(stale_pages_.size()) &&
            stale_pages_[static_cast<std::size_t>(page)])
            redraw_page(page);
    });
    // The diagnostic views: the decibel scale and the envelope's band.
    connect(ui->checkBox_db, &QCheckBox::stateChanged, this, &MainWindow::update_graph);
    connect(ui->pushButton_exercise_new, &QPushButton::clicked, this, &MainWindow::new_exercise);
    connect(ui->pushButton_exercise_load, &QPushButton::clicked, this,
            [this] { load_exercise(ui->lineEdit_exercise_code->text()); });
    connect(ui->lineEdit_exercise_code, &QLineEdit::returnPressed, this,
            [this] { load_exercise(ui->lineEdit_exercise_code->text()); });
    connect(ui->pushButton_exercise_score, &QPushButton::clicked, this,
            &MainWindow::score_exercise);
    connect(ui->pushButton_exercise_end, &QPushButton::clicked, this, &MainWindow::end_exercise);
    for (QLineEdit* edit : {ui->lineEdit_env_lo, ui->lineEdit_env_hi})
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            compute_envelope();
            update_graph();
        });
}

void MainWindow::gui_visuals() {
    // Values are typed; arrow keys and the wheel still step them.
    for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{
             ui->doubleSpinBox_t_max, ui->spinBox_SamplingFreq, ui->doubleSpinBox_InputFreq,
             ui->spinBox_rolling_elements, ui->spinBox_ball_diameter, ui->spinBox_pitch_diameter,
             ui->spinBox_contact_angle, ui->spinBox_pinion, ui->spinBox_gear})
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
}

void MainWindow::regex() {
    auto install = [this](std::initializer_list<QLineEdit*> edits, const char* pattern) {
        for (QLineEdit* edit : edits)
            edit->setValidator(new QRegExpValidator(QRegExp(QString::fromLatin1(pattern)), edit));
    };
    install(
        {ui->lineEdit_t_x_min, ui->lineEdit_t_x_max, ui->lineEdit_f_y_min, ui->lineEdit_f_y_max},
        "^$|\\d+(\\,\\d+)?");
    install({ui->lineEdit_t_y_min, ui->lineEdit_t_y_max}, "^$|-?\\d+(\\,\\d+)?");
    install({ui->lineEdit_f_x_min, ui->lineEdit_f_x_max, ui->lineEdit_env_lo, ui->lineEdit_env_hi},
            "^$|\\d+");
    install({ui->lineEdit_x_copies_to_doc}, "[1-9]\\d*$");
}

void MainWindow::create_toolbars() {
    for (vibsim::MplWidget* pane : {ui->MplWidget, ui->MplWidget_2, ui->MplWidget_3}) {
        // The two spectra have the harmonic and sideband cursors; the waveform has none.
        auto* bar = new vibsim::NavigationToolbar(pane->canvas, this, pane != ui->MplWidget_2);
        connect(bar, &vibsim::NavigationToolbar::failed, this, &MainWindow::report_failure);
        addToolBar(bar);
        toolbars.append(bar);
    }
}

std::tuple<double, int, double> MainWindow::populate() {
    acquisition_.f0 = ui->doubleSpinBox_InputFreq->value();
    acquisition_.t_max = ui->doubleSpinBox_t_max->value();
    acquisition_.fs = ui->spinBox_SamplingFreq->value();
    return {acquisition_.f0, acquisition_.fs, acquisition_.t_max};
}

// ---------------------------------------------------------------- loop and gating

// The start button and the acquisition fields: off while the loop runs, so that the
// acquisition parameters cannot change under it.
void MainWindow::set_acquisition_fields_enabled(bool enabled) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->pushButton_start_loop, ui->doubleSpinBox_t_max,
                                         ui->spinBox_SamplingFreq, ui->doubleSpinBox_InputFreq})
        w->setEnabled(enabled);
}

void MainWindow::start_simulation() {
    set_acquisition_fields_enabled(false);
    // Export stays available while the loop runs: it writes the last finished record.
    disable_on_start(true);
    data_stream();
    timer->start(timer_period_ms());
}

int MainWindow::timer_period_ms() const {
    // The record length in milliseconds, truncated: 2.01 s gives 2009 ms.
    return static_cast<int>(std::trunc(acquisition_.t_max * 1000.0));
}

void MainWindow::stop_simulation() {
    timer->stop();
    set_acquisition_fields_enabled(true);
    // Export needs a record: before the first cycle it stays disabled.
    ui->pushButton_export->setEnabled(static_cast<bool>(last_.temp.second));
}

void MainWindow::data_stream() {
    calc_functions();
    update_graph();
}

void MainWindow::disable_on_start(bool state) {
    for (QLineEdit* edit : limit_fields()) edit->setEnabled(state);
    ui->pushButton_export->setEnabled(state);
    ui->checkBox_fault_marks->setEnabled(state);
}

void MainWindow::update_input_freq() { acquisition_.f0 = ui->doubleSpinBox_InputFreq->value(); }

void MainWindow::update_sampling_freq() {
    acquisition_.fs = ui->spinBox_SamplingFreq->value();
    sampling_freq_check();
}

void MainWindow::update_sampling_time() {
    acquisition_.t_max = ui->doubleSpinBox_t_max->value();
    sampling_freq_check();
}

void MainWindow::sampling_freq_check() {
    // The impact models ring at 3 kHz: below 7680 Hz they are switched off. A switch the gate
    // cleared stays clear when the rate rises again.
    const bool allowed = acquisition_.fs >= vibsim::ranges::impact_sampling_threshold;
    for (std::size_t i = 0; i < fault_boxes_.size(); ++i) {
        if (!vibsim::kFaultTable[i].impact) continue;
        QCheckBox* box = fault_boxes_[i].second;
        if (!allowed) box->setChecked(false);
        box->setEnabled(allowed);
    }
}

// ---------------------------------------------------------------- the cycle

vibsim::BearingSpecs MainWindow::update_bearing() const {
    return {ui->spinBox_rolling_elements->value(),
            static_cast<double>(ui->spinBox_ball_diameter->value()),
            static_cast<double>(ui->spinBox_pitch_diameter->value()),
            static_cast<double>(ui->spinBox_contact_angle->value())};
}

vibsim::GearboxSpecs MainWindow::update_gearbox() const {
    return {ui->spinBox_pinion->value(), ui->spinBox_gear->value()};
}

vibsim::FaultSwitches MainWindow::read_switches() const {
    vibsim::FaultSwitches f;
    for (const auto& [flag, box] : fault_boxes_) f.*flag = box->isChecked();
    return f;
}

vibsim::CycleInputs MainWindow::cycle_inputs(const Acquisition& acquisition) const {
    // An exercise runs its own machine and hidden faults, whatever the switches say.
    if (exercise_) return exercise_->machine;
    vibsim::CycleInputs in;
    in.f0 = acquisition.f0;
    in.fs = acquisition.fs;
    in.t_max = acquisition.t_max;
    in.waveform_real = ui->radioButton_Real->isChecked();
    in.bearing = update_bearing();
    in.gearbox = update_gearbox();
    in.faults = read_switches();
    return in;
}

std::pair<Row, Row> MainWindow::calc_functions() { return calc_functions(acquisition_); }

std::pair<Row, Row> MainWindow::calc_functions(const Acquisition& acquisition) {
    // An exercise's records come from its code: the same as the generator's for that code.
    // Every record comes from a seed of its own, which its label in a data file gives.
    const vibsim::CycleInputs in = cycle_inputs(acquisition);
    const std::uint64_t seed =
        exercise_ ? vibsim::record_seed(exercise_->seed, exercise_record_++) : rng_.next_seed();
    vibsim::RandomSource own(seed);
    vibsim::simulate_cycle(in, own, spectrum_, workspace_);
    vibsim::CycleResult& r = workspace_.result;
    last_.label = vibsim::label_record(0, seed, r, in.faults);
    // A gear fault runs the gear pair: the switch shows it from now on (not in an exercise,
    // where the switches are the student's and the pair always runs).
    if (r.gearbox_on && !exercise_) ui->checkBox_Gearbox->setChecked(true);
    last_.bearing_freqs = r.bearing_freqs;
    last_.gearbox_freqs = r.gearbox_freqs;
    // The grid is shared as long as it stays; the record and its spectrum change places with
    // rows that nothing holds any more, so that a tick allocates nothing.
    // A grid is fixed by its length and its last value (t_max): no need to compare it whole.
    if (!last_.t || last_.t->size() != r.t.size() ||
        (!r.t.empty() && last_.t->back() != r.t.back()))
        last_.t = std::make_shared<const std::vector<double>>(r.t);
    last_.y = publish(r.y);
    last_.f_plot = publish(r.f_plot);
    last_.x_mag_plot = publish(r.x_mag_plot);
    last_.temp = {last_.t, last_.y};
    compute_envelope();
    return last_.temp;
}

// Hands v's contents to a shared row without copying: a row of an earlier cycle that the
// panes, export and the save tasks have all let go takes them (and v takes its memory for the
// next cycle); only when every row is still held is a new one made.
Row MainWindow::publish(std::vector<double>& v) {
    for (const std::shared_ptr<std::vector<double>>& row : rows_)
        if (row.use_count() == 1) {
            row->swap(v);
            return row;
        }
    rows_.push_back(std::make_shared<std::vector<double>>());
    rows_.back()->swap(v);
    return rows_.back();
}

void MainWindow::show_result(vibsim::CycleResult r) {
    last_.label = vibsim::label_record(0, 0, r, read_switches());
    last_.bearing_freqs = r.bearing_freqs;
    last_.gearbox_freqs = r.gearbox_freqs;
    last_.t = std::make_shared<const std::vector<double>>(std::move(r.t));
    last_.y = std::make_shared<const std::vector<double>>(std::move(r.y));
    last_.f_plot = std::make_shared<const std::vector<double>>(std::move(r.f_plot));
    last_.x_mag_plot = std::make_shared<const std::vector<double>>(std::move(r.x_mag_plot));
    last_.temp = {last_.t, last_.y};
    compute_envelope();
}

// The envelope spectrum of the last record in the typed band, or, for a band that cannot be
// used, nothing and a Czech line that says why (the band is never changed behind the user).
void MainWindow::compute_envelope() {
    last_.env_f.reset();
    last_.env_mag.reset();
    const QString lo = ui->lineEdit_env_lo->text(), hi = ui->lineEdit_env_hi->text();
    const int fs = acquisition_.fs;
    const vibsim::BandFault fault =
        vibsim::band_fault(!lo.isEmpty(), lo.toDouble(), !hi.isEmpty(), hi.toDouble(), fs);
    QString why;
    switch (fault) {
        case vibsim::BandFault::None:
            break;
        case vibsim::BandFault::Missing:
            why = QStringLiteral("Zadejte obě meze pásma.");
            break;
        case vibsim::BandFault::Reversed:
            why = QStringLiteral("Dolní mez pásma musí být menší než horní.");
            break;
        case vibsim::BandFault::AboveNyquist:
            why = QStringLiteral("Horní mez pásma smí být nejvýše fs/2 = %1 Hz.")
                      .arg(czech_number(fs / 2.0));
            break;
    }
    ui->label_envelope_band->setText(why);
    if (fault != vibsim::BandFault::None || !last_.y || last_.y->empty()) return;
    std::vector<double> f, mag;
    envelope_.compute(*last_.y, fs, lo.toDouble(), hi.toDouble(), f, mag);
    last_.env_f = std::make_shared<const std::vector<double>>(std::move(f));
    last_.env_mag = std::make_shared<const std::vector<double>>(std::move(mag));
}

// The characteristic frequencies of the last record, which the cursors name.
std::vector<vibsim::NamedFrequency> MainWindow::named_frequencies() const {
    std::vector<vibsim::NamedFrequency> named;
    if (last_.gearbox_freqs) {
        named.push_back({"hřídel", last_.gearbox_freqs->f_pin});
        named.push_back({"zubová", last_.gearbox_freqs->f_mesh});
        named.push_back({"výstupní", last_.gearbox_freqs->f_gear});
    }
    if (last_.bearing_freqs) {
        named.push_back({"BPFO", last_.bearing_freqs->bpfo});
        named.push_back({"BPFI", last_.bearing_freqs->bpfi});
        named.push_back({"BSF", last_.bearing_freqs->bsf});
        named.push_back({"FTF", last_.bearing_freqs->ftf});
    }
    return named;
}

// How the spectrum panes draw amplitudes: as they are, or in decibels.
vibsim::MplCanvas::Scale MainWindow::amplitude_scale() const {
    return ui->checkBox_db->isChecked() ? vibsim::MplCanvas::Scale::Decibels
                                        : vibsim::MplCanvas::Scale::Linear;
}

QString MainWindow::amplitude_label() const {
    return ui->checkBox_db->isChecked() ? QStringLiteral("Amplituda [dB]")
                                        : QStringLiteral("Amplituda");
}

// ---------------------------------------------------------------- plot panes

void MainWindow::switch_toolbar() {
    for (vibsim::NavigationToolbar* bar : toolbars) bar->hide();
    const int page = ui->tabWidget->currentIndex();
    if (page >= 0 && page < toolbars.size()) toolbars[page]->show();
}

bool MainWindow::graph_vertical_lines() {
    // Before the first record there is nothing to mark.
    if (!ui->checkBox_fault_marks->isChecked() || !last_.t) return false;
    // The shaft marks stand at the nominal frequency, the bearing and gear marks where the
    // last cycle put those frequencies.
    const std::vector<vibsim::FaultMark> marks = vibsim::fault_marks(
        {read_switches(), acquisition_.f0, last_.bearing_freqs, last_.gearbox_freqs});
    for (const vibsim::FaultMark& m : marks) ui->MplWidget->canvas->axvline(m);
    return !marks.empty();
}

// Only the page in view is drawn: the others are drawn when their tab is chosen, from the
// record of that moment, so that a tick costs one pane, not three.
void MainWindow::update_graph() {
    stale_pages_.fill(true);
    redraw_page(ui->tabWidget->currentIndex());
}

void MainWindow::redraw_page(int page) {
    if (page < 0 || page >= static_cast<int>(stale_pages_.size())) return;
    stale_pages_[static_cast<std::size_t>(page)] = false;
    switch (page) {
        case 0:
            redraw_spectrum();
            break;
        case 1:
            redraw_time();
            break;
        default:
            redraw_envelope();
            break;
    }
}

void MainWindow::redraw_envelope() {
    vibsim::MplCanvas* c = ui->MplWidget_3->canvas;
    c->clear_axes();
    // The mean is removed: no 0 Hz.
    if (last_.env_f && last_.env_mag) c->plot(last_.env_f, last_.env_mag, 1, amplitude_scale());
    c->set_title(QStringLiteral("Obálkové spektrum"));
    c->set_xlabel(QStringLiteral("Frekvence [Hz]"));
    c->set_ylabel(amplitude_label());
    c->set_grid_dashed();
    // The bearing defects' marks; shaft and gear lines do not belong to an envelope.
    if (ui->checkBox_fault_marks->isChecked() && last_.t && last_.env_f) {
        vibsim::FaultSwitches bearing;
        const vibsim::FaultSwitches on = read_switches();
        for (vibsim::FaultSwitches::Flag f :
             {&vibsim::FaultSwitches::bpfo, &vibsim::FaultSwitches::bpfi,
              &vibsim::FaultSwitches::bsf, &vibsim::FaultSwitches::ftf})
            bearing.*f = on.*f;
        const std::vector<vibsim::FaultMark> marks =
            vibsim::fault_marks({bearing, acquisition_.f0, last_.bearing_freqs, {}});
        for (const vibsim::FaultMark& m : marks) c->axvline(m);
        if (!marks.empty()) c->show_legend_upper_right();
    }
    c->set_limits({}, {});
    c->set_named_frequencies(named_frequencies());
    c->draw();
}

void MainWindow::redraw_spectrum() {
    vibsim::MplCanvas* c = ui->MplWidget->canvas;
    c->clear_axes();
    const Row& mag = last_.x_mag_plot;
    if (last_.f_plot && mag) c->plot(last_.f_plot, mag, 1, amplitude_scale());  // never 0 Hz
    c->set_title(QStringLiteral("Frekvenční doména"));
    c->set_xlabel(QStringLiteral("Frekvence [Hz]"));
    c->set_ylabel(amplitude_label());
    c->set_grid_dashed();
    if (graph_vertical_lines()) c->show_legend_upper_right();
    // An open upper end: the frequency axis runs to fs / t_max / 2, the amplitude axis to the
    // largest magnitude (the 0 Hz bin included) + 0.1.
    double largest = 0.0;
    if (mag && !mag->empty()) {
        largest = mag->front();  // the 0 Hz bin, which the pane leaves out
        if (amplitude_scale() == vibsim::MplCanvas::Scale::Decibels)
            largest = vibsim::decibels(largest);
        if (mag->size() > 1) largest = std::max(largest, c->value_range().upper);
    }
    const auto x =
        vibsim::one_sided_limits({ui->lineEdit_f_x_min->text(), ui->lineEdit_f_x_max->text()},
                                 acquisition_.fs / acquisition_.t_max / 2);
    const auto yl = vibsim::one_sided_limits(
        {ui->lineEdit_f_y_min->text(), ui->lineEdit_f_y_max->text()}, largest + 0.1);
    c->set_limits(x, yl);
    c->set_named_frequencies(named_frequencies());
    c->draw();
}

void MainWindow::redraw_time() {
    vibsim::MplCanvas* c = ui->MplWidget_2->canvas;
    c->clear_axes();
    if (last_.t && last_.y) c->plot(last_.t, last_.y);
    c->set_title(QStringLiteral("Časová doména"));
    c->set_xlabel(QStringLiteral("Čas [s]"));
    c->set_ylabel(QStringLiteral("Amplituda"));
    c->set_grid_dashed();
    const auto x = vibsim::one_sided_limits(
        {ui->lineEdit_t_x_min->text(), ui->lineEdit_t_x_max->text()}, acquisition_.t_max);
    const auto yl =
        vibsim::paired_limits({ui->lineEdit_t_y_min->text(), ui->lineEdit_t_y_max->text()});
    c->set_limits(x, yl);
    c->draw();
}

// ---------------------------------------------------------------- data files

void MainWindow::report_failure(const QString& message) {
    vibsim::print_line(message, true);
    statusBar()->showMessage(message);
}

void MainWindow::update_copies_to_doc_value(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    const bool beyond = !text.isEmpty() && (!ok || value > vibsim::ranges::records.max);
    if (beyond)
        statusBar()->showMessage(QStringLiteral("Dávka může mít nejvýše %1 záznamů.")
                                     .arg(czech_number(double(vibsim::ranges::records.max))),
                                 8000);
    if (!text.isEmpty() && ok && value != 0 && !beyond) {
        save_x_values = value;
        ui->pushButton_save_data_to_file->setEnabled(true);
    } else {
        ui->pushButton_save_data_to_file->setEnabled(false);
    }
}

QString MainWindow::ask_data_file(const QString& proposed, bool with_sound,
                                  vibsim::DataFormat* format) {
    QStringList filters;
    for (const vibsim::FormatInfo& f : vibsim::kFormatTable)
        if (f.many_records || with_sound) filters << QString::fromUtf8(f.filter);
    QString chosen = filters.front();
    QString name = prompts_.ask_save_file_name(this, QStringLiteral("Uložit soubor"), proposed,
                                               filters.join(QStringLiteral(";;")), &chosen);
    if (name.isEmpty()) return name;
    if (const std::optional<vibsim::DataFormat> typed = vibsim::format_of_file(name)) {
        *format = *typed;
        return name;
    }
    *format = vibsim::DataFormat::Csv;
    for (const vibsim::FormatInfo& f : vibsim::kFormatTable)
        if (chosen == QString::fromUtf8(f.filter)) *format = f.format;
    // A new name typed without an extension gets the chosen format's (a device, say, is
    // written as it is named).
    if (QFileInfo(name).suffix().isEmpty() && !QFileInfo::exists(name))
        name += QString::fromLatin1(vibsim::format_info(*format).extensions).section(' ', 0, 0);
    return name;
}

// Opens the chosen file before anything is computed, so that a missing folder or a file
// that may not be written is said at once. The previous result line goes.
bool MainWindow::open_for_writing(const QString& name, vibsim::DataFormat format,
                                  std::unique_ptr<vibsim::OutputFile>* file) {
    statusBar()->clearMessage();
    QString error;
    *file = vibsim::open_for(format, name, &error);
    if (!*file) report_failure(error);
    return static_cast<bool>(*file);
}

// What a data file of the window says of its set besides the records.
static void describe_set(vibsim::Dataset* data, const vibsim::CycleInputs& in, std::uint64_t seed,
                         std::size_t samples) {
    data->seed = seed;
    data->fs = in.fs;
    data->settings = vibsim::set_settings(in, samples);
    data->settings.push_back({"records", static_cast<long long>(data->table.size()) - 1});
}

void MainWindow::export_data() {
    vibsim::DataFormat format = vibsim::DataFormat::Csv;
    const QString name = ask_data_file(QStringLiteral("export.csv"), true, &format);
    if (name.isEmpty()) return;
    // The record finished last when the name was confirmed (the loop ran on meanwhile).
    if (!last_.temp.first || !last_.temp.second) return;
    vibsim::Dataset data;
    data.format = format;
    data.table = {last_.temp.first, last_.temp.second};
    if (last_.label) data.labels = {*last_.label};
    describe_set(&data, cycle_inputs(acquisition_), last_.label ? last_.label->seed : 0,
                 last_.temp.second->size());
    std::unique_ptr<vibsim::OutputFile> file;
    if (!open_for_writing(name, format, &file)) return;
    statusBar()->showMessage(QStringLiteral("Zapisuji soubor %1…").arg(name));
    statusBar()->repaint();
    vibsim::WriteQueue::Ticket ticket = write_queue_.take(name);
    const vibsim::WriteResult r = vibsim::save_dataset(*file, data, ticket);
    if (r.ok)
        statusBar()->showMessage(vibsim::saved_line(name), 5000);
    else
        statusBar()->showMessage(r.message);
}

void MainWindow::save_to_file() {
    vibsim::DataFormat format = vibsim::DataFormat::Csv;
    const QString name = ask_data_file(QStringLiteral("simulace_vibraci.csv"), false, &format);
    if (name.isEmpty()) return;
    const int count = save_x_values;
    // Every row of one batch has one length: the batch keeps the acquisition parameters it
    // started with, whatever the fields do meanwhile.
    const Acquisition acquisition = acquisition_;
    const std::size_t n = vibsim::sample_count(acquisition.fs, acquisition.t_max);
    const double bytes = vibsim::batch_memory_bytes(count, n);
    const std::uint64_t available = vibsim::available_memory_bytes();
    if (available > 0 && bytes > 0.8 * static_cast<double>(available)) {
        report_failure(QStringLiteral("Dávka %1 záznamů po %2 vzorcích by potřebovala %3 MB "
                                      "paměti, k dispozici je %4 MB. Zmenšete počet záznamů "
                                      "nebo délku záznamu.")
                           .arg(count)
                           .arg(static_cast<qulonglong>(n))
                           .arg(std::ceil(bytes / 1e6), 0, 'f', 0)
                           .arg(static_cast<double>(available) / 1e6, 0, 'f', 0));
        return;
    }
    std::unique_ptr<vibsim::OutputFile> file;
    if (!open_for_writing(name, format, &file)) return;

    vibsim::Dataset data;
    data.format = format;
    const bool complete = run_batch(count, acquisition, &data);
    if (complete)
        build_worker(std::move(file), std::move(data));
    else
        file->discard();  // the earlier file stays as it was
    if (close_after_batch_ && running_batches_.empty()) {
        close_after_batch_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

// Computes the rows of a batch with a progress bar and a cancel button in the status bar.
// False when the batch was cancelled or did not fit in memory (said in the status bar).
bool MainWindow::run_batch(int count, const Acquisition& acquisition, vibsim::Dataset* data) {
    auto* strip = new QWidget(statusBar());
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* progress = new QProgressBar(strip);
    progress->setRange(0, count);
    progress->setFormat(QStringLiteral("Ukládání: %v z %m záznamů"));
    progress->setMaximumWidth(260);
    auto* cancel = new QPushButton(QStringLiteral("Zrušit"), strip);
    cancel->setToolTip(QStringLiteral("Zruší dávku; dřívější soubor zůstane beze změny."));
    cancel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(progress);
    layout->addWidget(cancel);
    layout->addStretch();
    statusBar()->addPermanentWidget(strip);
    bool cancelled = false;
    connect(cancel, &QPushButton::clicked, strip, [&cancelled] { cancelled = true; });
    running_batches_.push_back(&cancelled);

    // The batch is a set of its own: records from per-record seeds of one drawn set seed,
    // as the generator makes them. The last record becomes the window's last cycle.
    vibsim::RecordSet set{cycle_inputs(acquisition), exercise_ ? exercise_->seed : rng_.next_seed(),
                          0, count};
    vibsim::CycleResult last;
    bool fits = true;
    Table* table = &data->table;
    try {
        table->reserve(static_cast<std::size_t>(count) + 1);
        table->push_back(std::make_shared<const std::vector<double>>(
            vibsim::make_time_grid(acquisition.fs, acquisition.t_max)));
        data->labels.reserve(static_cast<std::size_t>(count));
        vibsim::make_records(
            set, [&](long long k, std::uint64_t seed, const vibsim::CycleResult& r) {
                table->push_back(std::make_shared<const std::vector<double>>(r.y));
                data->labels.push_back(vibsim::label_record(k, seed, r, set.inputs.faults));
                if (k + 1 == count) last = r;
                progress->setValue(static_cast<int>(k + 1));
                // Keeps the window responsive; loop ticks may run a cycle of their own in between.
                QCoreApplication::processEvents();
                return !cancelled;
            });
    } catch (const std::bad_alloc&) {
        // Where the system could not tell the free memory beforehand.
        fits = false;
    }
    if (fits && !cancelled) {
        // A gear fault ran the gear pair; the panes show the batch's last record next.
        if (last.gearbox_on && !exercise_) ui->checkBox_Gearbox->setChecked(true);
        spectrum_.compute(last.y, acquisition.fs, last.f_plot, last.x_mag_plot);
        show_result(std::move(last));
        if (!data->labels.empty()) last_.label = data->labels.back();  // its seed and index
    }
    running_batches_.erase(std::find(running_batches_.begin(), running_batches_.end(), &cancelled));
    statusBar()->removeWidget(strip);
    delete strip;
    if (!fits || cancelled)
        *data = vibsim::Dataset{};
    else
        describe_set(data, set.inputs, set.seed, table->front()->size());
    if (!fits)
        report_failure(QStringLiteral("Dávka %1 záznamů se nevešla do paměti; nic nebylo "
                                      "uloženo. Zmenšete počet záznamů nebo délku záznamu.")
                           .arg(count));
    else if (cancelled)
        statusBar()->showMessage(QStringLiteral(
            "Dávka zrušena; nic nebylo uloženo, dřívější soubor zůstal beze změny."));
    return fits && !cancelled;
}

void MainWindow::build_worker(const QString& file_name, Table table) {
    std::unique_ptr<vibsim::OutputFile> file;
    vibsim::Dataset data;
    data.table = std::move(table);
    if (open_for_writing(file_name, data.format, &file))
        build_worker(std::move(file), std::move(data));
}

void MainWindow::build_worker(std::unique_ptr<vibsim::OutputFile> file, vibsim::Dataset data) {
    const QString name = file->path();
    statusBar()->showMessage(QStringLiteral("Zapisuji soubor %1…").arg(name));
    auto* task = new vibsim::SaveThread(
        write_queue_, std::move(file), std::move(data), [this, name](const vibsim::WriteResult& r) {
            emit save_finished(r.ok, r.ok ? vibsim::saved_line(name) : r.message);
        });
    threadpool->start(task);
}

// ---------------------------------------------------------------- exercises

MainWindow::SavedForm MainWindow::form_now() const {
    return {ui->doubleSpinBox_InputFreq->value(),
            ui->doubleSpinBox_t_max->value(),
            ui->spinBox_SamplingFreq->value(),
            ui->spinBox_rolling_elements->value(),
            ui->spinBox_ball_diameter->value(),
            ui->spinBox_pitch_diameter->value(),
            ui->spinBox_contact_angle->value(),
            ui->spinBox_pinion->value(),
            ui->spinBox_gear->value(),
            ui->radioButton_Real->isChecked(),
            read_switches()};
}

void MainWindow::set_form(const SavedForm& f) {
    ui->doubleSpinBox_InputFreq->setValue(f.f0);
    ui->doubleSpinBox_t_max->setValue(f.t_max);
    ui->spinBox_SamplingFreq->setValue(f.fs);
    ui->spinBox_rolling_elements->setValue(f.n);
    // The ball stays below the pitch circle: make room before setting either.
    ui->spinBox_ball_diameter->setValue(vibsim::ranges::ball_diameter.min);
    ui->spinBox_pitch_diameter->setValue(f.p);
    ui->spinBox_ball_diameter->setValue(f.d);
    ui->spinBox_contact_angle->setValue(f.theta);
    ui->spinBox_pinion->setValue(f.pinion);
    ui->spinBox_gear->setValue(f.gear);
    (f.real ? ui->radioButton_Real : ui->radioButton_Harmonic)->setChecked(true);
    for (const auto& [flag, box] : fault_boxes_) box->setChecked(f.faults.*flag);
}

// The machine's fields cannot be edited during an exercise; noise and the running gear pair
// are states of the exercise, not part of the diagnosis.
void MainWindow::lock_machine(bool locked) {
    for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{
             ui->doubleSpinBox_InputFreq, ui->doubleSpinBox_t_max, ui->spinBox_SamplingFreq,
             ui->spinBox_rolling_elements, ui->spinBox_ball_diameter, ui->spinBox_pitch_diameter,
             ui->spinBox_contact_angle, ui->spinBox_pinion, ui->spinBox_gear})
        box->setReadOnly(locked);
    ui->radioButton_Real->setEnabled(!locked);
    ui->radioButton_Harmonic->setEnabled(!locked);
    ui->checkBox_Noise->setEnabled(!locked);
    ui->checkBox_Gearbox->setEnabled(!locked);
    ui->pushButton_exercise_score->setEnabled(locked);
    ui->pushButton_exercise_end->setEnabled(locked);
}

void MainWindow::new_exercise() {
    const QString code =
        QString::fromStdString(vibsim::exercise_code(rng_.next_seed() % vibsim::kExerciseSeeds));
    ui->lineEdit_exercise_code->setText(code);
    load_exercise(code);
}

void MainWindow::load_exercise(const QString& code) {
    const std::optional<std::uint64_t> seed = vibsim::exercise_seed(code.toStdString());
    if (!seed) {
        ui->label_exercise_result->setText(
            QStringLiteral("Kód „%1“ není platný: zkontrolujte jej (11 znaků z číslic 2–9 a "
                           "písmen A–Z bez I, L a O).")
                .arg(code));
        return;
    }
    if (timer->isActive()) stop_simulation();
    if (!exercise_) before_exercise_ = form_now();
    exercise_ = vibsim::draw_exercise(*seed);
    exercise_record_ = 0;
    const vibsim::CycleInputs& m = exercise_->machine;
    // The diagnosis starts empty; noise and the gear pair stand as the exercise has them.
    vibsim::FaultSwitches start = vibsim::FaultSwitches::of({&vibsim::FaultSwitches::gearbox});
    start.noise = m.faults.noise;
    set_form({m.f0, m.t_max, m.fs, m.bearing.n, static_cast<int>(m.bearing.d),
              static_cast<int>(m.bearing.p), static_cast<int>(m.bearing.theta_deg),
              m.gearbox.pinion, m.gearbox.gear, m.waveform_real, start});
    lock_machine(true);
    ui->lineEdit_exercise_code->setText(QString::fromStdString(vibsim::exercise_code(*seed)));
    ui->label_exercise_result->setText(
        QStringLiteral("Cvičení běží: spusťte simulaci, najděte poruchy a zaškrtněte je; pak "
                       "Vyhodnotit."));
}

void MainWindow::score_exercise() {
    if (!exercise_) return;
    const vibsim::Diagnosis d = vibsim::score_diagnosis(exercise_->machine.faults, read_switches());
    // The faults by the names the form gives them.
    auto czech = [this](const std::vector<std::string>& names) {
        QStringList out;
        for (const std::string& name : names)
            for (const vibsim::FaultInfo& f : vibsim::kFaultTable)
                if (name == f.name)
                    out << findChild<QCheckBox*>(QLatin1String(f.check_box))->text();
        return out.isEmpty() ? QStringLiteral("žádná") : out.join(QStringLiteral(", "));
    };
    ui->label_exercise_result->setText(
        QStringLiteral("Nalezeno: %1.\nPřehlédnuto: %2.\nPlaný poplach: %3.\nSkóre: %4 %.\n"
                       "Skryté poruchy: %5.")
            .arg(czech(d.found), czech(d.missed), czech(d.false_alarms))
            .arg(d.score_percent)
            .arg(czech(exercise_->faults)));
}

void MainWindow::end_exercise() {
    if (!exercise_) return;
    if (timer->isActive()) stop_simulation();
    exercise_.reset();
    lock_machine(false);
    set_form(before_exercise_);
    ui->label_exercise_result->clear();
}
