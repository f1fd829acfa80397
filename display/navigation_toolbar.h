#pragma once
#include <QBoxLayout>
#include <QToolBar>
#include <QVector>
#include <functional>
#include <optional>

#include "mplcanvas.h"

class QLabel;
class QAction;
class QToolButton;
class QTimer;

namespace vibsim {

// The navigation toolbar of one canvas: home, back and forward through a history of views
// (every pan and zoom is recorded), pan by dragging, zoom by a rubber band (the wheel zooms
// too), a dialog for the margins, a dialog for titles, labels, limits and the line's look,
// saving the image, and a read-out of the cursor's position in data coordinates.
// GUI thread only.
class NavigationToolbar : public QToolBar {
    Q_OBJECT
  public:
    // Every toolbar has the Δ cursor (two points and what lies between); with `cursors`, the
    // toolbar of a spectrum also has the harmonic and the sideband cursor ("Harmonický
    // kurzor", "Postranní pásma"). Escape clears the cursor.
    NavigationToolbar(MplCanvas* canvas, QWidget* parent, bool cursors = false);

    void home();
    void back();
    void forward();
    void set_pan(bool on);
    void set_zoom(bool on);
    void set_cursor(MplCanvas::Cursor mode);
    void configure_margins();
    void edit_axes();
    void save_figure();
    // The size of a saved picture: the plot laid out at `width` x `height` (screen pixels, as
    // its fonts and lines are sized) and drawn at `dpi` dots an inch, so that a report's
    // picture is sharp: 300 dpi makes a 900-pixel plot 2 813 pixels wide, 7,6 cm in print.
    struct ImageSize {
        int width = 0, height = 0;
        int dpi = 96;
    };
    // Writes the canvas as PNG, JPEG or PDF, by the name's ending (PNG when it has none), at
    // `size` (the pane's own at 96 dpi when none is given); atomically, so a failed save
    // leaves an earlier image as it was. Czech error in *error.
    bool save_image(const QString& path, QString* error = nullptr,
                    std::optional<ImageSize> size = std::nullopt);

    // Records the canvas's current view as the newest step of the history, dropping the
    // steps ahead of the present one; nothing when the view did not change.
    void record_view();

    MplCanvas* canvas() const { return canvas_; }
    int history_size() const { return history_.size(); }
    int history_position() const { return position_; }
    QAction* zoom_action() const { return zoom_; }
    QAction* home_action() const { return home_; }
    // "Podržet zobrazení": whether a zoomed or panned view stays over the next records (the
    // window keeps every page's toolbar at one state).
    QAction* hold_action() const { return hold_; }
    QAction* harmonic_action() const { return harmonic_; }
    QAction* sidebands_action() const { return sidebands_; }
    QAction* delta_action() const { return delta_; }
    QAction* peaks_action() const { return peaks_; }
    QLabel* cursor_readout() const { return cursor_readout_; }
    QLabel* coordinates() const { return coordinates_; }
    // The read-outs (the cursor's and the pointer's coordinates) leave the toolbar for a row of
    // the window's own, where a narrow window's toolbar cannot push them out of sight.
    void move_readouts_to(QBoxLayout* row);
    void set_readouts_visible(bool visible);

    // The file dialog of "save image" and the dialog of its size (none: cancelled); tests
    // replace them so that no modal dialog opens.
    std::function<QString(QWidget*)> ask_image_file_name;
    std::function<std::optional<ImageSize>(QWidget*, ImageSize pane)> ask_image_size;

  signals:
    // A save that failed, with a Czech message for the status bar.
    void failed(const QString& message);
    // A save that succeeded, with a Czech line that says where.
    void saved(const QString& message);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void restart_history();
    void show_position(QMouseEvent* event);
    void go_to(int position);
    void show_cursor_text();

    MplCanvas* canvas_;
    QVector<PlotView> history_;
    int position_ = 0;
    QAction* home_;
    QAction* back_;
    QAction* forward_;
    QAction* pan_;
    QAction* zoom_;
    QAction* hold_;
    QAction* margins_;
    QLabel* coordinates_;
    QToolButton* cursor_button_ = nullptr;
    QAction* delta_ = nullptr;
    QAction* peaks_ = nullptr;
    QAction* harmonic_ = nullptr;
    QAction* sidebands_ = nullptr;
    QLabel* cursor_readout_ = nullptr;
    QAction* spacer_action_ = nullptr;
    QAction* readout_action_ = nullptr;
    QAction* coordinates_action_ = nullptr;
    QTimer* wheel_settle_;
    QBoxLayout* readout_row_ = nullptr;
};

}  // namespace vibsim
