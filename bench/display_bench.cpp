// One redraw of both panes (spectrum with fault marks, waveform) in a shown window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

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
    window.start_simulation();  // one cycle, and the result controls on
    window.stop_simulation();   // the loop's own ticks would disturb the timing
    QApplication::processEvents();
    for (auto _ : state) {
        window.update_graph();
    }
    state.counters["N"] = static_cast<double>(window.last_cycle().temp.second->size());
}

BENCHMARK(redraw)->Name("Redraw")->Arg(51200)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
