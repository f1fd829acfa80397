#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "plot_page.h"
#include "spectrum.h"

class AnalysisPage;
class FormBinding;
class QMainWindow;

namespace Ui {
class MainWindow;
}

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
    // Another machine: no cursor stays on its peaks.
    void clear_cursors();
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
    // A page's view of the last record: the record itself, or the channel it shows with that
    // channel's spectrum (made once a record and channel).
    const LastCycle& view_of(const PlotPage& page);
    // The channels of the record on each page's choice, the choices kept where they can be.
    void fill_channel_boxes(const LastCycle& last);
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
    bool hold_ = false;                             // "Podržet zobrazení"
    std::vector<std::unique_ptr<PlotPage>> pages_;  // in the order of the tabs
    std::map<vibsim::ChannelId, LastCycle> views_;  // of the last record, by channel
    vibsim::Spectrum channel_spectrum_;
    QList<vibsim::NavigationToolbar*> toolbars_;
};
