/*
 * Ties the pages of the plot tabs to the form's controls and to the last record held by the
 * simulation loop. A new record reaches the pages through record_changed, where each derives its
 * data from a view of the channel it shows; drawing is a separate step, started by update_graph or
 * by a control's signal. Only the page in the current tab is drawn at once, and the others carry a
 * stale flag until their tab is chosen. A page's place in pages_ is also its tab index and the
 * index of its toolbar, so the three orders must agree. The per-channel views are cached and last
 * until the next record_changed.
 */
#include "plot_pages.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <algorithm>

#include "analysis_page.h"
#include "form_binding.h"
#include "mplwidget.h"
#include "parameters.h"
#include "phase_page.h"
#include "ui_gui.h"

// ---------------------------------------------------------------- the tabs

PlotPages::PlotPages(Ui::MainWindow* form_ui, const FormBinding& form, const SimulationLoop& loop,
                     QObject* parent)
    : QObject(parent), ui(form_ui), loop_(loop) {
    // The typed raw pointers are taken before the move, because pages_ owns the objects only as
    // PlotPage. The order of the push_back calls is the order of the tabs: spectrum 0, waveform 1,
    // envelope 2, analysis 3, phase table 4.
    auto spectrum = std::make_unique<SpectrumPage>(ui, form);
    auto envelope = std::make_unique<EnvelopePage>(ui, form);
    spectrum_ = spectrum.get();
    envelope_ = envelope.get();
    pages_.push_back(std::move(spectrum));
    pages_.push_back(std::make_unique<WaveformPage>(ui, form));
    pages_.push_back(std::move(envelope));
    auto analysis = std::make_unique<AnalysisPage>(ui, form);
    analysis_ = analysis.get();
    pages_.push_back(std::move(analysis));
    pages_.push_back(std::make_unique<PhasePage>(ui, form));
    PlotPage* phase = pages_.back().get();
    for (QComboBox* box : {ui->comboBox_orbit_x, ui->comboBox_orbit_y, ui->comboBox_orbit_filter})
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this, phase] { redraw_if_shown(phase); });
    // Each page but the phase table shows one channel, its own choice.
    for (std::size_t k = 0; k + 1 < pages_.size(); ++k) {
        PlotPage* page = pages_[k].get();
        // Made without a parent; create_toolbars hands it to the page's toolbar, which then owns
        // it.
        page->channel_box = new QComboBox;
        page->channel_box->setToolTip(QStringLiteral(
            "Kanál, který stránka zobrazuje: ložisko u spojky (L1) nebo u převodovky (L2), "
            "směr horizontální (H), vertikální (V), axiální (A), nebo otáčková značka"));
        connect(page->channel_box, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this, page] {
                    // The page must derive its data from the new channel before it is drawn, since
                    // draw uses what record_changed stored, such as the envelope. This happens for
                    // a page out of view as well, which is then only marked stale.
                    page->record_changed(view_of(*page));
                    redraw_if_shown(page);
                });
    }
    connect(ui->comboBox_analysis_view, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] {
                analysis_->fill_setting();
                redraw_if_shown(analysis_);
            });
    for (QComboBox* box : {ui->comboBox_analysis_setting, analysis_->colors()})
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this] { redraw_if_shown(analysis_); });
    // A click on the kurtogram chooses the band under it.
    connect(analysis_->pane()->canvas, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) {
        if (analysis_->view() != AnalysisPage::View::Kurtogram || e->button() != Qt::LeftButton)
            return;
        vibsim::MplCanvas* c = analysis_->pane()->canvas;
        // A press on the margins or axis labels would convert to coordinates outside the plotted
        // range, so it is ignored.
        if (!c->axisRect()->rect().contains(e->pos())) return;
        analysis_->choose_at(c->xAxis->pixelToCoord(e->pos().x()),
                             c->yAxis->pixelToCoord(e->pos().y()));
        // The message gives the band as its centre and half its width: a bandwidth of 500 Hz reads
        // as ± 250 Hz.
        if (const auto& b = analysis_->chosen_band())
            emit saved(QStringLiteral("Zvoleno pásmo %1 ± %2\u00a0Hz (%3); „Použít pásmo“ z něj "
                                      "udělá pásmo obálky.")
                           .arg(vibsim::czech_number(std::round(b->centre)),
                                vibsim::czech_number(std::round(b->bandwidth / 2)),
                                AnalysisPage::band_text(*b)));
    });
    for (QComboBox* box : {ui->comboBox_spectrum_window, ui->comboBox_averaging})
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &PlotPages::analyser_changed);
    connect(ui->spinBox_averages, qOverload<int>(&QSpinBox::valueChanged), this,
            &PlotPages::analyser_changed);
    connect(ui->pushButton_average_reset, &QPushButton::clicked, this,
            &PlotPages::analyser_changed);
    connect(ui->pushButton_use_band, &QPushButton::clicked, this, [this] {
        if (analysis_->use_band()) emit envelope_band_chosen();
    });
}

