#include "plot_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <algorithm>

#include "czech_number.h"
#include "fault_marks.h"
#include "form_binding.h"
#include "mplwidget.h"
#include "plot_limits.h"
#include "ui_gui.h"

// The pages of the plot tabs: the base every page shares, the spectrum, the waveform and the
// envelope spectrum (the analyst's page has its own file).

// ---------------------------------------------------------------- one page

PlotPage::PlotPage(Ui::MainWindow* form_ui, const FormBinding& form, vibsim::MplWidget* pane,
                   bool cursors)
    : ui(form_ui), form_(form), pane_(pane), cursors_(cursors) {}

vibsim::MplCanvas* PlotPage::begin(const QString& title, const QString& xlabel,
                                   const QString& ylabel) {
    vibsim::MplCanvas* c = pane_->canvas;
    c->clear_axes();
    c->set_title(title);
    c->set_xlabel(xlabel);
    c->set_ylabel(ylabel);
    c->set_grid_dashed();
    return c;
}

vibsim::MplCanvas::Scale PlotPage::amplitude_scale() const {
    return ui->checkBox_db->isChecked() ? vibsim::MplCanvas::Scale::Decibels
                                        : vibsim::MplCanvas::Scale::Linear;
}

QString PlotPage::amplitude_label() const {
    return ui->checkBox_db->isChecked() ? QStringLiteral("Amplituda [dB re 1]")
                                        : QStringLiteral("Amplituda");
}

std::vector<vibsim::NamedFrequency> PlotPage::named_frequencies(const LastCycle& last) {
    std::vector<vibsim::NamedFrequency> named;
    if (last.gearbox_freqs) {
        // Frequencies, not parts: a shaft turns at its rotational frequency.
        named.push_back({"otáčková (vstup)", last.gearbox_freqs->f_pin});
        named.push_back({"zubová", last.gearbox_freqs->f_mesh});
        named.push_back({"otáčková (výstup)", last.gearbox_freqs->f_gear});
    }
    if (last.bearing_freqs) {
        named.push_back({"BPFO", last.bearing_freqs->bpfo});
        named.push_back({"BPFI", last.bearing_freqs->bpfi});
        named.push_back({"BSF", last.bearing_freqs->bsf});
        named.push_back({"FTF", last.bearing_freqs->ftf});
    }
    return named;
}

vibsim::ChannelId PlotPage::channel() const {
    if (!channel_box || channel_box->currentIndex() < 0) return vibsim::kReferenceChannel;
    return static_cast<vibsim::ChannelId>(channel_box->currentData().toInt());
}

bool PlotPage::with_units(const LastCycle& last) {
    return last.inputs.model == vibsim::MachineModel::Realistic;
}

vibsim::Quantity PlotPage::quantity() const {
    return static_cast<vibsim::Quantity>(std::max(0, ui->comboBox_quantity->currentIndex()));
}

vibsim::Convention PlotPage::convention() const {
    return static_cast<vibsim::Convention>(std::max(0, ui->comboBox_convention->currentIndex()));
}

namespace {
const char* const kQuantityNames[] = {"Zrychlení", "Zrychlení", "Rychlost", "Výchylka"};
const char* const kQuantityUnits[] = {"m/s²", "g", "mm/s", "µm"};
}  // namespace

QString PlotPage::quantity_label(bool decibels) const {
    const int q = static_cast<int>(quantity());
    const QString u = QString::fromUtf8(kQuantityUnits[q]);
    return QStringLiteral("%1 [%2]").arg(QString::fromUtf8(kQuantityNames[q]),
                                         decibels ? QStringLiteral("dB re 1 ") + u : u);
}

QString PlotPage::value_label(const LastCycle& last, bool decibels) const {
    if (with_units(last)) return quantity_label(decibels);
    return decibels ? QStringLiteral("Amplituda [dB re 1]") : QStringLiteral("Amplituda");
}

vibsim::Row PlotPage::record_in_quantity(const LastCycle& last) {
    const vibsim::Row& y = last.y;
    if (!y || !with_units(last) || quantity() == vibsim::Quantity::Acceleration) return y;
    if (converted_ && converted_of_ == y && converted_as_ == quantity()) return converted_;
    auto out = std::make_shared<std::vector<double>>();
    switch (quantity()) {
        case vibsim::Quantity::AccelerationG:
            out->assign(y->begin(), y->end());
            for (double& a : *out) a /= vibsim::kStandardGravity;
            break;
        case vibsim::Quantity::Velocity:
        case vibsim::Quantity::Displacement: {
            const bool twice = quantity() == vibsim::Quantity::Displacement;
            integrator_.integrate(*y, last.inputs.fs, twice ? 2 : 1, vibsim::kSeverityBandLo, *out);
            for (double& v : *out) v *= twice ? 1e6 : 1e3;
            break;
        }
        case vibsim::Quantity::Acceleration:
            break;
    }
    converted_ = std::move(out);
    converted_of_ = y;
    converted_as_ = quantity();
    return converted_;
}

