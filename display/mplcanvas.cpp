#include "mplcanvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "column_points.h"
#include "czech_number.h"
#include "decibels.h"

namespace vibsim {
namespace {

// Automatic limits leave this share of the span free on each side of the value axis.
constexpr double kMargin = 0.05;

void apply(QCPAxis* axis, AxisRange r) {
    r = widen_if_equal(r);
    const bool reversed = r.first > r.second;
    axis->setRangeReversed(reversed);
    axis->setRange(std::min(r.first, r.second), std::max(r.first, r.second));
}

// A legend entry of a mark, drawn from a picture of itself made once for its text, pen, font
// and size: the text layout of a dozen entries, made again at every replot, would cost more
// than the data line. A vector painter (PDF) gets the entry drawn as always.
class MarkLegendItem : public QCPPlottableLegendItem {
  public:
    MarkLegendItem(QCPLegend* legend, QCPAbstractPlottable* mark, QHash<QString, QPixmap>* pictures)
        : QCPPlottableLegendItem(legend, mark), pictures_(pictures) {}

  protected:
    void draw(QCPPainter* painter) override {
        if (painter->modes().testFlag(QCPPainter::pmVectorized) ||
            painter->modes().testFlag(QCPPainter::pmNoCaching)) {
            QCPPlottableLegendItem::draw(painter);
            return;
        }
        const qreal ratio = painter->device()->devicePixelRatioF();
        const QPen pen = mPlottable->pen();
        const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6x%7|%8|%9")
                                .arg(mPlottable->name(), pen.color().name(QColor::HexArgb))
                                .arg(int(pen.style()))
                                .arg(pen.widthF())
                                .arg(getFont().toString())
                                .arg(mRect.width())
                                .arg(mRect.height())
                                .arg(ratio)
                                .arg(int(painter->renderHints()));
        auto found = pictures_->constFind(key);
        if (found == pictures_->constEnd()) {
            if (pictures_->size() > 64) pictures_->clear();  // the entries of long ago
            QPixmap picture(mRect.size() * ratio);
            picture.setDevicePixelRatio(ratio);
            picture.fill(Qt::transparent);
            QCPPainter p(&picture);
            p.setRenderHints(painter->renderHints());
            p.translate(-mRect.topLeft());
            QCPPlottableLegendItem::draw(&p);
            p.end();
            found = pictures_->insert(key, picture);
        }
        painter->drawPixmap(mRect.topLeft(), *found);
    }