// Marks the page stale and draws it only if its tab is current; otherwise page_chosen draws it
// later. Several controls can therefore change a hidden page at the cost of a single draw.
void PlotPages::redraw_if_shown(const PlotPage* page) {
    for (std::size_t k = 0; k < pages_.size(); ++k)
        if (pages_[k].get() == page) {
            pages_[k]->stale = true;
            if (ui->tabWidget->currentIndex() == static_cast<int>(k))
                redraw_page(static_cast<int>(k));
        }
}

PlotPages::~PlotPages() = default;

// Makes one toolbar for each page in the order of pages_, since switch_toolbar matches toolbars_
// to tabs by index. It needs the channel boxes from the constructor; the phase page has none and
// gets no channel selector.
void PlotPages::create_toolbars(QMainWindow* window) {
    for (const std::unique_ptr<PlotPage>& page : pages_) {
        auto* bar =
            new vibsim::NavigationToolbar(page->pane()->canvas, window, page->has_cursors());
        connect(bar, &vibsim::NavigationToolbar::failed, this, &PlotPages::failed);
        connect(bar, &vibsim::NavigationToolbar::saved, this, &PlotPages::saved);
        if (page->channel_box) {
            bar->addSeparator();
            bar->addWidget(new QLabel(QStringLiteral(" Kanál ")));
            bar->addWidget(page->channel_box);
        }
        window->addToolBar(bar);
        bar->move_readouts_to(ui->horizontalLayout_readouts);
        page->toolbar = bar;
        toolbars_.append(bar);
        // One hold for every page, shown on each page's toolbar.
        connect(bar->hold_action(), &QAction::toggled, this, [this](bool on) {
            hold_ = on;
            for (vibsim::NavigationToolbar* other : toolbars_) {
                // Without the blocker, each setChecked that changes a state would emit toggled and
                // run this handler again from within itself.
                const QSignalBlocker quiet(other->hold_action());
                other->hold_action()->setChecked(on);
            }
        });
    }
}

void PlotPages::switch_toolbar() {
    const int page = ui->tabWidget->currentIndex();
    for (int k = 0; k < toolbars_.size(); ++k) {
        toolbars_[k]->setVisible(k == page);
        // The readouts were moved out of the bar into the form's own layout, so hiding the bar
        // does not hide them and they are switched separately.
        toolbars_[k]->set_readouts_visible(k == page);
    }
}

void PlotPages::update_graph() {
    for (const std::unique_ptr<PlotPage>& page : pages_) page->stale = true;
    redraw_page(ui->tabWidget->currentIndex());
}

// A page that is not stale keeps the plot already on its canvas, along with any zoom.
void PlotPages::page_chosen(int page) {
    switch_toolbar();
    if (page >= 0 && page < static_cast<int>(pages_.size()) &&
        pages_[static_cast<std::size_t>(page)]->stale)
        redraw_page(page);
}