namespace {

// The realistic machine's speed range in the last record, for the marks' bands: a ramp from
// its start to its end speed, a fluctuation by its depth around its mean.
void sweep_of(const LastCycle& last, vibsim::MarkInputs* in) {
    const vibsim::CycleInputs& c = last.inputs;
    if (c.model != vibsim::MachineModel::Realistic || !last.label) return;
    const vibsim::RealisticModel& m = c.realistic;
    const vibsim::RecordLabel& l = *last.label;
    double lo = 1, hi = 1;  // the speed's range over its mean
    if (m.speed == vibsim::SpeedProfile::Ramp && l.f0c > 0) {
        lo = std::min(l.speed_start, l.speed_end) / l.f0c;
        hi = std::max(l.speed_start, l.speed_end) / l.f0c;
    } else if (m.speed == vibsim::SpeedProfile::Fluctuation) {
        lo = 1 - m.depth;
        hi = 1 + m.depth;
    }
    in->mean_lo = lo;
    in->mean_hi = hi;
    // The nominal shaft frequency is the speed the record starts from (a ramp's f0), or its
    // mean (a fluctuation's).
    const double start = m.speed == vibsim::SpeedProfile::Ramp ? l.speed_start / l.f0c : 1.0;
    in->start_lo = lo / start;
    in->start_hi = hi / start;
}

// The envelope's band as its fields give it, when there is a record whose rate admits it.
std::optional<std::pair<double, double>> envelope_band(const Ui::MainWindow* ui,
                                                       const LastCycle& last) {
    const QString lo = ui->lineEdit_env_lo->text(), hi = ui->lineEdit_env_hi->text();
    if (!last.t || vibsim::band_fault(!lo.isEmpty(), lo.toDouble(), !hi.isEmpty(), hi.toDouble(),
                                      last.inputs.fs) != vibsim::BandFault::None)
        return std::nullopt;
    return std::make_pair(lo.toDouble(), hi.toDouble());
}

}  // namespace

// ---------------------------------------------------------------- spectrum

SpectrumPage::SpectrumPage(Ui::MainWindow* form_ui, const FormBinding& form)
    : PlotPage(form_ui, form, form_ui->MplWidget, true) {}

// The marks follow the switches as they stand, the shaft marks the nominal frequency the form
// shows; the bearing and gear marks stand where the last cycle put those frequencies.
bool SpectrumPage::graph_vertical_lines(const LastCycle& last) {
    // Before the first record there is nothing to mark.
    if (!ui->checkBox_fault_marks->isChecked() || !last.t) return false;
    vibsim::MarkInputs in{form_.switches(), form_.acquisition().f0, last.bearing_freqs,
                          last.gearbox_freqs};
    sweep_of(last, &in);
    const std::vector<vibsim::FaultMark> marks = vibsim::fault_marks(in);
    for (const vibsim::FaultMark& m : marks) pane()->canvas->axvline(m);
    return !marks.empty();
}

void SpectrumPage::record_changed(const LastCycle& last) {
    analysed_.reset();
    const int window = ui->comboBox_spectrum_window->currentIndex();
    const int mode = ui->comboBox_averaging->currentIndex();
    if ((window <= 0 && mode <= 0) || !last.y || last.y->size() < 2) return;
    static const vibsim::SpectrumWindow windows[] = {vibsim::SpectrumWindow::None,
                                                     vibsim::SpectrumWindow::Hann,
                                                     vibsim::SpectrumWindow::FlatTop};
    std::vector<double> f, mag;
    // Without a window the record's own spectrum is the cycle's: averaged as it is.
    if (window <= 0 && last.x_mag_plot)
        mag = *last.x_mag_plot;
    else
        analyser_.compute(last.y->data(), last.y->size(), last.inputs.fs,
                          windows[std::clamp(window, 0, 2)], f, mag);
    if (mode > 0) {
        using M = vibsim::SpectrumAverage::Mode;
        static const M modes[] = {M::Linear, M::Exponential, M::PeakHold};
        const M m = modes[std::clamp(mode, 1, 3) - 1];
        const auto n = static_cast<std::size_t>(ui->spinBox_averages->value());
        if (!average_ || average_->mode() != m || average_->length() != n) {
            average_.emplace(m, n);
            added_seed_.reset();
        }
        const std::optional<std::uint64_t> seed =
            last.label ? std::optional<std::uint64_t>(last.label->seed) : std::nullopt;
        if (seed && seed == added_seed_ && average_->count() > 0) {
            mag = average_->current();
        } else {
            mag = average_->add(mag);
            added_seed_ = seed;
        }
    } else {
        average_.reset();
    }
    analysed_ = std::make_shared<const std::vector<double>>(std::move(mag));
}

