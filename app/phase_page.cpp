/*
 * Draws the phase page from the last record: a table of the 1× and 2× amplitude and phase of the
 * vibration channels, and an orbit of one channel against another. Both rest on the tacho's
 * pulses, which draw() extracts once and hands on. It then refills the axis boxes, fills the
 * table, reads the chosen channels back from the boxes and plots them. The table is filled even
 * when the record has too few pulses for an orbit.
 */
#include "phase_page.h"

#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "phase_table.h"
#include "ui_gui.h"

namespace {

// The position is the meaning: draw() takes index 0 as order 1, index 1 as order 2 and index 2 as
// the raw signal, so a new filter must keep this order or change the test there.
const QString kPhaseFilters[] = {QStringLiteral("1× (synchronně filtrováno)"),
                                 QStringLiteral("2× (synchronně filtrováno)"),
                                 QStringLiteral("surový signál")};

// The tacho's pulses of a record: the edges of its tacho channel.
std::vector<double> pulses_of(const LastCycle& last, double step) {
    for (std::size_t k = 0; k < last.channel_ids.size(); ++k)
        if (last.channel_ids[k] == vibsim::ChannelId::Tacho && last.channels[k])
            return vibsim::tacho_edges(last.channels[k]->data(), last.channels[k]->size(), step);
    // No tacho channel, or one without data, gives an empty list, which draw() reports as a record
    // without a speed mark.
    return {};
}

}  // namespace

PhasePage::PhasePage(Ui::MainWindow* form_ui, const FormBinding& form)
    : PlotPage(form_ui, form, form_ui->MplWidget_5, false) {
    QTableWidget* t = ui->tableWidget_phase;
    // Column 0 is the channel, then come pairs of amplitude and phase, one pair for each order.
    // Setting the labels also creates the header items that fill_table() later renames.
    t->setColumnCount(5);
    t->setHorizontalHeaderLabels({QStringLiteral("Kanál"), QStringLiteral("1×"),
                                  QStringLiteral("fáze 1× [°]"), QStringLiteral("2×"),
                                  QStringLiteral("fáze 2× [°]")});
    t->verticalHeader()->hide();
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    for (const QString& f : kPhaseFilters) ui->comboBox_orbit_filter->addItem(f);
}

void PhasePage::fill_choices(const LastCycle& last) {
    // Both orbit axes offer the vibration channels; kept as chosen while the record has them.
    for (QComboBox* box : {ui->comboBox_orbit_x, ui->comboBox_orbit_y}) {
        const QVariant was = box->currentData();
        // Clearing and refilling move the current index; blocked, these moves do not reach the
        // listeners as if the user had chosen another channel.
        const QSignalBlocker quiet(box);
        box->clear();
        for (const vibsim::ChannelId c : last.channel_ids)
            if (!vibsim::channel_info(c).tacho)
                box->addItem(QString::fromUtf8(vibsim::channel_info(c).label), int(c));
        const int at = box->findData(was);
        const int preferred = box->findData(
            int(box == ui->comboBox_orbit_x ? vibsim::ChannelId::DeH : vibsim::ChannelId::DeV));
        // The earlier choice wins, then DeH for x or DeV for y, then the first entry: a preferred
        // channel that is missing gives -1, which max turns into 0.
        box->setCurrentIndex(at >= 0 ? at : std::max(preferred, 0));
    }
}