// Fills the indicator line and the zone mark from the view given. The reference channel of a
// realistic record takes its values from the record's label; everything else is computed from the
// samples. The overall velocity and the zone come from the label alone, so they are shown only for
// that reference channel.
void PlotPages::show_indicators(const LastCycle& last) {
    QLabel* zone = ui->label_zone;
    if (!last.y || last.y->empty()) {
        ui->label_indicators->clear();
        zone->hide();
        return;
    }
    // Three significant digits with a decimal comma: 0.01234 becomes "0,0123".
    const auto number = [](double v) { return QLocale(QLocale::Czech).toString(v, 'g', 3); };
    const bool units = PlotPage::with_units(last) && last.label;
    vibsim::Indicators in;
    // Another channel than the reference: its own indicators, of which the label knows none.
    const bool other = last.shown != vibsim::kReferenceChannel;
    if (units && !other) {
        const vibsim::RecordLabel& l = *last.label;
        in = {l.rms, l.peak, l.peak_peak, l.crest, l.kurtosis};
    } else {
        in = vibsim::indicators(last.y->data(), last.y->size());
    }
    // Empty without units. The text uses %2 twice, so the unit follows both the RMS and the peak.
    const QString unit = units ? QStringLiteral("\u00a0m/s²") : QString();
    QString text =
        // No line break between a name and its value.
        QStringLiteral(
            "RMS\u00a0%1%2 · špička\u00a0%3%2 · činitel\u00a0výkmitu\u00a0%4 · "
            "špičatost\u00a0%5")
            .arg(number(in.rms), unit, number(in.peak), number(in.crest), number(in.kurtosis));
    if (other)
        text += QStringLiteral(" · kanál\u00a0%1")
                    .arg(QString::fromUtf8(vibsim::channel_info(last.shown).label));
    if (!units || other) {
        ui->label_indicators->setText(text);
        zone->hide();
        return;
    }
    const vibsim::RecordLabel& l = *last.label;
    // (A word joiner keeps "mm/s" whole: a line may break after a slash.)
    text += QStringLiteral(" · celková rychlost\u00a0%1\u00a0mm/\u2060s\u00a0RMS (10–1000\u00a0Hz)")
                .arg(number(l.velocity_rms));
    ui->label_indicators->setText(text);
    if (zone_hidden_) {
        zone->hide();
        return;
    }
    // The zone as a coloured mark: A green, B yellow-green, C orange, D red.
    static const char* const colours[] = {"#2e7d32", "#9e9d24", "#ef6c00", "#c62828"};
    // The enum's value is clamped to 1–4 and shifted to 0–3, which keeps the colour index in
    // bounds and gives the letter: value 3 gives z = 2, hence "C" and the third colour.
    const int z = std::clamp(static_cast<int>(l.zone), 1, 4) - 1;
    zone->setText(
        QStringLiteral("Pásmo %1 · třída %2")
            .arg(QChar('A' + z))
            .arg(QString::fromLatin1(vibsim::class_name(last.inputs.realistic.machine_class))));
    zone->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; font-weight: bold; "
                                       "padding: 2px 8px; border-radius: 3px; }")
                            .arg(QString::fromLatin1(colours[z])));
    zone->setToolTip(
        QStringLiteral("Pásmo mohutnosti vibrací podle ISO 10816-1 (A nový stroj, B "
                       "neomezený provoz, C omezený provoz, D poškozující vibrace)"));
    zone->show();
}

// Brings each page's channel list in line with the record and keeps the user's choice where the
// new record still has that channel; otherwise the choice falls back to the reference channel.
void PlotPages::fill_channel_boxes(const LastCycle& last) {
    for (const std::unique_ptr<PlotPage>& page : pages_) {
        QComboBox* box = page->channel_box;
        if (!box) continue;
        bool same = box->count() == static_cast<int>(last.channel_ids.size());
        for (int i = 0; same && i < box->count(); ++i)
            same = box->itemData(i).toInt() == int(last.channel_ids[std::size_t(i)]);
        // An unchanged list is left alone. The count is tested too, because an empty box matches a
        // record without channels and still needs its reference entry.
        if (same && box->count() > 0) continue;
        const QVariant was = box->currentData();
        // Clearing and refilling change the current index, which would otherwise make the page
        // derive and draw in the middle of the update. PlotPages::record_changed informs the pages
        // afterwards.
        const QSignalBlocker quiet(box);
        box->clear();
        for (const vibsim::ChannelId c : last.channel_ids)
            box->addItem(QString::fromUtf8(vibsim::channel_info(c).label), int(c));
        if (last.channel_ids.empty())
            box->addItem(QString::fromUtf8(vibsim::channel_info(vibsim::kReferenceChannel).label),
                         int(vibsim::kReferenceChannel));
        const int at = box->findData(was.isValid() ? was : int(vibsim::kReferenceChannel));
        box->setCurrentIndex(at >= 0 ? at : box->findData(int(vibsim::kReferenceChannel)));
        box->setEnabled(box->count() > 1);
    }
}