QString SpectrumPage::average_text() const {
    using M = vibsim::SpectrumAverage::Mode;
    const std::size_t n = average_->length(), count = average_->count();
    switch (average_->mode()) {
        case M::Linear:  // the mean of the last n records: those are what it holds
            return QStringLiteral("lineární, průměr záznamů: %1 z %2")
                .arg(std::min(count, n))
                .arg(n);
        case M::Exponential:
            return QStringLiteral("exponenciální s konstantou %1 záznamů, od resetu záznamů: %2")
                .arg(n)
                .arg(count);
        case M::PeakHold:
            break;
    }
    return QStringLiteral("držení maxima, od resetu záznamů: %1").arg(count);
}

void SpectrumPage::reset_average(const LastCycle& last) {
    average_.reset();
    record_changed(last);
}

void SpectrumPage::draw(const LastCycle& last) {
    static const char* const conventions[] = {"0-špička", "RMS", "špička-špička"};
    const bool units = with_units(last);
    const bool db = amplitude_scale() == vibsim::MplCanvas::Scale::Decibels;
    vibsim::MplCanvas* c =
        begin(QStringLiteral("Frekvenční doména"), QStringLiteral("Frekvence [Hz]"),
              units ? QStringLiteral("%1, %2").arg(
                          quantity_label(db),
                          QString::fromUtf8(conventions[static_cast<int>(convention())]))
                    : amplitude_label());
    vibsim::Row mag = analysed_ ? analysed_ : last.x_mag_plot;
    if (analysed_) {
        static const char* const windows[] = {"bez okna", "Hann", "flat-top"};
        QString title =
            QStringLiteral("Frekvenční doména (%1")
                .arg(QString::fromUtf8(
                    windows[std::clamp(ui->comboBox_spectrum_window->currentIndex(), 0, 2)]));
        if (averaged() > 0) title += QStringLiteral(", ") + average_text();
        c->set_title(title + QStringLiteral(")"));
    }
    // A realistic record's spectrum in the quantity and the convention chosen.
    if (units && last.f_plot && mag &&
        (quantity() != vibsim::Quantity::Acceleration ||
         convention() != vibsim::Convention::Peak)) {
        // A fresh series: the pane keeps the one it drew until it draws this one.
        auto shown = std::make_shared<std::vector<double>>(mag->size());
        vibsim::spectrum_as(quantity(), convention(), vibsim::kSeverityBandLo, last.f_plot->data(),
                            mag->data(), mag->size(), shown->data());
        mag = std::move(shown);
    }
    if (last.f_plot && mag) c->plot(last.f_plot, mag, 1, amplitude_scale());  // never 0 Hz
    if (graph_vertical_lines(last)) c->show_legend_upper_right();
    // The envelope's band, where the spectrum shows what the envelope demodulates.
    if (const std::optional<std::pair<double, double>> band = envelope_band(ui, last))
        c->shade(band->first, band->second, QColor(0, 120, 200, 28),
                 QPen(QColor(0, 120, 200, 110), 0, Qt::DashLine));
    // An open upper end: the frequency axis runs to fs / t_max / 2 of the form, the amplitude
    // axis to the largest magnitude (the 0 Hz bin included) + 0.1.
    double largest = 0.0;
    if (mag && !mag->empty()) {
        largest = mag->front();  // the 0 Hz bin, which the pane leaves out
        if (amplitude_scale() == vibsim::MplCanvas::Scale::Decibels)
            largest = vibsim::decibels(largest);
        if (mag->size() > 1) largest = std::max(largest, c->value_range().upper);
    }
    const FormBinding::Acquisition& a = form_.acquisition();
    const auto x = vibsim::one_sided_limits(
        {ui->lineEdit_f_x_min->text(), ui->lineEdit_f_x_max->text()}, a.fs / a.t_max / 2);
    const auto yl = vibsim::one_sided_limits(
        {ui->lineEdit_f_y_min->text(), ui->lineEdit_f_y_max->text()}, largest + 0.1);
    c->set_limits(x, yl);
    c->set_named_frequencies(named_frequencies(last));
    c->draw();
}

// ---------------------------------------------------------------- waveform

WaveformPage::WaveformPage(Ui::MainWindow* form_ui, const FormBinding& form)
    : PlotPage(form_ui, form, form_ui->MplWidget_2, false) {}

