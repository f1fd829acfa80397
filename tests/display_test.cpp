// The plot pane and its navigation toolbar on their own: zoom, pan and the view history,
// the cursor read-out, saving the picture, the canvas's limit rules.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <map>
#include <memory>

#include "envelope_spectrum.h"
#include "mplcanvas.h"
#include "mplwidget.h"
#include "navigation_toolbar.h"
#include "plot_limits.h"

namespace {

using vibsim::MplCanvas;

// A pane in a window of its own with its toolbar, showing 101 points of a known line.
class PlotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pane = new vibsim::MplWidget(&host);
        host.setCentralWidget(pane);
        bar = new vibsim::NavigationToolbar(pane->canvas, &host);
        host.addToolBar(bar);
        host.resize(1000, 700);
        host.show();
        std::vector<double> x, y;
        for (int k = 0; k <= 100; ++k) {
            x.push_back(k);
            y.push_back(0.5 + 0.3 * std::sin(k));
        }
        canvas()->clear_axes();
        canvas()->plot(x, y);
        canvas()->set_limits({}, {});
        canvas()->draw();
        QCoreApplication::processEvents();
    }
    MplCanvas* canvas() const { return pane->canvas; }
    QMainWindow host;
    vibsim::MplWidget* pane = nullptr;
    vibsim::NavigationToolbar* bar = nullptr;
};

// A drag with the left button, sent as the events a real mouse makes.
void drag(QWidget* w, QPoint from, QPoint to) {
    auto send = [w](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
}

TEST_F(PlotTest, HomeBackAndForwardStepThroughZoomAndPan) {
    MplCanvas* c = canvas();
    const vibsim::PlotView home = c->view();
    QTest::qWait(50);

    // A rubber-band zoom over the middle of the plot, then a pan by dragging.
    bar->set_zoom(true);
    const QRect r = c->axisRect()->rect();
    drag(c, r.center() - QPoint(r.width() / 4, r.height() / 4),
         r.center() + QPoint(r.width() / 8, r.height() / 8));
    const vibsim::PlotView zoomed = c->view();
    EXPECT_LT(zoomed.x.size(), home.x.size() * 0.6);
    EXPECT_EQ(bar->history_size(), 2);

    bar->set_pan(true);
    EXPECT_FALSE(bar->zoom_action()->isChecked());
    drag(c, r.center(), r.center() + QPoint(60, 0));
    const vibsim::PlotView panned = c->view();
    EXPECT_NE(panned, zoomed);
    EXPECT_NEAR(panned.x.size(), zoomed.x.size(), 1e-9 * zoomed.x.size());
    EXPECT_EQ(bar->history_size(), 3);

    bar->back();
    EXPECT_EQ(c->view(), zoomed);
    bar->back();
    EXPECT_EQ(c->view(), home);
    bar->forward();
    EXPECT_EQ(c->view(), zoomed);
    bar->forward();
    EXPECT_EQ(c->view(), panned);
    bar->home();
    EXPECT_EQ(c->view(), home);
    bar->back();  // home was a step of its own
    EXPECT_EQ(c->view(), panned);

    // The wheel zooms too and is recorded once it rests.
    bar->set_pan(false);
    QWheelEvent wheel(QPointF(r.center()), QPointF(c->mapToGlobal(r.center())), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(c, &wheel);
    EXPECT_LT(c->view().x.size(), panned.x.size());
    QTest::qWait(400);
    EXPECT_EQ(bar->history_position(), bar->history_size() - 1);
    EXPECT_EQ(bar->history_size(), 4);

    // A view that a zoom, pan or wheel took below zero on the x axis (frequency or time) is
    // recorded starting at zero, its upper end kept.
    c->xAxis->setRange(-40, 60);
    bar->record_view();
    EXPECT_EQ(c->xAxis->range().lower, 0.0);
    EXPECT_EQ(c->xAxis->range().upper, 60.0);
    EXPECT_EQ(bar->history_size(), 5);
}

// The read-out gives the data coordinates under the cursor with a decimal comma: at a
// quarter of the way across an axis from 0 to 200 and halfway up one from -1 to 3, about
// x = 50 and y = 1, to within the span of one pixel.
TEST_F(PlotTest, CursorReadOutShowsDataCoordinates) {
    MplCanvas* c = canvas();
    c->set_limits(vibsim::AxisRange{0.0, 200.0}, vibsim::AxisRange{-1.0, 3.0});
    c->draw();
    QCoreApplication::processEvents();
    const QRect r = c->axisRect()->rect();
    const QPoint at(r.left() + r.width() / 4, r.top() + r.height() / 2);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(c, &move);
    const QString text = bar->coordinates()->text();
    // "x = 50,2, y = 1,01": the two numbers, read back with the comma.
    const QRegularExpression number(
        QStringLiteral("x = (-?[0-9]+(?:,[0-9]+)?).*y = (-?[0-9]+(?:,[0-9]+)?)"));
    const QRegularExpressionMatch m = number.match(text);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(text);
    const double x = m.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    const double y = m.captured(2).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    EXPECT_NEAR(x, 50.0, 200.0 / r.width() + 1e-9) << qPrintable(text);
    EXPECT_NEAR(y, 1.0, 4.0 / r.height() + 1e-9) << qPrintable(text);
}

TEST_F(PlotTest, SaveImageWritesAValidPicture) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("graf.png"));
    bar->ask_image_file_name = [&png](QWidget*) { return png; };
    // The size a report asks for: the pane's proposed first, then 800 x 500 at 300 dpi.
    using Size = vibsim::NavigationToolbar::ImageSize;
    Size proposed;
    std::optional<Size> answer = Size{800, 500, 300};
    bar->ask_image_size = [&](QWidget*, Size offered) {
        proposed = offered;
        return answer;
    };
    QString said;
    QObject::connect(bar, &vibsim::NavigationToolbar::saved,
                     [&said](const QString& message) { said = message; });
    bar->save_figure();
    EXPECT_EQ(proposed.width, canvas()->width());
    EXPECT_EQ(proposed.height, canvas()->height());
    EXPECT_EQ(proposed.dpi, 96);
    EXPECT_TRUE(said.startsWith(QStringLiteral("Obrázek grafu uložen: "))) << qPrintable(said);
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(2500, 1563));  // 800 x 500 at 300 / 96
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 300.0, 0.5);
    // Cancelled in the size dialog: nothing is written.
    QFile::remove(png);
    answer.reset();
    bar->save_figure();
    EXPECT_FALSE(QFile::exists(png));
    // Without a size the pane's own.
    ASSERT_TRUE(bar->save_image(png));
    EXPECT_EQ(QImage(png).size(), canvas()->size());

    const QString pdf = dir.filePath(QStringLiteral("graf.pdf"));
    ASSERT_TRUE(bar->save_image(pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
    ASSERT_TRUE(bar->save_image(dir.filePath(QStringLiteral("graf.jpg"))));
    EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("graf.jpg"))).isNull());

    // A save into a folder that does not exist fails with a message and writes nothing; an
    // earlier image stays, and no temporary is left beside it.
    QString error;
    const QString missing = dir.filePath(QStringLiteral("missing/graf.png"));
    EXPECT_FALSE(bar->save_image(missing, &error));
    EXPECT_EQ(error, QStringLiteral("Soubor ") + missing +
                         QStringLiteral(" nelze uložit: složka neexistuje."));
    const QStringList saved =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(saved, (QStringList{QStringLiteral("graf.jpg"), QStringLiteral("graf.pdf"),
                                  QStringLiteral("graf.png")}));
}

