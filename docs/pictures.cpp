// The README's pictures of the window, made by the program itself: each one a scene (the form
// set as a user sets it, records from a fixed seed, a page and its view) grabbed offscreen at
// a stated size. scripts/pictures runs it into docs/ whenever the window changes, so that no
// picture shows an older window; a test runs it into a scratch folder.
//   vibsim-pictures FOLDER [NAME...]     (every picture when no name is given)
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis_page.h"
#include "faults.h"
#include "mainwindow.h"
#include "mplcanvas.h"
#include "navigation_toolbar.h"
#include "output_file.h"
#include "ui_gui.h"

namespace {

constexpr std::uint64_t kSeed = 20261218;

// A window at a picture's size, offscreen, its records from the fixed seed.
struct Scene {
    Scene(int width, int height) : window(std::make_unique<MainWindow>()), ui(window->form()) {
        window->reseed(kSeed);
        window->resize(width, height);
        window->show();
        settle();
        for (const vibsim::FaultInfo& f : vibsim::kFaultTable) box(f.name)->setChecked(false);
    }
    QCheckBox* box(const char* fault) const {
        for (const vibsim::FaultInfo& f : vibsim::kFaultTable)
            if (std::string(f.name) == fault)
                return window->findChild<QCheckBox*>(QLatin1String(f.check_box));
        throw std::runtime_error(std::string("no fault named ") + fault);
    }
    QDoubleSpinBox* severity(const char* fault) const {
        return window->findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBox_severity_") +
                                                  QLatin1String(fault));
    }
    void realistic() { ui->radioButton_model_realistic->click(); }
    void record() {
        window->data_stream();
        settle();
    }
    void page(int k) {
        ui->tabWidget->setCurrentIndex(k);
        settle();
    }
    static void settle() {
        for (int pass = 0; pass < 4; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }
    vibsim::MplCanvas* canvas(int k) const { return window->navigation_toolbars()[k]->canvas(); }
    QImage grab() {
        settle();
        window->data_stream();  // drawn at the settled size
        settle();
        return window->grab().toImage();
    }

    std::unique_ptr<MainWindow> window;
    Ui::MainWindow* ui;
};

QImage every_fault() {
    Scene s(1366, 768);
    for (const vibsim::FaultInfo& f : vibsim::kFaultTable) s.box(f.name)->setChecked(true);
    s.ui->doubleSpinBox_t_max->setValue(1.0);
    s.record();
    return s.grab();
}

QImage envelope() {
    Scene s(1366, 768);
    s.box("bpfo")->setChecked(true);
    s.ui->radioButton_Real->setChecked(true);
    s.page(2);
    s.ui->lineEdit_env_x_max->setText(QStringLiteral("550"));
    s.record();
    return s.grab();
}

// The realistic outer-race defect under its background, which the analyst's views look into.
void bearing_under_noise(Scene& s) {
    s.realistic();
    s.box("bpfo")->setChecked(true);
    s.severity("bpfo")->setValue(0.3);
    s.ui->doubleSpinBox_mode_f->setValue(5000);
    s.box("noise")->setChecked(true);
    s.ui->doubleSpinBox_snr->setValue(0);
}

QImage kurtogram() {
    Scene s(1024, 700);
    bearing_under_noise(s);
    s.page(3);
    s.ui->comboBox_analysis_view->setCurrentIndex(0);
    s.record();
    return s.grab();
}

// A run-up from 10 to 30 Hz with unbalance and parallel misalignment.
void run_up(Scene& s, double to) {
    s.realistic();
    s.ui->comboBox_speed->setCurrentIndex(1);
    s.ui->doubleSpinBox_InputFreq->setValue(10);
    s.ui->doubleSpinBox_f_end->setValue(to);
    s.ui->doubleSpinBox_t_max->setValue(4);
}

QImage spectrogram() {
    Scene s(1366, 768);
    run_up(s, 30);
    s.box("imbalance")->setChecked(true);
    s.box("misalignment-parallel")->setChecked(true);
    s.page(3);
    s.ui->comboBox_analysis_view->setCurrentIndex(1);
    s.ui->comboBox_analysis_setting->setCurrentIndex(4);             // 4096-sample frames
    s.window->plot_pages().analysis().colors()->setCurrentIndex(1);  // the top 40 dB
    s.record();
    s.grab();
    vibsim::MplCanvas* c = s.canvas(3);
    c->yAxis->setRange(0, 150);
    c->replot();
    return s.window->grab().toImage();
}

QImage order_spectrum() {
    Scene s(1366, 768);
    run_up(s, 30);
    s.box("imbalance")->setChecked(true);
    s.box("misalignment-parallel")->setChecked(true);
    s.page(3);
    s.ui->comboBox_analysis_view->setCurrentIndex(2);
    s.record();
    s.grab();
    vibsim::MplCanvas* c = s.canvas(3);
    c->xAxis->setRange(0, 8);  // the first orders, where the shaft's lines stand
    c->replot();
    return s.window->grab().toImage();
}

QImage exercise() {
    Scene s(1366, 768);
    s.window->load_exercise(QStringLiteral("22226-BQ524K"));
    s.record();
    s.box("bpfo")->setChecked(true);
    s.window->score_exercise();
    return s.grab();
}

// The same outer-race defect on both machines, side by side: each window's envelope plot.
// Two pictures side by side, the first on the left.
QImage side_by_side(const QImage (&halves)[2]) {
    QImage both(halves[0].width() + halves[1].width(), halves[0].height(), QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter p(&both);
    p.drawImage(0, 0, halves[0]);
    p.drawImage(halves[0].width(), 0, halves[1]);
    return both;
}

QImage envelope_models() {
    QImage halves[2];
    for (int k = 0; k < 2; ++k) {
        Scene s(1366, 768);
        if (k == 1) s.realistic();
        s.box("bpfo")->setChecked(true);
        s.ui->radioButton_Real->setChecked(true);
        s.ui->doubleSpinBox_t_max->setValue(4);
        s.page(2);
        s.record();
        s.grab();
        halves[k] = s.canvas(2)->grab().toImage();
    }
    return side_by_side(halves);
}

// The phase table and the orbit at 1x of the two bearings' verticals, a static imbalance (left)
// and a couple imbalance (right), on the realistic machine with its background: the same 1x
// on one channel, the bearings in phase or opposite.
QImage phase() {
    QImage halves[2];
    for (int k = 0; k < 2; ++k) {
        Scene s(1366, 768);
        s.realistic();
        s.box(k == 0 ? "imbalance" : "imbalance-couple")->setChecked(true);
        s.box("noise")->setChecked(true);
        s.page(4);
        s.record();
        // The two bearings' verticals against each other: a line rising in phase, falling
        // opposite.
        s.ui->comboBox_orbit_x->setCurrentIndex(
            s.ui->comboBox_orbit_x->findData(int(vibsim::ChannelId::DeV)));
        s.ui->comboBox_orbit_y->setCurrentIndex(
            s.ui->comboBox_orbit_y->findData(int(vibsim::ChannelId::FarV)));
        s.grab();
        halves[k] = s.ui->tab_phase->grab().toImage();
    }
    return side_by_side(halves);
}

// The machine and its measuring points: a motor drives the shaft through a coupling; the shaft
// runs in the drive end's bearing (L1, the form's) and the far end's (L2) and carries the
// pinion of the gear pair; each housing measured horizontally (H, across the shaft), vertically
// (V) and axially (A), the keyphasor by the coupling.
QImage machine() {
    QImage image(900, 340, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = QApplication::font();
    font.setPointSizeF(10);
    p.setFont(font);
    const QColor steel(120, 130, 140), housing(70, 110, 160), sensor(200, 60, 40);
    auto box = [&](QRectF r, const QColor& c, const QString& text) {
        p.setPen(QPen(Qt::black, 1.2));
        p.setBrush(c);
        p.drawRoundedRect(r, 4, 4);
        p.setPen(Qt::black);
        p.drawText(QRectF(r.center().x() - 120, r.bottom() + 4, 240, 36), Qt::AlignHCenter, text);
    };
    auto arrow = [&](QPointF from, QPointF to, const QString& text) {
        p.setPen(QPen(sensor, 2));
        p.drawLine(from, to);
        const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
        const QPointF n(-d.y(), d.x());
        p.setBrush(sensor);
        p.drawPolygon(QPolygonF({to, to - 9 * d + 4 * n, to - 9 * d - 4 * n}));
        p.setPen(sensor);
        p.drawText(QRectF(to.x() - 30, to.y() - 22, 60, 18), Qt::AlignCenter, text);
    };
    const double axis = 200;
    box({30, axis - 60, 130, 120}, QColor(190, 190, 190), QStringLiteral("motor"));
    box({175, axis - 30, 30, 60}, QColor(230, 200, 120), QStringLiteral("spojka"));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(steel);
    p.drawRect(QRectF(160, axis - 8, 600, 16));  // the shaft
    box({380, axis - 40, 90, 80}, QColor(170, 175, 180), QStringLiteral("rotor"));
    box({760, axis - 55, 40, 110}, QColor(210, 160, 110), QStringLiteral("pastorek a kolo"));
    for (const double x : {250.0, 640.0}) {
        const bool first = x < 400;
        box({x - 30, axis - 35, 60, 110}, housing,
            first ? QStringLiteral("L1: ložisko u spojky")
                  : QStringLiteral("L2: ložisko u převodovky"));
        arrow({x, axis - 40}, {x, axis - 110}, QStringLiteral("V"));
        arrow({x + 35, axis - 20}, {x + 80, axis - 62}, QStringLiteral("H"));
        arrow({x + 35, axis + 50}, {x + 95, axis + 50}, QStringLiteral("A"));
    }
    p.setPen(QPen(sensor, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(190, axis - 60), 9, 9);
    p.drawLine(QPointF(190, axis - 51), QPointF(190, axis - 32));
    p.setPen(sensor);
    p.drawText(QRectF(120, axis - 100, 140, 20), Qt::AlignCenter, QStringLiteral("tacho"));
    p.setPen(Qt::black);
    p.drawText(
        QRectF(20, 12, 860, 40), Qt::AlignLeft | Qt::TextWordWrap,
        QStringLiteral("Kanály: de-h, de-v, de-a (L1 H, V, A), nde-h, nde-v, nde-a (L2 H, V, A) "
                       "a tacho; H napříč hřídelí vodorovně, V svisle, A podél hřídele."));
    return image;
}

QImage runup() {
    Scene s(1366, 768);
    run_up(s, 50);
    s.ui->checkBox_Gearbox->setChecked(true);
    s.ui->lineEdit_f_x_max->setText(QStringLiteral("1200"));
    s.record();
    return s.grab();
}

QImage indicators() {
    Scene s(1366, 768);
    s.realistic();
    s.box("imbalance")->setChecked(true);
    s.severity("imbalance")->setValue(0.5);
    s.box("bpfo")->setChecked(true);
    s.severity("bpfo")->setValue(0.4);
    s.box("noise")->setChecked(true);
    s.ui->doubleSpinBox_snr->setValue(20);
    s.ui->comboBox_machine_class->setCurrentIndex(0);
    s.ui->comboBox_quantity->setCurrentIndex(2);
    s.ui->comboBox_convention->setCurrentIndex(1);
    s.ui->lineEdit_f_x_max->setText(QStringLiteral("1000"));
    s.record();
    return s.grab();
}

// Every page at a screen's size with its read-outs at work: the realistic outer race under
// noise, the spectrum with a harmonic cursor and its peaks named, the waveform with a Δ
// cursor, the envelope with its marks, the kurtogram; side by side, for a look at the window.
QImage pages(int width, int height) {
    Scene s(width, height);
    bearing_under_noise(s);
    s.box("imbalance")->setChecked(true);
    s.ui->radioButton_Harmonic->setChecked(true);
    s.record();
    std::vector<QImage> shots;
    for (int page = 0; page < 4; ++page) {
        s.page(page);
        s.record();
        vibsim::NavigationToolbar* bar = s.window->navigation_toolbars()[page];
        vibsim::MplCanvas* c = bar->canvas();
        const QRect r = c->axisRect()->rect();
        if (page == 0) {
            c->xAxis->setRange(0, 400);
            bar->harmonic_action()->trigger();
            c->cursor_click(s.window->last_cycle().label->f0c);
            bar->peaks_action()->trigger();
        } else if (page == 1) {
            c->xAxis->setRange(0, 0.1);
            bar->delta_action()->trigger();
            c->cursor_click(0.02);
            c->cursor_click(0.03);
        }
        c->replot();
        QMouseEvent move(QEvent::MouseMove, QPointF(r.left() + r.width() * 0.4, r.center().y()),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(c, &move);
        Scene::settle();
        shots.push_back(s.window->grab().toImage());
    }
    QImage sheet(2 * shots[0].width(), 2 * shots[0].height(), QImage::Format_RGB32);
    QPainter p(&sheet);
    for (int k = 0; k < 4; ++k)
        p.drawImage((k % 2) * shots[0].width(), (k / 2) * shots[0].height(), shots[k]);
    return sheet;
}

struct Picture {
    const char* name;
    std::function<QImage()> make;
    bool readme = true;  // made by default; the others only when named
};

const std::vector<Picture>& pictures() {
    static const std::vector<Picture> all = {
        {"screenshot", every_fault},
        {"envelope", envelope},
        {"kurtogram", kurtogram},
        {"spectrogram", spectrogram},
        {"order-spectrum", order_spectrum},
        {"exercise", exercise},
        {"envelope-models", envelope_models},
        {"runup", runup},
        {"phase", phase},
        {"machine", machine},
        {"indicators", indicators},
        {"pages-1024", [] { return pages(1024, 700); }, false},
        {"pages-1366", [] { return pages(1366, 768); }, false},
    };
    return all;
}

}  // namespace

int main(int argc, char* argv[]) {
#ifndef _WIN32  // (Windows's offscreen platform has none of the system's fonts: the native one)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    app.setStyleSheet(QStringLiteral("QGroupBox{font-weight: bold;}"));  // as the program
    if (argc < 2) {
        std::fprintf(stderr, "Použití: vibsim-pictures SLOŽKA [OBRÁZEK...]\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists()) {
        std::fprintf(stderr, "vibsim-pictures: složka %s neexistuje\n", argv[1]);
        return 1;
    }
    std::vector<std::string> wanted(argv + 2, argv + argc);
    int made = 0;
    for (const Picture& p : pictures()) {
        const bool named = std::find(wanted.begin(), wanted.end(), p.name) != wanted.end();
        if (wanted.empty() ? !p.readme : !named) continue;
        const QString path = folder.filePath(QString::fromLatin1(p.name) + QStringLiteral(".png"));
        const QImage image = p.make();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        std::string why;
        std::unique_ptr<vibsim::OutputFile> file =
            vibsim::OutputFile::open(path.toStdString(), &why);
        if (!image.save(&buffer, "PNG") || !file || !file->write(png.constData(), png.size()) ||
            !file->commit()) {
            std::fprintf(stderr, "vibsim-pictures: %s\n",
                         file ? file->failure().c_str() : why.c_str());
            return 1;
        }
        std::printf("%s %dx%d\n", qPrintable(path), image.width(), image.height());
        ++made;
    }
    return made > 0 ? 0 : 1;
}
