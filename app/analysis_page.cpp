/*
 * Draws one of five analyses of the last cycle's record on one canvas. The menu's index picks a
 * row of a static table, and draw() resets what the previous view left before calling the row's
 * drawing method. fill_setting() loads the setting and colour boxes for the current row; the
 * drawing methods read those boxes' item data, so it has to run after a change of view and before
 * the next draw. The kurtogram keeps its map and chosen band after drawing, for the read-out, for
 * clicks and for use_band().
 */
#include "analysis_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "czech_number.h"
#include "form_binding.h"
#include "ui_gui.h"

namespace {

// The 'g' format counts significant digits, not decimals: with three, 3.2149 gives "3,21" and
// 12.345 gives "12,3".
QString number(double v, int digits = 3) {
    return QLocale(QLocale::Czech).toString(v, 'g', digits);
}

// A level of the kurtogram as it is written: 0, 1, 1,6, 2, 2,6 ...
QString level_text(double level) {
    // One decimal is written first, so ",0" can stand only at the end: 2.0 gives "2,0" and then
    // "2", while 1.585 stays "1,6".
    return QLocale(QLocale::Czech).toString(level, 'f', 1).replace(QStringLiteral(",0"), QString());
}

}  // namespace

// The order of the rows is the order of the menu: the constructor adds the items in it and row()
// turns the menu's index back into a row. Moving a row here therefore moves both together.
const std::vector<AnalysisPage::ViewRow>& AnalysisPage::views() {
    auto numbers = [](std::initializer_list<int> values) {
        std::vector<std::pair<QString, int>> c;
        for (const int v : values) c.emplace_back(QString::number(v), v);
        return c;
    };
    // first_choice is an index into the choices, not a value: 3 picks level 6, 2 picks a window of
    // 1024 samples and 1 picks 64 samples a turn. Adding a choice in front of it shifts the
    // default.
    static const std::vector<ViewRow> rows = {
        // Levels 3 to 8; 6, the published default.
        {View::Kurtogram, "Kurtogram", "pásmo rázů", "Úroveň", numbers({3, 4, 5, 6, 7, 8}), 3,
         &AnalysisPage::draw_kurtogram},
        {View::Spectrogram, "Spektrogram", "rozběh", "Okno [vzorků]",
         numbers({256, 512, 1024, 2048, 4096}), 2, &AnalysisPage::draw_spectrogram},
        {View::Orders, "Řádové spektrum", "čáry vázané na otáčky", "Vzorků na otáčku",
         numbers({32, 64, 128, 256, 512}), 1, &AnalysisPage::draw_orders},
        {View::Cepstrum, "Kepstrum", "rodiny čar", nullptr, {}, 0, &AnalysisPage::draw_cepstrum},
        {View::Synchronous,
         "Synchronní průměr",
         "co se točí s hřídelí",
         "Hřídel",
         {{QStringLiteral("vstupní (pastorek)"), 0}, {QStringLiteral("výstupní (kolo)"), 1}},
         0,
         &AnalysisPage::draw_synchronous},
    };
    return rows;
}

QString AnalysisPage::menu_tip() {
    QStringList items;
    for (const ViewRow& r : views())
        items << QString::fromUtf8(r.name).toLower() + QStringLiteral(" (") +
                     QString::fromUtf8(r.shows) + QStringLiteral(")");
    return QStringLiteral("Pohled analytika na záznam: ") + items.join(QStringLiteral(", "));
}

