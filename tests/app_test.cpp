// The window: its form, validators, gating, loop states and the cycle's side effects.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <set>

#include "batch.h"
#include "czech_words.h"
#include "exercise.h"
#include "form_binding.h"
#include "machines.h"
#include "parameters.h"
#include "plot_limits.h"
#include "ranges.h"
#include "window_fixture.h"

namespace {

// Every fault of the table has its check box in the form; a form without one is refused at
// start-up with the box's name, before any cycle could read a switch that is not there.
TEST(FormBindingTest, AFormWithoutAFaultsCheckBoxIsRefusedByName) {
    QMainWindow window;
    Ui::MainWindow form;
    form.setupUi(&window);
    EXPECT_NO_THROW(FormBinding(&form, &window));
    delete form.checkBox_BSF;
    try {
        FormBinding binding(&form, &window);
        ADD_FAILURE() << "a form without checkBox_BSF was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("checkBox_BSF"), std::string::npos) << e.what();
    }
}

TEST_F(WindowTest, EveryControlOfTheFormExistsWithItsKind) {
    struct Control {
        const char* name;
        const char* kind;
    };
    const Control controls[] = {
        {"pushButton_start_loop", "QPushButton"},
        {"pushButton_stop_loop", "QPushButton"},
        {"pushButton_export", "QPushButton"},
        {"pushButton_save_data_to_file", "QPushButton"},
        {"doubleSpinBox_InputFreq", "QDoubleSpinBox"},
        {"spinBox_SamplingFreq", "QSpinBox"},
        {"doubleSpinBox_t_max", "QDoubleSpinBox"},
        {"spinBox_rolling_elements", "QSpinBox"},
        {"spinBox_ball_diameter", "QSpinBox"},
        {"spinBox_pitch_diameter", "QSpinBox"},
        {"spinBox_contact_angle", "QSpinBox"},
        {"spinBox_pinion", "QSpinBox"},
        {"spinBox_gear", "QSpinBox"},
        {"checkBox_Noise", "QCheckBox"},
        {"checkBox_Imbalance", "QCheckBox"},
        {"checkBox_MisalignmentP", "QCheckBox"},
        {"checkBox_MisalignmentA", "QCheckBox"},
        {"checkBox_BPFO", "QCheckBox"},
        {"checkBox_BPFI", "QCheckBox"},
        {"checkBox_BSF", "QCheckBox"},
        {"checkBox_FTF", "QCheckBox"},
        {"checkBox_Gearbox", "QCheckBox"},
        {"checkBox_gearboxDist", "QCheckBox"},
        {"checkBox_gearboxLocal", "QCheckBox"},
        {"radioButton_Real", "QRadioButton"},
        {"tabWidget", "QTabWidget"},
        {"MplWidget", "vibsim::MplWidget"},
        {"MplWidget_2", "vibsim::MplWidget"},
        {"checkBox_fault_marks", "QCheckBox"},
        {"lineEdit_f_x_min", "QLineEdit"},
        {"lineEdit_f_x_max", "QLineEdit"},
        {"lineEdit_f_y_min", "QLineEdit"},
        {"lineEdit_f_y_max", "QLineEdit"},
        {"lineEdit_t_x_min", "QLineEdit"},
        {"lineEdit_t_x_max", "QLineEdit"},
        {"lineEdit_t_y_min", "QLineEdit"},
        {"lineEdit_t_y_max", "QLineEdit"},
        {"lineEdit_x_copies_to_doc", "QLineEdit"},
    };
    for (const Control& c : controls) {
        QObject* found = window->findChild<QObject*>(QString::fromLatin1(c.name));
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_TRUE(found->inherits(c.kind))
            << c.name << " is a " << found->metaObject()->className();
    }
    // Five pages: the spectrum, the waveform, the envelope spectrum, the analyst's views, the
    // phase table with the orbit; a second radio button selects harmonic mode.
    ASSERT_EQ(ui->tabWidget->count(), 5);
    EXPECT_EQ(ui->tabWidget->widget(4)->findChild<QObject*>("MplWidget_5"), ui->MplWidget_5);
    EXPECT_EQ(ui->tabWidget->widget(0)->findChild<QObject*>("MplWidget"), ui->MplWidget);
    EXPECT_EQ(ui->tabWidget->widget(1)->findChild<QObject*>("MplWidget_2"), ui->MplWidget_2);
    EXPECT_EQ(ui->tabWidget->widget(2)->findChild<QObject*>("MplWidget_3"), ui->MplWidget_3);
    EXPECT_EQ(ui->tabWidget->tabText(2), QStringLiteral("Obálkové spektrum"));
    EXPECT_TRUE(ui->radioButton_Real->autoExclusive());
    EXPECT_EQ(ui->radioButton_Real->parentWidget()->findChildren<QRadioButton*>().size(), 2);
}

TEST_F(WindowTest, FieldsTakeTheirRangesAndHideTheirStepButtons) {
    namespace R = vibsim::ranges;
    EXPECT_EQ(ui->spinBox_SamplingFreq->minimum(), R::sampling_freq.min);
    EXPECT_EQ(ui->spinBox_SamplingFreq->maximum(), R::sampling_freq.max);
    EXPECT_DOUBLE_EQ(ui->doubleSpinBox_t_max->minimum(), R::t_max.min);
    EXPECT_DOUBLE_EQ(ui->doubleSpinBox_InputFreq->maximum(), R::input_freq.max);
    EXPECT_EQ(window->acquisition().f0, R::input_freq.value);
    EXPECT_EQ(window->acquisition().fs, R::sampling_freq.value);
    EXPECT_EQ(window->acquisition().t_max, R::t_max.value);
    for (QAbstractSpinBox* box : window->findChildren<QAbstractSpinBox*>())
        EXPECT_EQ(box->buttonSymbols(), QAbstractSpinBox::NoButtons)
            << qPrintable(box->objectName());

    // The rolling elements stay smaller than the pitch circle, from either field.
    ui->spinBox_pitch_diameter->setValue(30);
    ui->spinBox_ball_diameter->setValue(45);
    EXPECT_EQ(ui->spinBox_ball_diameter->value(), 29);
    ui->spinBox_ball_diameter->setValue(20);
    ui->spinBox_pitch_diameter->setValue(10);
    EXPECT_EQ(ui->spinBox_pitch_diameter->value(), 21);
}

// Typed keystroke by keystroke: a validator refuses a key that would make the text invalid.
TEST_F(WindowTest, ValidatorsAcceptAndRefuseKeystrokes) {
    struct Case {
        QLineEdit* Ui::MainWindow::*field;
        const char* typed;
        const char* stands;
        bool acceptable;
    };
    const Case cases[] = {
        {&Ui::MainWindow::lineEdit_t_x_max, "1.5", "15", true},  // the dot is refused
        {&Ui::MainWindow::lineEdit_t_x_max, "1,5", "1,5", true},
        {&Ui::MainWindow::lineEdit_t_x_min, "2,", "2,", false},  // unfinished may stand
        {&Ui::MainWindow::lineEdit_f_y_min, "-0,5", "0,5", true},
        {&Ui::MainWindow::lineEdit_f_y_max, "1,2,3", "1,23", true},
        {&Ui::MainWindow::lineEdit_f_x_min, "-12", "12", true},
        {&Ui::MainWindow::lineEdit_f_x_max, "1,5", "15", true},
        {&Ui::MainWindow::lineEdit_f_x_max, "7a8", "78", true},
        {&Ui::MainWindow::lineEdit_t_y_min, "-1,5", "-1,5", true},
        {&Ui::MainWindow::lineEdit_t_y_min, "-", "-", false},
        {&Ui::MainWindow::lineEdit_t_y_max, "1-2", "12", true},
        {&Ui::MainWindow::lineEdit_x_copies_to_doc, "0", "", false},
        {&Ui::MainWindow::lineEdit_x_copies_to_doc, "010", "10", true},
        {&Ui::MainWindow::lineEdit_x_copies_to_doc, "10", "10", true},
        {&Ui::MainWindow::lineEdit_x_copies_to_doc, "7,5", "75", true},
    };
    window->disable_on_start(true);
    for (const Case& c : cases) {
        QLineEdit* edit = ui->*c.field;
        edit->clear();
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.stands))
            << qPrintable(edit->objectName()) << " typed " << c.typed;
        EXPECT_EQ(edit->hasAcceptableInput(), c.acceptable) << c.typed;
    }
    // In decibels the spectra's amplitude limits take their sign (−60 dB); back in linear
    // amplitudes a negative limit is cleared and said.
    ui->checkBox_db->setChecked(true);
    for (QLineEdit* edit : {ui->lineEdit_f_y_min, ui->lineEdit_env_y_min}) {
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("-60"));
        EXPECT_EQ(edit->text(), QStringLiteral("-60")) << qPrintable(edit->objectName());
    }
    ui->checkBox_db->setChecked(false);
    EXPECT_TRUE(ui->lineEdit_f_y_min->text().isEmpty());
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("platí jen v dB")));
    QTest::keyClicks(ui->lineEdit_f_y_min, QStringLiteral("-1"));
    EXPECT_EQ(ui->lineEdit_f_y_min->text(), QStringLiteral("1"));
    EXPECT_EQ(vibsim::parse_limit(QStringLiteral("1,5")), 1.5);
    EXPECT_EQ(vibsim::parse_limit(QStringLiteral("2,")), 2.0);
    EXPECT_EQ(vibsim::parse_limit(QStringLiteral("-")), std::nullopt);
    EXPECT_EQ(vibsim::parse_limit(QString()), std::nullopt);
}