  private:
    QHash<QString, QPixmap>* pictures_;
};

}  // namespace

AxisRange widen_if_equal(AxisRange r) {
    if (r.first != r.second) return r;
    const double v = r.first;
    if (v == 0.0) return {-kMargin, kMargin};
    const double d = kMargin * std::fabs(v);
    return {v - d, v + d};
}

MplCanvas::MplCanvas(QWidget* parent) : QCustomPlot(parent) {
    // Every replot, once the layout has fixed the axis rect and before anything is drawn,
    // the points of the key range in view are made from the whole series: after a new
    // record, a pan, a zoom or a resize alike.
    connect(this, &QCustomPlot::afterLayout, this, [this] {
        refresh_columns();
        separate_coinciding_marks();
        label_peaks();
    });
    addLayer(QStringLiteral("marks"), layer(QStringLiteral("main")), limBelow);
    marks_layer_ = layer(QStringLiteral("marks"));
    legend->setBrush(QColor(255, 255, 255, 200));  // half-transparent: data shows through
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    legend->setFont(small);
    legend->setIconSize(18, 8);
    legend->setRowSpacing(0);
    plotLayout()->insertRow(0);
    title_ = new QCPTextElement(this, QString(), QFont(font().family(), kTitlePoints, QFont::Bold));
    plotLayout()->addElement(0, 0, title_);
    // A long title is cut at the plot's edges rather than widening the window past a small
    // screen: its width is not a minimum of the plot's.
    title_->setMinimumSize(1, 0);
    setAutoAddPlottableToLegend(false);
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
    setPlottingHints(QCP::phCacheLabels);
    setNoAntialiasingOnDrag(true);
    new_line();
}

void MplCanvas::new_line() {
    line_ = addGraph();
    // The points handed over are already one column's worth each; QCustomPlot's own
    // sampling stays on for what it adds.
    line_->setAdaptiveSampling(true);
    line_->setPen(QPen(QColor(31, 119, 180), 1.0));
}

void MplCanvas::clear_axes() {
    if (map_) {
        removePlottable(map_);
        map_ = nullptr;
    }
    for (QCPCurve* c : curves_) removePlottable(c);
    curves_.clear();
    if (color_scale_) {
        plotLayout()->remove(color_scale_);  // deletes it
        plotLayout()->simplify();
        color_scale_ = nullptr;
    }
    outline_ = nullptr;  // an item: gone with clearItems()
    peak_items_.clear();
    clearItems();
    clearGraphs();
    legend->clearItems();
    legend->setVisible(false);
    marks_.clear();
    mark_items_.clear();
    cursor_items_.clear();  // gone with the items; made again at the draw
    x_.reset();
    y_.reset();
    has_data_ = false;
    columns_made_ = 0;
    xAxis->setRangeReversed(false);
    yAxis->setRangeReversed(false);
    new_line();
}

void MplCanvas::plot(const std::vector<double>& x, const std::vector<double>& y, std::size_t first,
                     Scale scale) {
    plot(std::make_shared<const std::vector<double>>(x),
         std::make_shared<const std::vector<double>>(y), first, scale);
}

void MplCanvas::color_map(int nx, int ny, QCPRange x, QCPRange y, const std::vector<double>& values,
                          const QString& color_scale_label) {
    if (!map_) map_ = new QCPColorMap(xAxis, yAxis);
    map_->data()->setSize(nx, ny);
    // The map's ranges name the cells' centres: the cells then cover x and y whole.
    const double dx = (x.upper - x.lower) / nx, dy = (y.upper - y.lower) / ny;
    map_->data()->setRange(QCPRange(x.lower + dx / 2, x.upper - dx / 2),
                           QCPRange(y.lower + dy / 2, y.upper - dy / 2));
    for (int iy = 0; iy < ny; ++iy)
        for (int ix = 0; ix < nx; ++ix)
            map_->data()->setCell(ix, iy, values[static_cast<std::size_t>(ix + nx * iy)]);
    map_->setGradient(QCPColorGradient::gpJet);
    map_->setInterpolate(false);
    if (!color_scale_) {
        color_scale_ = new QCPColorScale(this);
        plotLayout()->addElement(1, 1, color_scale_);
        color_scale_->setType(QCPAxis::atRight);
        auto* group = new QCPMarginGroup(this);
        axisRect()->setMarginGroup(QCP::msBottom | QCP::msTop, group);
        color_scale_->setMarginGroup(QCP::msBottom | QCP::msTop, group);
    }
    map_->setColorScale(color_scale_);
    color_scale_->axis()->setLabel(color_scale_label);
    map_->rescaleDataRange(true);
    keys_ = x;
    values_ = y;
    has_data_ = true;
}

void MplCanvas::outline(std::optional<QRectF> rect) {
    if (!rect) {
        if (outline_) removeItem(outline_);
        outline_ = nullptr;
        return;
    }
    if (!outline_) {
        outline_ = new QCPItemRect(this);
        outline_->setPen(QPen(QColor(214, 39, 40), points_to_pixels(2.0)));
    }
    outline_->topLeft->setCoords(rect->left(), rect->bottom());
    outline_->bottomRight->setCoords(rect->right(), rect->top());
}

double MplCanvas::shown(double value) const {
    return scale_ == Scale::Decibels ? decibels(value) : value;
}

void MplCanvas::plot(Series x, Series y, std::size_t first, Scale scale) {
    x_ = std::move(x);
    y_ = std::move(y);
    first_ = first;
    scale_ = scale;
    const std::size_t n = x_ && y_ ? std::min(x_->size(), y_->size()) : 0;
    has_data_ = n > first_;
    columns_made_ = 0;
    if (!has_data_) {
        line_->data()->clear();
        return;
    }
    keys_ = QCPRange((*x_)[first_], (*x_)[n - 1]);
    const QCPRange values = vibsim::value_range(y_->data() + first_, n - first_);
    values_ = QCPRange(shown(values.lower), shown(values.upper));
    // The points follow at the next replot, for the range the limits then set.
}

void MplCanvas::refresh_columns() {
    if (!has_data_ || !x_ || !y_) return;  // nothing, or a colour map alone
    const QCPRange in_view = xAxis->range();
    // A column per pixel column of the axis rect, on the axis's own mapping.
    const int columns = std::max(1, axisRect()->width());
    if (columns_made_ == columns && columns_range_ == in_view) return;
    const std::size_t n = std::min(x_->size(), y_->size());
    QVector<QCPGraphData> points;
    column_points(x_->data() + first_, y_->data() + first_, n - first_, in_view.lower,
                  in_view.upper, columns, points);
    if (scale_ == Scale::Decibels)
        for (QCPGraphData& p : points) p.value = decibels(p.value);
    // A line with more than a few points per column is a column of vertical strokes, which
    // smoothing would only blur (and smoothing thousands of them costs more than all the rest
    // of the replot); a sparse line, zoomed in, is drawn smooth.
    line_->setAntialiased(points.size() < 2 * columns);
    line_->data()->set(points, true);  // keys ascend: no sort
    columns_range_ = in_view;
    columns_made_ = columns;
}

void MplCanvas::set_title(const QString& title) {
    title_->setText(title);
    // A title wider than a narrow pane is set smaller until it fits (to 7 pt), not cut off at
    // both ends.
    QFont f(font().family(), kTitlePoints, QFont::Bold);
    // (Beside a colour scale the title has only the axes' column.)
    const double room = (color_scale_ ? axisRect()->outerRect().width() : width()) - 16.0;
    const double wide = QFontMetricsF(f).horizontalAdvance(title);
    if (room > 0 && wide > room) f.setPointSizeF(std::max(7.0, kTitlePoints * room / wide));
    title_->setFont(f);
}

void MplCanvas::set_grid_dashed() {
    for (QCPAxis* axis : {xAxis, yAxis}) {
        axis->grid()->setVisible(true);
        axis->grid()->setPen(QPen(QColor(176, 176, 176), 0, Qt::DashLine));
    }
}

double MplCanvas::points_to_pixels(double points) const { return points * logicalDpiY() / 72.0; }

QCPItemRect* MplCanvas::shade(double lo, double hi, const QColor& fill, const QPen& edge) {
    auto* band = new QCPItemRect(this);
    band->setLayer(marks_layer_);
    for (QCPItemPosition* corner : {band->topLeft, band->bottomRight}) {
        corner->setTypeX(QCPItemPosition::ptPlotCoords);
        corner->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    band->topLeft->setCoords(lo, 0.0);
    band->bottomRight->setCoords(hi, 1.0);
    band->setBrush(fill);
    band->setPen(edge);
    band->setSelectable(false);
    return band;
}

void MplCanvas::axvline(const FaultMark& mark) {
    QPen pen(QColor(QLatin1String(mark.color)), points_to_pixels(1.2),
             mark.solid ? Qt::SolidLine : Qt::DotLine);
    auto* item = new QCPItemStraightLine(this);
    item->setLayer(marks_layer_);  // beneath the data: the peaks stay on top
    item->point1->setType(QCPItemPosition::ptPlotCoords);
    item->point2->setType(QCPItemPosition::ptPlotCoords);
    item->point1->setCoords(mark.freq, 0.0);
    item->point2->setCoords(mark.freq, 1.0);
    item->setPen(pen);
    item->setSelectable(false);
    if (mark.sweep_hi > mark.sweep_lo) {
        // The frequency's sweep within the record: a pale band of the mark's colour over the
        // full height, beneath the line.
        QColor fill(QLatin1String(mark.color));
        fill.setAlpha(mark.solid ? 40 : 20);
        shade(mark.sweep_lo, mark.sweep_hi, fill);
    }
    if (!mark.label.empty()) {
        // Items have no legend entry: an empty graph with the same pen stands for the line.
        QCPGraph* proxy = addGraph();
        proxy->setPen(pen);
        proxy->setName(QString::fromStdString(mark.label));
        legend->addItem(new MarkLegendItem(legend, proxy, &legend_pictures_));
    }
    marks_.push_back(mark);
    mark_items_.push_back(item);
}

void MplCanvas::show_legend_upper_right() {
    legend->setVisible(true);
    place_legend();
}

// A short legend stands inside the plot, in the upper corner over the lower half of the data;
// a long one (every fault on) stands beneath the plot in columns, where it covers nothing and
// takes little of the plot's height and none of its width.
void MplCanvas::place_legend() {
    const bool beside = legend->itemCount() > kLegendInside;
    QCPLayoutInset* inset = axisRect()->insetLayout();
    if (beside && legend->layout() == inset) {
        inset->take(legend);
        auto* below = new QCPLayoutGrid;
        plotLayout()->addElement(plotLayout()->rowCount(), 0, below);
        plotLayout()->setRowStretchFactor(plotLayout()->rowCount() - 1, 0.001);
        below->addElement(0, 0, legend);
        below->setMargins(QMargins(0, 2, 0, 4));
    } else if (!beside && legend->layout() != inset) {
        QCPLayoutGrid* below = qobject_cast<QCPLayoutGrid*>(legend->layout());
        below->take(legend);
        plotLayout()->remove(below);
        plotLayout()->simplify();
        legend->setFillOrder(QCPLayoutGrid::foRowsFirst, false);
        legend->setWrap(0);
        inset->addElement(legend, Qt::AlignTop | Qt::AlignRight);
    }
    if (beside) {
        // As many columns as the width holds whole entries, the widest one's width each (a
        // narrower column would cut the longest names short).
        const QFontMetrics metrics(legend->font());
        int widest = 0;
        for (int i = 0; i < legend->itemCount(); ++i)
            if (auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i)))
                widest = std::max(widest, metrics.horizontalAdvance(item->plottable()->name()));
        const QMargins m = legend->item(0)->margins();
        const int entry = widest + legend->iconSize().width() + legend->iconTextPadding() +
                          m.left() + m.right() + legend->columnSpacing();
        legend->setWrap(std::clamp(width() / std::max(entry, 1), 2, 6));
        legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
    }
    if (beside || !has_data_) return;
    // Inside: the upper corner on the side whose data stays lower in the range shown.
    const QCPRange in_view = xAxis->range();
    const double* x = x_->data() + first_;
    const double* y = y_->data() + first_;
    const std::size_t n = std::min(x_->size(), y_->size()) - first_;
    const auto at = [&](double key) {
        return static_cast<std::size_t>(std::lower_bound(x, x + n, key) - x);
    };
    const std::size_t a = at(in_view.lower), m = at(in_view.center()), b = at(in_view.upper);
    const double low_half = m > a ? shown(vibsim::value_range(y + a, m - a).upper) : -INFINITY;
    const double high_half = b > m ? shown(vibsim::value_range(y + m, b - m).upper) : -INFINITY;
    const bool right = (high_half <= low_half) != xAxis->rangeReversed();
    inset->setInsetAlignment(0, Qt::AlignTop | (right ? Qt::AlignRight : Qt::AlignLeft));
}