// The menu is filled and colors_ created before the closing fill_setting(), which reads the
// current row and dereferences colors_.
AnalysisPage::AnalysisPage(Ui::MainWindow* form_ui, const FormBinding& form)
    : PlotPage(form_ui, form, form_ui->MplWidget_4, false) {
    QComboBox* menu = ui->comboBox_analysis_view;
    {
        // clear() and the first addItem() both change the current index; the blocker keeps slots
        // already connected to the menu from running while the page is half built.
        const QSignalBlocker quiet(menu);
        menu->clear();
        for (const ViewRow& r : views()) menu->addItem(QString::fromUtf8(r.name));
    }
    menu->setToolTip(menu_tip());
    // The menu names its view itself, as wide as a short name: a narrow window (1024 px) keeps
    // the plot its width with the panel beside it.
    menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    menu->setMinimumContentsLength(10);
    ui->label_analysis_view->hide();
    // The colour maps' range: the spectrogram's top decibels, the kurtogram's scale fixed so
    // that records compare (or to each map's own largest value).
    colors_ = new QComboBox(ui->tab_analysis);
    colors_->setObjectName(QStringLiteral("comboBox_analysis_colors"));
    colors_->setToolTip(QStringLiteral(
        "Rozsah barev: u spektrogramu kolik decibelů pod nejvyšší hodnotou barvy pokrývají, u "
        "kurtogramu horní mez stupnice (pevná mez dovolí záznamy porovnat)"));
    colors_label_ = new QLabel(QStringLiteral("Rozsah barev"), ui->tab_analysis);
    // A row of its own beneath the view's: the first row stays within a narrow window.
    auto* row = new QHBoxLayout;
    row->addWidget(colors_label_);
    row->addWidget(colors_);
    row->addStretch(1);
    // Index 1 puts the row right after the layout's first item. The layout takes ownership of it,
    // and the two widgets in it belong to the tab.
    ui->verticalLayout_tab_analysis->insertLayout(1, row);
    fill_setting();
}

// An empty menu reports index -1; the clamp turns it into 0, so a valid row comes back in every
// case.
const AnalysisPage::ViewRow& AnalysisPage::row() const {
    const int n = static_cast<int>(views().size());
    return views()[static_cast<std::size_t>(
        std::clamp(ui->comboBox_analysis_view->currentIndex(), 0, n - 1))];
}

AnalysisPage::View AnalysisPage::view() const { return row().view; }

// Starts from the row's default each time, so a setting picked earlier in a view is not remembered
// after leaving it. Both boxes are filled with their signals blocked: the plot changes only when
// the caller draws again.
void AnalysisPage::fill_setting() {
    QComboBox* box = ui->comboBox_analysis_setting;
    const QSignalBlocker quiet(box);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->clear();
    const ViewRow& r = row();
    // The number travels as the item's data, apart from its text: the drawing methods read 0 or 1
    // for the shafts, whatever the wording shown.
    for (const auto& [text, value] : r.choices) box->addItem(text, value);
    if (!r.choices.empty()) box->setCurrentIndex(r.first_choice);
    const QString label = r.setting ? QString::fromUtf8(r.setting) : QString();
    ui->label_analysis_setting->setText(label);
    ui->label_analysis_setting->setVisible(!label.isEmpty());
    box->setVisible(!label.isEmpty());
    ui->pushButton_use_band->setVisible(view() == View::Kurtogram);
    ui->pushButton_use_band->setEnabled(chosen_.has_value());
    const QSignalBlocker quiet_colors(colors_);
    // Cleared for every view and refilled just for the two colour maps, so an empty box below
    // means the view has no colour range and both widgets are hidden.
    colors_->clear();
    if (view() == View::Spectrogram) {
        for (int db : {20, 40, 60, 80, 120})
            colors_->addItem(QStringLiteral("%1\u00a0dB").arg(db), db);
        colors_->setCurrentIndex(3);  // 80 dB: an ideal record's floor lies far below its lines
    } else if (view() == View::Kurtogram) {
        // The value 0 means no fixed top, and draw_kurtogram() then keeps the map's own maximum.
        // As the first item added to an empty box it also becomes the current one.
        colors_->addItem(QStringLiteral("0 až nejvyšší"), 0);
        for (int top : {1, 2, 5, 10, 20}) colors_->addItem(QStringLiteral("0 až %1").arg(top), top);
    }
    const bool map = colors_->count() > 0;
    colors_->setVisible(map);
    colors_label_->setVisible(map);
}