void WaveformPage::draw(const LastCycle& last) {
    vibsim::MplCanvas* c =
        begin(QStringLiteral("Časová doména"), QStringLiteral("Čas [s]"), value_label(last));
    const vibsim::Row y = record_in_quantity(last);
    if (last.t && y) c->plot(last.t, y);
    const auto x = vibsim::one_sided_limits(
        {ui->lineEdit_t_x_min->text(), ui->lineEdit_t_x_max->text()}, form_.acquisition().t_max);
    const auto yl =
        vibsim::paired_limits({ui->lineEdit_t_y_min->text(), ui->lineEdit_t_y_max->text()});
    c->set_limits(x, yl);
    c->draw();
}

// ---------------------------------------------------------------- envelope spectrum

EnvelopePage::EnvelopePage(Ui::MainWindow* form_ui, const FormBinding& form)
    : PlotPage(form_ui, form, form_ui->MplWidget_3, true) {}

void EnvelopePage::record_changed(const LastCycle& last) {
    env_f_.reset();
    env_mag_.reset();
    const QString lo = ui->lineEdit_env_lo->text(), hi = ui->lineEdit_env_hi->text();
    const int fs = last.inputs.fs;  // the record's rate, whatever the field says now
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
            why = QStringLiteral("Horní mez pásma smí být nejvýše fs/2 = %1\u00a0Hz.")
                      .arg(vibsim::czech_number(fs / 2.0));
            break;
    }
    ui->label_envelope_band->setText(why);
    why_ = why;
    if (fault != vibsim::BandFault::None || !last.y || last.y->empty()) return;
    std::vector<double> f, mag;
    envelope_.compute(*last.y, fs, lo.toDouble(), hi.toDouble(), f, mag);
    env_f_ = std::make_shared<const std::vector<double>>(std::move(f));
    env_mag_ = std::make_shared<const std::vector<double>>(std::move(mag));
}

void EnvelopePage::draw(const LastCycle& last) {
    const std::optional<std::pair<double, double>> band = envelope_band(ui, last);
    vibsim::MplCanvas* c = begin(
        band ? QStringLiteral("Obálkové spektrum (pásmo %1–%2\u00a0Hz)")
                   .arg(vibsim::czech_number(band->first), vibsim::czech_number(band->second))
             : QStringLiteral("Obálkové spektrum"),
        QStringLiteral("Frekvence [Hz]"),
        with_units(last)
            ? (ui->checkBox_db->isChecked() ? QStringLiteral("Obálka zrychlení [dB re 1 m/s²]")
                                            : QStringLiteral("Obálka zrychlení [m/s²]"))
            : amplitude_label());
    // A band that cannot be used says why where the plot would be.
    if (!why_.isEmpty() && last.y)
        c->set_title(QStringLiteral("Obálkové spektrum: pásmo nelze použít. ") + why_);
    // The mean is removed: no 0 Hz.
    if (env_f_ && env_mag_) c->plot(env_f_, env_mag_, 1, amplitude_scale());
    // The bearing defects' marks; shaft and gear lines do not belong to an envelope.
    if (ui->checkBox_fault_marks->isChecked() && last.t && env_f_) {
        vibsim::FaultSwitches bearing;
        const vibsim::FaultSwitches on = form_.switches();
        for (vibsim::FaultSwitches::Flag f :
             {&vibsim::FaultSwitches::bpfo, &vibsim::FaultSwitches::bpfi,
              &vibsim::FaultSwitches::bsf, &vibsim::FaultSwitches::ftf})
            bearing.*f = on.*f;
        vibsim::MarkInputs in{bearing, form_.acquisition().f0, last.bearing_freqs, {}};
        sweep_of(last, &in);
        const std::vector<vibsim::FaultMark> marks = vibsim::fault_marks(in);
        for (const vibsim::FaultMark& m : marks) c->axvline(m);
        if (!marks.empty()) c->show_legend_upper_right();
    }
    // The first multiples of the bearing's frequencies are what an envelope is read for: the
    // frequency axis runs to ten times the largest of them, unless the whole range is asked for
    // or a limit is typed.
    std::optional<vibsim::AxisRange> x;
    if (env_f_ && !env_f_->empty()) {
        const double full = env_f_->back();
        x = vibsim::one_sided_limits(
            {ui->lineEdit_env_x_min->text(), ui->lineEdit_env_x_max->text()}, full);
        if (!x && !ui->checkBox_env_full->isChecked() && last.bearing_freqs) {
            const vibsim::BearingFreqs& b = *last.bearing_freqs;
            const double largest = std::max({b.bpfo, b.bpfi, 2 * b.bsf, b.ftf});
            if (largest > 0 && 10 * largest < full) x = vibsim::AxisRange{0.0, 10 * largest};
        }
    }
    const auto y = vibsim::one_sided_limits(
        {ui->lineEdit_env_y_min->text(), ui->lineEdit_env_y_max->text()}, c->value_range().upper);
    c->set_limits(x, y);
    c->set_named_frequencies(named_frequencies(last));
    c->draw();
}
