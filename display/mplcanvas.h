#pragma once
#include <qcustomplot.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "cursors.h"
#include "fault_marks.h"
#include "plot_limits.h"

namespace vibsim {

// The view of a canvas: the ranges of both axes, each possibly reversed.
struct PlotView {
    QCPRange x, y;
    bool x_reversed = false, y_reversed = false;
    bool operator==(const PlotView& o) const {
        return x == o.x && y == o.y && x_reversed == o.x_reversed && y_reversed == o.y_reversed;
    }
    bool operator!=(const PlotView& o) const { return !(*this == o); }
};

// One axes on a QCustomPlot: a data line, a title, labels, a dashed grid, vertical marks
// with a legend, and limits that are either typed or fitted to what is drawn. Margins are
// recomputed at every draw, so title and labels always fit. GUI thread only.
class MplCanvas : public QCustomPlot {
    Q_OBJECT
  public:
    explicit MplCanvas(QWidget* parent = nullptr);

    // Removes data, marks and legend; both axes return to automatic limits.
    void clear_axes();
    using Series = std::shared_ptr<const std::vector<double>>;
    // The line through (x[i], y[i]) for i >= first; x ascends. The canvas keeps the series
    // (shared, not copied) and draws what fits its pixels: per pixel column the first, lowest,
    // highest and last sample of the visible range, made again when the view changes, so
    // that every peak a person could see at full resolution is drawn where it is.
    // A series of amplitudes can be drawn in decibels (`decibels`): only the points drawn are
    // converted, which is exact because the conversion keeps the order of values (a column's
    // lowest and highest sample stay its lowest and highest).
    enum class Scale { Linear, Decibels };
    void plot(Series x, Series y, std::size_t first = 0, Scale scale = Scale::Linear);
    void plot(const std::vector<double>& x, const std::vector<double>& y, std::size_t first = 0,
              Scale scale = Scale::Linear);
    // A colour map over the cells of [x.lower, x.upper] x [y.lower, y.upper], nx x ny cells
    // (value of cell (ix, iy) at values[ix + nx iy], iy = 0 the lowest row), its colours from
    // blue through green to red over the values' range, with a colour scale beside the plot
    // labelled `scale_label`. Gone with clear_axes().
    void color_map(int nx, int ny, QCPRange x, QCPRange y, const std::vector<double>& values,
                   const QString& scale_label);
    QCPColorMap* map() const { return map_; }
    // A parametric curve through (x[i], y[i]) in their order (an orbit: one channel against
    // another), in `color`, both axes to the same scale about the origin. Gone with
    // clear_axes(); set_limits() leaves its square ranges.
    void curve(const std::vector<double>& x, const std::vector<double>& y, const QColor& color);
    // After a draw: one axis's range widened so that a unit is as long on both (the curve's
    // circle stays a circle whatever the pane's shape).
    void square_axes();
    // A frame drawn over the map around a cell range (a chosen band); none to clear.
    void outline(std::optional<QRectF> rect);
    void set_title(const QString& title);
    void set_xlabel(const QString& label) { xAxis->setLabel(label); }
    void set_ylabel(const QString& label) { yAxis->setLabel(label); }
    void set_grid_dashed();
    // A vertical line over the full height, beneath the data; a labelled one gets a legend
    // entry.
    void axvline(const FaultMark& mark);
    // A pale band over the full height between two keys, beneath the data (a mark's sweep, the
    // envelope's band on the spectrum). Gone with clear_axes().
    QCPItemRect* shade(double lo, double hi, const QColor& fill, const QPen& edge = Qt::NoPen);
    // Shows the legend: inside the plot in the upper corner where the data stays lower, or
    // beside the plot when it is long.
    void show_legend_upper_right();

