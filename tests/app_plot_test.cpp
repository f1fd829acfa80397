// The window's redraw, read back from the plots: titles, typed limits, fault marks, legend,
// the toolbar of the visible page.
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "analysis_page.h"
#include "constants.h"
#include "mplcanvas.h"
#include "navigation_toolbar.h"
#include "window_fixture.h"

namespace {

using vibsim::MplCanvas;

class PlotTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window->resize(1200, 800);
        window->show();
        window->disable_on_start(true);
    }
    MplCanvas* spectrum() const { return ui->MplWidget->canvas; }
    MplCanvas* waveform() const { return ui->MplWidget_2->canvas; }
    // The vertical lines on a canvas (the marks, the cursor), not its bands.
    static int mark_lines(MplCanvas* c) {
        int n = 0;
        for (int i = 0; i < c->itemCount(); ++i)
            n += qobject_cast<QCPItemStraightLine*>(c->item(i)) != nullptr;
        return n;
    }
    // Chooses a page's tab, as a click on it does.
    void show_page(int page) { ui->tabWidget->setCurrentIndex(page); }
    // A known spectrum: bins at 0, 1, ..., 100 Hz whose largest magnitude (at 0 Hz) is 1.3.
    // Its machine frequencies lie inside the data's 100 Hz unless a test says otherwise.
    void fake_results(vibsim::BearingFreqs bearing = {30.0, 40.0, 20.0, 5.0},
                      vibsim::GearboxFreqs gearbox = {2000.0, 25.0, 12.5, 50.0}) {
        vibsim::CycleResult r;
        for (int k = 0; k <= 100; ++k) {
            r.f_plot.push_back(k);
            r.x_mag_plot.push_back(k == 0 ? 1.3 : 0.5 + 0.3 * std::sin(k));
        }
        for (int i = 0; i < 200; ++i) {
            r.t.push_back(i / 199.0);
            r.y.push_back(std::sin(i * 0.3));
        }
        r.bearing_freqs = bearing;
        r.gearbox_freqs = gearbox;
        window->show_result(std::move(r));
    }
    void set_limits(const char* fx0, const char* fx1, const char* fy0, const char* fy1,
                    const char* tx0, const char* tx1, const char* ty0, const char* ty1) {
        ui->lineEdit_f_x_min->setText(QString::fromUtf8(fx0));
        ui->lineEdit_f_x_max->setText(QString::fromUtf8(fx1));
        ui->lineEdit_f_y_min->setText(QString::fromUtf8(fy0));
        ui->lineEdit_f_y_max->setText(QString::fromUtf8(fy1));
        ui->lineEdit_t_x_min->setText(QString::fromUtf8(tx0));
        ui->lineEdit_t_x_max->setText(QString::fromUtf8(tx1));
        ui->lineEdit_t_y_min->setText(QString::fromUtf8(ty0));
        ui->lineEdit_t_y_max->setText(QString::fromUtf8(ty1));
    }
};

struct Shown {
    double lo, hi;
    bool reversed;
};
Shown shown(const QCPAxis* axis) {
    return {axis->range().lower, axis->range().upper, axis->rangeReversed()};
}

TEST_F(PlotTest, RedrawDrawsBothPanesWithTitlesAndWithoutThe0HzBin) {
    fake_results();
    window->update_graph();
    EXPECT_EQ(spectrum()->line()->dataCount(), 100);  // 101 bins less the 0 Hz one
    EXPECT_EQ(spectrum()->line()->data()->begin()->key, 1.0);
    EXPECT_EQ(spectrum()->title()->text(), QStringLiteral("Frekvenční doména"));
    EXPECT_EQ(spectrum()->xAxis->label(), QStringLiteral("Frekvence [Hz]"));
    EXPECT_EQ(spectrum()->yAxis->label(), QStringLiteral("Amplituda"));
    EXPECT_EQ(spectrum()->xAxis->grid()->pen().style(), Qt::DashLine);
    // A hidden page is drawn when its tab is chosen, from the record of that moment.
    window->show_result([] {
        vibsim::CycleResult r;
        r.t = {0.0, 0.5, 1.0};
        r.y = {1.0, -1.0, 0.5};
        return r;
    }());
    window->update_graph();
    show_page(1);
    ASSERT_EQ(waveform()->line()->dataCount(), 3);
    EXPECT_EQ((waveform()->line()->data()->constEnd() - 1)->value, 0.5);
    fake_results();
    window->update_graph();  // drawn on the page in view
    ASSERT_GT(waveform()->line()->dataCount(), 3);
    EXPECT_EQ(waveform()->line()->data()->constBegin()->key, 0.0);
    EXPECT_EQ((waveform()->line()->data()->constEnd() - 1)->key, 1.0);
    EXPECT_EQ(waveform()->title()->text(), QStringLiteral("Časová doména"));
    EXPECT_EQ(waveform()->xAxis->label(), QStringLiteral("Čas [s]"));
    EXPECT_EQ(waveform()->yAxis->grid()->pen().style(), Qt::DashLine);
    EXPECT_FALSE(waveform()->legend->visible());
}

