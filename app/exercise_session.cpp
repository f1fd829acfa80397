#include "exercise_session.h"

#include <QCheckBox>
#include <QStringList>
#include <algorithm>

#include "batch.h"
#include "czech_number.h"
#include "indicators.h"
#include "parameters.h"
#include "ui_gui.h"

ExerciseSession::ExerciseSession(Ui::MainWindow* form_ui, FormBinding& form,
                                 std::function<void()> stop_loop, QObject* parent)
    : QObject(parent), ui(form_ui), form_(form), stop_loop_(std::move(stop_loop)) {}

QString ExerciseSession::zone_limits_text(vibsim::MachineClass c) {
    const vibsim::ZoneBounds& b = vibsim::zone_bounds(c);
    return QStringLiteral(
               "meze pásem třídy %1: A/B %2, B/C %3, C/D %4\u00a0mm/s RMS "
               "(10–1000\u00a0Hz; hodnota na mezi patří vyššímu pásmu)")
        .arg(QString::fromLatin1(vibsim::class_name(c)), vibsim::czech_number(b.ab),
             vibsim::czech_number(b.bc), vibsim::czech_number(b.cd));
}

void ExerciseSession::lock(bool locked) {
    form_.lock_machine(locked);
    ui->pushButton_exercise_score->setEnabled(locked);
    ui->pushButton_exercise_end->setEnabled(locked);
}

void ExerciseSession::lock_diagnosis(bool locked) {
    // The boxes of the faults the exercise scores are the diagnosis; a phase exercise scores
    // the faults that share 1x and 2x, the others the pool's.
    const vibsim::ExerciseKind kind = exercise_ ? exercise_->kind : vibsim::ExerciseKind::Ideal;
    const std::vector<vibsim::FaultSwitches::Flag>& scored = vibsim::scored_faults(kind);
    const auto& [rows, count] = vibsim::kExercisePool;
    std::vector<std::size_t> diagnosis(rows.begin(), rows.begin() + count);
    for (const vibsim::FaultSwitches::Flag f : vibsim::phase_faults())
        for (std::size_t row = 0; row < vibsim::kFaultCount; ++row)
            if (vibsim::kFaultTable[row].flag == f &&
                std::find(diagnosis.begin(), diagnosis.end(), row) == diagnosis.end())
                diagnosis.push_back(row);
    for (const std::size_t row : diagnosis) form_.fault_boxes()[row].second->setEnabled(!locked);
    if (!locked) form_.sampling_freq_check();  // the gate decides for the impact faults
    for (const std::size_t row : diagnosis)
        if (exercise_ &&
            std::find(scored.begin(), scored.end(), vibsim::kFaultTable[row].flag) == scored.end())
            form_.fault_boxes()[row].second->setEnabled(false);
    ui->pushButton_exercise_score->setEnabled(!locked && exercise_.has_value());
}

void ExerciseSession::new_exercise(std::uint64_t random) {
    // The model chosen in the form says which kind: a realistic exercise for the realistic one.
    // (While one runs, the form shows the ideal fields: the next is of the running one's kind.)
    const vibsim::ExerciseKind kind = exercise_ ? exercise_->kind
                                      : ui->radioButton_model_realistic->isChecked()
                                          ? vibsim::ExerciseKind::Realistic
                                          : vibsim::ExerciseKind::Ideal;
    const QString code =
        QString::fromStdString(vibsim::exercise_code(random % vibsim::kExerciseSeeds, kind));
    ui->lineEdit_exercise_code->setText(code);
    load_exercise(code);
}