TEST_F(WindowTest, CopiesFieldSetsTheBatchSizeAndGatesTheSaveButton) {
    EXPECT_EQ(window->records_per_batch(), 5);
    ui->lineEdit_x_copies_to_doc->clear();
    EXPECT_FALSE(ui->pushButton_save_data_to_file->isEnabled());
    EXPECT_EQ(window->records_per_batch(), 5);
    QTest::keyClicks(ui->lineEdit_x_copies_to_doc, "7");
    EXPECT_TRUE(ui->pushButton_save_data_to_file->isEnabled());
    EXPECT_EQ(window->records_per_batch(), 7);
    ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("99999999999"));  // beyond an int
    EXPECT_FALSE(ui->pushButton_save_data_to_file->isEnabled());
    EXPECT_EQ(window->records_per_batch(), 7);
}

// A dot typed into a decimal field is the decimal comma: 25.5 gives 25,5 Hz, not 255.
TEST_F(WindowTest, ADotTypedIntoADecimalFieldIsTheDecimalComma) {
    for (QDoubleSpinBox* box : {ui->doubleSpinBox_InputFreq, ui->doubleSpinBox_t_max}) {
        box->setLocale(QLocale(QLocale::Czech));  // the program's, whose decimal point is ","
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, "2.5");
        EXPECT_DOUBLE_EQ(box->value(), 2.5) << qPrintable(box->objectName());
        EXPECT_EQ(box->text().left(3), QStringLiteral("2,5")) << qPrintable(box->objectName());
    }
    ui->doubleSpinBox_InputFreq->selectAll();
    QTest::keyClicks(ui->doubleSpinBox_InputFreq, "25.5");
    EXPECT_DOUBLE_EQ(window->acquisition().f0, 25.5);
}

TEST_F(WindowTest, SamplingGateSwitchesTheImpactFaultsOffBelow7680Hz) {
    QCheckBox* const boxes[] = {ui->checkBox_BPFO, ui->checkBox_BPFI, ui->checkBox_BSF,
                                ui->checkBox_gearboxLocal};
    for (QCheckBox* b : boxes) b->setChecked(true);
    ui->checkBox_FTF->setChecked(true);

    ui->spinBox_SamplingFreq->setValue(7679);
    for (QCheckBox* b : boxes) {
        EXPECT_FALSE(b->isChecked()) << qPrintable(b->objectName());
        EXPECT_FALSE(b->isEnabled()) << qPrintable(b->objectName());
    }
    EXPECT_TRUE(ui->checkBox_FTF->isChecked());  // the cage lines are never gated
    EXPECT_TRUE(ui->checkBox_FTF->isEnabled());
    // A greyed box says why in its own tooltip, once, and no more when it is enabled again.
    EXPECT_TRUE(ui->checkBox_BPFO->toolTip().contains(QStringLiteral("Nedostupné: pod")));
    ui->spinBox_SamplingFreq->setValue(7000);
    EXPECT_EQ(ui->checkBox_BPFO->toolTip().count(QStringLiteral("Nedostupné")), 1);

    EXPECT_TRUE(window->statusBar()->currentMessage().contains(ui->checkBox_BPFO->text()));
    ui->spinBox_SamplingFreq->setValue(7680);
    // The ticks the gate took away come back with the rate, and the status bar says so.
    for (QCheckBox* b : boxes) {
        EXPECT_TRUE(b->isChecked()) << qPrintable(b->objectName());
        EXPECT_TRUE(b->isEnabled()) << qPrintable(b->objectName());
    }
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("opět zapnuty")));
    EXPECT_FALSE(ui->checkBox_BPFO->toolTip().contains(QStringLiteral("Nedostupné")));

    // Retyped digit by digit, 51200 over 25600 passes through 5, 51, 512 and 5120 Hz: BPFO
    // ends ticked as the user had it, and a box left clear stays clear.
    ui->spinBox_SamplingFreq->setValue(25600);
    ui->checkBox_BSF->setChecked(false);
    ui->spinBox_SamplingFreq->selectAll();
    QTest::keyClicks(ui->spinBox_SamplingFreq, "51200");
    EXPECT_EQ(window->acquisition().fs, 51200);
    for (QCheckBox* b : boxes) {
        EXPECT_EQ(b->isChecked(), b != ui->checkBox_BSF) << qPrintable(b->objectName());
        EXPECT_TRUE(b->isEnabled()) << qPrintable(b->objectName());
    }

    // The record length re-applies the gate too.
    ui->spinBox_SamplingFreq->setValue(5000);
    ui->spinBox_SamplingFreq->blockSignals(true);
    ui->spinBox_SamplingFreq->setValue(20000);
    ui->spinBox_SamplingFreq->blockSignals(false);
    window->populate();  // the window has the new rate, the gate has not run since
    EXPECT_FALSE(ui->checkBox_BPFO->isEnabled());
    ui->doubleSpinBox_t_max->setValue(0.5);
    EXPECT_TRUE(ui->checkBox_BPFO->isEnabled());
}

