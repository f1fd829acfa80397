#pragma once
#include <QComboBox>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "analyser_spectrum.h"
#include "envelope_spectrum.h"
#include "indicators.h"
#include "mplcanvas.h"
#include "mplwidget.h"
#include "navigation_toolbar.h"
#include "simulation_loop.h"
#include "spectrum_average.h"

class FormBinding;

namespace Ui {
class MainWindow;
}

// One page of the plot tabs: its pane, its toolbar, and what it draws from a record. A new
// view is a class like these and one line in PlotPages' constructor (and its tab in the form).
class PlotPage {
  public:
    PlotPage(Ui::MainWindow* ui, const FormBinding& form, vibsim::MplWidget* pane, bool cursors);
    virtual ~PlotPage() = default;
    PlotPage(const PlotPage&) = delete;
    PlotPage& operator=(const PlotPage&) = delete;

    // What the page derives from a new record, whether or not it is in view.
    virtual void record_changed(const LastCycle&) {}
    // Draws the record (or the empty page before the first record).
    virtual void draw(const LastCycle& last) = 0;

    vibsim::MplWidget* pane() const { return pane_; }
    // A record of the realistic machine carries units (acceleration in m/s^2).
    static bool with_units(const LastCycle& last);
    bool has_cursors() const { return cursors_; }
    vibsim::NavigationToolbar* toolbar = nullptr;
    bool stale = true;  // drawn when its tab is chosen
    // The channel it shows, chosen on its toolbar (none: the page shows every channel).
    QComboBox* channel_box = nullptr;
    vibsim::ChannelId channel() const;
    // The view its last draw gave (the typed limits or the automatic ones); none before the
    // first draw or after a typed limit, when no zoomed view is held.
    std::optional<vibsim::PlotView> default_view;

  protected:
    // Clears the canvas and sets its titles and dashed grid.
    vibsim::MplCanvas* begin(const QString& title, const QString& xlabel, const QString& ylabel);
    // The spectra's amplitudes: as they are, or in decibels.
    vibsim::MplCanvas::Scale amplitude_scale() const;
    QString amplitude_label() const;
    // The characteristic frequencies of the record, which the cursors name.
    static std::vector<vibsim::NamedFrequency> named_frequencies(const LastCycle& last);
    // A record of the realistic machine is acceleration in m/s^2: shown in the quantity and
    // the convention chosen, its axes with units. The ideal machine's have none.
    vibsim::Quantity quantity() const;
    vibsim::Convention convention() const;
    // "Rychlost [mm/s]" and the like; in decibels "Rychlost [dB re 1 mm/s]".
    QString quantity_label(bool decibels) const;
    // The axis of a record's values: the quantity with its unit for a realistic record,
    // "Amplituda" for the ideal one's; in decibels with their reference.
    QString value_label(const LastCycle& last, bool decibels = false) const;
    // The record in the quantity chosen: a realistic one in g, or integrated (in the frequency
    // domain, nothing below 10 Hz) to velocity or displacement; the ideal one as it is. Made
    // once a record and quantity.
    vibsim::Row record_in_quantity(const LastCycle& last);

    Ui::MainWindow* ui;
    const FormBinding& form_;

  private:
    vibsim::MplWidget* pane_;
    bool cursors_;
    vibsim::Integrator integrator_;
    // The record as last converted, the record it was made of and the quantity.
    vibsim::Row converted_;
    vibsim::Row converted_of_;  // held, so that no new record can take its address
    vibsim::Quantity converted_as_ = vibsim::Quantity::Acceleration;
};

// The amplitude spectrum (tab 0), with the fault marks; as an analyser takes it when a window
// or an average is chosen ("Spektrum analyzátoru"): each record through the window, averaged
// with those before it since the last reset.
class SpectrumPage : public PlotPage {
  public:
    SpectrumPage(Ui::MainWindow* ui, const FormBinding& form);
    // The record's analyser spectrum, added to the average.
    void record_changed(const LastCycle& last) override;
    void draw(const LastCycle& last) override;
    // Draws the marks of every ticked fault; whether any was drawn.
    bool graph_vertical_lines(const LastCycle& last);
    // The average starts again, from the record on screen.
    void reset_average(const LastCycle& last);
    std::size_t averaged() const { return average_ ? average_->count() : 0; }
    // What the average holds, for the title: "lineární, průměr záznamů: 10 z 10" (the last n),
    // or the records since the reset of an exponential average and a peak hold.
    QString average_text() const;

  private:
    vibsim::AnalyserSpectrum analyser_;
    std::optional<vibsim::SpectrumAverage> average_;
    vibsim::Row analysed_;  // the spectrum shown; null: the record's own (no window, no average)
    // The record added last: a record is averaged once, however often the pages hear of it.
    std::optional<std::uint64_t> added_seed_;
};

// The time waveform (tab 1); a realistic record also as velocity or displacement.
class WaveformPage : public PlotPage {
  public:
    WaveformPage(Ui::MainWindow* ui, const FormBinding& form);
    void draw(const LastCycle& last) override;
};

// The envelope spectrum in the typed band (tab 2), with the bearing defects' marks.
class EnvelopePage : public PlotPage {
  public:
    EnvelopePage(Ui::MainWindow* ui, const FormBinding& form);
    // The envelope of the record at its own sampling frequency, or, for a band that cannot
    // be used, nothing and a Czech line that says why (the band is never changed behind the
    // user).
    void record_changed(const LastCycle& last) override;
    void draw(const LastCycle& last) override;
    const vibsim::Row& env_f() const { return env_f_; }
    const vibsim::Row& env_mag() const { return env_mag_; }

  private:
    vibsim::EnvelopeSpectrum envelope_;
    vibsim::Row env_f_, env_mag_;  // empty for a band that cannot be used
    QString why_;                  // why the band cannot be used; empty when it can
};