// Each row: the eight limit texts and the ranges the four axes must show. NaN: automatic.
TEST_F(PlotTest, TypedLimitsSetTheAxes) {
    const double A = NAN;
    struct Case {
        const char* texts[8];  // f_x min/max, f_y min/max, t_x min/max, t_y min/max
        Shown fx, fy, tx, ty;
    };
    ui->spinBox_SamplingFreq->setValue(10000);
    ui->doubleSpinBox_t_max->setValue(2.0);
    const Case cases[] = {
        // min alone runs to fs / t_max / 2, the largest magnitude + 0.1, and t_max
        {{"100", "", "0,5", "", "0,25", "", "", ""},
         {100, 2500, false},
         {0.5, 1.4, false},
         {0.25, 2.0, false},
         {A, A, false}},
        // max alone starts at 0
        {{"", "40", "", "2,", "", "0,5", "-", "2"},
         {0, 40, false},
         {0, 2, false},
         {0, 0.5, false},
         {A, A, false}},
        // both, one pair reversed, equal bounds widened around their value
        {{"80", "20", "1", "1", "0,1", "0,9", "-1,5", "3"},
         {20, 80, true},
         {0.95, 1.05, false},
         {0.1, 0.9, false},
         {-1.5, 3, false}},
        {{"0", "0", "", "", "", "", "-1,5", ""},
         {-0.05, 0.05, false},
         {A, A, false},
         {A, A, false},
         {A, A, false}},
        {{"", "", "", "", "", "", "2", "-1"},
         {A, A, false},
         {A, A, false},
         {A, A, false},
         {-1, 2, true}},
    };
    for (const Case& c : cases) {
        fake_results();
        set_limits(c.texts[0], c.texts[1], c.texts[2], c.texts[3], c.texts[4], c.texts[5],
                   c.texts[6], c.texts[7]);
        window->update_graph();
        const Shown fx = shown(spectrum()->xAxis), fy = shown(spectrum()->yAxis);
        show_page(1);
        const Shown tx = shown(waveform()->xAxis), ty = shown(waveform()->yAxis);
        show_page(0);
        const std::pair<Shown, Shown> checks[] = {{fx, c.fx}, {fy, c.fy}, {tx, c.tx}, {ty, c.ty}};
        int axis = 0;
        for (const auto& [got, want] : checks) {
            const std::string where =
                std::string(c.texts[0]) + "|" + c.texts[6] + " axis " + std::to_string(axis++);
            if (std::isnan(want.lo)) {
                EXPECT_FALSE(got.reversed) << where;
                continue;  // automatic: checked below
            }
            EXPECT_NEAR(got.lo, want.lo, 1e-9) << where;
            EXPECT_NEAR(got.hi, want.hi, 1e-9) << where;
            EXPECT_EQ(got.reversed, want.reversed) << where;
        }
    }
    // Automatic: the data's span (the value axis with a margin).
    fake_results();
    set_limits("", "", "", "", "", "", "", "");
    window->update_graph();
    EXPECT_NEAR(spectrum()->xAxis->range().lower, 1.0, 1e-9);
    EXPECT_NEAR(spectrum()->xAxis->range().upper, 100.0, 1e-9);
    show_page(1);
    EXPECT_NEAR(waveform()->xAxis->range().upper, 1.0, 1e-9);
    EXPECT_LT(waveform()->yAxis->range().lower, -0.99);
    EXPECT_GT(waveform()->yAxis->range().upper, 0.99);
}

TEST_F(PlotTest, ALimitTypedDuringARunAppliesAtTheNextTickWithoutEnter) {
    window->start_simulation();
    QTest::keyClicks(ui->lineEdit_f_y_max, "2,");  // unfinished: no editingFinished yet
    window->data_stream();
    window->stop_simulation();
    EXPECT_NEAR(spectrum()->yAxis->range().lower, 0.0, 1e-12);
    EXPECT_NEAR(spectrum()->yAxis->range().upper, 2.0, 1e-12);
}

struct MarkCase {
    const char* name;
    std::vector<QCheckBox * Ui::MainWindow::*> switches;
    // positions as multiples of (f0, bpfo, bpfi, bsf, ftf, f_mesh, f_gear)
    std::vector<std::pair<int, double>> at;
    const char* color;
    std::vector<Qt::PenStyle> styles;
    QStringList legend;
};

TEST_F(PlotTest, FaultMarksFollowTheirTable) {
    using U = Ui::MainWindow;
    const QStringList none;
    const MarkCase cases[] = {
        {"imbalance",
         {&U::checkBox_Imbalance},
         {{0, 1}, {0, 2}},
         "gold",
         {Qt::SolidLine, Qt::DotLine},
         {"Nevyváženost x1", "Nevyváženost x2"}},
        {"parallel",
         {&U::checkBox_MisalignmentP},
         {{0, 1}, {0, 2}, {0, 3}},
         "green",
         {Qt::SolidLine, Qt::DotLine, Qt::DotLine},
         {"Paralelní nesouosost x1", "Paralelní nesouosost x2-x3"}},
        {"angular",
         {&U::checkBox_MisalignmentA},
         {{0, 1}, {0, 2}, {0, 3}},
         "lime",
         {Qt::SolidLine, Qt::DotLine, Qt::DotLine},
         {"Úhlová nesouosost x1", "Úhlová nesouosost x2-x3"}},
        {"bpfo",
         {&U::checkBox_BPFO},
         {{1, 1}, {1, 2}, {1, 3}, {1, 4}},
         "blue",
         {Qt::SolidLine, Qt::DotLine, Qt::DotLine, Qt::DotLine},
         {"BPFO x1", "BPFO x2-x4"}},
        {"bpfi",
         {&U::checkBox_BPFI},
         {{2, 1}, {2, 2}, {2, 3}},
         "cyan",
         {Qt::SolidLine, Qt::DotLine, Qt::DotLine},
         {"BPFI x1", "BPFI x2-x3"}},
        {"bsf",
         {&U::checkBox_BSF},
         {{3, 1}, {3, 2}, {3, 3}, {3, 4}},
         "darkviolet",
         {Qt::SolidLine, Qt::DotLine, Qt::DotLine, Qt::DotLine},
         {"BSF", "BSF x2-x4"}},
        {"ftf",
         {&U::checkBox_FTF},
         {{4, 1}, {4, 2}, {4, 3}, {4, 4}},
         "deeppink",
         {Qt::SolidLine, Qt::DotLine, Qt::DotLine, Qt::DotLine},
         {"FTF x1", "FTF x2-x4"}},
        {"gear pair",
         {&U::checkBox_Gearbox},
         {{5, 1}, {6, 1}},
         nullptr,
         {Qt::SolidLine, Qt::SolidLine},
         {"Zubová frekvence", "Výstupní frekvence"}},
        {"local gear fault brings the gear row",
         {&U::checkBox_gearboxLocal},
         {{5, 1}, {6, 1}},
         nullptr,
         {Qt::SolidLine, Qt::SolidLine},
         {"Zubová frekvence", "Výstupní frekvence"}},
        {"noise has none", {&U::checkBox_Noise}, {}, nullptr, {}, none},
    };
    ui->checkBox_fault_marks->setChecked(true);
    // Up to 1200 Hz, so that no two marks fall within a pixel (those are drawn dashed).
    ui->lineEdit_f_x_max->setText(QStringLiteral("1200"));
    for (const MarkCase& c : cases) {
        clear_faults();
        for (auto sw : c.switches) (ui->*sw)->setChecked(true);
        window->data_stream();
        const LastCycle& last = window->last_cycle();
        const double f[] = {window->acquisition().f0,  last.bearing_freqs->bpfo,
                            last.bearing_freqs->bpfi,  last.bearing_freqs->bsf,
                            last.bearing_freqs->ftf,   last.gearbox_freqs->f_mesh,
                            last.gearbox_freqs->f_gear};
        MplCanvas* canvas = spectrum();
        ASSERT_EQ(mark_lines(canvas), static_cast<int>(c.at.size())) << c.name;
        for (int i = 0; i < mark_lines(canvas); ++i) {
            auto* line = qobject_cast<QCPItemStraightLine*>(canvas->item(i));
            ASSERT_NE(line, nullptr);
            EXPECT_DOUBLE_EQ(line->point1->key(), c.at[i].second * f[c.at[i].first]) << c.name;
            EXPECT_DOUBLE_EQ(line->point2->key(), line->point1->key());  // vertical
            EXPECT_EQ(line->pen().style(), c.styles[i]) << c.name << " " << i;
            EXPECT_NEAR(line->pen().widthF(), canvas->points_to_pixels(1.2), 1e-9);
            const char* color = c.color ? c.color : (i == 0 ? "peru" : "sandybrown");
            EXPECT_EQ(line->pen().color(), QColor(QLatin1String(color))) << c.name << " " << i;
        }
        QStringList legend;
        for (int i = 0; i < canvas->legend->itemCount(); ++i)
            legend << qobject_cast<QCPPlottableLegendItem*>(canvas->legend->item(i))
                          ->plottable()
                          ->name();
        EXPECT_EQ(legend, c.legend) << c.name;
        EXPECT_EQ(canvas->legend->visible(), !c.legend.isEmpty()) << c.name;
    }
}