void PhasePage::fill_table(const LastCycle& last, const std::vector<double>& pulses, double step) {
    QTableWidget* t = ui->tableWidget_phase;
    // Dropping the rows deletes their items, so each record starts from an empty table.
    t->setRowCount(0);
    const QString unit = with_units(last) ? QStringLiteral(" [m/s²]") : QString();
    t->horizontalHeaderItem(1)->setText(QStringLiteral("1×") + unit);
    t->horizontalHeaderItem(3)->setText(QStringLiteral("2×") + unit);
    const QLocale czech(QLocale::Czech);
    for (std::size_t k = 0; k < last.channel_ids.size(); ++k) {
        const vibsim::ChannelInfo& c = vibsim::channel_info(last.channel_ids[k]);
        if (c.tacho || !last.channels[k]) continue;
        // The row is counted separately from k because the tacho and channels without data are
        // skipped.
        const int row = t->rowCount();
        t->insertRow(row);
        auto* name = new QTableWidgetItem(QString::fromUtf8(c.label));
        name->setToolTip(QString::fromUtf8(c.czech));
        t->setItem(row, 0, name);
        for (int order = 1; order <= 2; ++order) {
            const vibsim::OrderPhasor p = vibsim::order_phasor(
                last.channels[k]->data(), last.channels[k]->size(), step, pulses, order);
            // Three significant digits with a decimal comma: 0.012345 reads 0,0123. The phase is
            // rounded to whole degrees.
            auto* a = new QTableWidgetItem(czech.toString(p.amplitude, 'g', 3));
            auto* f = new QTableWidgetItem(czech.toString(std::round(p.lag_deg)));
            a->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            f->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Order 1 fills columns 1 and 2, order 2 columns 3 and 4.
            t->setItem(row, 2 * order - 1, a);
            t->setItem(row, 2 * order, f);
        }
    }
    // As wide as its columns, the orbit taking the rest.
    t->resizeColumnsToContents();
    // The columns alone are not enough: the frame counts on both sides, and a visible scroll bar
    // would cover part of the last column.
    t->setFixedWidth(t->horizontalHeader()->length() + 2 * t->frameWidth() +
                     (t->verticalScrollBar()->isVisible() ? t->verticalScrollBar()->width() : 0));
}

void PhasePage::draw(const LastCycle& last) {
    const bool any = last.t && last.t->size() > 1 && !last.channel_ids.empty();
    // The step comes from the first two times and is used for the whole record, so the samples
    // must be evenly spaced; hence the demand for at least two.
    const double step = any ? (*last.t)[1] - (*last.t)[0] : 0.0;
    const std::vector<double> pulses = any ? pulses_of(last, step) : std::vector<double>{};
    // Must come before the boxes are read below, so that the chosen channels belong to this record
    // and not to the previous one.
    fill_choices(last);
    fill_table(last, pulses, step);
    const vibsim::ChannelId cx =
        static_cast<vibsim::ChannelId>(ui->comboBox_orbit_x->currentData().toInt());
    const vibsim::ChannelId cy =
        static_cast<vibsim::ChannelId>(ui->comboBox_orbit_y->currentData().toInt());
    const int filter = ui->comboBox_orbit_filter->currentIndex();
    const QString unit = with_units(last) ? QStringLiteral(" [m/s²]") : QString();
    vibsim::MplCanvas* c = begin(QStringLiteral("Orbita %1 – %2")
                                     .arg(QString::fromUtf8(vibsim::channel_info(cx).label),
                                          QString::fromUtf8(vibsim::channel_info(cy).label)),
                                 QString::fromUtf8(vibsim::channel_info(cx).label) + unit,
                                 QString::fromUtf8(vibsim::channel_info(cy).label) + unit);
    // Two pulses bound one revolution; with fewer there are no angles to draw over, and the title
    // says which case it is.
    if (pulses.size() < 2 || ui->comboBox_orbit_x->count() == 0) {
        c->set_title(pulses.empty() ? QStringLiteral("Orbita: záznam nemá otáčkovou značku")
                                    : QStringLiteral("Orbita: záznam je kratší než dvě otáčky"));
        c->draw();
        return;
    }
    // Receives the index of the first sample that theta covers; the raw trace starts there to stay
    // on the same revolutions.
    std::size_t first = 0;
    const std::vector<double> theta =
        vibsim::revolution_angles(last.t->size(), step, pulses, first);
    // Both axes are computed over the same theta, so their points pair up sample by sample. A
    // filtered trace is rebuilt from the channel's phasor at that order, not cut from the signal.
    auto trace = [&](vibsim::ChannelId id) {
        const vibsim::Row y = last.channel(id);
        if (filter < 2) {
            const double order = filter + 1;
            return vibsim::order_line(
                theta, order, vibsim::order_phasor(y->data(), y->size(), step, pulses, order));
        }
        // The raw signal over the same revolutions, about its mean.
        std::vector<double> v(y->begin() + static_cast<std::ptrdiff_t>(first),
                              y->begin() + static_cast<std::ptrdiff_t>(first + theta.size()));
        double mean = 0;
        for (double x : v) mean += x;
        // Removing the mean centres the raw orbit on zero: 3, 5, 4 becomes -1, 1, 0. The lower
        // bound of 1 avoids dividing by zero when there are no samples.
        mean /= static_cast<double>(std::max<std::size_t>(v.size(), 1));
        for (double& x : v) x -= mean;
        return v;
    };
    c->curve(trace(cx), trace(cy), QColor(31, 119, 180));
    c->draw();
    c->square_axes();
}