// The enabled states of the new, running and stopped window.
TEST_F(WindowTest, ControlsFollowTheLoopsStates) {
    struct State {
        const char* name;
        bool start, acquisition, limits_and_marks, export_, timer;
    };
    auto check = [this](const State& s) {
        EXPECT_EQ(ui->pushButton_start_loop->isEnabled(), s.start) << s.name;
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ui->doubleSpinBox_t_max, ui->spinBox_SamplingFreq, ui->doubleSpinBox_InputFreq})
            EXPECT_EQ(w->isEnabled(), s.acquisition)
                << s.name << " " << qPrintable(w->objectName());
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ui->lineEdit_t_x_min, ui->lineEdit_t_x_max, ui->lineEdit_t_y_min,
                 ui->lineEdit_t_y_max, ui->lineEdit_f_x_min, ui->lineEdit_f_x_max,
                 ui->lineEdit_f_y_min, ui->lineEdit_f_y_max, ui->checkBox_fault_marks})
            EXPECT_EQ(w->isEnabled(), s.limits_and_marks)
                << s.name << " " << qPrintable(w->objectName());
        EXPECT_EQ(ui->pushButton_export->isEnabled(), s.export_) << s.name;
        EXPECT_EQ(window->loop_timer().isActive(), s.timer) << s.name;
        EXPECT_TRUE(ui->pushButton_stop_loop->isEnabled()) << s.name;
    };
    check({"new", true, true, false, false, false});
    // Stop before any start: no record exists, so export stays off with the limits.
    window->stop_simulation();
    check({"stopped before start", true, true, false, false, false});
    EXPECT_FALSE(window->last_cycle().temp.second);

    window->start_simulation();
    check({"running", false, false, true, true, true});
    ASSERT_TRUE(window->last_cycle().temp.second);  // the first record is there at once
    EXPECT_EQ(window->last_cycle().temp.second->size(), 25600u);

    window->stop_simulation();
    check({"stopped", true, true, true, true, false});
    EXPECT_TRUE(window->last_cycle().temp.second);  // the last cycle stays
}

TEST_F(WindowTest, TimerPeriodIsTheRecordLengthInMilliseconds) {
    const std::pair<double, int> cases[] = {{2.01, 2009}, {0.5, 500}, {1.0, 1000}, {0.005, 5}};
    for (const auto& [t_max, ms] : cases) {
        ui->doubleSpinBox_t_max->setValue(t_max);
        window->start_simulation();
        EXPECT_EQ(window->loop_timer().interval(), ms) << t_max;
        EXPECT_EQ(window->timer_period_ms(), ms);
        window->stop_simulation();
    }
}

TEST_F(WindowTest, TicksRunACycleAndRedrawEveryRecordLength) {
    ui->doubleSpinBox_t_max->setValue(0.05);
    ui->tabWidget->setCurrentIndex(1);  // the waveform in view
    window->start_simulation();
    const vibsim::Row first = window->last_cycle().temp.second;
    QTest::qWait(200);  // about four periods of 50 ms
    window->stop_simulation();
    EXPECT_NE(window->last_cycle().temp.second, first);
    EXPECT_EQ(window->last_cycle().temp.second->size(), 25600u * 5 / 100);
    // The waveform pane shows the last record: every point it draws is one of its samples,
    // and the line runs to the record's end.
    const vibsim::Row& t = window->last_cycle().t;
    const vibsim::Row& y = window->last_cycle().y;
    const QCPGraph* line = ui->MplWidget_2->canvas->line();
    ASSERT_GT(line->dataCount(), 0);
    EXPECT_EQ((line->data()->constEnd() - 1)->key, 0.05);
    for (auto p = line->data()->constBegin(); p != line->data()->constEnd(); ++p) {
        const auto i = static_cast<std::size_t>(std::lround(p->key / (*t)[1]));
        ASSERT_EQ(p->value, (*y)[i]) << p->key;
    }
}

TEST_F(WindowTest, GearFaultChecksTheGearPairSwitch) {
    clear_faults();
    ui->checkBox_gearboxDist->setChecked(true);
    window->calc_functions();
    EXPECT_TRUE(ui->checkBox_Gearbox->isChecked());
    ASSERT_TRUE(window->last_cycle().gearbox_freqs);
    EXPECT_NEAR(window->last_cycle().gearbox_freqs->f_mesh,
                20 * window->last_cycle().gearbox_freqs->f_pin, 1e-9);

    // It stays checked until the user clears it; a cycle without a gear fault keeps it clear.
    ui->checkBox_gearboxDist->setChecked(false);
    ui->checkBox_Gearbox->setChecked(false);
    window->calc_functions();
    EXPECT_FALSE(ui->checkBox_Gearbox->isChecked());
}

// A gear mesh above fs / 2 is said in the status bar once, and the line goes when the rate
// admits the mesh again.
TEST_F(WindowTest, ALineAboveHalfTheRateIsSaidInTheStatusBar) {
    clear_faults();
    ui->checkBox_Gearbox->setChecked(true);
    ui->spinBox_SamplingFreq->setValue(1000);
    window->calc_functions();
    const QString said = window->statusBar()->currentMessage();
    EXPECT_TRUE(
        said.startsWith(QStringLiteral("Upozornění: Čáry nad polovinou vzorkovací "
                                       "frekvence (500 Hz)")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("gearbox až 525 Hz"))) << said.toStdString();
    window->statusBar()->showMessage(QStringLiteral("jiná zpráva"));
    window->calc_functions();  // the same case is not said again
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("jiná zpráva"));
    window->statusBar()->showMessage(said);
    ui->spinBox_SamplingFreq->setValue(25600);
    window->calc_functions();
    EXPECT_EQ(window->statusBar()->currentMessage(), QString());
}

// The realistic machine in the window: its settings shown only when it is chosen, a severity
// beside each fault (none for the noise, which its ratio sets), the fields its speed profile
// does not use disabled; a cycle reads them all; an exercise runs the ideal machine.
TEST_F(WindowTest, TheRealisticMachinesSettingsReachTheCycle) {
    EXPECT_TRUE(ui->radioButton_model_ideal->isChecked());
    EXPECT_TRUE(ui->widget_realistic->isHidden());
    for (const vibsim::FaultInfo& f : vibsim::kFaultTable) {
        auto* severity = window->findChild<QDoubleSpinBox*>(
            QStringLiteral("doubleSpinBox_severity_") + QString::fromLatin1(f.name));
        EXPECT_EQ(severity == nullptr, f.flag == &vibsim::FaultSwitches::noise) << f.name;
        if (severity) {
            EXPECT_TRUE(severity->isHidden()) << f.name;
        }
    }
    window->calc_functions();
    EXPECT_EQ(window->last_cycle().inputs.model, vibsim::MachineModel::Ideal);

    ui->radioButton_model_realistic->setChecked(true);
    EXPECT_FALSE(ui->widget_realistic->isHidden());
    // The running gear pair's figure is its load, not a fault's severity.
    const QString load_tip =
        window->findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBox_severity_gearbox"))
            ->toolTip();
    EXPECT_TRUE(load_tip.startsWith(QStringLiteral("Zatížení převodovky"))) << qPrintable(load_tip);
    EXPECT_FALSE(load_tip.contains(QStringLiteral("porucha"))) << qPrintable(load_tip);
    ui->comboBox_speed->setCurrentIndex(1);  // a run-up
    EXPECT_TRUE(ui->doubleSpinBox_f_end->isEnabled());
    EXPECT_FALSE(ui->doubleSpinBox_depth->isEnabled());
    ui->doubleSpinBox_f_end->setValue(40);
    ui->doubleSpinBox_slip->setValue(2.5);
    ui->doubleSpinBox_snr->setValue(6);
    window->findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBox_severity_bpfo"))
        ->setValue(0.3);
    ui->checkBox_BPFO->setChecked(true);
    window->calc_functions();
    const vibsim::CycleInputs& in = window->last_cycle().inputs;
    EXPECT_EQ(in.model, vibsim::MachineModel::Realistic);
    EXPECT_EQ(in.realistic.speed, vibsim::SpeedProfile::Ramp);
    EXPECT_EQ(in.realistic.f_end, 40.0);
    EXPECT_EQ(in.realistic.slip, 0.025);
    EXPECT_EQ(in.realistic.snr_db, 6.0);
    EXPECT_EQ(in.realistic.severity[4], 0.3);
    ASSERT_STREQ(vibsim::kFaultTable[4].name, "bpfo");
    // One to three modes: the rows past the count hidden, each mode's three fields read.
    EXPECT_EQ(in.realistic.mode_count, 1);
    EXPECT_TRUE(ui->widget_mode_2->isHidden());
    ui->spinBox_mode_count->setValue(2);
    EXPECT_FALSE(ui->widget_mode_2->isHidden());
    EXPECT_TRUE(ui->widget_mode_3->isHidden());
    ui->doubleSpinBox_mode2_f->setValue(7200);
    ui->doubleSpinBox_mode2_zeta->setValue(0.04);
    ui->doubleSpinBox_mode2_gain->setValue(0.7);
    window->calc_functions();
    const vibsim::RealisticModel& m = window->last_cycle().inputs.realistic;
    EXPECT_EQ(m.mode_count, 2);
    EXPECT_EQ(m.modes[1].f, 7200.0);
    EXPECT_EQ(m.modes[1].zeta, 0.04);
    EXPECT_EQ(m.modes[1].gain, 0.7);
    // The modes stay below half the sampling frequency, and say so when the rate pulls one
    // down; the realistic machine's impacts need no 7680 Hz gate, the ideal one's do.
    ui->doubleSpinBox_mode_f->setValue(6000);
    ui->spinBox_SamplingFreq->setValue(5000);
    EXPECT_LT(ui->doubleSpinBox_mode_f->value(), 2500.0);
    EXPECT_LT(ui->doubleSpinBox_mode2_f->value(), 2500.0);
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("Rezonance")));
    EXPECT_TRUE(ui->checkBox_BPFO->isChecked());
    EXPECT_TRUE(ui->checkBox_BPFO->isEnabled());
    ui->radioButton_model_ideal->setChecked(true);
    EXPECT_FALSE(ui->checkBox_BPFO->isChecked());
    EXPECT_FALSE(ui->checkBox_BPFO->isEnabled());
    ui->radioButton_model_realistic->setChecked(true);
    EXPECT_TRUE(ui->checkBox_BPFO->isChecked());  // the gate gives back what it took
}