TEST_F(PlotTest, NoMarksAndNoLegendWhenTheMarksSwitchIsClear) {
    for (QCheckBox* b : window->findChildren<QCheckBox*>()) b->setChecked(true);
    ui->checkBox_fault_marks->setChecked(false);
    window->data_stream();
    EXPECT_EQ(mark_lines(spectrum()), 0);
    EXPECT_FALSE(spectrum()->legend->visible());
    // Toggling the switch while stopped redraws the last cycle with the marks.
    ui->checkBox_fault_marks->setChecked(true);
    EXPECT_GT(mark_lines(spectrum()), 0);
    EXPECT_TRUE(spectrum()->legend->visible());
}

TEST_F(PlotTest, MarksUseTheNominalShaftAndTheLastCyclesBearingFrequencies) {
    clear_faults();
    ui->checkBox_Imbalance->setChecked(true);
    ui->checkBox_BPFO->setChecked(true);
    ui->checkBox_fault_marks->setChecked(true);
    window->data_stream();
    const double bpfo = window->last_cycle().bearing_freqs->bpfo;
    ui->doubleSpinBox_InputFreq->setValue(40.0);  // stopped: the field is editable
    ui->spinBox_rolling_elements->setValue(20);
    window->update_graph();
    auto key = [this](int i) {
        return qobject_cast<QCPItemStraightLine*>(spectrum()->item(i))->point1->key();
    };
    EXPECT_EQ(key(0), 40.0);
    EXPECT_EQ(key(1), 80.0);
    EXPECT_EQ(key(2), bpfo);
}

TEST_F(PlotTest, AnAutomaticFrequencyAxisWidensToShowEveryMark) {
    fake_results(vibsim::BearingFreqs{300.0, 400.0, 150.0, 10.0},  // data up to 100 Hz
                 vibsim::GearboxFreqs{2000.0, 25.0, 12.5, 500.0});
    clear_faults();
    ui->checkBox_BPFO->setChecked(true);
    ui->checkBox_fault_marks->setChecked(true);
    window->update_graph();
    EXPECT_GT(spectrum()->xAxis->range().upper, 1200.0);  // 4 x BPFO
    ui->lineEdit_f_x_max->setText(QStringLiteral("50"));  // typed limits cut it off
    window->update_graph();
    EXPECT_EQ(spectrum()->xAxis->range().upper, 50.0);
}

TEST_F(PlotTest, OnlyTheVisiblePagesToolbarIsShown) {
    const auto& bars = window->navigation_toolbars();
    ASSERT_EQ(bars.size(), 5);
    EXPECT_EQ(bars[0]->canvas(), spectrum());
    EXPECT_EQ(bars[1]->canvas(), waveform());
    EXPECT_EQ(bars[2]->canvas(), ui->MplWidget_3->canvas);
    EXPECT_EQ(bars[3]->canvas(), ui->MplWidget_4->canvas);
    EXPECT_EQ(bars[4]->canvas(), ui->MplWidget_5->canvas);
    for (int page : {0, 1, 2, 3, 4, 0}) {
        ui->tabWidget->setCurrentIndex(page);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(bars[i]->isVisible(), i == page) << page << i;
    }
}

// The marks lie beneath the data line: a peak is never covered by a mark.
TEST_F(PlotTest, MarksLieBeneathTheData) {
    clear_faults();
    ui->checkBox_BPFO->setChecked(true);
    ui->checkBox_fault_marks->setChecked(true);
    window->data_stream();
    MplCanvas* c = spectrum();
    ASSERT_GT(c->itemCount(), 0);
    for (int i = 0; i < c->itemCount(); ++i)
        EXPECT_LT(c->item(i)->layer()->index(), c->line()->layer()->index());
}

