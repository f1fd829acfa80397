#include "exercise_session.h"

#include <QCheckBox>
#include <QStringList>

#include "batch.h"
#include "ui_gui.h"

ExerciseSession::ExerciseSession(Ui::MainWindow* form_ui, FormBinding& form,
                                 std::function<void()> stop_loop, QObject* parent)
    : QObject(parent), ui(form_ui), form_(form), stop_loop_(std::move(stop_loop)) {}

void ExerciseSession::lock(bool locked) {
    form_.lock_machine(locked);
    ui->pushButton_exercise_score->setEnabled(locked);
    ui->pushButton_exercise_end->setEnabled(locked);
}

void ExerciseSession::lock_diagnosis(bool locked) {
    const auto& [rows, count] = vibsim::kExercisePool;
    for (std::size_t k = 0; k < count; ++k)
        form_.fault_boxes()[rows[k]].second->setEnabled(!locked);
    if (!locked) form_.sampling_freq_check();  // the gate decides for the impact faults
    ui->pushButton_exercise_score->setEnabled(!locked && exercise_.has_value());
}

void ExerciseSession::new_exercise(std::uint64_t random) {
    const QString code =
        QString::fromStdString(vibsim::exercise_code(random % vibsim::kExerciseSeeds));
    ui->lineEdit_exercise_code->setText(code);
    load_exercise(code);
}

void ExerciseSession::load_exercise(const QString& code) {
    const std::optional<std::uint64_t> seed = vibsim::exercise_seed(code.toStdString());
    if (!seed) {
        ui->label_exercise_result->setText(
            QStringLiteral("Kód „%1“ není platný: zkontrolujte jej (11 znaků bez pomlčky, "
                           "číslice 2–9 a písmena A–Z bez I, L a O; pomlčku lze vynechat).")
                .arg(code));
        return;
    }
    stop_loop_();
    if (!exercise_) before_exercise_ = form_.snapshot();
    exercise_ = vibsim::draw_exercise(*seed);
    exercise_record_ = 0;
    scored_ = false;
    const vibsim::CycleInputs& m = exercise_->machine;
    // The diagnosis starts empty; noise and the gear pair stand as the exercise has them.
    vibsim::FaultSwitches start = vibsim::FaultSwitches::of({&vibsim::FaultSwitches::gearbox});
    start.noise = m.faults.noise;
    form_.restore({m.f0, m.t_max, m.fs, m.bearing.n, static_cast<int>(m.bearing.d),
                   static_cast<int>(m.bearing.p), static_cast<int>(m.bearing.theta_deg),
                   m.gearbox.pinion, m.gearbox.gear, m.waveform_real, start});
    lock(true);
    lock_diagnosis(false);
    ui->lineEdit_exercise_code->setText(QString::fromStdString(vibsim::exercise_code(*seed)));
    ui->label_exercise_result->setText(
        QStringLiteral("Cvičení běží: spusťte simulaci, najděte poruchy, zaškrtněte je a "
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
    const vibsim::Diagnosis d =
        vibsim::score_diagnosis(exercise_->machine.faults, form_.switches());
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
        QStringLiteral("\nVyhodnoceno: diagnóza je uzamčena do konce cvičení."));
}

void ExerciseSession::end_exercise() {
    if (!exercise_) return;
    stop_loop_();
    exercise_.reset();
    scored_ = false;
    lock(false);
    form_.restore(before_exercise_);
    lock_diagnosis(false);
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