// Marks that fall within a pixel of each other would hide all but the last: each of a group
// of k is drawn in dashes that cover a k-th of its length, each group member's dashes where
// the others leave gaps, so that every colour shows along the line. All keep their legend
// entries.
void MplCanvas::separate_coinciding_marks() {
    for (std::size_t i = 0; i < mark_items_.size(); ++i) {
        const FaultMark& m = marks_[i];
        QPen pen = mark_items_[i]->pen();
        pen.setStyle(m.solid ? Qt::SolidLine : Qt::DotLine);
        const double px = xAxis->coordToPixel(m.freq);
        int before = 0, group = 0;
        for (std::size_t j = 0; j < mark_items_.size(); ++j)
            if (std::fabs(xAxis->coordToPixel(marks_[j].freq) - px) < 1.0) {
                ++group;
                if (j < i) ++before;
            }
        if (group > 1) {
            // Dash lengths are in pen widths: long dashes for solid marks, short for dotted.
            const qreal dash = m.solid ? 4 : 1.5;
            pen.setDashPattern({dash, dash * (group - 1)});
            pen.setDashOffset(-dash * before);
        }
        mark_items_[i]->setPen(pen);
    }
}

void MplCanvas::curve(const std::vector<double>& x, const std::vector<double>& y,
                      const QColor& color) {
    auto* c = new QCPCurve(xAxis, yAxis);
    const int n = static_cast<int>(std::min(x.size(), y.size()));
    QVector<QCPCurveData> points(n);
    double reach = 0;
    for (int i = 0; i < n; ++i) {
        points[i] = QCPCurveData(i, x[std::size_t(i)], y[std::size_t(i)]);
        reach = std::max({reach, std::fabs(x[std::size_t(i)]), std::fabs(y[std::size_t(i)])});
    }
    c->data()->set(points, true);
    c->setPen(QPen(color, points_to_pixels(1.0)));
    curves_.push_back(c);
    // The same scale on both axes, so that a circle looks like one.
    const double r = reach > 0 ? 1.1 * reach : 1.0;
    for (QCPAxis* a : {xAxis, yAxis}) a->setRange(-r, r);
    has_data_ = false;
}