// A long record of small noise with isolated spikes up and down: what the pane draws holds,
// in every pixel column of its axis rect, the lowest and the highest sample of that column,
// at the full view and after a zoom onto a few spikes. Drawn in decibels (the record's
// magnitudes, zeros among them), the columns hold the decibels of those extremes.
TEST_F(PlotTest, TheDrawnLineKeepsEveryColumnsExtremes) {
    const std::size_t n = 200000;
    auto x = std::make_shared<std::vector<double>>(n), y = std::make_shared<std::vector<double>>(n);
    std::uint64_t bits = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        bits = bits * 6364136223846793005ULL + 1442695040888963407ULL;
        (*x)[i] = static_cast<double>(i) / (n - 1);
        (*y)[i] = static_cast<double>(bits >> 40) / (1 << 24) * 0.01;
        if (i % 7919 == 13) (*y)[i] = (i / 7919) % 2 ? 5.0 : -4.0;  // one-sample spikes
    }
    auto magnitude = std::make_shared<std::vector<double>>(n);
    for (std::size_t i = 0; i < n; ++i) (*magnitude)[i] = i % 5 ? std::fabs((*y)[i]) : 0.0;
    MplCanvas* c = canvas();
    for (const MplCanvas::Scale scale : {MplCanvas::Scale::Linear, MplCanvas::Scale::Decibels}) {
        const bool db = scale == MplCanvas::Scale::Decibels;
        const std::vector<double>& values = db ? *magnitude : *y;
        c->clear_axes();
        c->plot(x, db ? magnitude : y, 0, scale);
        c->set_limits({}, {});
        c->draw();
        auto check = [&](const char* where) {
            const QCPRange shown = c->xAxis->range();
            std::map<long, std::pair<double, double>> want, got;
            auto widen = [](std::map<long, std::pair<double, double>>& m, long col, double v) {
                auto [it, fresh] = m.emplace(col, std::make_pair(v, v));
                if (!fresh)
                    it->second = {std::min(it->second.first, v), std::max(it->second.second, v)};
            };
            for (std::size_t i = 0; i < n; ++i)
                if ((*x)[i] >= shown.lower && (*x)[i] <= shown.upper)
                    widen(want, static_cast<long>(std::floor(c->xAxis->coordToPixel((*x)[i]))),
                          db ? vibsim::decibels(values[i]) : values[i]);
            for (auto p = c->line()->data()->constBegin(); p != c->line()->data()->constEnd(); ++p)
                if (p->key >= shown.lower && p->key <= shown.upper)
                    widen(got, static_cast<long>(std::floor(c->xAxis->coordToPixel(p->key))),
                          p->value);
            EXPECT_EQ(got, want) << where << (db ? " in dB" : "");
            EXPECT_LT(c->line()->dataCount(), 4 * c->axisRect()->width() + 8) << where;
        };
        check("full view");
        if (db) {
            EXPECT_EQ(c->value_range().lower, vibsim::kDecibelFloor);
            EXPECT_EQ(c->value_range().upper, vibsim::decibels(5.0));
        }
        c->set_limits(vibsim::AxisRange{0.3, 0.42}, std::nullopt);
        c->draw();
        check("zoomed");
    }
}