// Gives the last record as the page's channel sees it: the loop's own record for the reference
// channel, or a copy with that channel's samples and spectrum. Pages on the same channel share one
// copy, so its spectrum is computed once a record. The reference points into the loop or into
// views_, so it must not be kept beyond the next record.
const LastCycle& PlotPages::view_of(const PlotPage& page) {
    const LastCycle& last = loop_.last();
    const vibsim::ChannelId c = page.channel();
    if (c == vibsim::kReferenceChannel || last.channel(c) == last.y) return last;
    auto [at, made] = views_.try_emplace(c);
    LastCycle& view = at->second;
    if (made) {
        view = last;
        // The copy keeps the label, which describes the reference channel; show_indicators relies
        // on this field to compute the values from the samples instead.
        view.shown = c;
        view.y = last.channel(c);
        view.temp = {view.t, view.y};
        std::vector<double> f, mag;
        channel_spectrum_.compute(*view.y, last.inputs.fs, f, mag);
        view.f_plot = std::make_shared<const std::vector<double>>(std::move(f));
        view.x_mag_plot = std::make_shared<const std::vector<double>>(std::move(mag));
    }
    return view;
}

// The order matters: the old views go first, or view_of would return the previous record's
// channels, and the boxes are filled before view_of reads the channel from them. Nothing is
// plotted here; update_graph does that.
void PlotPages::record_changed() {
    views_.clear();
    fill_channel_boxes(loop_.last());
    const int shown = ui->tabWidget->currentIndex();
    show_indicators(shown >= 0 && shown < static_cast<int>(pages_.size())
                        ? view_of(*pages_[std::size_t(shown)])
                        : loop_.last());
    for (const std::unique_ptr<PlotPage>& page : pages_) page->record_changed(view_of(*page));
}

bool PlotPages::graph_vertical_lines() { return spectrum_->graph_vertical_lines(loop_.last()); }

// The average restarts before the redraw, because draw shows the spectrum that reset_average
// leaves behind. Resetting also lets a record that was already averaged be added again as the
// first of the new average.
void PlotPages::analyser_changed() {
    spectrum_->reset_average(loop_.last());
    redraw_if_shown(spectrum_);
}

void PlotPages::redraw_page(int page) {
    if (page < 0 || page >= static_cast<int>(pages_.size())) return;
    PlotPage& p = *pages_[static_cast<std::size_t>(page)];
    p.stale = false;
    // "Podržet zobrazení": a view the toolbar zoomed or panned away from the page's own stays
    // over the next records, until the default view is asked for or a limit is typed.
    vibsim::MplCanvas* c = p.pane()->canvas;
    std::optional<vibsim::PlotView> held;
    // The comparison has to come before draw, which replaces the limits. A view counts as zoomed
    // when it differs from the one the last draw gave: with a default of 0–500 Hz, a canvas at
    // 100–200 Hz is held.
    if (hold_ && p.default_view && c->view() != *p.default_view) held = c->view();
    p.draw(view_of(p));
    show_indicators(view_of(p));
    // Stored before the held view is put back, so that the canvas still differs from the default
    // at the next record and the zoom goes on being held.
    p.default_view = c->view();
    if (held) {
        c->set_view(*held);
        if (p.toolbar) p.toolbar->record_view();  // one step back is the page's own view
    }
}

void PlotPages::clear_cursors() {
    for (const std::unique_ptr<PlotPage>& page : pages_) page->pane()->canvas->clear_cursor();
}

// Without a default view redraw_page holds nothing, so each page's next draw shows its own limits
// even while hold is on. The canvases themselves are not touched here.
void PlotPages::drop_held_views() {
    for (const std::unique_ptr<PlotPage>& page : pages_) page->default_view.reset();
}