void MplCanvas::square_axes() {
    const QRect r = axisRect()->rect();
    if (r.width() <= 0 || r.height() <= 0) return;
    if (r.width() >= r.height())
        xAxis->setScaleRatio(yAxis, 1.0);
    else
        yAxis->setScaleRatio(xAxis, 1.0);
    replot();
}

void MplCanvas::set_limits(const std::optional<AxisRange>& x, const std::optional<AxisRange>& y) {
    const bool found = has_data_;
    const QCPRange keys = keys_;
    if (x) {
        apply(xAxis, *x);
    } else {
        double lo = found ? keys.lower : 0.0, hi = found ? keys.upper : 1.0;
        for (const FaultMark& m : marks_) {
            lo = std::min({lo, m.freq, m.sweep_hi > m.sweep_lo ? m.sweep_lo : m.freq});
            hi = std::max({hi, m.freq, m.sweep_hi});
        }
        // A mark beyond the data would sit on the frame: leave it some room.
        if (found && (lo < keys.lower || hi > keys.upper)) {
            const double pad = 0.02 * (hi - lo);
            if (lo < keys.lower) lo -= pad;
            if (hi > keys.upper) hi += pad;
        }
        apply(xAxis, {lo, hi});
    }
    if (y) {
        apply(yAxis, *y);
    } else {
        const bool any = has_data_;
        const QCPRange values = values_;
        double lo = any ? values.lower : 0.0, hi = any ? values.upper : 1.0;
        const double pad = kMargin * (hi - lo);
        apply(yAxis, {lo - pad, hi + pad});
    }
    if (legend->visible()) place_legend();  // the corner depends on what is shown
}