// A mode pulled down by a low rate keeps the value the user gave it: typing 51200 digit by
// digit passes 5, 51, 512 and 5120 Hz and ends with the modes as they were; a rate that
// pulled one down for good gives it back when the rate rises again.
TEST_F(WindowTest, TheModesKeepTheirValuesWhileARateIsTyped) {
    ui->radioButton_model_realistic->setChecked(true);
    ui->spinBox_mode_count->setValue(3);
    QDoubleSpinBox* const modes[] = {ui->doubleSpinBox_mode_f, ui->doubleSpinBox_mode2_f,
                                     ui->doubleSpinBox_mode3_f};
    const double given[] = {3000, 6500, 10000};
    for (int k = 0; k < 3; ++k) modes[k]->setValue(given[k]);
    auto expect_modes = [&](const double(&want)[3], const char* when) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(modes[k]->value(), want[k]) << when << " mode " << k;
    };
    for (const char* typed : {"51200", "204800"}) {
        ui->spinBox_SamplingFreq->selectAll();
        QTest::keyClicks(ui->spinBox_SamplingFreq, typed);
        EXPECT_EQ(window->acquisition().fs, QString::fromLatin1(typed).toInt());
        expect_modes(given, typed);
    }
    // The 12 kHz machine's rate: the highest mode lies below 6 kHz while the rate holds.
    ui->spinBox_SamplingFreq->setValue(12000);
    expect_modes({3000, 5999, 5999}, "at 12 kHz");
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("vrátí")));
    window->calc_functions();
    EXPECT_EQ(window->last_cycle().inputs.realistic.modes[2].f, 5999.0);
    ui->spinBox_SamplingFreq->setValue(25600);
    expect_modes(given, "back at 25.6 kHz");
    // A mode the user sets while the rate holds it down is the value that comes back.
    ui->spinBox_SamplingFreq->setValue(12000);
    modes[1]->setValue(4000);
    ui->spinBox_SamplingFreq->setValue(51200);
    expect_modes({3000, 4000, 10000}, "after an edit at 12 kHz");
}

// Choosing the realistic machine (a click) shows its impacts alone; its plain lines stay a
// choice ("Harmonický"), and going back to the ideal machine keeps the mode chosen.
TEST_F(WindowTest, ChoosingTheRealisticMachineShowsItsImpactsAlone) {
    ASSERT_TRUE(ui->radioButton_Harmonic->isChecked());
    ui->radioButton_model_realistic->click();
    EXPECT_TRUE(ui->radioButton_Real->isChecked());
    ui->radioButton_Harmonic->click();
    ui->radioButton_model_ideal->click();
    EXPECT_TRUE(ui->radioButton_Harmonic->isChecked());
}

// The form opens on the engine's defaults bit for bit, for both machines (the realistic
// modes' damping exact, though its field shows three decimals), its fields with their rows'
// ranges and decimals; a value typed is taken as typed.
TEST_F(WindowTest, TheFormOpensOnTheEnginesDefaultsBitForBit) {
    for (const bool realistic : {false, true}) {
        SCOPED_TRACE(realistic);
        ui->radioButton_model_realistic->setChecked(realistic);
        window->calc_functions();
        const vibsim::CycleInputs& in = window->last_cycle().inputs;
        vibsim::CycleInputs want = vibsim::default_inputs();
        if (realistic) want.model = vibsim::MachineModel::Realistic;
        EXPECT_EQ(in.model, want.model);
        for (const vibsim::Parameter& q : vibsim::kParameters) {
            EXPECT_EQ(q.get(in), q.get(want)) << q.key;
            const QString name = QLatin1String(q.form);
            if (auto* box = window->findChild<QDoubleSpinBox*>(name)) {
                EXPECT_EQ(box->minimum(), q.range.min) << q.key;
                EXPECT_EQ(box->maximum(), q.range.max) << q.key;
                EXPECT_EQ(box->decimals(), q.range.decimals) << q.key;
            } else {
                auto* whole = window->findChild<QSpinBox*>(name);
                ASSERT_NE(whole, nullptr) << q.key;
                // The two diameters also bound each other: the ball below the pitch circle.
                const std::string key = q.key;
                const bool bound = key == "ball_diameter" || key == "pitch_diameter";
                EXPECT_EQ(whole->minimum(), bound && key == "pitch_diameter"
                                                ? ui->spinBox_ball_diameter->value() + 1
                                                : static_cast<int>(q.range.min))
                    << q.key;
                EXPECT_EQ(whole->maximum(), bound && key == "ball_diameter"
                                                ? ui->spinBox_pitch_diameter->value() - 1
                                                : static_cast<int>(q.range.max))
                    << q.key;
            }
        }
        for (const vibsim::FaultInfo& f : vibsim::kFaultTable)
            EXPECT_EQ(in.faults.*f.flag, want.faults.*f.flag) << f.name;
        EXPECT_EQ(in.waveform_real, want.waveform_real);
        const vibsim::RealisticModel& m = in.realistic;
        const vibsim::RealisticModel& e = want.realistic;
        EXPECT_EQ(m.mode_count, e.mode_count);
        EXPECT_EQ(m.modes[0].f, e.modes[0].f);
        EXPECT_EQ(m.modes[0].zeta, e.modes[0].zeta);  // 0.10610329..., not the 0.106 shown
        EXPECT_EQ(m.modes[0].gain, e.modes[0].gain);
        EXPECT_EQ(m.speed, e.speed);
        EXPECT_EQ(m.noise, e.noise);
        EXPECT_EQ(m.machine_class, e.machine_class);
        EXPECT_EQ(m.severity, e.severity);
    }
    ui->doubleSpinBox_mode_zeta->setValue(0.2);
    ui->doubleSpinBox_mode_zeta->setValue(0.106);
    window->calc_functions();
    EXPECT_EQ(window->last_cycle().inputs.realistic.modes[0].zeta, 0.106);
}