// The envelope of a record is taken at the record's own rate: a band edited after the rate
// field changed keeps the bins (and so the lines) where the record has them.
TEST_F(PlotTest, TheEnvelopeOfARecordKeepsItsRateWhenTheFieldChanges) {
    clear_faults();
    ui->radioButton_Real->setChecked(true);
    ui->checkBox_BPFO->setChecked(true);
    ui->doubleSpinBox_t_max->setValue(0.5);
    window->start_simulation();
    window->stop_simulation();
    const std::size_t n = window->last_cycle().y->size();
    ASSERT_EQ(n, 12800u);
    ui->spinBox_SamplingFreq->setValue(51200);
    ui->lineEdit_env_lo->setText(QStringLiteral("2500"));
    emit ui->lineEdit_env_lo->editingFinished();
    const EnvelopePage& envelope = window->envelope_page();
    ASSERT_TRUE(envelope.env_f());
    EXPECT_EQ(envelope.env_f()->size(), n / 2 + 1);
    EXPECT_DOUBLE_EQ(envelope.env_f()->at(1), 25600.0 / static_cast<double>(n));
    EXPECT_DOUBLE_EQ(envelope.env_f()->back(), 12800.0);
    EXPECT_TRUE(ui->label_envelope_band->text().isEmpty());
}

// The envelope page's frequency axis shows the bearing's first multiples (ten times the
// largest of its frequencies), the whole range when asked, and typed limits on both axes.
TEST_F(PlotTest, TheEnvelopeAxisShowsTheBearingsFirstMultiples) {
    clear_faults();
    ui->radioButton_Real->setChecked(true);
    ui->checkBox_BPFO->setChecked(true);
    window->data_stream();
    show_page(2);
    MplCanvas* env = ui->MplWidget_3->canvas;
    const vibsim::BearingFreqs& b = *window->last_cycle().bearing_freqs;
    const double largest = std::max({b.bpfo, b.bpfi, 2 * b.bsf, b.ftf});
    EXPECT_DOUBLE_EQ(env->xAxis->range().upper, 10 * largest);
    EXPECT_EQ(env->xAxis->range().lower, 0.0);
    ui->checkBox_env_full->setChecked(true);
    EXPECT_GE(env->xAxis->range().upper, 12800.0);
    ui->checkBox_env_full->setChecked(false);
    const struct {
        QLineEdit* field;
        const char* text;
        QCPAxis* axis;
        double lower, upper;
    } cases[] = {
        {ui->lineEdit_env_x_max, "500", env->xAxis, 0, 500},
        {ui->lineEdit_env_x_min, "100", env->xAxis, 100, 500},
        {ui->lineEdit_env_y_max, "0,2", env->yAxis, 0, 0.2},
    };
    for (const auto& c : cases) {
        c.field->setText(QString::fromLatin1(c.text));
        emit c.field->editingFinished();
        EXPECT_DOUBLE_EQ(c.axis->range().lower, c.lower) << c.text;
        EXPECT_DOUBLE_EQ(c.axis->range().upper, c.upper) << c.text;
    }
}

// The envelope page: a bearing defect found in the real mode, its marks, a band that cannot
// be used said in Czech, and the decibel scale on both spectrum panes.
TEST_F(PlotTest, TheEnvelopePageShowsTheOuterRaceDefect) {
    clear_faults();
    ui->radioButton_Real->setChecked(true);
    ui->checkBox_BPFO->setChecked(true);
    ui->checkBox_fault_marks->setChecked(true);
    window->data_stream();
    const LastCycle& last = window->last_cycle();
    const EnvelopePage& envelope = window->envelope_page();
    ASSERT_TRUE(envelope.env_f() && envelope.env_mag());
    MplCanvas* env = ui->MplWidget_3->canvas;
    show_page(2);
    EXPECT_TRUE(env->title()->text().startsWith(QStringLiteral("Obálkové spektrum (pásmo ")))
        << qPrintable(env->title()->text());
    EXPECT_EQ(env->xAxis->label(), QStringLiteral("Frekvence [Hz]"));
    // The comb's lines stand at the comb rate fs / P and its double, far above the floor.
    const double bpfo = last.bearing_freqs->bpfo;
    const double rate = 25600.0 / std::nearbyint(25600.0 / bpfo);
    const std::vector<double>& f = *envelope.env_f();
    const std::vector<double>& a = *envelope.env_mag();
    auto line_at = [&](double at) {
        double best = 0;
        for (std::size_t k = 1; k < a.size(); ++k)
            if (std::fabs(f[k] - at) <= 2.0) best = std::max(best, a[k]);
        return best;
    };
    std::vector<double> rest(a.begin() + 1, a.end());
    std::nth_element(rest.begin(), rest.begin() + rest.size() / 2, rest.end());
    const double floor = rest[rest.size() / 2];
    EXPECT_GT(line_at(rate), 50 * floor);
    EXPECT_GT(line_at(2 * rate), 50 * floor);
    QStringList legend;
    for (int i = 0; i < env->legend->itemCount(); ++i)
        legend << qobject_cast<QCPPlottableLegendItem*>(env->legend->item(i))->plottable()->name();
    EXPECT_EQ(legend, (QStringList{QStringLiteral("BPFO x1"), QStringLiteral("BPFO x2-x4")}));

    ui->lineEdit_env_hi->setText(QStringLiteral("13000"));  // above fs / 2 = 12 800 Hz
    emit ui->lineEdit_env_hi->editingFinished();
    EXPECT_FALSE(envelope.env_mag());
    EXPECT_EQ(ui->label_envelope_band->text(),
              QStringLiteral("Horní mez pásma smí být nejvýše fs/2 = ") +
                  QLocale(QLocale::Czech).toString(12800.0, 'g', 12) + QStringLiteral("\u00a0Hz."));
    EXPECT_EQ(ui->lineEdit_env_hi->text(), QStringLiteral("13000"));  // not changed
    // The plot says it too, where the spectrum would be.
    EXPECT_TRUE(env->title()->text().startsWith(
        QStringLiteral("Obálkové spektrum: pásmo nelze použít. Horní mez pásma smí být")))
        << qPrintable(env->title()->text());
    ui->lineEdit_env_hi->setText(QStringLiteral("4000"));
    emit ui->lineEdit_env_hi->editingFinished();
    EXPECT_TRUE(ui->label_envelope_band->text().isEmpty());

    // The band is named in the envelope's title and drawn on the spectrum.
    EXPECT_TRUE(env->title()->text().endsWith(QStringLiteral("–4\u00a0000\u00a0Hz)")))
        << qPrintable(env->title()->text());
    show_page(0);
    const QCPItemRect* band = nullptr;
    for (int i = 0; i < spectrum()->itemCount(); ++i)
        if (auto* r = qobject_cast<QCPItemRect*>(spectrum()->item(i))) band = r;
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->bottomRight->key(), 4000.0);
    EXPECT_EQ(band->topLeft->key(), ui->lineEdit_env_lo->text().toDouble());
    show_page(2);
    ui->checkBox_db->setChecked(true);
    EXPECT_EQ(env->yAxis->label(), QStringLiteral("Amplituda [dB re 1]"));
    show_page(0);
    EXPECT_EQ(spectrum()->yAxis->label(), QStringLiteral("Amplituda [dB re 1]"));
    EXPECT_GE(spectrum()->value_range().lower, -160.0);
    EXPECT_LT(spectrum()->value_range().upper, 20.0);
}