void MplCanvas::draw() {
    draw_cursor();
    replot();
    emit redrawn();
}

PlotView MplCanvas::view() const {
    return {xAxis->range(), yAxis->range(), xAxis->rangeReversed(), yAxis->rangeReversed()};
}

void MplCanvas::set_view(const PlotView& v) {
    xAxis->setRangeReversed(v.x_reversed);
    yAxis->setRangeReversed(v.y_reversed);
    xAxis->setRange(v.x);
    yAxis->setRange(v.y);
    replot();
}

// ---------------------------------------------------------------- cursors

void MplCanvas::set_cursor_mode(Cursor mode) {
    if (mode == cursor_) return;
    cursor_ = mode;
    clear_cursor();
}

void MplCanvas::clear_cursor() {
    cursor_f_ = cursor_second_ = NAN;
    draw_cursor();
    replot();
    emit cursor_changed();
}

double MplCanvas::snapped(double key, double* value) const {
    if (!has_data_) return key;
    const std::vector<double>& x = *x_;
    const std::size_t n = std::min(x.size(), y_->size());
    std::size_t near =
        static_cast<std::size_t>(std::lower_bound(x.begin() + static_cast<long>(first_),
                                                  x.begin() + static_cast<long>(n), key) -
                                 x.begin());
    if (near >= n) near = n - 1;
    if (near > first_ && key - x[near - 1] < x[near] - key) --near;
    const std::size_t k = snap_bin(*y_, near);
    if (value) *value = shown((*y_)[k]);
    return x[k];
}