// Takes the label's tacho if it has one. Otherwise a tacho is made for constant speed over t_max,
// at the label's f0c or, without a label, at the input f0.
std::vector<double> AnalysisPage::tacho_of(const LastCycle& last) {
    if (last.label && !last.label->tacho.empty()) return last.label->tacho;
    const double f0c = last.label ? last.label->f0c : last.inputs.f0;
    return vibsim::constant_speed_tacho(f0c, last.inputs.t_max);
}

// A record that is missing or shorter than two samples skips the view's own drawing, but the
// canvas is still titled and redrawn.
void AnalysisPage::draw(const LastCycle& last) {
    const ViewRow& r = row();
    vibsim::MplCanvas* c = begin(QString::fromUtf8(r.name), QString(), QString());
    c->yAxis->setTicker(
        QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));  // the kurtogram's levels gone
    // With the map gone, band_at() returns none, so a click on another view cannot choose a band.
    // chosen_ and picked_ stay, which lets a picked band outlive a visit to another view.
    map_.reset();
    c->reading = nullptr;  // the axes' own read-out, unless the view has its own
    if (last.y && last.y->size() >= 2) (this->*r.draw)(last, c);
    // Set after the view has drawn, since draw_kurtogram() is what gives chosen_ its value.
    ui->pushButton_use_band->setEnabled(view() == View::Kurtogram && chosen_.has_value());
    c->draw();
}

void AnalysisPage::draw_kurtogram(const LastCycle& last, vibsim::MplCanvas* c) {
    const std::vector<double>& y = *last.y;
    const int fs = last.inputs.fs;
    const int top = vibsim::max_kurtogram_level(y.size());
    // A short record lowers the level: a choice of 6 with room for 4 computes 4. Below 1 there is
    // nothing to split, and only the title says so.
    const int level = std::min(ui->comboBox_analysis_setting->currentData().toInt(), top);
    c->set_xlabel(QStringLiteral("Frekvence [Hz]"));
    c->set_ylabel(QStringLiteral("Úroveň"));
    if (level < 1) {
        c->set_title(QStringLiteral("Kurtogram: záznam je na rozklad do pásem příliš krátký"));
        return;
    }
    // Kept as a member because the pointer read-out and clicks use the map after this method has
    // returned, and same_band() and show_chosen() below need the new one already in place.
    map_ = kurtogram_.compute(y.data(), y.size(), fs, level);
    const vibsim::Kurtogram& k = *map_;
    // Every row's band count divides 3 x 2^level: each band is whole columns; level 0 on top.
    const int nx = 3 << level, ny = static_cast<int>(k.rows.size());
    std::vector<double> cells(static_cast<std::size_t>(nx * ny));
    QSharedPointer<QCPAxisTickerText> ticks(new QCPAxisTickerText);
    for (int r = 0; r < ny; ++r) {
        const std::vector<double>& row = k.rows[static_cast<std::size_t>(r)];
        // Cell rows count from the bottom, map rows from level 0, hence the flip: with five rows,
        // r = 0 goes to iy = 4, the top. show_chosen() and band_at() use the same flip and must
        // change with it.
        const int iy = ny - 1 - r;
        // Integer division spreads each band over its columns: at level 3 there are 24 columns, so
        // a row of 4 bands gives columns 0 to 5 to band 0 and 6 to 11 to band 1.
        for (int ix = 0; ix < nx; ++ix)
            cells[static_cast<std::size_t>(ix + nx * iy)] =
                row[static_cast<std::size_t>(ix) * row.size() / static_cast<std::size_t>(nx)];
        // Each row is one unit tall, so the half puts the label at its middle.
        ticks->addTick(iy + 0.5, level_text(k.levels[static_cast<std::size_t>(r)]));
    }
    c->color_map(nx, ny, QCPRange(0, fs / 2.0), QCPRange(0, ny), cells,
                 QStringLiteral("Spektrální špičatost"));
    c->yAxis->setTicker(ticks);
    // Its rows are levels, not values: the read-out names the band under the pointer.
    c->reading = [this](double f, double row) {
        const std::optional<vibsim::KurtogramBand> b = band_at(f, row);
        return b ? QStringLiteral("Frekvence %1\u00a0Hz · ").arg(vibsim::czech_number(f, 6)) +
                       band_text(*b)
                 : QString();
    };
    c->set_limits(vibsim::AxisRange{0.0, fs / 2.0}, vibsim::AxisRange{0.0, double(ny)});
    // Has to come before chosen_ is overwritten, as same_band() looks up the old band in the new
    // map. If it isn't there, picked_ falls back to false and later records follow their own best
    // band again.
    std::optional<vibsim::KurtogramBand> kept = picked_ ? same_band() : std::nullopt;
    picked_ = kept.has_value();
    chosen_ = kept ? *kept : k.best;
    // Impulsive bands stand out above 0; a band below (a steady line's) shows as none. The
    // top is the map's largest value or the one chosen.
    QCPRange range = c->map()->dataRange();
    range.lower = 0;
    if (colors_->currentData().toInt() > 0) range.upper = colors_->currentData().toInt();
    // With no band above 0 the range would be empty or upside down; 1 gives the scale a valid top.
    if (range.upper <= 0) range.upper = 1;
    c->map()->setDataRange(range);
    c->set_title(QStringLiteral("Kurtogram: nejvyšší K %1 v pásmu %2 ± %3\u00a0Hz")
                     .arg(number(k.best.kurtosis, 2),
                          vibsim::czech_number(std::round(k.best.centre)),
                          vibsim::czech_number(std::round(k.best.bandwidth / 2))));
    show_chosen(c);
}