TEST_F(WindowTest, CycleReadsTheFormAndStoresItsResults) {
    clear_faults();
    ui->spinBox_SamplingFreq->setValue(1000);
    ui->doubleSpinBox_t_max->setValue(1.0);
    ui->spinBox_rolling_elements->setValue(12);
    window->calc_functions();
    ASSERT_TRUE(window->last_cycle().t && window->last_cycle().y);
    EXPECT_EQ(window->last_cycle().t->size(), 1000u);
    EXPECT_EQ(window->last_cycle().t->back(), 1.0);
    EXPECT_EQ(window->last_cycle().f_plot->size(), 501u);
    EXPECT_EQ(window->last_cycle().x_mag_plot->size(), 501u);
    EXPECT_EQ(window->last_cycle().temp.first, window->last_cycle().t);
    ASSERT_TRUE(window->last_cycle().bearing_freqs);
    const double f0c = window->last_cycle().bearing_freqs->bpfo / (12 * 0.5 * (1 - 0.2));
    EXPECT_NEAR(window->last_cycle().bearing_freqs->bpfi, 12 * f0c / 2 * 1.2, 1e-9);
    EXPECT_GE(f0c, 25 * 0.95);
    EXPECT_LT(f0c, 25 * 1.05);
}

// ---------------------------------------------------------------- fit and help

// Opened as the program opens it, on a real screen with a window manager (Xvfb and openbox
// at 1024 x 700 and 1366 x 768, run by window_on_screen.sh): the framed window, its plots,
// its indicator strip and its status bar lie within the screen's free area.
TEST_F(WindowTest, TheWindowOpensWithinTheScreen) {
    // (Run by window_on_screen.sh, which makes the screens and says so.)
    if (qEnvironmentVariableIsEmpty("VIBSIM_SCREEN_TEST") ||
        (QGuiApplication::platformName() != QLatin1String("xcb") &&
         QGuiApplication::platformName() != QLatin1String("windows")))
        GTEST_SKIP() << "needs a screen with a window manager (window_on_screen.sh); platform "
                     << qPrintable(QGuiApplication::platformName());
    window->show_fitted();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The window manager frames and places the window in its own time: wait until the frame
    // is there and the geometry rests.
    QRect last;
    for (int rested = 0, k = 0; rested < 5 && k < 100; ++k) {
        QTest::qWait(50);
        const QRect now = window->frameGeometry();
        rested = now == last && now != window->geometry() ? rested + 1 : 0;
        last = now;
    }
    const QRect free = window->screen()->availableGeometry();
    // (A maximised window's frame on Windows reaches past the screen by its borders, which
    // are not drawn; its title bar and all within are what must be in view there.)
    const bool borders_out =
        window->isMaximized() && QGuiApplication::platformName() == QLatin1String("windows");
    const QRect frame = window->frameGeometry(), inside = window->geometry();
    const int border = (frame.width() - inside.width()) / 2,
              title = inside.top() - frame.top() - border;
    const QRect shown = borders_out ? inside.adjusted(0, -title, 0, 0) : frame;
    EXPECT_TRUE(free.contains(shown))
        << "free " << free.width() << "x" << free.height() << "+" << free.x() << "+" << free.y()
        << ", window " << shown.width() << "x" << shown.height() << "+" << shown.x() << "+"
        << shown.y();
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->tabWidget, ui->label_indicators, window->statusBar(), ui->pushButton_start_loop})
        EXPECT_TRUE(free.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())))
            << qPrintable(w->objectName());
    EXPECT_GE(ui->tabWidget->width(), 400);
    // The window manager makes it the active window: F5 runs, Shift+F5 stops.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ui->doubleSpinBox_t_max->setValue(0.05);
    // (A button's shortcut presses it visibly: the click comes a moment later.)
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->loop_timer().isActive(); }, 2000));
    QTest::keyClick(window.get(), Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->loop_timer().isActive(); }, 2000));
}

TEST_F(WindowTest, TheWindowFitsA1024By700Screen) {
    const QSize hint = window->minimumSizeHint();
    EXPECT_LE(hint.width(), 1024);
    EXPECT_LE(hint.height(), 700);
    window->resize(1024, 700);
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(1024, 700));
    // The plot keeps a usable part of the width; the panel scrolls instead, "Spustit" and
    // "Zastavit" above it, in view however far it scrolls.
    EXPECT_GE(ui->tabWidget->width(), 400);
    EXPECT_TRUE(ui->scrollArea_panel->isVisible());
    EXPECT_TRUE(ui->pushButton_start_loop->isVisible());
    EXPECT_FALSE(ui->scrollArea_panel->isAncestorOf(ui->pushButton_start_loop));
    // The panel's widest row fits its width with either machine's settings shown.
    for (QRadioButton* model : {ui->radioButton_model_realistic, ui->radioButton_model_ideal}) {
        model->setChecked(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        EXPECT_LE(ui->panel->minimumSizeHint().width(), ui->scrollArea_panel->viewport()->width())
            << qPrintable(model->objectName());
    }
    // Every page's toolbar keeps all its actions in view: no overflow menu.
    for (int page = 0; page < ui->tabWidget->count(); ++page) {
        ui->tabWidget->setCurrentIndex(page);
        QCoreApplication::processEvents();
        const auto* more = window->navigation_toolbars()[page]->findChild<QToolButton*>(
            QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_TRUE(more == nullptr || !more->isVisible()) << "page " << page;
    }
    ui->tabWidget->setCurrentIndex(0);
    // Long read-outs beneath the plot wrap instead of widening the window past the screen.
    window->navigation_toolbars()[0]->cursor_readout()->setText(
        QStringLiteral("Kurzor: 25,00 Hz, 1,798 ≈ otáčková (vstup) = 2× otáčková (výstup) = "
                       "5× FTF; postranní pásma po 25,00 Hz ≈ otáčková (vstup)"));
    ui->label_indicators->setText(
        QStringLiteral("RMS 12,3 m/s² · špička 45,6 m/s² · činitel výkmitu 3,71 · špičatost 3,12 · "
                       "celková rychlost 5,14 mm/s RMS (10–1000 Hz)"));
    // The layouts settle in posted requests, a widget's growth first, its parents' after.
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    EXPECT_LE(window->minimumSizeHint().width(), 1024);
    EXPECT_EQ(window->size(), QSize(1024, 700));
}

// Every text the window shows (labels, buttons, group titles, choices, tooltips, the
// toolbars' actions) is Czech: no word outside the Czech ones and the program's own tokens.
TEST_F(WindowTest, EveryTextOfTheWindowIsCzech) {
    ui->radioButton_model_realistic->setChecked(true);  // its settings and severities too
    QStringList texts;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        texts << w->toolTip();
        if (auto* l = qobject_cast<QLabel*>(w)) texts << l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) texts << b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) texts << g->title();
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
        if (auto* e = qobject_cast<QLineEdit*>(w)) texts << e->placeholderText();
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i) texts << t->tabText(i);
        for (QAction* a : w->actions()) texts << a->text() << a->toolTip();
    }
    std::set<std::string> foreign;
    std::string where;
    for (const QString& t : texts)
        for (const std::string& word : vibsim::testing::foreign_words(t.toStdString()))
            if (foreign.insert(word).second)
                where += word + " in „" + t.left(60).toStdString() + "“\n";
    EXPECT_TRUE(foreign.empty()) << where;
}