void MplCanvas::cursor_click(double key) {
    if (cursor_ == Cursor::None || !has_data_) return;
    const double f = snapped(key);
    if ((cursor_ == Cursor::Sidebands || cursor_ == Cursor::Delta) && !std::isnan(cursor_f_) &&
        std::isnan(cursor_second_))
        cursor_second_ = f;  // the second click sets the spacing, or the point B
    else {
        cursor_f_ = f;
        cursor_second_ = NAN;
    }
    draw_cursor();
    replot();
    emit cursor_changed();
}

std::vector<double> MplCanvas::cursor_lines() const {
    if (std::isnan(cursor_f_)) return {};
    if (cursor_ == Cursor::Harmonic) return harmonic_lines(cursor_f_);
    std::vector<double> lines{cursor_f_};
    if (cursor_ == Cursor::Delta) {
        if (!std::isnan(cursor_second_)) lines.push_back(cursor_second_);
        return lines;
    }
    if (!std::isnan(cursor_second_) && cursor_second_ != cursor_f_) {
        const std::vector<double> sides =
            sideband_lines(cursor_f_, std::fabs(cursor_second_ - cursor_f_));
        lines.insert(lines.end(), sides.begin(), sides.end());
    }
    return lines;
}

void MplCanvas::draw_cursor() {
    for (QCPItemStraightLine* item : cursor_items_) removeItem(item);
    cursor_items_.clear();
    // A new record: the cursor moves to its peaks near the old places.
    if (!std::isnan(cursor_f_)) cursor_f_ = snapped(cursor_f_);
    if (!std::isnan(cursor_second_)) cursor_second_ = snapped(cursor_second_);
    // Seen on a projector, yet beneath the data, so that no peak's top is hidden: the cursor's
    // own line (the peak or the centre) solid and 1.2 pt wide, its multiples or sidebands
    // dashed and thinner, both dark, apart from every mark colour.
    const QPen solid(QColor(20, 20, 20), points_to_pixels(1.2), Qt::SolidLine);
    QPen dashed(QColor(20, 20, 20, 200), points_to_pixels(0.8), Qt::DashLine);
    bool first = true;
    for (double f : cursor_lines()) {
        const QPen& pen = first ? solid : dashed;
        first = false;
        auto* item = new QCPItemStraightLine(this);
        item->setLayer(marks_layer_);
        item->point1->setType(QCPItemPosition::ptPlotCoords);
        item->point2->setType(QCPItemPosition::ptPlotCoords);
        item->point1->setCoords(f, 0.0);
        item->point2->setCoords(f, 1.0);
        item->setPen(pen);
        item->setSelectable(false);
        cursor_items_.push_back(item);
    }
}