    // The harmonic cursor (1x to 10x a peak) or the sideband cursor (a centre and +-1 to 5
    // spacings). A click snaps to the largest bin within one bin of it, or up a line's flank to its
    // top; the sideband cursor takes the centre first, then a sideband that sets the spacing. The
    // cursor stays across redraws, snapped again to each new record, until it is cleared.
    // The Δ cursor takes two points, A and B, and says what lies between them.
    enum class Cursor { None, Harmonic, Sidebands, Delta };
    void set_cursor_mode(Cursor mode);
    Cursor cursor_mode() const { return cursor_; }
    void cursor_click(double key);
    void clear_cursor();
    // The characteristic frequencies of the last record, which the read-out names.
    void set_named_frequencies(std::vector<NamedFrequency> named) { named_ = std::move(named); }
    // "Kurzor: 85,6 Hz, 0,284 ≈ BPFO" (the centre and spacing for sidebands); empty without one.
    QString cursor_text() const;
    // Where the cursor's lines stand, in the order drawn.
    std::vector<double> cursor_lines() const;
    // What the read-out says of a point of the plot: each axis's name, the value and its unit
    // as the axis labels give them ("Frekvence 3 197 Hz · Rychlost 0,826 mm/s RMS"), a colour
    // map's cell value too; a page that knows better (the kurtogram's bands) sets `reading`.
    QString position_text(double x, double y) const;
    std::function<QString(double x, double y)> reading;
    // The largest peaks in view labelled with their frequency, height (with the axes' units)
    // and the machine frequency they match, made again at every zoom and record.
    void set_peak_labels(bool on);
    bool peak_labels() const { return peaks_on_; }
    // Where the labelled peaks stand, the largest first.
    std::vector<double> peak_keys() const;
    // Typed limits, or automatic ones (fitted to the data, and on x to the marks) where
    // none is given. A first bound above the second reverses the axis; equal bounds are
    // widened around their value.
    void set_limits(const std::optional<AxisRange>& x, const std::optional<AxisRange>& y);
    // Replots now and tells the toolbar that this view is the new home.
    void draw();

    PlotView view() const;
    void set_view(const PlotView& v);

    QCPGraph* line() const { return line_; }
    // The lowest and highest value of the series plotted (from `first` on), as drawn.
    QCPRange value_range() const { return values_; }
    QCPTextElement* title() const { return title_; }
    // Pen width in pixels for a width in points at this screen's resolution.
    double points_to_pixels(double points) const;

  signals:
    void redrawn();
    void cursor_changed();

  private:
    void new_line();
    // Hands the line the points of the visible key range at the canvas's width.
    void refresh_columns();
    void place_legend();
    void separate_coinciding_marks();
    // The key of the bin a click at key means (snap_bin: within one bin, or up a flank).
    double snapped(double key, double* value = nullptr) const;
    void draw_cursor();
    void label_peaks();
    // The samples of the `count` largest local maxima in view, kPeakApart px apart at least.
    std::vector<std::size_t> peaks_in_view(std::size_t count) const;
    // "A: 0,102 s, 3,1 m/s² · B: 0,113 s, 2,8 m/s² · Δ 0,0107 s, −0,3 m/s² (1/Δ = 93,5 Hz)"
    QString delta_text() const;
    // A value as the scale draws it.
    double shown(double value) const;
    static constexpr int kLegendInside = 8;  // more entries stand beneath the plot
    static constexpr int kTitlePoints = 11;

    QCPTextElement* title_ = nullptr;
    QCPColorMap* map_ = nullptr;
    std::vector<QCPCurve*> curves_;
    QCPColorScale* color_scale_ = nullptr;
    QCPItemRect* outline_ = nullptr;
    QCPGraph* line_ = nullptr;
    std::vector<FaultMark> marks_;
    std::vector<QCPItemStraightLine*> mark_items_;
    QCPLayer* marks_layer_ = nullptr;
    Cursor cursor_ = Cursor::None;
    double cursor_f_ = NAN, cursor_second_ = NAN;  // the peak (centre) and the sideband
    std::vector<NamedFrequency> named_;
    std::vector<QCPItemStraightLine*> cursor_items_;
    bool peaks_on_ = false;
    std::vector<QCPItemText*> peak_items_;
    static constexpr std::size_t kPeakLabels = 6;
    static constexpr double kPeakApart = 60;  // pixels between labelled peaks, at least
    Series x_, y_;
    std::size_t first_ = 0;
    Scale scale_ = Scale::Linear;
    QCPRange keys_, values_;  // of the whole series (what automatic limits fit)
    bool has_data_ = false;
    QCPRange columns_range_;  // the key range and width the line's points were made for
    int columns_made_ = 0;
    // The legend's entries as pictures, made once for each text, pen, font and size.
    QHash<QString, QPixmap> legend_pictures_;
};

// A value read off an axis labelled `label`: "Frekvence [Hz]" reads "Frekvence 3 197 Hz",
// "Rychlost [mm/s], RMS" reads "Rychlost 0,826 mm/s RMS", an unlabelled axis "x = 3 197".
QString axis_reading(const QString& label, double value, const char* unnamed = "x");
// The unit of an axis's label ("mm/s" of "Rychlost [mm/s], RMS"); empty without one.
QString axis_unit(const QString& label);

// The range a plotting library shows for typed bounds: equal bounds widened by 5 % of their
// value (or to +-0.05 around zero), the order kept for a reversed axis.
AxisRange widen_if_equal(AxisRange r);

}  // namespace vibsim
