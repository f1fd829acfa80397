#pragma once
#include <QList>
#include <QObject>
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

class AnalysisPage;
class FormBinding;
class QMainWindow;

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
    // "Rychlost [mm/s]" and the like; in decibels "Rychlost [dB]".
    QString quantity_label(bool decibels) const;

    Ui::MainWindow* ui;
    const FormBinding& form_;

  private:
    vibsim::MplWidget* pane_;
    bool cursors_;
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
    void record_changed(const LastCycle&) override { shown_.reset(); }
    void draw(const LastCycle& last) override;

  private:
    vibsim::Integrator integrator_;
    // The record as last drawn in a quantity other than itself, and that quantity.
    std::shared_ptr<std::vector<double>> shown_;
    vibsim::Quantity shown_as_ = vibsim::Quantity::Acceleration;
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
};

// The plot tabs: only the page in view is drawn, the others when their tab is chosen, from
// the record of that moment, so that a tick costs one pane, not three. GUI thread only.
class PlotPages : public QObject {
    Q_OBJECT
  public:
    PlotPages(Ui::MainWindow* ui, const FormBinding& form, const SimulationLoop& loop,
              QObject* parent);
    ~PlotPages() override;

    // The pages' navigation toolbars, added to the window in the order of the tabs.
    void create_toolbars(QMainWindow* window);
    // Shows only the toolbar of the tab in view.
    void switch_toolbar();
    // Every page is out of date; the one in view is drawn now.
    void update_graph();
    // A limit was typed: no zoomed view is held over it.
    void drop_held_views();
    // The analyser's window or average changed, or its reset was pressed.
    void analyser_changed();
    // A tab was chosen: drawn if it is out of date.
    void page_chosen(int page);
    // A new record: what every page derives from it.
    void record_changed();
    bool graph_vertical_lines();
    // During an exercise the strip shows the overall velocity but not its zone.
    void set_zone_hidden(bool hidden) { zone_hidden_ = hidden; }

    const QList<vibsim::NavigationToolbar*>& toolbars() const { return toolbars_; }
    const EnvelopePage& envelope() const { return *envelope_; }
    AnalysisPage& analysis() const { return *analysis_; }

  signals:
    // A toolbar could not save its image: the Czech message.
    void failed(const QString& message);
    // A toolbar saved its image, or a view has a word for the status bar: the Czech line.
    void saved(const QString& message);
    // "Použít pásmo": the kurtogram's band is now the envelope's.
    void envelope_band_chosen();

  private:
    void redraw_page(int page);
    // The page is out of date; drawn now if it is in view.
    void redraw_if_shown(const PlotPage* page);
    // The strip beneath the plots: what an analyser reads first from the last record (with
    // units and the overall velocity's zone for a realistic one).
    void show_indicators(const LastCycle& last);

    Ui::MainWindow* ui;
    const SimulationLoop& loop_;
    SpectrumPage* spectrum_;
    EnvelopePage* envelope_;
    AnalysisPage* analysis_;
    bool zone_hidden_ = false;
    std::vector<std::unique_ptr<PlotPage>> pages_;  // in the order of the tabs
    QList<vibsim::NavigationToolbar*> toolbars_;
};