QString MplCanvas::cursor_text() const {
    if (std::isnan(cursor_f_) || !has_data_) return {};
    const QLocale cz(QLocale::Czech);
    auto describe = [&](double f) {
        double a = 0;
        snapped(f, &a);
        const double bin = x_->size() > 1 ? (*x_)[1] - (*x_)[0] : 0.0;
        const std::string name = nearest_characteristic(f, bin, named_);
        const QString unit = axis_unit(yAxis->label());
        return QStringLiteral("%1 Hz, %2%3%4")
            .arg(cz.toString(f, 'f', 2), cz.toString(a, 'g', 4),
                 unit.isEmpty() ? QString() : QStringLiteral("\u00a0") + unit,
                 name.empty() ? QString() : QStringLiteral(" ") + QString::fromStdString(name));
    };
    if (cursor_ == Cursor::Delta) return delta_text();
    QString text = QStringLiteral("Kurzor: ") + describe(cursor_f_);
    if (cursor_ == Cursor::Sidebands && !std::isnan(cursor_second_)) {
        // The spacing is named too: 24 Hz is the shaft, 25 Hz may be a multiple of the cage.
        const double spacing = std::fabs(cursor_second_ - cursor_f_);
        const double bin = x_->size() > 1 ? (*x_)[1] - (*x_)[0] : 0.0;
        const std::string name = nearest_characteristic(spacing, bin, named_);
        text +=
            QStringLiteral("; rozestup %1 Hz%2")
                .arg(cz.toString(spacing, 'f', 2),
                     name.empty() ? QString() : QStringLiteral(" ") + QString::fromStdString(name));
    }
    return text;
}

void MplCanvas::set_peak_labels(bool on) {
    peaks_on_ = on;
    replot();
}

std::vector<std::size_t> MplCanvas::peaks_in_view(std::size_t count) const {
    std::vector<std::size_t> found;
    if (!has_data_) return found;
    const std::vector<double>& x = *x_;
    const std::vector<double>& y = *y_;
    const std::size_t n = std::min(x.size(), y.size());
    const QCPRange r = xAxis->range();
    auto lo = static_cast<std::size_t>(
        std::lower_bound(x.begin() + first_, x.begin() + n, r.lower) - x.begin());
    auto hi = static_cast<std::size_t>(
        std::upper_bound(x.begin() + first_, x.begin() + n, r.upper) - x.begin());
    lo = std::max(lo, first_ + 1);
    std::vector<std::size_t> maxima;
    for (std::size_t k = lo; k + 1 < std::min(hi, n); ++k)
        if (y[k] > y[k - 1] && y[k] >= y[k + 1]) maxima.push_back(k);
    // (The highest few hundred are enough to find the count apart.)
    const std::size_t keep = std::min<std::size_t>(maxima.size(), 64 * count);
    std::partial_sort(maxima.begin(), maxima.begin() + static_cast<long>(keep), maxima.end(),
                      [&](std::size_t a, std::size_t b) { return y[a] > y[b]; });
    maxima.resize(keep);
    // The largest first, none within kPeakApart pixels of a larger one: a line's own shoulders
    // and a noise floor's ripples are no peaks of their own, and the labels do not overlap.
    for (std::size_t k : maxima) {
        const double px = xAxis->coordToPixel(x[k]);
        bool apart = true;
        for (std::size_t j : found)
            if (std::fabs(xAxis->coordToPixel(x[j]) - px) < kPeakApart) apart = false;
        if (apart) found.push_back(k);
        if (found.size() == count) break;
    }
    return found;
}

void MplCanvas::label_peaks() {
    for (QCPItemText* item : peak_items_) removeItem(item);
    peak_items_.clear();
    if (!peaks_on_ || !has_data_) return;
    const QString unit = axis_unit(yAxis->label()), key_unit = axis_unit(xAxis->label());
    const double bin = x_->size() > 1 ? (*x_)[1] - (*x_)[0] : 0.0;
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    for (std::size_t k : peaks_in_view(kPeakLabels)) {
        const double f = (*x_)[k], a = shown((*y_)[k]);
        const std::string name = nearest_characteristic(f, bin, named_);
        QString text = czech_number(f, 5);
        if (!key_unit.isEmpty()) text += QStringLiteral("\u00a0") + key_unit;
        text += QStringLiteral("\n") + czech_number(a, 3);
        if (!unit.isEmpty()) text += QStringLiteral("\u00a0") + unit;
        if (!name.empty()) text += QStringLiteral("\n") + QString::fromStdString(name);
        auto* label = new QCPItemText(this);
        label->setLayer(QStringLiteral("overlay"));
        label->position->setType(QCPItemPosition::ptPlotCoords);
        label->position->setCoords(f, a);
        // Above its peak, or beside it where the peak stands near the top of the plot.
        const double room = yAxis->coordToPixel(a) - axisRect()->top();
        const double tall = 3.4 * QFontMetricsF(small).height();
        label->setPositionAlignment(room > tall ? (Qt::AlignBottom | Qt::AlignHCenter)
                                                : (Qt::AlignTop | Qt::AlignLeft));
        label->setPadding(QMargins(2, 1, 2, 3));
        label->setBrush(QColor(255, 255, 255, 190));
        label->setFont(small);
        label->setText(text);
        label->setSelectable(false);
        label->setClipToAxisRect(true);
        peak_items_.push_back(label);
    }
}