// Every input names its unit and its range, as the engine's table of ranges has them.
TEST_F(WindowTest, TooltipsNameTheRangesOfTheTable) {
    namespace R = vibsim::ranges;
    const QLocale cz(QLocale::Czech);
    struct Case {
        QWidget* field;
        double min, max;
        const char* says;  // the unit or the rule
    };
    const Case cases[] = {
        {ui->doubleSpinBox_InputFreq, R::input_freq.min, R::input_freq.max, "Hz"},
        {ui->spinBox_SamplingFreq, R::sampling_freq.min, R::sampling_freq.max, "Hz"},
        {ui->doubleSpinBox_t_max, R::t_max.min, R::t_max.max, " s"},
        {ui->spinBox_rolling_elements, R::rolling_elements.min, R::rolling_elements.max, ""},
        {ui->spinBox_ball_diameter, R::ball_diameter.min, R::ball_diameter.max,
         "menší než roztečný průměr"},
        {ui->spinBox_pitch_diameter, R::pitch_diameter.min, R::pitch_diameter.max,
         "větší než průměr valivého tělesa"},
        {ui->spinBox_contact_angle, R::contact_angle.min, R::contact_angle.max, "°"},
        {ui->spinBox_pinion, R::pinion.min, R::pinion.max, ""},
        {ui->spinBox_gear, R::gear.min, R::gear.max, ""},
        {ui->lineEdit_x_copies_to_doc, double(R::records.min), double(R::records.max), ""},
    };
    for (const Case& c : cases) {
        const QString tip = c.field->toolTip();
        EXPECT_TRUE(tip.contains(cz.toString(c.min, 'g', 12) + QStringLiteral(" až ") +
                                 cz.toString(c.max, 'g', 12)))
            << qPrintable(tip);
        EXPECT_TRUE(tip.contains(QString::fromUtf8(c.says))) << qPrintable(tip);
    }
    // The sampling gate's threshold, too.
    EXPECT_TRUE(ui->spinBox_SamplingFreq->toolTip().contains(
        QStringLiteral("Pod ") + cz.toString(double(R::impact_sampling_threshold), 'g', 12)));
    for (QLineEdit* edit : {ui->lineEdit_f_x_min, ui->lineEdit_t_y_max})
        EXPECT_FALSE(edit->toolTip().isEmpty());
}

// Scrolling down the panel with the wheel passes over number fields without turning them;
// the field being edited still takes the wheel.
TEST_F(WindowTest, TheWheelScrollsThePanelOverAFieldThatIsNotBeingEdited) {
    window->resize(1024, 700);
    window->show();
    QCoreApplication::processEvents();
    QScrollBar* bar = ui->scrollArea_panel->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);  // the panel does not fit: it scrolls
    QSpinBox* pinion = ui->spinBox_pinion;
    const int before = pinion->value();
    auto wheel_down = [](QWidget* w) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(at, QPointF(w->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    wheel_down(pinion);
    EXPECT_EQ(pinion->value(), before);
    EXPECT_FALSE(pinion->hasFocus());
    EXPECT_GT(bar->value(), 0);

    pinion->setFocus();
    wheel_down(pinion);
    EXPECT_EQ(pinion->value(), before - 1);
}

TEST_F(WindowTest, ARefusedKeystrokeSaysWhyInTheStatusBar) {
    ui->spinBox_ball_diameter->selectAll();
    QTest::keyClicks(ui->spinBox_ball_diameter, "50");  // the pitch circle is 40 mm
    QCoreApplication::processEvents();
    EXPECT_EQ(ui->spinBox_ball_diameter->value(), 5);
    const QString said = window->statusBar()->currentMessage();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Znak „0“ sem nelze zapsat."))) << qPrintable(said);
    EXPECT_TRUE(said.contains(QStringLiteral("nyní 1 až 39"))) << qPrintable(said);

    window->statusBar()->clearMessage();
    ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("1000000001"));
    EXPECT_FALSE(ui->pushButton_save_data_to_file->isEnabled());
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("nejvýše")));
}

// The loop's rows are recycled only when nothing holds them: a record someone keeps (an export,
// a save task, the panes) never changes under it, and a free one is taken again.
TEST_F(WindowTest, ARecordThatIsHeldIsNeverRewritten) {
    ui->doubleSpinBox_t_max->setValue(0.05);
    window->calc_functions();
    const vibsim::Row kept = window->last_cycle().y;
    const std::vector<double> values = *kept;
    for (int i = 0; i < 4; ++i) window->calc_functions();
    EXPECT_EQ(*kept, values);
    EXPECT_NE(window->last_cycle().y, kept);

    // Without the panes (no redraw) and without a holder, the rows of earlier cycles come back:
    // the record takes one of the rows a cycle publishes (the record, its spectrum's two and
    // the channels beside the record: the ideal machine's tacho).
    std::set<const std::vector<double>*> rows;
    for (int i = 0; i < 8; ++i) {
        window->calc_functions();
        rows.insert(window->last_cycle().y.get());
    }
    EXPECT_LE(rows.size(), 4u);
}

// ---------------------------------------------------------------- exercises

// An exercise from a teacher's code: the form shows its machine read-only, the records are the
// generator's for that code, the switches are the diagnosis and change nothing, nothing on
// screen tells the hidden fault, and "Vyhodnotit" scores and reveals it; ending it gives the
// form back.
// "Vyhodnotit" ends the diagnosis: a second press changes nothing, the boxes are locked and
// the score with the reveal stays until the exercise ends, which unlocks them again.
TEST_F(WindowTest, AnExerciseIsScoredOnceAndItsDiagnosisLocked) {
    window->start_simulation();
    window->stop_simulation();
    ASSERT_TRUE(window->last_cycle().temp.second);
    window->load_exercise(QStringLiteral("22226-BQ524K"));  // misalignment-angular is hidden
    // The record of the machine before is gone: nothing on screen belongs to another machine.
    EXPECT_FALSE(window->last_cycle().temp.second);
    EXPECT_FALSE(ui->pushButton_export->isEnabled());
    window->calc_functions();
    ui->checkBox_BPFO->setChecked(true);
    window->score_exercise();
    const QString said = ui->label_exercise_result->text();
    EXPECT_TRUE(said.contains(QStringLiteral("Skóre: 0\u00a0%"))) << qPrintable(said);
    EXPECT_TRUE(said.contains(QStringLiteral("Vyhodnoceno"))) << qPrintable(said);
    EXPECT_FALSE(ui->checkBox_MisalignmentA->isEnabled());
    EXPECT_FALSE(ui->checkBox_BPFO->isEnabled());
    EXPECT_FALSE(ui->pushButton_exercise_score->isEnabled());
    // The answer read, ticked and scored again: the first score stands.
    ui->checkBox_BPFO->setChecked(false);
    ui->checkBox_MisalignmentA->setChecked(true);
    window->score_exercise();
    EXPECT_EQ(ui->label_exercise_result->text(), said);

    window->end_exercise();
    EXPECT_TRUE(ui->checkBox_MisalignmentA->isEnabled());
    EXPECT_TRUE(ui->checkBox_BPFO->isEnabled());
    // The exercise's record goes with it: the form's machine is another.
    EXPECT_FALSE(window->last_cycle().temp.second);
    EXPECT_FALSE(ui->pushButton_export->isEnabled());
    window->load_exercise(QStringLiteral("22226-BQ524K"));
    EXPECT_TRUE(ui->checkBox_MisalignmentA->isEnabled());
    EXPECT_TRUE(ui->pushButton_exercise_score->isEnabled());
}

