#include "mainwindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <cmath>

#include "batch.h"
#include "ui_gui.h"
#include "window_layout.h"

#ifndef VIBSIM_DATA_DIR
#define VIBSIM_DATA_DIR ""
#endif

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

// The order of construction is the form's contract: the form, the icon, the wiring, the
// spin boxes' look, the validators, the loop's timer, the acquisition parameters, the
// disabled result controls, the toolbars and the sampling gate.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui::MainWindow) {
    ui->setupUi(this);
    form_ = new FormBinding(ui.get(), this);
    form_->build_form();
    lay_out_window(ui.get());
    setWindowIcon(QIcon(resource_path(QStringLiteral("ku.png"))));
    loop_ = new SimulationLoop(this);
    exercise_ = new ExerciseSession(
        ui.get(), *form_,
        [this] {
            if (loop_->running()) stop_simulation();
        },
        this);
    source_ = std::make_unique<RecordSource>(*form_, *exercise_);
    pages_ = new PlotPages(ui.get(), *form_, *loop_, this);
    files_ = new DataFiles(ui.get(), this, *loop_, *form_, *source_);
    connect_signals_slots();
    form_->gui_visuals();
    form_->regex();
    populate();
    // The last cycle's results start empty and the batch size at 5.
    disable_on_start(false);
    exercise_->lock(false);
    pages_->create_toolbars(this);
    switch_toolbar();
    sampling_freq_check();
    form_->describe_inputs();
    // Empty panes show what they are for, with titles and labels, before the first record.
    update_graph();
}

MainWindow::~MainWindow() { loop_->stop(); }

void MainWindow::show_fitted() {
    const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!on) return show();
    const QRect free = on->availableGeometry();
    // The frame is the window manager's and known only once shown: a title bar and borders
    // as most draw them.
    const QMargins frame(8, 36, 8, 8);
    const QSize room = free.size().shrunkBy(frame);
    const QSize want = size();  // the form's
    const QSize fitted = want.boundedTo(room).expandedTo(minimumSizeHint());
    resize(fitted);
    move(free.center() - QPoint(fitted.width() / 2, fitted.height() / 2) +
         QPoint(0, (frame.top() - frame.bottom()) / 2));
    if (want.width() <= room.width() && want.height() <= room.height())
        show();
    else
        showMaximized();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!files_->may_close()) {
        event->ignore();
        return;
    }
    loop_->stop();
    event->accept();
}

