/*
 * Lets the user move about a plot, mark points on it, edit its look and save it as an image. A
 * zoom, a pan or typed limits change the canvas first; record_view then reads the view back into a
 * list, through which back, forward and home move, and a redrawn signal starts that list afresh.
 * Pan, zoom and the cursors exclude one another, which set_pan, set_zoom and set_cursor keep true
 * by switching each other off. Saving renders the image in memory before the target file is
 * opened.
 */
#include "navigation_toolbar.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPdfWriter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "czech_number.h"
#include "output_file.h"

namespace vibsim {
namespace {

// The desktop theme's icon is taken by name; where the theme has none, the widget style's standard
// icon stands in, so the action still gets a picture.
QIcon themed(const char* name, QStyle::StandardPixmap fallback, const QWidget* w) {
    return QIcon::fromTheme(QLatin1String(name), w->style()->standardIcon(fallback));
}

// The size and resolution a report needs: width and height of the plot's layout in pixels
// (the pane's at first), and its dots an inch; the pixels the file will have are said.
std::optional<NavigationToolbar::ImageSize> image_size_dialog(QWidget* owner,
                                                              NavigationToolbar::ImageSize pane) {
    QDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("Velikost obrázku"));
    auto* form = new QFormLayout(&dialog);
    auto* width = new QSpinBox;
    auto* height = new QSpinBox;
    for (QSpinBox* box : {width, height}) {
        // The range clamps what is set below: a pane 80 px wide is offered as 100.
        box->setRange(100, 8000);
        box->setSuffix(QStringLiteral("\u00a0px"));
    }
    width->setValue(pane.width);
    height->setValue(pane.height);
    auto* dpi = new QComboBox;
    for (int d : {96, 150, 300, 600}) dpi->addItem(QStringLiteral("%1\u00a0dpi").arg(d), d);
    // The resolution passed in has to be one of the four listed, since findData gives -1 for
    // another value and the box would then show no choice. save_figure passes 96.
    dpi->setCurrentIndex(dpi->findData(pane.dpi));
    auto* pixels = new QLabel;
    auto say = [&] {
        // The layout counts in pixels at 96 an inch, so the resolution only scales it: 800 px at
        // 300 dpi gives k = 3.125 and 2500 dots. save_image uses the same factor, which keeps the
        // announced size true.
        const double k = dpi->currentData().toInt() / 96.0;
        pixels->setText(QStringLiteral("Obrázek bude mít %1 × %2 bodů (vektorové PDF nezávisí "
                                       "na rozlišení).")
                            .arg(std::lround(width->value() * k))
                            .arg(std::lround(height->value() * k)));
    };
    // The connections below fire only on a change, so the label needs this first call to have a
    // text when the dialog opens.
    say();
    QObject::connect(width, qOverload<int>(&QSpinBox::valueChanged), &dialog, say);
    QObject::connect(height, qOverload<int>(&QSpinBox::valueChanged), &dialog, say);
    QObject::connect(dpi, qOverload<int>(&QComboBox::currentIndexChanged), &dialog, say);
    form->addRow(QStringLiteral("Šířka grafu"), width);
    form->addRow(QStringLiteral("Výška grafu"), height);
    form->addRow(QStringLiteral("Rozlišení"), dpi);
    form->addRow(pixels);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // A cancelled dialog gives no value, which save_figure takes as the order to stop.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return NavigationToolbar::ImageSize{width->value(), height->value(),
                                        dpi->currentData().toInt()};
}

// A pen style with the name the axes dialog shows for it. The names hold Czech letters in UTF-8,
// so they are read with fromUtf8.
struct LineStyle {
    const char* name;
    Qt::PenStyle style;
};
const LineStyle kLineStyles[] = {{"plná", Qt::SolidLine},
                                 {"čárkovaná", Qt::DashLine},
                                 {"tečkovaná", Qt::DotLine},
                                 {"čerchovaná", Qt::DashDotLine},
                                 {"žádná", Qt::NoPen}};

QDoubleSpinBox* limit_box(double value) {
    auto* box = new QDoubleSpinBox;
    box->setRange(-1e12, 1e12);
    box->setDecimals(6);
    box->setValue(value);
    return box;
}