// The spectrum's cursors, used with the mouse: a click snaps to the peak meant, the harmonic
// cursor marks 1x to 10x and names the characteristic frequency; the sideband cursor takes a
// centre and a spacing; a redraw keeps the cursor, Escape clears it.
TEST_F(PlotTest, HarmonicAndSidebandCursors) {
    fake_results({33.0, 40.0, 20.0, 5.0});  // bins 0 .. 100 Hz, the largest near 33 Hz
    window->update_graph();
    MplCanvas* c = spectrum();
    vibsim::NavigationToolbar* bar = window->navigation_toolbars()[0];
    ASSERT_NE(bar->harmonic_action(), nullptr);
    EXPECT_EQ(window->navigation_toolbars()[1]->harmonic_action(), nullptr);  // the waveform
    auto click_at = [&](double hz) {
        const QPoint at(static_cast<int>(std::lround(c->xAxis->coordToPixel(hz))),
                        c->axisRect()->rect().center().y());
        QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, at);
    };
    bar->harmonic_action()->trigger();
    click_at(31.2);
    std::vector<double> want;
    for (int h = 1; h <= 10; ++h) want.push_back(33.0 * h);
    EXPECT_EQ(c->cursor_lines(), want);
    EXPECT_TRUE(bar->cursor_readout()->text().startsWith(QStringLiteral("Kurzor: 33,00 Hz")))
        << qPrintable(bar->cursor_readout()->text());
    EXPECT_TRUE(bar->cursor_readout()->text().endsWith(QStringLiteral("≈ BPFO")));
    window->update_graph();  // the next record: the cursor stays
    EXPECT_EQ(c->cursor_lines(), want);
    QTest::keyClick(c, Qt::Key_Escape);
    EXPECT_TRUE(c->cursor_lines().empty());

    bar->sidebands_action()->trigger();
    EXPECT_FALSE(bar->harmonic_action()->isChecked());
    click_at(33.0);
    click_at(38.0);  // snaps to the peak at 39 Hz: a spacing of 6 Hz
    const std::vector<double> lines = c->cursor_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), 33.0);
    for (double f : {3.0, 27.0, 39.0, 63.0})
        EXPECT_NE(std::find(lines.begin(), lines.end(), f), lines.end()) << f;
    EXPECT_EQ(lines.size(), 11u);
    bar->sidebands_action()->trigger();  // switched off: the cursor goes
    EXPECT_TRUE(c->cursor_lines().empty());

    // The largest peaks labelled: 0.5 + 0.3 sin k is highest at 33 Hz; each label a local
    // maximum, with its frequency; a zoom labels the peaks it shows.
    bar->peaks_action()->trigger();
    std::vector<double> keys = c->peak_keys();
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_EQ(keys.front(), 33.0);
    for (double f : keys)
        EXPECT_TRUE(std::sin(f) > std::sin(f - 1) && std::sin(f) >= std::sin(f + 1)) << f;
    c->xAxis->setRange(60, 100);
    c->replot();
    keys = c->peak_keys();
    ASSERT_FALSE(keys.empty());
    for (double f : keys) EXPECT_GE(f, 60.0);
    EXPECT_EQ(keys.front(), 77.0);  // sin 77 = 0.99952, the highest of 60 to 100
    bar->peaks_action()->trigger();
    EXPECT_TRUE(c->peak_keys().empty());
}

// The Δ cursor on the waveform: two clicks near two crests of sin(0.3 i) (samples 5 and 26,
// t = i / 199) snap to them and read Δt and the rate 1/Δt; on the spectrum it reads Δf.
TEST_F(PlotTest, TheDeltaCursorReadsWhatLiesBetweenTwoPoints) {
    fake_results();
    window->update_graph();
    show_page(1);
    MplCanvas* c = waveform();
    vibsim::NavigationToolbar* bar = window->navigation_toolbars()[1];
    ASSERT_NE(bar->delta_action(), nullptr);
    EXPECT_EQ(bar->harmonic_action(), nullptr);
    bar->delta_action()->trigger();
    auto click_at = [&](MplCanvas* on, double key) {
        const QPoint at(static_cast<int>(std::lround(on->xAxis->coordToPixel(key))),
                        on->axisRect()->rect().center().y());
        QTest::mouseClick(on, Qt::LeftButton, Qt::NoModifier, at);
    };
    click_at(c, 6 / 199.0);
    EXPECT_TRUE(bar->cursor_readout()->text().endsWith(QStringLiteral("(klepněte na bod B)")));
    click_at(c, 25 / 199.0);
    EXPECT_EQ(c->cursor_lines(), (std::vector<double>{5 / 199.0, 26 / 199.0}));
    const QString said = bar->cursor_readout()->text();
    EXPECT_TRUE(said.contains(QStringLiteral("Δ 0,105528\u00a0s"))) << qPrintable(said);
    EXPECT_TRUE(said.contains(QStringLiteral("(1/Δ = 9,4762\u00a0Hz)"))) << qPrintable(said);
    QTest::keyClick(c, Qt::Key_Escape);
    EXPECT_TRUE(c->cursor_lines().empty());

    show_page(0);
    vibsim::NavigationToolbar* spectrum_bar = window->navigation_toolbars()[0];
    spectrum_bar->delta_action()->trigger();
    click_at(spectrum(), 12);
    click_at(spectrum(), 33);
    const QString df = spectrum_bar->cursor_readout()->text();
    EXPECT_TRUE(df.contains(QStringLiteral("Δ "))) << qPrintable(df);
    EXPECT_TRUE(df.contains(QStringLiteral("\u00a0Hz, "))) << qPrintable(df);
    EXPECT_FALSE(df.contains(QStringLiteral("1/Δ"))) << qPrintable(df);
}