// A realistic exercise: its R code runs the realistic machine, the form shows only what the
// exercise states (its class among it), the strip the overall velocity without its zone; the
// student grades the zone, and the score counts it.
// A phase exercise: the diagnosis is among the faults that share 1x and 2x (the others'
// boxes locked), the phase table shows every channel of its records, and the next new
// exercise is of its kind.
TEST_F(WindowTest, APhaseExerciseIsDiagnosedFromThePhaseTable) {
    window->load_exercise(QStringLiteral("P22222-22226B"));  // a couple imbalance
    ASSERT_TRUE(window->exercise_running());
    EXPECT_TRUE(ui->radioButton_model_realistic->isChecked());
    EXPECT_TRUE(ui->label_exercise_result->text().contains(QStringLiteral("Fáze a orbita")));
    EXPECT_TRUE(ui->checkBox_ImbalanceCouple->isEnabled());
    EXPECT_TRUE(ui->checkBox_Looseness->isEnabled());
    EXPECT_FALSE(ui->checkBox_BPFO->isEnabled());
    EXPECT_FALSE(ui->comboBox_exercise_zone->isEnabled());
    ui->tabWidget->setCurrentIndex(4);
    window->data_stream();
    EXPECT_EQ(ui->tableWidget_phase->rowCount(), 6);
    // L1 V against L2 V: opposite.
    const int l1 = ui->tableWidget_phase->item(1, 2)->text().toInt();
    const int l2 = ui->tableWidget_phase->item(4, 2)->text().toInt();
    EXPECT_NEAR(std::abs(std::remainder(l1 - l2, 360.0)), 180.0, 20.0) << l1 << " " << l2;
    ui->checkBox_ImbalanceCouple->setChecked(true);
    window->score_exercise();
    EXPECT_TRUE(ui->label_exercise_result->text().contains(QStringLiteral("Skóre: 100\u00a0%")))
        << qPrintable(ui->label_exercise_result->text());
    window->new_exercise();
    EXPECT_TRUE(ui->lineEdit_exercise_code->text().startsWith(QLatin1Char('P')));
    window->end_exercise();
    EXPECT_TRUE(ui->checkBox_BPFO->isEnabled());
}

TEST_F(WindowTest, ARealisticExerciseIsGradedWithItsZone) {
    ui->radioButton_model_realistic->setChecked(true);
    window->new_exercise();
    EXPECT_TRUE(ui->lineEdit_exercise_code->text().startsWith(QLatin1Char('R')))
        << qPrintable(ui->lineEdit_exercise_code->text());
    window->load_exercise(QStringLiteral("R22226-BQ524K"));  // class I, zone C
    ASSERT_TRUE(window->exercise_running());
    // The form names the model it runs, its settings (the student's to find) hidden, and
    // "Veličina" free: the zone is graded in velocity, against the class's limits.
    EXPECT_TRUE(ui->radioButton_model_realistic->isChecked());
    EXPECT_FALSE(ui->groupBox_model->isEnabled());
    EXPECT_TRUE(ui->widget_realistic->isHidden());
    for (QDoubleSpinBox* box : window->findChildren<QDoubleSpinBox*>(
             QRegularExpression(QStringLiteral("^doubleSpinBox_severity_"))))
        EXPECT_TRUE(box->isHidden()) << qPrintable(box->objectName());
    EXPECT_TRUE(ui->groupBox_quantity->isEnabled());
    EXPECT_TRUE(ui->comboBox_exercise_zone->isEnabled());
    EXPECT_TRUE(ui->label_exercise_result->text().contains(QStringLiteral("třídy I")));
    for (const QString& text :
         {ui->label_exercise_result->text(), ui->comboBox_exercise_zone->toolTip()})
        EXPECT_TRUE(text.contains(QStringLiteral("A/B 0,71, B/C 1,8, C/D 4,5\u00a0mm/s RMS")))
            << qPrintable(text);
    ui->comboBox_quantity->setCurrentIndex(2);
    window->data_stream();
    EXPECT_EQ(ui->MplWidget->canvas->yAxis->label(), QStringLiteral("Rychlost [mm/s], 0-špička"));
    EXPECT_EQ(window->last_cycle().inputs.model, vibsim::MachineModel::Realistic);
    EXPECT_TRUE(ui->label_indicators->text().contains(QStringLiteral("celková rychlost")));
    EXPECT_TRUE(ui->label_zone->isHidden());
    ui->checkBox_MisalignmentA->setChecked(true);
    ui->checkBox_gearboxLocal->setChecked(true);
    ui->comboBox_exercise_zone->setCurrentIndex(3);  // C
    window->score_exercise();
    const QString said = ui->label_exercise_result->text();
    EXPECT_TRUE(said.contains(QStringLiteral("Skóre: 100\u00a0%"))) << qPrintable(said);
    EXPECT_TRUE(said.contains(QStringLiteral("Pásmo mohutnosti: C, správně C.")))
        << qPrintable(said);
    EXPECT_FALSE(ui->comboBox_exercise_zone->isEnabled());
    window->end_exercise();
    EXPECT_TRUE(ui->radioButton_model_realistic->isChecked());  // the form as it was
    EXPECT_FALSE(ui->widget_realistic->isHidden());
    EXPECT_FALSE(ui->comboBox_exercise_zone->isEnabled());
}