void MainWindow::connect_signals_slots() {
    connect(ui->pushButton_start_loop, &QPushButton::clicked, this, &MainWindow::start_simulation);
    connect(ui->pushButton_stop_loop, &QPushButton::clicked, this, &MainWindow::stop_simulation);
    // The keys an analyser's user reaches for, anywhere in the window: F5 runs, Shift+F5 stops.
    ui->pushButton_start_loop->setShortcut(QKeySequence(Qt::Key_F5));
    ui->pushButton_stop_loop->setShortcut(QKeySequence(Qt::SHIFT + Qt::Key_F5));
    ui->pushButton_start_loop->setToolTip(ui->pushButton_start_loop->toolTip() +
                                          QStringLiteral(" (F5)"));
    ui->pushButton_stop_loop->setToolTip(ui->pushButton_stop_loop->toolTip() +
                                         QStringLiteral(" (Shift+F5)"));
    connect(ui->pushButton_save_data_to_file, &QPushButton::clicked, this,
            &MainWindow::save_to_file);
    connect(ui->pushButton_export, &QPushButton::clicked, this, &MainWindow::export_data);
    for (QLineEdit* edit : form_->limit_fields())
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            pages_->drop_held_views();
            update_graph();
        });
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
    connect(ui->tabWidget, &QTabWidget::currentChanged, pages_, &PlotPages::page_chosen);
    connect(loop_->timer(), &QTimer::timeout, this, &MainWindow::data_stream);
    // The diagnostic views: the decibel scale and the envelope's band.
    connect(ui->checkBox_db, &QCheckBox::stateChanged, this, &MainWindow::update_graph);
    connect(ui->checkBox_env_full, &QCheckBox::stateChanged, this, &MainWindow::update_graph);
    for (QComboBox* box : {ui->comboBox_quantity, ui->comboBox_convention})
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &MainWindow::update_graph);
    for (QLineEdit* edit : {ui->lineEdit_env_lo, ui->lineEdit_env_hi})
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            pages_->record_changed();
            update_graph();
        });
    connect(files_, &DataFiles::record_shown, pages_, &PlotPages::record_changed);
    connect(pages_, &PlotPages::failed, files_, &DataFiles::report_failure);
    connect(pages_, &PlotPages::saved, this,
            [this](const QString& message) { statusBar()->showMessage(message, 8000); });
    connect(pages_, &PlotPages::envelope_band_chosen, this, [this] {
        pages_->record_changed();
        ui->tabWidget->setCurrentWidget(ui->tab_envelope);
        update_graph();
        statusBar()->showMessage(QStringLiteral("Pásmo obálky z kurtogramu: %1 až %2\u00a0Hz.")
                                     .arg(ui->lineEdit_env_lo->text(), ui->lineEdit_env_hi->text()),
                                 8000);
    });
    // Exercises.
    connect(ui->pushButton_exercise_new, &QPushButton::clicked, this, &MainWindow::new_exercise);
    connect(ui->pushButton_exercise_load, &QPushButton::clicked, this,
            [this] { load_exercise(ui->lineEdit_exercise_code->text()); });
    connect(ui->lineEdit_exercise_code, &QLineEdit::returnPressed, this,
            [this] { load_exercise(ui->lineEdit_exercise_code->text()); });
    connect(ui->pushButton_exercise_score, &QPushButton::clicked, this,
            &MainWindow::score_exercise);
    connect(ui->pushButton_exercise_end, &QPushButton::clicked, this, &MainWindow::end_exercise);
    // A new machine (an exercise loaded or ended): the last machine's record and marks go.
    connect(exercise_, &ExerciseSession::machine_changed, this, [this] {
        // A realistic exercise's zone is the student's to grade: its mark stays hidden.
        pages_->set_zone_hidden(exercise_->running());
        loop_->forget();
        pages_->clear_cursors();
        pages_->record_changed();
        ui->pushButton_export->setEnabled(false);
        update_graph();
    });
}

// ---------------------------------------------------------------- loop and gating

void MainWindow::start_simulation() {
    form_->set_acquisition_fields_enabled(false);
    // Export stays available while the loop runs: it writes the last finished record.
    disable_on_start(true);
    data_stream();
    loop_->start(timer_period_ms());
}

int MainWindow::timer_period_ms() const {
    // The record length in milliseconds, truncated: 2.01 s gives 2009 ms.
    return static_cast<int>(std::trunc(acquisition().t_max * 1000.0));
}

void MainWindow::stop_simulation() {
    loop_->stop();
    form_->set_acquisition_fields_enabled(true);
    // Export needs a record: before the first cycle it stays disabled.
    ui->pushButton_export->setEnabled(static_cast<bool>(last_cycle().temp.second));
}

void MainWindow::data_stream() {
    calc_functions();
    update_graph();
}

void MainWindow::disable_on_start(bool state) { form_->set_result_controls_enabled(state); }

std::pair<vibsim::Row, vibsim::Row> MainWindow::calc_functions() {
    const vibsim::CycleInputs in = source_->inputs();
    const LastCycle& last = loop_->run_cycle(in, source_->next_record_seed());
    // A gear fault runs the gear pair: the switch shows it from now on.
    if (loop_->gearbox_ran() && source_->shows_gearbox()) form_->show_gearbox_running();
    // (An exercise's faults are hidden: no word of their lines.)
    if (!source_->in_exercise()) form_->report_aliasing(in);
    pages_->record_changed();
    return last.temp;
}

void MainWindow::show_result(vibsim::CycleResult r) {
    const vibsim::CycleInputs in = source_->inputs();
    const vibsim::RecordLabel label = vibsim::label_record(0, 0, r, in.faults);
    loop_->show_result(std::move(r), in, label);
    pages_->record_changed();
}

// ---------------------------------------------------------------- exercises

void MainWindow::new_exercise() { exercise_->new_exercise(source_->next_random()); }