// Outlines the chosen band's cell, or clears the outline when there is no map or band. A band
// centred on 1000 Hz and 500 Hz wide starts at 750 Hz and is one row tall. The level is matched by
// exact equality.
void AnalysisPage::show_chosen(vibsim::MplCanvas* c) {
    if (!map_ || !chosen_) {
        c->outline(std::nullopt);
        return;
    }
    const std::size_t ny = map_->rows.size();
    for (std::size_t r = 0; r < ny; ++r)
        if (map_->levels[r] == chosen_->level) {
            const double iy = static_cast<double>(ny - 1 - r);
            c->outline(QRectF(chosen_->centre - chosen_->bandwidth / 2, iy, chosen_->bandwidth, 1));
        }
}

// Finds the row of the same level, then the band's index from its lower edge; without such a row
// the result is none.
std::optional<vibsim::KurtogramBand> AnalysisPage::same_band() const {
    if (!map_ || !chosen_) return std::nullopt;
    for (std::size_t r = 0; r < map_->rows.size(); ++r) {
        if (map_->levels[r] != chosen_->level) continue;
        const std::size_t bands = map_->rows[r].size();
        const double width = map_->fs / 2.0 / static_cast<double>(bands);
        const double lo = chosen_->centre - chosen_->bandwidth / 2;
        // Rounding absorbs floating-point error in the edge. At fs 16 000 a row of 8 bands is 1000
        // Hz wide each, so a band from 2000 Hz has index 2; at fs 32 000 the width is 2000 Hz and
        // the match fails.
        const double b = std::round(lo / width);
        // The same edges at this rate, or it is another band.
        if (b < 0 || b >= static_cast<double>(bands) ||
            std::abs(width - chosen_->bandwidth) > 1e-9 * width)
            return std::nullopt;
        return map_->band(r, static_cast<std::size_t>(b));
    }
    return std::nullopt;
}

// Undoes the drawing's flip and column layout. With five rows, a height of 4.3 gives iy = 4 and so
// r = 0. Points beyond the map's edges take the nearest band.
std::optional<vibsim::KurtogramBand> AnalysisPage::band_at(double f, double row) const {
    if (!map_ || map_->rows.empty()) return std::nullopt;
    const auto ny = static_cast<long>(map_->rows.size());
    const long iy = std::clamp(static_cast<long>(std::floor(row)), 0L, ny - 1);
    const auto r = static_cast<std::size_t>(ny - 1 - iy);
    const std::size_t bands = map_->rows[r].size();
    const double width = map_->fs / 2.0 / static_cast<double>(bands);
    // Clamped while still a double, because converting a negative value to an unsigned type is
    // undefined. With 4 bands of 2000 Hz, 4500 Hz gives band 2, and 8000 Hz, the upper edge
    // itself, gives 3 instead of 4.
    const auto b = static_cast<std::size_t>(
        std::clamp(std::floor(f / width), 0.0, static_cast<double>(bands - 1)));
    return map_->band(r, b);
}

