// The redraw of a new record in a shown window, as each tick of the loop makes it, with one
// page in view: 0 the spectrum (every fault mark, the decibel axis), 1 the waveform, 2 the
// envelope spectrum.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTabWidget>

#include "mainwindow.h"
#include "ui_gui.h"

namespace {

void redraw(benchmark::State& state) {
    MainWindow window;
    window.resize(1360, 900);
    window.show();
    Ui::MainWindow* ui = window.form();
    const bool large = state.range(0) > 100000;
    ui->spinBox_SamplingFreq->setValue(large ? 100000 : 51200);
    ui->doubleSpinBox_t_max->setValue(large ? 10.0 : 1.0);
    for (QCheckBox* b : window.findChildren<QCheckBox*>()) b->setChecked(true);
    ui->tabWidget->setCurrentIndex(static_cast<int>(state.range(1)));
    window.start_simulation();  // one cycle, and the result controls on
    window.stop_simulation();   // the loop's own ticks would disturb the timing
    QApplication::processEvents();
    // The record of that cycle, handed over again as a new one before each redraw (untimed:
    // the envelope spectrum and the copies belong to the cycle, not to the redraw).
    const LastCycle& last = window.last_cycle();
    vibsim::CycleResult record;
    record.t = *last.t;
    record.y = *last.y;
    record.f_plot = *last.f_plot;
    record.x_mag_plot = *last.x_mag_plot;
    record.bearing_freqs = last.bearing_freqs.value_or(vibsim::BearingFreqs{});
    record.gearbox_freqs = last.gearbox_freqs.value_or(vibsim::GearboxFreqs{});
    for (auto _ : state) {
        state.PauseTiming();
        window.show_result(record);
        state.ResumeTiming();
        window.update_graph();
    }
    state.counters["N"] = static_cast<double>(window.last_cycle().temp.second->size());
}

BENCHMARK(redraw)
    ->Name("Redraw")
    ->ArgsProduct({{51200, 1000000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