// Marks within a pixel of each other (imbalance and both misalignments at 1x) each show
// along the line: a group of three in dashes a third of the period long, each where the
// others leave gaps; each keeps its legend entry. A short legend stands inside, in the upper
// corner over the lower half of the data; a long one beneath the plot in columns, leaving the
// plot its width.
TEST_F(PlotTest, CoincidingMarksStayVisibleAndTheLegendCoversLittle) {
    MplCanvas* c = canvas();
    auto rising = std::make_shared<std::vector<double>>(), keys = rising;
    auto x = std::make_shared<std::vector<double>>();
    for (int k = 0; k <= 100; ++k) {
        x->push_back(k);
        rising->push_back(k);  // the data is high on the right
    }
    c->clear_axes();
    c->plot(x, rising);
    c->axvline({40.0, "gold", true, "Nevyváženost"});
    c->axvline({40.0, "blue", true, "Nesouosost"});
    c->axvline({40.0, "darkviolet", true, "Nesouosost úhlová"});
    c->axvline({70.0, "green", true, "BPFO"});
    c->show_legend_upper_right();
    c->set_limits({}, {});
    c->draw();
    // Over one period of 12 pen widths, each of the three draws its own 4.
    std::vector<int> drawn(12, 0);
    for (int i = 0; i < 3; ++i) {
        const QPen pen = qobject_cast<QCPItemStraightLine*>(c->item(i))->pen();
        ASSERT_EQ(pen.style(), Qt::CustomDashLine) << i;
        ASSERT_EQ(pen.dashPattern(), (QVector<qreal>{4, 8})) << i;
        for (int u = 0; u < 12; ++u) {
            const double at = std::fmod(u + 0.5 + pen.dashOffset() + 120.0, 12.0);
            if (at < 4) ++drawn[static_cast<std::size_t>(u)];
        }
    }
    EXPECT_EQ(drawn, std::vector<int>(12, 1));  // every unit of the line once
    EXPECT_EQ(qobject_cast<QCPItemStraightLine*>(c->item(3))->pen().style(), Qt::SolidLine);
    EXPECT_EQ(c->legend->itemCount(), 4);
    EXPECT_TRUE(c->axisRect()->insetLayout()->insetAlignment(0) & Qt::AlignLeft);
    EXPECT_EQ(c->legend->brush().color().alpha(), 200);  // the data shows through

    const int width_before = c->axisRect()->width();
    for (int k = 0; k < 10; ++k) c->axvline({10.0 * k, "green", true, "x"});
    c->show_legend_upper_right();
    c->draw();
    EXPECT_NE(c->legend->layout(), c->axisRect()->insetLayout());
    EXPECT_GE(c->legend->outerRect().top(), c->axisRect()->outerRect().bottom() - 1);  // below
    EXPECT_GE(c->axisRect()->width(), width_before - 2);  // the plot keeps its width
    EXPECT_LE(c->legend->outerRect().height(), c->height() / 3);
}

TEST(CanvasLimits, EqualBoundsAreWidenedAroundTheirValue) {
    EXPECT_EQ(vibsim::widen_if_equal({2.0, 2.0}), (vibsim::AxisRange{1.9, 2.1}));
    EXPECT_EQ(vibsim::widen_if_equal({0.0, 0.0}), (vibsim::AxisRange{-0.05, 0.05}));
    EXPECT_EQ(vibsim::widen_if_equal({3.0, 1.0}), (vibsim::AxisRange{3.0, 1.0}));
}

}  // namespace