TEST_F(WindowTest, AnExerciseHidesItsFaultScoresTheDiagnosisAndEnds) {
    const MainWindow::Acquisition before = window->acquisition();
    QStringList tips_before;
    for (QWidget* w : window->findChildren<QWidget*>()) tips_before << w->toolTip();
    const QString title = window->windowTitle();

    window->load_exercise(QStringLiteral("22226 bq524k"));  // misalignment-angular is hidden
    ASSERT_TRUE(window->exercise_running());
    EXPECT_EQ(ui->lineEdit_exercise_code->text(), QStringLiteral("22226-BQ524K"));
    EXPECT_EQ(window->acquisition().fs, 12800);
    EXPECT_EQ(window->acquisition().t_max, 0.5);
    EXPECT_EQ(ui->spinBox_pitch_diameter->value(), 57);
    EXPECT_TRUE(ui->spinBox_pitch_diameter->isReadOnly());
    // A locked field looks it, and a key typed into it says that the exercise fixes it.
    const QColor ground = window->palette().color(QPalette::Window);
    EXPECT_EQ(ui->spinBox_pitch_diameter->palette().color(QPalette::Base), ground);
    EXPECT_NE(ui->lineEdit_exercise_code->palette().color(QPalette::Base), ground);
    ui->spinBox_pitch_diameter->setFocus();
    QTest::keyClicks(ui->spinBox_pitch_diameter, "9");
    QTest::keyClick(ui->spinBox_pitch_diameter, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    EXPECT_EQ(ui->spinBox_pitch_diameter->value(), 57);
    EXPECT_TRUE(
        window->statusBar()->currentMessage().startsWith(QStringLiteral("Stroj určuje cvičení")))
        << qPrintable(window->statusBar()->currentMessage());
    EXPECT_TRUE(ui->radioButton_Real->isChecked());
    EXPECT_FALSE(ui->radioButton_Real->isEnabled());
    // Nothing tells the hidden fault: no diagnosis ticked, the same tooltips and title, and
    // the exercise's line names no fault.
    for (const vibsim::FaultInfo& f : vibsim::kFaultTable) {
        if (f.flag == &vibsim::FaultSwitches::gearbox || f.flag == &vibsim::FaultSwitches::noise)
            continue;
        EXPECT_FALSE(fault_box(f)->isChecked()) << f.name;
    }
    QStringList tips_now;
    for (QWidget* w : window->findChildren<QWidget*>()) tips_now << w->toolTip();
    EXPECT_EQ(tips_now, tips_before);
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_FALSE(ui->label_exercise_result->text().contains(ui->checkBox_MisalignmentA->text()));

    // The records are the exercise's, whatever the student ticks.
    window->calc_functions();
    const vibsim::Exercise e = vibsim::draw_exercise(123456789ULL);
    vibsim::RandomSource rng(vibsim::record_seed(123456789ULL, 0));
    EXPECT_EQ(*window->last_cycle().y, vibsim::simulate_record(e.machine, rng).y);
    ui->checkBox_BPFO->setChecked(true);
    ui->checkBox_MisalignmentA->setChecked(true);
    window->calc_functions();
    vibsim::RandomSource next(vibsim::record_seed(123456789ULL, 1));
    EXPECT_EQ(*window->last_cycle().y, vibsim::simulate_record(e.machine, next).y);

    window->score_exercise();
    const QString said = ui->label_exercise_result->text();
    EXPECT_TRUE(
        said.contains(QStringLiteral("Nalezené poruchy: ") + ui->checkBox_MisalignmentA->text()))
        << qPrintable(said);
    EXPECT_TRUE(said.contains(QStringLiteral("Plané poplachy: ") + ui->checkBox_BPFO->text()));
    EXPECT_TRUE(said.contains(QStringLiteral("Skóre: 50\u00a0%")));
    EXPECT_TRUE(
        said.contains(QStringLiteral("Skryté poruchy: ") + ui->checkBox_MisalignmentA->text()));

    window->end_exercise();
    EXPECT_FALSE(window->exercise_running());
    EXPECT_EQ(window->acquisition().fs, before.fs);
    EXPECT_EQ(window->acquisition().t_max, before.t_max);
    EXPECT_FALSE(ui->spinBox_pitch_diameter->isReadOnly());
    EXPECT_NE(ui->spinBox_pitch_diameter->palette().color(QPalette::Base), ground);
    EXPECT_TRUE(ui->checkBox_Imbalance->isChecked());  // the default form is back
    EXPECT_FALSE(ui->checkBox_BPFO->isChecked());

    window->load_exercise(QStringLiteral("22226-BQ524L"));  // mistyped
    EXPECT_FALSE(window->exercise_running());
    EXPECT_TRUE(ui->label_exercise_result->text().contains(QStringLiteral("není platný")));
}

TEST(ResourcePath, FallsBackToTheWorkingDirectory) {
    const QString path = resource_path(QStringLiteral("no-such-resource.png"));
    EXPECT_EQ(path, QDir::current().absoluteFilePath(QStringLiteral("no-such-resource.png")));
}

}  // namespace

// "Stroj": a catalogue machine's exact bearing goes into the records, the whole-millimetre
// fields show it rounded and stay locked (a key typed says why), an exercise takes its own
// bearing and gives the choice back after; "Vlastní ložisko" opens the fields again.
TEST_F(WindowTest, AMachineOfThePublicSetsGivesItsExactBearing) {
    auto* choice = window->findChild<QComboBox*>(QStringLiteral("comboBox_machine"));
    auto* exact = window->findChild<QLabel*>(QStringLiteral("label_machine_exact"));
    ASSERT_NE(choice, nullptr);
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(choice->count(), static_cast<int>(std::size(vibsim::kMachines)) + 1);
    EXPECT_EQ(choice->itemText(0), QStringLiteral("Vlastní ložisko"));
    EXPECT_TRUE(exact->isHidden());
    choice->setCurrentIndex(1);  // the drive-end 6205
    EXPECT_EQ(ui->spinBox_ball_diameter->value(), 8);
    EXPECT_EQ(ui->spinBox_pitch_diameter->value(), 39);
    EXPECT_TRUE(ui->spinBox_ball_diameter->isReadOnly());
    EXPECT_EQ(window->acquisition().fs, 12000);
    EXPECT_DOUBLE_EQ(window->acquisition().f0, 29.95);
    EXPECT_FALSE(exact->isHidden());
    EXPECT_TRUE(exact->text().contains(QStringLiteral("d\u00a0=\u00a07,94\u00a0mm")))
        << qPrintable(exact->text());
    EXPECT_TRUE(exact->text().contains(QStringLiteral("39,04"))) << qPrintable(exact->text());
    ui->doubleSpinBox_t_max->setValue(0.05);
    window->calc_functions();
    const vibsim::CycleInputs& in = window->last_cycle().inputs;
    EXPECT_EQ(in.bearing.d, 7.94);
    EXPECT_EQ(in.bearing.p, 39.04);
    EXPECT_NEAR(window->last_cycle().bearing_freqs->bpfo / window->last_cycle().label->f0c, 3.5848,
                1e-4);
    ui->spinBox_ball_diameter->setFocus();
    QTest::keyClicks(ui->spinBox_ball_diameter, "7");
    QCoreApplication::processEvents();
    EXPECT_EQ(ui->spinBox_ball_diameter->value(), 8);
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(
        QStringLiteral("Ložisko dává zvolený stroj")))
        << qPrintable(window->statusBar()->currentMessage());

    window->load_exercise(QStringLiteral("22226-BQ524K"));
    ASSERT_TRUE(window->exercise_running());
    EXPECT_EQ(choice->currentIndex(), 0);
    EXPECT_FALSE(choice->isEnabled());
    EXPECT_EQ(ui->spinBox_pitch_diameter->value(), 57);
    window->calc_functions();
    EXPECT_EQ(window->last_cycle().inputs.bearing.p, 57.0);
    window->end_exercise();
    EXPECT_EQ(choice->currentIndex(), 1);  // the form as it was
    EXPECT_TRUE(choice->isEnabled());
    EXPECT_TRUE(ui->spinBox_ball_diameter->isReadOnly());

    choice->setCurrentIndex(0);
    EXPECT_FALSE(ui->spinBox_ball_diameter->isReadOnly());
    EXPECT_TRUE(exact->isHidden());
    window->calc_functions();
    EXPECT_EQ(window->last_cycle().inputs.bearing.d, 8.0);
    EXPECT_EQ(window->last_cycle().inputs.bearing.p, 39.0);
}

// While the loop runs its acquisition settings are locked: a machine chosen then changes
// neither the rate, the speed nor the bearing until Stop, and is put into use there.
TEST_F(WindowTest, AMachineChosenWhileRunningWaitsForTheStop) {
    auto* choice = window->findChild<QComboBox*>(QStringLiteral("comboBox_machine"));
    ASSERT_NE(choice, nullptr);
    ui->doubleSpinBox_t_max->setValue(0.05);
    const MainWindow::Acquisition before = window->acquisition();
    const vibsim::BearingSpecs bearing = window->update_bearing();
    window->start_simulation();
    choice->setCurrentIndex(1);  // the drive-end 6205 at 12 kHz
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("po zastavení")));
    window->data_stream();
    EXPECT_EQ(window->acquisition().fs, before.fs);
    EXPECT_EQ(window->acquisition().f0, before.f0);
    EXPECT_EQ(ui->spinBox_SamplingFreq->value(), before.fs);
    EXPECT_EQ(window->last_cycle().inputs.fs, before.fs);
    EXPECT_EQ(window->last_cycle().inputs.bearing.d, bearing.d);
    EXPECT_FALSE(ui->spinBox_ball_diameter->isReadOnly());
    window->stop_simulation();
    EXPECT_EQ(window->acquisition().fs, 12000);
    EXPECT_DOUBLE_EQ(window->acquisition().f0, 29.95);
    EXPECT_TRUE(ui->spinBox_ball_diameter->isReadOnly());
    window->calc_functions();
    EXPECT_EQ(window->last_cycle().inputs.bearing.d, 7.94);
}
