#pragma once
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "batch.h"
#include "exercise.h"
#include "form_binding.h"
#include "random_source.h"

namespace Ui {
class MainWindow;
}

// An exercise: a hidden machine fault to find. While one runs, the form shows its machine
// (read-only), the cycles make its records from its code, and the fault switches are the
// student's diagnosis, which changes nothing in the signal. GUI thread only.
class ExerciseSession : public QObject {
    Q_OBJECT
  public:
    // `stop_loop` stops a running simulation before the machine changes.
    ExerciseSession(Ui::MainWindow* ui, FormBinding& form, std::function<void()> stop_loop,
                    QObject* parent);

    // A code drawn from `random`, shown in the code field and loaded.
    void new_exercise(std::uint64_t random);
    void load_exercise(const QString& code);
    void score_exercise();
    void end_exercise();
    // The score and end buttons follow whether an exercise runs.
    void lock(bool locked);

    bool running() const { return exercise_.has_value(); }
    const vibsim::Exercise& exercise() const { return *exercise_; }
    // The seed of the exercise's next record: the same as the generator's for that code.
    std::uint64_t next_record_seed() {
        return vibsim::record_seed(exercise_->seed, exercise_record_++);
    }

    // "meze pásem třídy II: A/B 1,12, B/C 2,8, C/D 7,1 mm/s RMS (...)": what a zone is graded
    // against.
    static QString zone_limits_text(vibsim::MachineClass c);

  signals:
    // An exercise was loaded or ended: the machine is another, and the record on screen is
    // of the one before.
    void machine_changed();

  private:
    Ui::MainWindow* ui;
    FormBinding& form_;
    std::function<void()> stop_loop_;
    std::optional<vibsim::Exercise> exercise_;
    FormBinding::Snapshot before_exercise_{};
    std::uint64_t exercise_record_ = 0;  // the index of the next record of the exercise
    bool scored_ = false;                // the diagnosis was scored: locked until the exercise ends
    bool realistic_before_ = false;      // the form's model before the exercise
    // The diagnosis' check boxes (every fault an exercise may hide) on or off.
    void lock_diagnosis(bool locked);
};

// Where the loop's and the batches' records come from: the form's settings and fresh seeds,
// or, while an exercise runs, its machine and the seeds of its code. Every record has a seed
// of its own, which its label in a data file gives.
class RecordSource {
  public:
    RecordSource(const FormBinding& form, ExerciseSession& exercise);

    vibsim::CycleInputs inputs() const;
    std::uint64_t next_record_seed();
    // The seed of a new set of records (a batch).
    std::uint64_t next_set_seed();
    // A fresh random number (a new exercise's code).
    std::uint64_t next_random() { return rng_.next_seed(); }
    // The loop's records from now on drawn from `seed`: the same records every time (the
    // README's pictures).
    void reseed(std::uint64_t seed) { rng_ = vibsim::RandomSource(seed); }
    // Whether the gear-pair switch shows that a gear fault ran the pair: not in an exercise,
    // where the switches are the student's and the pair always runs.
    bool shows_gearbox() const { return !exercise_.running(); }
    // Whether the records are an exercise's: its files name no faults.
    bool in_exercise() const { return exercise_.running(); }

  private:
    const FormBinding& form_;
    ExerciseSession& exercise_;
    vibsim::RandomSource rng_;
};