// Lays the dialog's widgets out in a column under each other, with OK and Cancel below, and
// runs it; true when it was accepted.
bool run_dialog(QDialog& dialog, std::initializer_list<QObject*> parts) {
    // The parts arrive as QObject because layouts and widgets share no nearer base class. What is
    // not a layout is cast to QWidget unchecked, so nothing else may be passed. Adding a part
    // hands it to the dialog, which deletes it at its end.
    auto* layout = new QVBoxLayout(&dialog);
    for (QObject* part : parts) {
        if (auto* sub = qobject_cast<QLayout*>(part))
            layout->addLayout(sub);
        else
            layout->addWidget(static_cast<QWidget*>(part));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

// Builds the actions and wires them to the canvas. Without `cursors` the harmonic, sideband and
// peak label entries are not made, and only the Δ cursor stands in the menu. The canvas is used
// from here on, so it must not be null.
NavigationToolbar::NavigationToolbar(MplCanvas* canvas, QWidget* parent, bool cursors)
    : QToolBar(parent), canvas_(canvas), wheel_settle_(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Navigace grafu"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMovable(false);

    home_ = addAction(themed("go-home", QStyle::SP_DirHomeIcon, this),
                      QStringLiteral("Výchozí pohled"), this, &NavigationToolbar::home);
    home_->setToolTip(
        QStringLiteral("Výchozí pohled: vrátí meze, jak je dává formulář (zruší podržení)"));
    back_ = addAction(themed("go-previous", QStyle::SP_ArrowBack, this), QStringLiteral("Zpět"),
                      this, &NavigationToolbar::back);
    back_->setToolTip(QStringLiteral("Zpět: vrátí předchozí pohled"));
    forward_ = addAction(themed("go-next", QStyle::SP_ArrowForward, this), QStringLiteral("Vpřed"),
                         this, &NavigationToolbar::forward);
    forward_->setToolTip(QStringLiteral("Vpřed: přejde na následující pohled"));
    addSeparator();
    pan_ = addAction(themed("transform-move", QStyle::SP_TitleBarShadeButton, this),
                     QStringLiteral("Posun"));
    pan_->setCheckable(true);
    pan_->setToolTip(QStringLiteral("Posun: posouvá graf tažením levým tlačítkem myši"));
    // set_pan sets this action's check mark itself, which is no endless loop: an action emits
    // toggled only when its state really changes.
    connect(pan_, &QAction::toggled, this, &NavigationToolbar::set_pan);
    zoom_ = addAction(themed("zoom-in", QStyle::SP_FileDialogContentsView, this),
                      QStringLiteral("Lupa"));
    zoom_->setCheckable(true);
    zoom_->setToolTip(
        QStringLiteral("Lupa: přiblíží vybraný obdélník; kolečko myši přibližuje vždy"));
    connect(zoom_, &QAction::toggled, this, &NavigationToolbar::set_zoom);
    hold_ = addAction(themed("object-locked", QStyle::SP_DialogApplyButton, this),
                      QStringLiteral("Podržet zobrazení"));
    hold_->setCheckable(true);
    hold_->setToolTip(
        QStringLiteral("Během simulace ponechá přiblížení či posun i pro další záznamy (na všech "
                       "stránkách), dokud nestisknete „Výchozí pohled“ nebo nezadáte mez; bez "
                       "podržení ukáže každý záznam své vlastní meze"));
    addSeparator();
    // Two points on any line (a spectrum's peaks, a waveform's impacts): what lies between.
    // The cursors in one button's menu: a narrow window's toolbar keeps every action; the
    // button names the cursor in use.
    cursor_button_ = new QToolButton(this);
    cursor_button_->setPopupMode(QToolButton::InstantPopup);
    cursor_button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    cursor_button_->setText(QStringLiteral("Kurzor"));
    cursor_button_->setToolTip(
        QStringLiteral("Kurzory: Δ (dva body), u spekter i harmonický a "
                       "postranních pásem; Esc kurzor zruší"));
    auto* cursor_menu = new QMenu(cursor_button_);
    cursor_button_->setMenu(cursor_menu);
    addWidget(cursor_button_);
    // A cursor of the menu: checked, it is the canvas's cursor; unchecked, none.
    auto cursor_action = [&](const QString& text, const QString& tip, MplCanvas::Cursor cursor) {
        QAction* a = cursor_menu->addAction(text);
        a->setCheckable(true);
        a->setToolTip(tip);
        // Unchecking the entry in use asks for no cursor, so a second choice of the same entry
        // switches it off. The check marks of the other entries are put right in set_cursor.
        connect(a, &QAction::toggled, this,
                [this, cursor](bool on) { set_cursor(on ? cursor : MplCanvas::Cursor::None); });
        return a;
    };
    delta_ = cursor_action(
        QStringLiteral("Δ kurzor"),
        QStringLiteral("Dvě klepnutí zvolí dva body, A a B; ukáže jejich rozdíl (Δf, u časového "
                       "průběhu Δt a 1/Δt); Esc kurzor zruší"),
        MplCanvas::Cursor::Delta);
    if (cursors) {
        harmonic_ = cursor_action(
            QStringLiteral("Harmonický kurzor"),
            QStringLiteral("Klepnutí na špičku vyznačí její násobky 1× až 10×; Esc kurzor zruší"),
            MplCanvas::Cursor::Harmonic);
        sidebands_ = cursor_action(
            QStringLiteral("Kurzor postranních pásem"),
            QStringLiteral("První klepnutí vybere střed, druhé postranní pásmo; vyznačí střed ± 1 "
                           "až 5 rozestupů; Esc kurzor zruší"),
            MplCanvas::Cursor::Sidebands);
        // Beside any cursor: the largest peaks named.
        cursor_menu->addSeparator();
        peaks_ = cursor_menu->addAction(QStringLiteral("Popsat špičky"));
        peaks_->setCheckable(true);
        peaks_->setToolTip(QStringLiteral(
            "Popíše šest nejvyšších špiček v zobrazeném rozsahu: frekvence, amplituda a "
            "charakteristická frekvence, které odpovídají"));
        // Goes straight to the canvas and past set_cursor, so the labels can stay on together with
        // a cursor, pan or zoom.
        connect(peaks_, &QAction::toggled, canvas_, &MplCanvas::set_peak_labels);
    }
    addSeparator();
    margins_ = addAction(themed("preferences-system", QStyle::SP_FileDialogDetailedView, this),
                         QStringLiteral("Okraje…"), this, &NavigationToolbar::configure_margins);
    margins_->setToolTip(QStringLiteral("Okraje…: nastaví okraje grafu"));
    addAction(themed("document-properties", QStyle::SP_FileDialogInfoView, this),
              QStringLiteral("Upravit…"), this, &NavigationToolbar::edit_axes)
        ->setToolTip(QStringLiteral("Upraví osy a křivku: titulky, popisky, meze, barvu a styl"));
    QAction* save =
        addAction(themed("document-save", QStyle::SP_DialogSaveButton, this),
                  QStringLiteral("Uložit obrázek…"), this, &NavigationToolbar::save_figure);
    save->setToolTip(QStringLiteral(
        "Uložit obrázek…: graf jako obrázek PNG či JPEG nebo dokument PDF v zadané velikosti"));

    // The actions that have a well-known icon show only it (their names are in their
    // tooltips), so that a narrow window's toolbar keeps every action in view.
    for (QAction* a : {home_, back_, forward_, pan_, zoom_, margins_, save})
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(a)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The empty widget takes up the free width and so pushes the read-outs to the right end. Its
    // action is kept, as are those of the labels, because a widget leaves a toolbar through its
    // action.
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    spacer_action_ = addWidget(spacer);
    cursor_readout_ = new QLabel(this);
    readout_action_ = addWidget(cursor_readout_);
    connect(canvas_, &MplCanvas::cursor_changed, cursor_readout_, [this] { show_cursor_text(); });
    // A redraw can move the cursor too, as it snaps again to the new record, so the text is
    // fetched again here as well.
    connect(canvas_, &MplCanvas::redrawn, cursor_readout_, [this] { show_cursor_text(); });
    // A click in a cursor mode places the cursor.
    connect(canvas_, &QCustomPlot::mousePress, this, [this](QMouseEvent* event) {
        if (event->button() == Qt::LeftButton &&
            canvas_->cursor_mode() != MplCanvas::Cursor::None &&
            canvas_->axisRect()->rect().contains(event->pos()))
            canvas_->cursor_click(canvas_->xAxis->pixelToCoord(event->pos().x()));
    });
    // With focus taken on a click the canvas receives key presses, and the event filter installed
    // next can see Escape.
    canvas_->setFocusPolicy(Qt::ClickFocus);
    canvas_->installEventFilter(this);  // Escape, and the pointer leaving
    coordinates_ = new QLabel(this);
    coordinates_->setMinimumWidth(220);
    coordinates_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    coordinates_action_ = addWidget(coordinates_);

    // save_figure asks its two questions through these members. Both have an answer for a
    // cancelled dialog: no size from this one, an empty path from the next.
    ask_image_size = [](QWidget* owner, ImageSize pane) { return image_size_dialog(owner, pane); };
    ask_image_file_name = [](QWidget* owner) {
        return QFileDialog::getSaveFileName(
            owner, QStringLiteral("Uložit obrázek"), QStringLiteral("graf.png"),
            QStringLiteral(
                "Obrázek PNG (*.png);;Obrázek JPEG (*.jpg *.jpeg);;Dokument PDF (*.pdf)"));
    };

    // Range zoom stays on whatever mode is chosen, so the wheel zooms during pan or with a cursor
    // too.
    canvas_->setInteraction(QCP::iRangeZoom, true);
    canvas_->setMouseTracking(true);
    // A view is recorded once the mouse lets go (after QCustomPlot has applied a rubber band
    // zoom, hence queued) and once the wheel has rested for a moment.
    connect(canvas_, &QCustomPlot::mouseRelease, this, &NavigationToolbar::record_view,
            Qt::QueuedConnection);
    wheel_settle_->setSingleShot(true);
    wheel_settle_->setInterval(300);
    connect(wheel_settle_, &QTimer::timeout, this, &NavigationToolbar::record_view);
    // Each turn of the wheel starts the 300 ms anew. Five notches 100 ms apart therefore make one
    // entry in the history, 300 ms after the last, and not five.
    connect(canvas_, &QCustomPlot::mouseWheel, wheel_settle_, [this] { wheel_settle_->start(); });
    connect(canvas_, &QCustomPlot::mouseMove, this, &NavigationToolbar::show_position);
    connect(canvas_, &MplCanvas::redrawn, this, &NavigationToolbar::restart_history);
    // A new record under a resting pointer: its old reading is gone until the pointer moves.
    connect(canvas_, &MplCanvas::redrawn, coordinates_, &QLabel::clear);
    // Gives the history its first entry. The other methods index it without a test for emptiness,
    // so this has to run before any of them.
    restart_history();
}

// Makes the present view the only entry, and with it the new home. go_to(0) then finds the canvas
// already there and just disables back and forward.
void NavigationToolbar::restart_history() {
    history_ = {canvas_->view()};
    go_to(0);
}

// Adds the canvas's present view after the current entry. Mouse releases and the resting wheel
// lead here, and home and edit_axes call it themselves.
void NavigationToolbar::record_view() {
    // The panes' x axes (frequency, time) have nothing below zero: a zoom, pan or wheel that
    // went there is brought back to start at zero, its width kept.
    const QCPRange x = canvas_->xAxis->range();
    if (x.lower < 0 && !canvas_->xAxis->rangeReversed()) {
        // The upper bound stays where it is above zero: -50 to 150 becomes 0 to 150. A range
        // wholly below zero keeps its size instead, so -80 to -20 becomes 0 to 60. A reversed axis
        // is left alone.
        canvas_->xAxis->setRange(0, std::max(x.upper, 0.0) > 0 ? x.upper : x.size());
        canvas_->replot();
    }
    const PlotView v = canvas_->view();
    // A release after a mere click leaves the view as it was. Returning here avoids a duplicate
    // entry and keeps the views ahead available to forward.
    if (v == history_[position_]) return;
    // A new view ends the old way forward: with A, B, C recorded and the user back at A, a zoom to
    // D leaves A, D.
    history_.resize(position_ + 1);
    history_.push_back(v);
    position_ = history_.size() - 1;
    back_->setEnabled(true);
    forward_->setEnabled(false);
}

// Moves to an entry that exists; the callers check the index. It does not record, so stepping back
// and forward leaves the list itself unchanged. The view is set only where it differs, which
// spares a needless change.
void NavigationToolbar::go_to(int position) {
    position_ = position;
    if (canvas_->view() != history_[position_]) canvas_->set_view(history_[position_]);
    back_->setEnabled(position_ > 0);
    forward_->setEnabled(position_ + 1 < history_.size());
}

void NavigationToolbar::home() {
    // Home is a step of its own, so that back returns to where the user was.
    if (canvas_->view() == history_.front()) return;
    // The first entry is appended again as the newest: from C in A, B, C the list becomes A, B, C,
    // A, and back leads to C. From B, the entry C would be dropped.
    canvas_->set_view(history_.front());
    record_view();
}

void NavigationToolbar::back() {
    // The test keeps the index in range for a call that does not come from the button, which is
    // disabled at the first entry.
    if (position_ > 0) go_to(position_ - 1);
}

void NavigationToolbar::forward() {
    if (position_ + 1 < history_.size()) go_to(position_ + 1);
}

// A cursor mode, exclusive with pan and zoom and with the other cursor.
void NavigationToolbar::set_cursor(MplCanvas::Cursor mode) {
    // set_pan and set_zoom call this method with None when they are switched on. Without the test
    // that call would switch them off again at once.
    if (mode != MplCanvas::Cursor::None) {
        set_pan(false);
        set_zoom(false);
    }
    {
        // The signals are blocked because a changed check mark would come back here through
        // toggled. Going from Δ to the harmonic cursor unchecks Δ, and its signal would ask for
        // None in the middle of the switch.
        const QSignalBlocker d(delta_);
        delta_->setChecked(mode == MplCanvas::Cursor::Delta);
    }
    // The harmonic and sideband entries are made together or not at all, so one test covers both.
    if (harmonic_) {
        const QSignalBlocker a(harmonic_), b(sidebands_);
        harmonic_->setChecked(mode == MplCanvas::Cursor::Harmonic);
        sidebands_->setChecked(mode == MplCanvas::Cursor::Sidebands);
    }
    canvas_->set_cursor_mode(mode);
    const QAction* on = mode == MplCanvas::Cursor::Delta       ? delta_
                        : mode == MplCanvas::Cursor::Harmonic  ? harmonic_
                        : mode == MplCanvas::Cursor::Sidebands ? sidebands_
                                                               : nullptr;
    cursor_button_->setText(on ? on->text() : QStringLiteral("Kurzor"));
}

// Watches the canvas's events before the canvas gets them. Escape is consumed here by returning
// true; the pointer's leaving only clears the label and goes on to the canvas like any other
// event.
bool NavigationToolbar::eventFilter(QObject* watched, QEvent* event) {
    // The position read-out says where the pointer is: none once it has left the plot.
    if (watched == canvas_ && event->type() == QEvent::Leave) coordinates_->clear();
    if (watched == canvas_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        canvas_->clear_cursor();
        return true;
    }
    return QToolBar::eventFilter(watched, event);
}

// Runs from the button's toggled signal and from direct calls alike, and ends with the check mark
// and the canvas agreeing in both cases. Called directly, the last line emits toggled and runs
// this once more with the same value, which changes nothing further.
void NavigationToolbar::set_pan(bool on) {
    if (on) set_cursor(MplCanvas::Cursor::None);
    if (on && zoom_->isChecked()) zoom_->setChecked(false);
    canvas_->setInteraction(QCP::iRangeDrag, on);
    pan_->setChecked(on);
}

void NavigationToolbar::set_zoom(bool on) {
    if (on) set_cursor(MplCanvas::Cursor::None);
    // Unchecking pan runs set_pan(false) through its signal, which takes range dragging off the
    // canvas before the rubber band is put on.
    if (on && pan_->isChecked()) pan_->setChecked(false);
    // While the rubber band is on, dragging does not pan (and the other way round).
    canvas_->setSelectionRectMode(on ? QCP::srmZoom : QCP::srmNone);
    zoom_->setChecked(on);
}

void NavigationToolbar::show_position(QMouseEvent* event) {
    QCPAxisRect* rect = canvas_->axisRect();
    // Over the title, the tick labels or the margins a coordinate would lie outside the axes'
    // ranges, so the label is emptied there.
    if (!rect->rect().contains(event->pos())) {
        coordinates_->clear();
        return;
    }
    coordinates_->setText(canvas_->position_text(canvas_->xAxis->pixelToCoord(event->pos().x()),
                                                 canvas_->yAxis->pixelToCoord(event->pos().y())));
}

void NavigationToolbar::configure_margins() {
    QCPAxisRect* rect = canvas_->axisRect();
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Okraje grafu"));
    auto* form = new QFormLayout;
    auto* automatic =
        new QCheckBox(QStringLiteral("Automatické okraje (titulek a popisky se vejdou)"));
    // Checked only when all four sides are automatic. If some side is fixed, accepting the dialog
    // unchanged fixes all four at the values shown.
    automatic->setChecked(rect->autoMargins() == QCP::msAll);
    const QMargins now = rect->margins();
    QSpinBox* boxes[4];
    // Left, top, right, bottom: the order of QMargins' constructor, on which the names below and
    // the call at the end rely.
    const int values[4] = {now.left(), now.top(), now.right(), now.bottom()};
    const char* names[4] = {"Vlevo [px]", "Nahoře [px]", "Vpravo [px]", "Dole [px]"};
    form->addRow(automatic);
    for (int i = 0; i < 4; ++i) {
        boxes[i] = new QSpinBox;
        boxes[i]->setRange(0, 500);
        boxes[i]->setValue(values[i]);
        // The connection reacts only to later changes, so the state at opening is set by hand.
        boxes[i]->setEnabled(!automatic->isChecked());
        connect(automatic, &QCheckBox::toggled, boxes[i], &QWidget::setDisabled);
        form->addRow(QString::fromUtf8(names[i]), boxes[i]);
    }
    if (!run_dialog(dialog, {form})) return;
    if (automatic->isChecked()) {
        rect->setAutoMargins(QCP::msAll);
    } else {
        // Automatic margins must go off first, as QCustomPlot would otherwise compute its own
        // again at the next replot and overwrite the typed ones.
        rect->setAutoMargins(QCP::msNone);
        rect->setMargins(
            QMargins(boxes[0]->value(), boxes[1]->value(), boxes[2]->value(), boxes[3]->value()));
    }
    canvas_->replot();
}

// Fills a dialog from the canvas and writes it all back on OK. Both axes then have typed limits,
// even if only the title was changed, so they no longer fit themselves to the data.
void NavigationToolbar::edit_axes() {
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Úprava os a křivky"));
    const PlotView v = canvas_->view();
    auto* title = new QLineEdit(canvas_->title()->text());
    auto* xlabel = new QLineEdit(canvas_->xAxis->label());
    auto* ylabel = new QLineEdit(canvas_->yAxis->label());
    // Shown as the reader sees them: a reversed axis runs from its upper bound.
    QDoubleSpinBox* xmin = limit_box(v.x_reversed ? v.x.upper : v.x.lower);
    QDoubleSpinBox* xmax = limit_box(v.x_reversed ? v.x.lower : v.x.upper);
    QDoubleSpinBox* ymin = limit_box(v.y_reversed ? v.y.upper : v.y.lower);
    QDoubleSpinBox* ymax = limit_box(v.y_reversed ? v.y.lower : v.y.upper);

    // A copy: pen properties that the dialog does not offer survive, and Cancel leaves the line as
    // it was.
    QPen pen = canvas_->line()->pen();
    auto* color = new QPushButton;
    auto show_color = [color](const QColor& c) {
        color->setText(c.name());
        color->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
    };
    QColor chosen = pen.color();
    show_color(chosen);
    // The captures by reference hold because the dialog runs inside this function, while its
    // locals still live.
    connect(color, &QPushButton::clicked, &dialog, [&] {
        const QColor c = QColorDialog::getColor(chosen, &dialog, QStringLiteral("Barva křivky"));
        // The colour dialog returns an invalid colour when cancelled; the earlier choice then
        // stays.
        if (c.isValid()) {
            chosen = c;
            show_color(c);
        }
    });
    auto* width = new QDoubleSpinBox;
    // Width 0 is Qt's cosmetic pen, one pixel wide, and does not hide the line; the style NoPen
    // does.
    width->setRange(0.0, 20.0);
    width->setSingleStep(0.5);
    width->setValue(pen.widthF());
    auto* style = new QComboBox;
    for (const LineStyle& s : kLineStyles) {
        style->addItem(QString::fromUtf8(s.name), static_cast<int>(s.style));
        // A pen whose style is not in the table matches nothing, and the box keeps its first
        // entry, the solid line, which OK would then apply.
        if (s.style == pen.style()) style->setCurrentIndex(style->count() - 1);
    }

    auto* axes = new QGroupBox(QStringLiteral("Osy"));
    auto* axes_form = new QFormLayout(axes);
    axes_form->addRow(QStringLiteral("Titulek"), title);
    axes_form->addRow(QStringLiteral("Popisek osy x"), xlabel);
    axes_form->addRow(QStringLiteral("Osa x od"), xmin);
    axes_form->addRow(QStringLiteral("Osa x do"), xmax);
    axes_form->addRow(QStringLiteral("Popisek osy y"), ylabel);
    axes_form->addRow(QStringLiteral("Osa y od"), ymin);
    axes_form->addRow(QStringLiteral("Osa y do"), ymax);
    auto* curve = new QGroupBox(QStringLiteral("Křivka"));
    auto* curve_form = new QFormLayout(curve);
    curve_form->addRow(QStringLiteral("Barva"), color);
    curve_form->addRow(QStringLiteral("Šířka [px]"), width);
    curve_form->addRow(QStringLiteral("Styl čáry"), style);
    if (!run_dialog(dialog, {axes, curve})) return;

    canvas_->set_title(title->text());
    canvas_->set_xlabel(xlabel->text());
    canvas_->set_ylabel(ylabel->text());
    pen.setColor(chosen);
    pen.setWidthF(width->value());
    pen.setStyle(static_cast<Qt::PenStyle>(style->currentData().toInt()));
    canvas_->line()->setPen(pen);
    // The bounds go over in the order typed. A reversed axis of 0 to 100 was shown as 100 and 0,
    // and passing 100 first makes set_limits reverse it again.
    canvas_->set_limits(AxisRange{xmin->value(), xmax->value()},
                        AxisRange{ymin->value(), ymax->value()});
    canvas_->replot();
    // No mouse or wheel event follows a dialog, so the view is recorded here. The start at zero
    // applies to typed limits too: x from -10 to 100 ends as 0 to 100.
    record_view();
}

// Asks for the file, then for the size. Cancelling either ends it without a signal; otherwise one
// of `failed` and `saved` is emitted.
void NavigationToolbar::save_figure() {
    const QString path = ask_image_file_name(this);
    if (path.isEmpty()) return;
    const std::optional<ImageSize> size =
        ask_image_size(this, {canvas_->width(), canvas_->height(), 96});
    if (!size) return;
    QString error;
    if (!save_image(path, &error, size))
        emit failed(error);
    else
        emit saved(QStringLiteral("Obrázek grafu uložen: %1").arg(QDir::toNativeSeparators(path)));
}

// Renders the plot in the format the suffix names and writes it to `path`. Without a size the
// pane's own is taken at 96 dpi. On failure it returns false and, if `error` is given, puts the
// reason there.
bool NavigationToolbar::save_image(const QString& path, QString* error,
                                   std::optional<ImageSize> size) {
    // The image is made in memory and written like every file of the program: under a
    // temporary name, checked to the last byte, synced, then renamed over the target.
    const ImageSize at = size ? *size : ImageSize{canvas_->width(), canvas_->height(), 96};
    // Lower case, so that GRAF.PDF is a PDF as well.
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bool made;
    if (suffix == QLatin1String("pdf")) {
        // Vector pages need no resolution: the plot's pixels as points at 96 an inch.
        QPdfWriter pdf(&buffer);
        pdf.setCreator(QStringLiteral("VibSim"));
        // A point is 1/72 inch and a pixel here 1/96, hence the 0.75: 800 px make 600 points. At
        // the resolution of 96 set below, the page is again 800 units wide, which matches the size
        // given to toPainter.
        pdf.setPageSize(QPageSize(QSizeF(at.width * 0.75, at.height * 0.75), QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(96);
        QCPPainter painter(&pdf);
        canvas_->toPainter(&painter, at.width, at.height);
        // Ending the painter completes the document in the buffer, and the bytes are used only
        // after that. Its result tells whether that worked.
        made = painter.end();
    } else {
        // An unknown suffix, or none, gives a PNG under the name as it was typed.
        const char* format =
            (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) ? "JPG" : "PNG";
        // The scale enlarges lines and text together with the layout, so a higher resolution gives
        // a finer picture with the same proportions.
        QImage image = canvas_->toPixmap(at.width, at.height, at.dpi / 96.0).toImage();
        // The resolution goes into the file, so that a report prints it at its size.
        image.setDotsPerMeterX(static_cast<int>(std::lround(at.dpi / 0.0254)));
        image.setDotsPerMeterY(static_cast<int>(std::lround(at.dpi / 0.0254)));
        made = image.save(&buffer, format);
    }
    canvas_->replot();  // the pane drawn at its own size again
    // Tested before the file is opened, so a failed rendering leaves a file already at `path`
    // untouched.
    if (!made) {
        if (error) *error = QStringLiteral("Obrázek %1 nelze vytvořit.").arg(path);
        return false;
    }
    std::string why;
    std::unique_ptr<OutputFile> file = OutputFile::open(path.toStdString(), &why);
    // The tests run in order and stop at the first failure, so commit is reached only after a
    // complete write.
    if (file && (!file->write(bytes.constData(), static_cast<std::size_t>(bytes.size())) ||
                 !file->commit()))
        why = file->failure();
    // An empty `why` stands for success, so failure() has to return some text after a failed write
    // or commit.
    if (!file || !why.empty()) {
        if (error) *error = QString::fromStdString(why);
        return false;
    }
    return true;
}

// Takes the two read-outs off the toolbar and puts them into the given row. The spacer goes too,
// having nothing left to push.
void NavigationToolbar::move_readouts_to(QBoxLayout* row) {
    for (QAction* a : {spacer_action_, readout_action_, coordinates_action_})
        if (a) removeAction(a);
    // A read-out naming several coinciding frequencies, or a Δ cursor's two points, is long:
    // it wraps onto a second line rather than widening the window past a small screen; the
    // cursor's read-out takes three parts of the row, the pointer's two.
    for (QLabel* label : {cursor_readout_, coordinates_}) {
        label->setWordWrap(true);
        // Ignored keeps the text's own width out of the layout's reckoning; with the preferred
        // policy a long reading would ask for more room.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // Lifts the 220 px minimum set in the constructor, which would still hold in the row.
    coordinates_->setMinimumWidth(0);
    // Starts without a share of the row; show_cursor_text raises it to 3 once there is a text.
    // Against the pointer's 2, a row of 1000 px then splits into about 600 and 400.
    row->addWidget(cursor_readout_, 0);
    row->addWidget(coordinates_, 2);
    readout_row_ = row;
}

void NavigationToolbar::show_cursor_text() {
    const QString text = canvas_->cursor_text();
    cursor_readout_->setText(text);
    // Without a cursor the pointer's read-out has the whole row.
    if (readout_row_) readout_row_->setStretchFactor(cursor_readout_, text.isEmpty() ? 0 : 3);
}

// Acts on the labels alone: their texts go on being updated while hidden, so they are current when
// shown again.
void NavigationToolbar::set_readouts_visible(bool visible) {
    cursor_readout_->setVisible(visible);
    coordinates_->setVisible(visible);
}

}  // namespace vibsim