void ExerciseSession::load_exercise(const QString& code) {
    const std::optional<vibsim::ExerciseCode> parsed =
        vibsim::parse_exercise_code(code.toStdString());
    if (!parsed) {
        ui->label_exercise_result->setText(
            QStringLiteral("Kód „%1“ není platný: zkontrolujte jej (11 znaků bez pomlčky, "
                           "u realistického cvičení s R na začátku 12, u cvičení fáze s P; "
                           "číslice 2–9 a písmena A–Z bez I, L a O; pomlčku lze vynechat).")
                .arg(code));
        return;
    }
    const std::optional<std::uint64_t> seed = parsed->seed;
    stop_loop_();
    if (!exercise_) {
        before_exercise_ = form_.snapshot();
        realistic_before_ = ui->radioButton_model_realistic->isChecked();
    }
    // The form shows the machine an exercise states; a realistic exercise's own settings (its
    // mode, slip, severities) are what the student is to find: the realistic fields stay hidden.
    ui->radioButton_model_ideal->setChecked(true);
    exercise_ = vibsim::draw_exercise(*seed, parsed->kind);
    const bool realistic = parsed->kind == vibsim::ExerciseKind::Realistic;
    const bool phase = parsed->kind == vibsim::ExerciseKind::Phase;
    exercise_record_ = 0;
    scored_ = false;
    const vibsim::CycleInputs& m = exercise_->machine;
    // The diagnosis starts empty; noise and the gear pair stand as the exercise has them.
    vibsim::FaultSwitches start = vibsim::FaultSwitches::of({&vibsim::FaultSwitches::gearbox});
    start.noise = m.faults.noise;
    form_.restore(FormBinding::Snapshot::of(m, start));
    form_.show_exercise_model(realistic || phase);
    lock(true);
    lock_diagnosis(false);
    ui->comboBox_exercise_zone->setCurrentIndex(0);
    ui->comboBox_exercise_zone->setEnabled(realistic);
    ui->comboBox_exercise_zone->setToolTip(
        realistic ? QStringLiteral("Pásmo mohutnosti vibrací (A až D) podle celkové rychlosti "
                                   "záznamů: ") +
                        zone_limits_text(m.realistic.machine_class)
                  : QStringLiteral("Realistické cvičení: pásmo mohutnosti vibrací (A až D) "
                                   "podle celkové rychlosti záznamů a třídy stroje"));
    ui->lineEdit_exercise_code->setText(
        QString::fromStdString(vibsim::exercise_code(*seed, parsed->kind)));
    ui->label_exercise_result->setText(
        phase ? QStringLiteral("Cvičení fáze a směru běží: spusťte simulaci, na kartě „Fáze a "
                               "orbita“ porovnejte 1× a 2× obou ložisek ve třech směrech, poruchu "
                               "zaškrtněte a klepněte na „Vyhodnotit“.")
        : realistic
            ? QStringLiteral("Realistické cvičení běží (stroj třídy %1): spusťte simulaci, "
                             "najděte pásmo rázů (kurtogram), poruchy zaškrtněte, určete pásmo "
                             "mohutnosti a klepněte na „Vyhodnotit“.\n%2")
                  .arg(QString::fromLatin1(vibsim::class_name(m.realistic.machine_class)),
                       zone_limits_text(m.realistic.machine_class))
            : QStringLiteral("Cvičení běží: spusťte simulaci, najděte poruchy, zaškrtněte je a "
                             "klepněte na „Vyhodnotit“."));
    emit machine_changed();
}

// Scoring ends the diagnosis: the boxes lock and the score and the reveal stay on screen
// until the exercise ends or another one is loaded, so that a student cannot read the answer,
// tick it and score again.
void ExerciseSession::score_exercise() {
    if (!exercise_ || scored_) return;
    scored_ = true;
    lock_diagnosis(true);
    const int graded = ui->comboBox_exercise_zone->currentIndex();  // 0: not graded
    ui->comboBox_exercise_zone->setEnabled(false);
    const vibsim::Diagnosis d = vibsim::score_diagnosis(*exercise_, form_.switches(), graded);
    // The faults by the names the form gives them.
    auto czech = [this](const std::vector<std::string>& names) {
        QStringList out;
        for (const std::string& name : names)
            for (std::size_t i = 0; i < std::size(vibsim::kFaultTable); ++i)
                if (name == vibsim::kFaultTable[i].name)
                    out << form_.fault_boxes()[i].second->text();
        return out.isEmpty() ? QStringLiteral("žádné") : out.join(QStringLiteral(", "));
    };
    ui->label_exercise_result->setText(
        QStringLiteral("Nalezené poruchy: %1.\nPřehlédnuté poruchy: %2.\nPlané poplachy: %3.\n"
                       "Skóre: %4\u00a0%.\nSkryté poruchy: %5.")
            .arg(czech(d.found), czech(d.missed), czech(d.false_alarms))
            .arg(d.score_percent)
            .arg(czech(exercise_->faults)) +
        (exercise_->kind == vibsim::ExerciseKind::Realistic
             ? QStringLiteral("\nPásmo mohutnosti: %1, správně %2.")
                   .arg(d.zone_graded ? QString(QChar('A' + graded - 1))
                                      : QStringLiteral("neurčeno"))
                   .arg(QChar('A' + exercise_->zone - 1))
             : QString()) +
        QStringLiteral("\nVyhodnoceno: diagnóza je uzamčena do konce cvičení."));
}

void ExerciseSession::end_exercise() {
    if (!exercise_) return;
    stop_loop_();
    exercise_.reset();
    scored_ = false;
    form_.show_exercise_model(false);  // the settings shown again, the ideal model until restored
    lock(false);
    form_.restore(before_exercise_);
    if (realistic_before_) ui->radioButton_model_realistic->setChecked(true);
    lock_diagnosis(false);
    ui->comboBox_exercise_zone->setCurrentIndex(0);
    ui->comboBox_exercise_zone->setEnabled(false);
    ui->label_exercise_result->clear();
    emit machine_changed();
}

RecordSource::RecordSource(const FormBinding& form, ExerciseSession& exercise)
    : form_(form), exercise_(exercise), rng_(vibsim::RandomSource::random_seed()) {}

vibsim::CycleInputs RecordSource::inputs() const {
    // An exercise runs its own machine and hidden faults, whatever the switches say.
    return exercise_.running() ? exercise_.exercise().machine : form_.cycle_inputs();
}

std::uint64_t RecordSource::next_record_seed() {
    return exercise_.running() ? exercise_.next_record_seed() : rng_.next_seed();
}

std::uint64_t RecordSource::next_set_seed() {
    return exercise_.running() ? exercise_.exercise().seed : rng_.next_seed();
}