// The read-outs speak in the page's axes and "Veličina": a point of each page with its units
// (the kurtogram's as its band), gone when the pointer leaves or a new record comes; the
// harmonic cursor's amplitude with its unit; a new machine (an exercise) leaves no cursor.
TEST_F(PlotTest, ReadOutsGiveUnitsAndLeaveWithThePointer) {
    clear_faults();
    ui->radioButton_model_realistic->setChecked(true);
    ui->checkBox_BPFO->setChecked(true);
    ui->doubleSpinBox_t_max->setValue(0.5);
    ui->comboBox_quantity->setCurrentIndex(2);
    ui->comboBox_convention->setCurrentIndex(1);
    window->data_stream();
    auto point = [](MplCanvas* c, double fx, double fy) {
        const QRect r = c->axisRect()->rect();
        return QPoint(r.left() + static_cast<int>(fx * r.width()),
                      r.top() + static_cast<int>(fy * r.height()));
    };
    auto move = [](MplCanvas* c, QPoint at) {
        QMouseEvent e(QEvent::MouseMove, QPointF(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(c, &e);
    };
    struct Case {
        int page, view;  // the analysis page's view, or -1
        std::vector<const char*> says;
    };
    const Case cases[] = {
        {0, -1, {"Frekvence ", "\u00a0Hz", "Rychlost ", "\u00a0mm/s RMS"}},
        {1, -1, {"Čas ", "\u00a0s", "Rychlost ", "\u00a0mm/s"}},
        {2, -1, {"Frekvence ", "\u00a0Hz", "Obálka zrychlení ", "\u00a0m/s²"}},
        {3, 0, {"Frekvence ", "\u00a0Hz · úroveň ", " · pásmo ", "\u00a0Hz · špičatost "}},
        {3, 1, {"Čas ", "Frekvence ", "Rychlost ", "dB re 1 mm/s"}},
    };
    for (const Case& k : cases) {
        show_page(k.page);
        if (k.view >= 0) ui->comboBox_analysis_view->setCurrentIndex(k.view);
        vibsim::NavigationToolbar* bar = window->navigation_toolbars()[k.page];
        MplCanvas* c = bar->canvas();
        move(c, point(c, 0.3, 0.4));
        const QString text = bar->coordinates()->text();
        for (const char* part : k.says)
            EXPECT_TRUE(text.contains(QString::fromUtf8(part)))
                << k.page << "/" << k.view << ": " << qPrintable(text) << " lacks " << part;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(c, &leave);
        EXPECT_TRUE(bar->coordinates()->text().isEmpty()) << k.page;
        move(c, point(c, 0.3, 0.4));
        window->data_stream();
        EXPECT_TRUE(bar->coordinates()->text().isEmpty()) << k.page;
    }

    show_page(0);
    vibsim::NavigationToolbar* bar = window->navigation_toolbars()[0];
    bar->harmonic_action()->trigger();
    QTest::mouseClick(spectrum(), Qt::LeftButton, Qt::NoModifier, point(spectrum(), 0.1, 0.5));
    EXPECT_TRUE(bar->cursor_readout()->text().contains(QStringLiteral("\u00a0mm/s")))
        << qPrintable(bar->cursor_readout()->text());
    EXPECT_FALSE(spectrum()->cursor_lines().empty());
    window->load_exercise(QStringLiteral("22226-BQ524K"));
    ASSERT_TRUE(window->exercise_running());
    EXPECT_TRUE(spectrum()->cursor_lines().empty());
    EXPECT_TRUE(bar->cursor_readout()->text().isEmpty());
}

}  // namespace

// A realistic record is acceleration in m/s^2: the panes show it in the quantity and the
// convention chosen, with units on the axis; the strip beneath gives its indicators and the
// zone of its overall velocity for the chosen class. The ideal machine keeps its "Amplituda"
// and shows no zone.
TEST_F(PlotTest, ARealisticRecordShowsItsUnitsIndicatorsAndZone) {
    clear_faults();
    window->data_stream();
    EXPECT_EQ(spectrum()->yAxis->label(), QStringLiteral("Amplituda"));
    EXPECT_TRUE(ui->label_zone->isHidden());
    EXPECT_TRUE(ui->label_indicators->text().startsWith(QStringLiteral("RMS\u00a0")));
    EXPECT_FALSE(ui->groupBox_quantity->isEnabled());

    ui->radioButton_model_realistic->setChecked(true);
    EXPECT_TRUE(ui->groupBox_quantity->isEnabled());
    ui->checkBox_Imbalance->setChecked(true);
    window->findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBox_severity_imbalance"))
        ->setValue(1.0);
    ui->comboBox_machine_class->setCurrentIndex(1);  // class II: C/D at 7.1 mm/s
    window->data_stream();
    const LastCycle& last = window->last_cycle();
    ASSERT_TRUE(last.label);
    EXPECT_EQ(last.label->zone, 4.0);
    EXPECT_FALSE(ui->label_zone->isHidden());
    EXPECT_EQ(ui->label_zone->text(), QStringLiteral("Pásmo D · třída II"));
    EXPECT_TRUE(ui->label_indicators->text().contains(
        QStringLiteral("mm/\u2060s\u00a0RMS (10–1000\u00a0Hz)")));
    EXPECT_EQ(spectrum()->yAxis->label(), QStringLiteral("Zrychlení [m/s²], 0-špička"));

    // The spectrum as velocity RMS: the largest line is the imbalance's 1x, its height in mm/s
    // (the acceleration's line over 2 pi f, over sqrt 2).
    const std::vector<double>& f = *last.f_plot;
    const std::vector<double>& a = *last.x_mag_plot;
    const std::size_t k =
        static_cast<std::size_t>(std::max_element(a.begin() + 1, a.begin() + 200) - a.begin());
    ui->comboBox_quantity->setCurrentIndex(2);
    ui->comboBox_convention->setCurrentIndex(1);
    EXPECT_EQ(spectrum()->yAxis->label(), QStringLiteral("Rychlost [mm/s], RMS"));
    const auto at = spectrum()->line()->data()->findBegin(f[k], false);
    EXPECT_NEAR(at->value, 1e3 * a[k] / (vibsim::kTwoPi * f[k]) / std::sqrt(2.0), 1e-9);
    // The waveform integrated to velocity, in mm/s.
    show_page(1);
    EXPECT_EQ(waveform()->yAxis->label(), QStringLiteral("Rychlost [mm/s]"));
    ui->comboBox_quantity->setCurrentIndex(1);
    EXPECT_EQ(waveform()->yAxis->label(), QStringLiteral("Zrychlení [g]"));
    // Drawn per pixel column, the extremes kept: the largest value drawn is the record's in g.
    double drawn = 0;
    for (auto it = waveform()->line()->data()->constBegin();
         it != waveform()->line()->data()->constEnd(); ++it)
        drawn = std::max(drawn, it->value);
    EXPECT_NEAR(drawn, *std::max_element(last.y->begin(), last.y->end()) / 9.80665, 1e-12);

    // The analysis views follow "Veličina": the order spectrum's 1x reads the spectrum's 1x
    // line in mm/s RMS, the synchronous average is a velocity, the decibels name their
    // reference.
    ui->comboBox_quantity->setCurrentIndex(2);
    show_page(3);
    MplCanvas* c = ui->MplWidget_4->canvas;
    struct ViewCase {
        int view;
        const char* axis;  // the value axis, or the colour scale's of a map
    };
    for (const ViewCase& v :
         {ViewCase{1, "Rychlost [dB re 1 mm/s]"}, ViewCase{2, "Rychlost [mm/s], RMS"},
          ViewCase{4, "Rychlost [mm/s]"}}) {
        ui->comboBox_analysis_view->setCurrentIndex(v.view);
        const QString label = c->map()
                                  ? c->plotLayout()->elementCount() > 0 && c->map()->colorScale()
                                        ? c->map()->colorScale()->axis()->label()
                                        : QString()
                                  : c->yAxis->label();
        EXPECT_EQ(label, QString::fromUtf8(v.axis)) << v.view;
    }
    ui->comboBox_analysis_view->setCurrentIndex(2);
    double order1 = 0;
    for (auto it = c->line()->data()->constBegin(); it != c->line()->data()->constEnd(); ++it)
        if (std::abs(it->key - 1.0) < 0.01) order1 = std::max(order1, it->value);
    // (Resampled to whole turns, the order spectrum holds the line in one bin: it reads the
    // imbalance's own level, 1.12 x the class's C/D boundary in mm/s RMS at severity 1.)
    const double line = 1.12 * vibsim::zone_bounds(vibsim::MachineClass::II).cd;
    EXPECT_NEAR(order1, line, 0.02 * line);
    ui->checkBox_db->setChecked(true);
    show_page(0);
    EXPECT_EQ(spectrum()->yAxis->label(), QStringLiteral("Rychlost [dB re 1 mm/s], RMS"));
}

// "Podržet zobrazení" (on each page's toolbar) keeps a view the toolbar zoomed over the next
// records, until the default view is asked for or a limit is typed; off (the default) every
// record shows its own limits.
TEST_F(PlotTest, AHeldViewStaysOverNewRecordsUntilHomeOrATypedLimit) {
    clear_faults();
    ui->checkBox_Imbalance->setChecked(true);
    window->data_stream();
    MplCanvas* c = spectrum();
    vibsim::NavigationToolbar* bar = window->findChildren<vibsim::NavigationToolbar*>().first();
    const QCPRange own = c->xAxis->range();
    auto zoom_to = [&](double lo, double hi) {
        c->xAxis->setRange(lo, hi);
        bar->record_view();
    };
    zoom_to(10, 60);
    window->data_stream();
    EXPECT_EQ(c->xAxis->range(), own);  // off: the record's own limits

    // The hold sits on every page's toolbar, one state for all; off by default.
    const QList<vibsim::NavigationToolbar*>& bars = window->navigation_toolbars();
    for (vibsim::NavigationToolbar* b : bars) EXPECT_FALSE(b->hold_action()->isChecked());
    bars[2]->hold_action()->trigger();  // on the envelope's toolbar
    for (vibsim::NavigationToolbar* b : bars) EXPECT_TRUE(b->hold_action()->isChecked());
    zoom_to(10, 60);
    window->data_stream();
    window->data_stream();
    EXPECT_EQ(c->xAxis->range(), QCPRange(10, 60));
    bar->back();  // one step back is the page's own view
    EXPECT_EQ(c->xAxis->range(), own);
    bar->forward();
    bar->home();
    window->data_stream();
    EXPECT_EQ(c->xAxis->range(), own);

    zoom_to(10, 60);
    ui->lineEdit_f_x_max->setText(QStringLiteral("200"));
    emit ui->lineEdit_f_x_max->editingFinished();
    window->data_stream();
    EXPECT_EQ(c->xAxis->range().upper, 200.0);
}

// The analyst's page: the kurtogram of a realistic outer-race defect ringing a 5 kHz mode
// under noise finds the band of the mode; a click chooses a band, "Použít pásmo" makes the
// chosen band the envelope's and shows the envelope; every view draws a record of either
// machine, a run-up's order spectrum has its unbalance at order 1.
TEST_F(PlotTest, TheAnalystsPageFindsTheBandAndDrawsEveryView) {
    clear_faults();
    ui->radioButton_model_realistic->setChecked(true);
    ui->checkBox_BPFO->setChecked(true);
    ui->doubleSpinBox_mode_f->setValue(5000);
    ui->checkBox_Noise->setChecked(true);
    ui->doubleSpinBox_snr->setValue(0);
    ui->spinBox_SamplingFreq->setValue(25600);
    window->data_stream();
    show_page(3);
    ui->comboBox_analysis_view->setCurrentIndex(0);
    AnalysisPage& page = window->plot_pages().analysis();
    ASSERT_TRUE(page.chosen_band());
    const vibsim::KurtogramBand best = *page.chosen_band();
    EXPECT_LT(std::abs(best.centre - 5000), best.bandwidth / 2 + 1) << best.centre;
    MplCanvas* c = ui->MplWidget_4->canvas;
    ASSERT_NE(c->map(), nullptr);
    EXPECT_TRUE(ui->pushButton_use_band->isEnabled());

    // A click on level 1's upper half.
    const int rows = c->map()->data()->valueSize();
    const QPoint at(static_cast<int>(c->xAxis->coordToPixel(10000)),
                    static_cast<int>(c->yAxis->coordToPixel(rows - 1.5)));
    QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(page.chosen_band());
    EXPECT_EQ(page.chosen_band()->level, 1.0);
    EXPECT_EQ(page.chosen_band()->centre, 9600.0);
    // The chosen band stays while the loop brings new records, its kurtosis each record's.
    for (int k = 0; k < 3; ++k) {
        window->data_stream();
        ASSERT_TRUE(page.chosen_band()) << k;
        EXPECT_EQ(page.chosen_band()->level, 1.0) << k;
        EXPECT_EQ(page.chosen_band()->centre, 9600.0) << k;
    }
    ui->pushButton_use_band->click();
    EXPECT_EQ(ui->lineEdit_env_lo->text(), QStringLiteral("6400"));
    EXPECT_EQ(ui->lineEdit_env_hi->text(), QStringLiteral("12800"));
    EXPECT_EQ(ui->tabWidget->currentIndex(), 2);
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("6400")));

    // The colour maps' range: the kurtogram's scale fixed, the spectrogram's top decibels.
    show_page(3);
    QComboBox* colors = page.colors();
    EXPECT_EQ(colors->currentData().toInt(), 0);  // the kurtogram's own largest value
    colors->setCurrentIndex(colors->findData(5));
    EXPECT_EQ(c->map()->dataRange(), QCPRange(0, 5));
    ui->comboBox_analysis_view->setCurrentIndex(1);
    EXPECT_EQ(colors->currentData().toInt(), 80);
    colors->setCurrentIndex(colors->findData(40));
    EXPECT_DOUBLE_EQ(c->map()->dataRange().size(), 40.0);
    ui->comboBox_analysis_view->setCurrentIndex(3);  // the cepstrum: no colours to choose
    EXPECT_TRUE(colors->isHidden());

    for (bool realistic : {true, false}) {
        (realistic ? ui->radioButton_model_realistic : ui->radioButton_model_ideal)
            ->setChecked(true);
        window->data_stream();
        show_page(3);
        for (int v = 0; v < ui->comboBox_analysis_view->count(); ++v) {
            ui->comboBox_analysis_view->setCurrentIndex(v);
            EXPECT_FALSE(c->title()->text().isEmpty()) << v;
            const bool map = v <= 1;  // the kurtogram and the spectrogram are colour maps
            EXPECT_EQ(c->map() != nullptr, map) << v;
            if (!map) {
                EXPECT_GT(c->line()->data()->size(), 10) << v;
            }
        }
    }
}