std::vector<double> MplCanvas::peak_keys() const {
    std::vector<double> keys;
    for (const QCPItemText* item : peak_items_) keys.push_back(item->position->key());
    return keys;
}

QString MplCanvas::delta_text() const {
    const QString ux = axis_unit(xAxis->label()), uy = axis_unit(yAxis->label());
    auto with = [](const QString& number, const QString& unit) {
        return unit.isEmpty() ? number : number + QStringLiteral("\u00a0") + unit;
    };
    auto point = [&](double key, double* value) {
        snapped(key, value);
        return with(czech_number(key, 6), ux) + QStringLiteral(", ") +
               with(czech_number(*value, 4), uy);
    };
    double a = 0, b = 0;
    QString text = QStringLiteral("A: ") + point(cursor_f_, &a);
    if (std::isnan(cursor_second_)) return text + QStringLiteral(" (klepněte na bod B)");
    text += QStringLiteral(" · B: ") + point(cursor_second_, &b);
    const double dx = cursor_second_ - cursor_f_;
    text += QStringLiteral(" · Δ ") + with(czech_number(dx, 6), ux) + QStringLiteral(", ") +
            with(czech_number(b - a, 4), uy);
    // Between two events in time, the rate they would repeat at.
    if (ux == QLatin1String("s") && dx != 0)
        text += QStringLiteral(" (1/Δ = ") +
                with(czech_number(1 / std::fabs(dx), 5), QStringLiteral("Hz")) +
                QStringLiteral(")");
    return text;
}

QString axis_unit(const QString& label) {
    const int open = label.indexOf(QLatin1Char('[')), close = label.lastIndexOf(QLatin1Char(']'));
    return open >= 0 && close > open ? label.mid(open + 1, close - open - 1) : QString();
}

QString axis_reading(const QString& label, double value, const char* unnamed) {
    const QString number = czech_number(value, 6);
    if (label.isEmpty()) return QStringLiteral("%1 = %2").arg(QString::fromLatin1(unnamed), number);
    const int open = label.indexOf(QLatin1Char('['));
    const QString name = (open >= 0 ? label.left(open) : label).trimmed();
    const QString unit = axis_unit(label);
    // What follows the unit (", RMS") qualifies the value.
    const int close = label.lastIndexOf(QLatin1Char(']'));
    QString after = open >= 0 && close > open ? label.mid(close + 1).trimmed() : QString();
    if (after.startsWith(QLatin1Char(','))) after = after.mid(1).trimmed();
    QString text = name + QStringLiteral(" ") + number;
    if (!unit.isEmpty()) text += QStringLiteral("\u00a0") + unit;
    if (!after.isEmpty()) text += QStringLiteral(" ") + after;
    return text;
}

QString MplCanvas::position_text(double x, double y) const {
    if (reading) return reading(x, y);
    QString text = axis_reading(xAxis->label(), x, "x") + QStringLiteral("   ") +
                   axis_reading(yAxis->label(), y, "y");
    if (map_ && color_scale_) {
        QCPColorMapData* d = map_->data();
        int ix = 0, iy = 0;
        d->coordToCell(x, y, &ix, &iy);
        if (ix >= 0 && iy >= 0 && ix < d->keySize() && iy < d->valueSize())
            text += QStringLiteral("   ") +
                    axis_reading(color_scale_->axis()->label(), d->cell(ix, iy), "z");
    }
    return text;
}

}  // namespace vibsim