QString AnalysisPage::band_text(const vibsim::KurtogramBand& b) {
    return QStringLiteral("úroveň %1 · pásmo %2–%3\u00a0Hz · špičatost %4")
        .arg(level_text(b.level), vibsim::czech_number(std::round(b.centre - b.bandwidth / 2)),
             vibsim::czech_number(std::round(b.centre + b.bandwidth / 2)), number(b.kurtosis));
}

// Without a map nothing changes. Otherwise picked_ makes the next draws look for this band again,
// and only the outline is renewed, with no new computation.
void AnalysisPage::choose_at(double f, double row) {
    const std::optional<vibsim::KurtogramBand> b = band_at(f, row);
    if (!b) return;
    chosen_ = b;
    picked_ = true;
    show_chosen(pane()->canvas);
    pane()->canvas->replot();
    ui->pushButton_use_band->setEnabled(true);
}

// Rounds outwards so that the fields cover the whole band: 7466.67 to 8533.33 Hz becomes 7466 to
// 8534. The lower edge never goes below 0.
bool AnalysisPage::use_band() {
    if (!chosen_) return false;
    const double lo = std::max(0.0, std::floor(chosen_->centre - chosen_->bandwidth / 2));
    const double hi = std::ceil(chosen_->centre + chosen_->bandwidth / 2);
    ui->lineEdit_env_lo->setText(QString::number(lo, 'f', 0));
    ui->lineEdit_env_hi->setText(QString::number(hi, 'f', 0));
    return true;
}

void AnalysisPage::draw_spectrogram(const LastCycle& last, vibsim::MplCanvas* c) {
    const vibsim::Row shown = record_in_quantity(last);
    const std::vector<double>& y = *shown;
    const int fs = last.inputs.fs;
    // The window is cut to the record's length, which also keeps the unsigned y.size() - length
    // below from wrapping around.
    const auto length = std::min<std::size_t>(
        static_cast<std::size_t>(ui->comboBox_analysis_setting->currentData().toInt()), y.size());
    // 75 % overlap, or less where the frames would outnumber what a screen shows.
    const double frames_at_75 = static_cast<double>(y.size() - length) / (length / 4.0) + 1;
    // Spreads about 1500 frames over a long record. For 1 000 000 samples and a window of 1024, 75
    // % would give some 3900 frames, so the overlap drops to about 0.35. For 4 000 000 the formula
    // turns negative and 0 is used, which lets the frames exceed 1500.
    const double overlap =
        frames_at_75 > 1500 ? std::max(0.0, 1 - (y.size() - length) / (1499.0 * length)) : 0.75;
    const vibsim::SpectrogramFrames& s =
        spectrogram_.compute(y.data(), y.size(), fs, length, overlap);
    // Transposes the result: mag holds all bins of one frame together, while the colour map wants
    // all frames of one bin together.
    std::vector<double> cells(s.frames * s.bins);
    for (std::size_t j = 0; j < s.frames; ++j)
        for (std::size_t k = 0; k < s.bins; ++k)
            cells[j + s.frames * k] = vibsim::decibels(s.mag[j * s.bins + k], -200);
    // A single frame has no neighbour to measure the step from, so its own duration stands in:
    // 1024 samples at 16 000 Hz are 0.064 s.
    const double dt = s.frames > 1 ? s.t[1] - s.t[0] : static_cast<double>(length) / fs;
    // The ranges are the cells' outer edges, half a step beyond the first and last centres, so
    // that each cell is centred on its time and frequency.
    const QCPRange x(s.t.front() - dt / 2, s.t.back() + dt / 2);
    const QCPRange f(-s.df / 2, (static_cast<double>(s.bins) - 0.5) * s.df);
    c->color_map(static_cast<int>(s.frames), static_cast<int>(s.bins), x, f, cells,
                 value_label(last, true));
    // The colours over the top decibels chosen.
    QCPRange range = c->map()->dataRange();
    const int span = colors_->currentData().toInt() > 0 ? colors_->currentData().toInt() : 80;
    // Never reaches below the data's own minimum: with a top of -10 dB and a span of 80 the scale
    // starts at -90, or at -60 if nothing lies lower.
    range.lower = std::max(range.lower, range.upper - span);
    c->map()->setDataRange(range);
    c->set_xlabel(QStringLiteral("Čas [s]"));
    c->set_ylabel(QStringLiteral("Frekvence [Hz]"));
    c->set_title(QStringLiteral("Spektrogram: okno %1 vzorků (Hann), překrytí %2 %")
                     .arg(length)
                     .arg(std::lround(overlap * 100)));
    c->set_limits(vibsim::AxisRange{x.lower, x.upper}, vibsim::AxisRange{0.0, fs / 2.0});
}