// The spectrum as an analyser takes it: through the chosen window, averaged over the records
// since the reset, each record once however often the pages hear of it; the plain spectrum
// again when neither is chosen.
TEST_F(PlotTest, TheAnalysersWindowAndAverage) {
    ui->doubleSpinBox_t_max->setValue(0.1);
    window->data_stream();
    const vibsim::Row plain = window->last_cycle().x_mag_plot;
    EXPECT_EQ(spectrum()->title()->text(), QStringLiteral("Frekvenční doména"));
    ui->comboBox_spectrum_window->setCurrentIndex(2);  // flat-top
    window->data_stream();
    const LastCycle& last = window->last_cycle();
    std::vector<double> f, want;
    vibsim::AnalyserSpectrum(false).compute(last.y->data(), last.y->size(), last.inputs.fs,
                                            vibsim::SpectrumWindow::FlatTop, f, want);
    double drawn = 0;
    for (auto it = spectrum()->line()->data()->constBegin();
         it != spectrum()->line()->data()->constEnd(); ++it)
        drawn = std::max(drawn, it->value);
    EXPECT_DOUBLE_EQ(drawn, *std::max_element(want.begin() + 1, want.end()));
    EXPECT_TRUE(spectrum()->title()->text().contains(QStringLiteral("flat-top")));

    ui->comboBox_averaging->setCurrentIndex(1);  // linear
    for (int k = 0; k < 3; ++k) window->data_stream();
    window->plot_pages().record_changed();  // the same record again: not averaged twice
    window->update_graph();
    EXPECT_TRUE(spectrum()->title()->text().contains(QStringLiteral("záznamů: 4 z 10")))
        << qPrintable(spectrum()->title()->text());
    ui->pushButton_average_reset->click();
    EXPECT_TRUE(spectrum()->title()->text().contains(QStringLiteral("záznamů: 1 z 10")))
        << qPrintable(spectrum()->title()->text());
    // The title counts what the average holds: a linear mean of the last 3 holds 3 records
    // however many came; the exponential one and the peak hold say how many since the reset.
    ui->spinBox_averages->setValue(3);
    struct Case {
        int mode;
        const char* says;
    };
    for (const Case& m : {Case{1, "lineární, průměr záznamů: 3 z 3"},
                          Case{2, "exponenciální s konstantou 3 záznamů, od resetu záznamů: 5"},
                          Case{3, "držení maxima, od resetu záznamů: 5"}}) {
        ui->comboBox_averaging->setCurrentIndex(m.mode);
        for (int k = 0; k < 4; ++k) window->data_stream();
        EXPECT_TRUE(spectrum()->title()->text().contains(QString::fromUtf8(m.says)))
            << qPrintable(spectrum()->title()->text());
    }
    ui->comboBox_averaging->setCurrentIndex(0);
    ui->comboBox_spectrum_window->setCurrentIndex(0);
    window->data_stream();
    EXPECT_EQ(spectrum()->title()->text(), QStringLiteral("Frekvenční doména"));
}