// Resamples by the tacho to per_turn samples a turn, so the axis counts multiples of the shaft's
// speed rather than hertz.
void AnalysisPage::draw_orders(const LastCycle& last, vibsim::MplCanvas* c) {
    const vibsim::Row shown = record_in_quantity(last);
    const std::vector<double>& y = *shown;
    const auto per_turn =
        static_cast<std::size_t>(ui->comboBox_analysis_setting->currentData().toInt());
    std::vector<double> orders, mag;
    orders_.compute(y.data(), y.size(), last.inputs.fs, tacho_of(last), per_turn, orders, mag);
    c->set_xlabel(QStringLiteral("Řád [× otáčková frekvence]"));
    // Indexed by the numeric value of convention(), so the order of these texts has to follow that
    // enumeration.
    static const char* const conventions[] = {"0-špička", "RMS", "špička-špička"};
    c->set_ylabel(
        with_units(last)
            ? QStringLiteral("%1, %2").arg(
                  value_label(last), QString::fromUtf8(conventions[static_cast<int>(convention())]))
            : value_label(last));
    // The lines in the convention chosen (a line's peak, RMS or peak-to-peak).
    if (with_units(last))
        vibsim::spectrum_as(vibsim::Quantity::Acceleration, convention(), 0.0, orders.data(),
                            mag.data(), mag.size(), mag.data());
    // Also protects orders[1], which the title reads further down.
    if (orders.size() < 2) {
        c->set_title(QStringLiteral("Řádové spektrum: záznam nemá ani dvě otáčky"));
        return;
    }
    c->plot(orders, mag, 1);
    // The orders of the characteristic frequencies: 1x and 2x, the bearing's, the mesh.
    if (last.label && last.label->f0c > 0) {
        const vibsim::RecordLabel& l = *last.label;
        const struct {
            double f;
            const char* color;
            const char* name;
        } marks[] = {{l.f0c, "gold", "1×"},        {2 * l.f0c, "goldenrod", "2×"},
                     {l.bpfo, "blue", "BPFO"},     {l.bpfi, "cyan", "BPFI"},
                     {l.bsf, "darkviolet", "BSF"}, {l.ftf, "deeppink", "FTF"},
                     {l.f_mesh, "peru", "Zubová"}};
        // Drops frequencies that are zero and orders at or above half the samples a turn. A line
        // at order 20 shows with 64 samples a turn (limit 32) but not with 32 (limit 16).
        for (const auto& m : marks)
            if (m.f > 0 && m.f / l.f0c < per_turn / 2.0)
                c->axvline({m.f / l.f0c, m.color, true, m.name});
        c->show_legend_upper_right();
    }
    // The spacing of the orders is one over the number of turns: a step of 0.02 means 50 turns.
    c->set_title(QStringLiteral("Řádové spektrum: otáček %1, vzorků na otáčku %2")
                     .arg(static_cast<qulonglong>(std::lround(1 / orders[1])))
                     .arg(per_turn));
    c->set_limits(vibsim::AxisRange{0.0, orders.back()}, std::nullopt);
}

// Works on last.y itself, not on record_in_quantity() as the spectrogram, orders and synchronous
// average do.
void AnalysisPage::draw_cepstrum(const LastCycle& last, vibsim::MplCanvas* c) {
    const std::vector<double>& y = *last.y;
    const int fs = last.inputs.fs;
    std::vector<double> q, cep;
    cepstrum_.compute(y.data(), y.size(), fs, q, cep);
    c->set_xlabel(QStringLiteral("Kvefrence [s]"));
    c->set_ylabel(QStringLiteral("Kepstrum"));
    // The first two milliseconds hold the spectrum's overall shape, far above the rahmonics.
    const auto first = std::min(q.size() - 1, static_cast<std::size_t>(std::ceil(0.002 * fs)));
    // At 16 000 Hz first is 32, the sample at 2 ms.
    c->plot(q, cep, first);
    if (last.label && last.label->f0c > 0) {
        const vibsim::RecordLabel& l = *last.label;
        // Quefrency is a time, so a shaft is marked at its period: 25 Hz stands at 0.04 s.
        c->axvline({1 / l.f0c, "gold", true, "Otáčka hřídele"});
        if (l.f_gear > 0) c->axvline({1 / l.f_gear, "sandybrown", true, "Otáčka kola"});
        c->show_legend_upper_right();
    }
    // Five of the longest period's rahmonics, within half the record.
    double upper = std::min(q.back(), last.inputs.t_max / 2);
    // For a wheel at 10 Hz the axis ends at 0.5 s, unless half the record or the last quefrency
    // comes sooner.
    if (last.label && last.label->f_gear > 0) upper = std::min(upper, 5 / last.label->f_gear);
    c->set_title(QStringLiteral("Kepstrum"));
    c->set_limits(vibsim::AxisRange{0.0, upper}, std::nullopt);
}

// Averages the record over whole turns of one shaft, so that what repeats with that shaft remains
// and the rest tends to cancel.
void AnalysisPage::draw_synchronous(const LastCycle& last, vibsim::MplCanvas* c) {
    const vibsim::Row shown = record_in_quantity(last);
    const std::vector<double>& y = *shown;
    const bool output = ui->comboBox_analysis_setting->currentData().toInt() == 1;
    const vibsim::GearboxSpecs& g = last.inputs.gearbox;
    // Turns of the chosen shaft per turn of the input: 20 teeth driving 40 give 0.5. A gear count
    // of 0 falls back to 1 and avoids the division.
    const double ratio = output && g.gear > 0 ? static_cast<double>(g.pinion) / g.gear : 1.0;
    constexpr std::size_t kPerTurn = 512;
    std::size_t turns = 0;
    const std::vector<double> avg = vibsim::synchronous_average(
        y.data(), y.size(), last.inputs.fs, tacho_of(last), ratio, kPerTurn, &turns);
    c->set_xlabel(QStringLiteral("Úhel [°]"));
    c->set_ylabel(value_label(last));
    if (avg.empty()) {
        c->set_title(QStringLiteral("Synchronní průměr: záznam nemá ani jednu celou otáčku"));
        return;
    }
    std::vector<double> angle(avg.size());
    // Uses the same kPerTurn as the averaging, or the angles would be wrong: sample 128 of 512
    // lies at 90°.
    for (std::size_t k = 0; k < angle.size(); ++k) angle[k] = 360.0 * k / kPerTurn;
    c->plot(angle, avg);
    c->set_title(
        QStringLiteral("Synchronní průměr %1, otáček: %2")
            .arg(output ? QStringLiteral("výstupního kola") : QStringLiteral("vstupního hřídele"))
            .arg(turns));
    c->set_limits(vibsim::AxisRange{0.0, 360.0}, std::nullopt);
}
