// The CSV table: number text, writing, export, batch save in the background, failures.
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#endif

#include "csv_format.h"
#include "save_thread.h"
#include "table_writer.h"
#include "time_grid.h"
#include "window_fixture.h"
#include "write_queue.h"

namespace {

using vibsim::format_value;

// ---------------------------------------------------------------- number text

TEST(NumberText, ShortestRoundTripDigitsInTheTablesLayout) {
    struct Case {
        double v;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.5, "0.5"},
        {2.0, "2.0"},
        {0.0001, "0.0001"},
        {9.999999999999999e-05, "9.999999999999999e-05"},
        {1e-05, "1e-05"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 999, "0.001001001001001001"},
        {1e16 - 2, "9999999999999998.0"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {-2.5, "-2.5"},
        {-1e-05, "-1e-05"},
        {-0.30000000000000004, "-0.30000000000000004"},
        {-1.7976931348623157e+308, "-1.7976931348623157e+308"},
        {123456.0, "123456.0"},
        {100.0, "100.0"},
        {0.00123, "0.00123"},
        {1e-100, "1e-100"},
        {2.5e-7, "2.5e-07"},
        {3.0e21, "3e+21"},
        {1234567890123456.7, "1234567890123456.8"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_value(c.v), c.text) << c.text;
}

TEST(NumberText, EveryValueReadsBackToTheSameDouble) {
    std::mt19937_64 bits(12345);
    std::normal_distribution<double> normal(0.0, 3.0);
    for (int i = 0; i < 400000; ++i) {
        double v;
        if (i % 2) {
            const std::uint64_t b = bits();
            std::memcpy(&v, &b, sizeof v);  // any bit pattern: every exponent
            if (!std::isfinite(v)) continue;
        } else {
            v = normal(bits);  // the values of real records
        }
        const std::string text = format_value(v);
        const double back = std::strtod(text.c_str(), nullptr);
        ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
        ASSERT_LE(text.size(), 24u);
    }
}

TEST(NumberText, RowsAreCommaSeparatedAndEndWithTheLineBreak) {
    std::string text;
    const double row[] = {0.0, 0.5, -2.0};
    vibsim::append_row(text, row, 3, "\n");
    vibsim::append_row(text, row, 1, "\r\n");
    EXPECT_EQ(text, "0.0,0.5,-2.0\n0.0\r\n");
#ifdef _WIN32
    EXPECT_STREQ(vibsim::platform_eol(), "\r\n");
#else
    EXPECT_STREQ(vibsim::platform_eol(), "\n");
#endif
}

// ---------------------------------------------------------------- helpers

QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of a table file; every line, the last included, must end with the line break.
QList<QByteArray> table_lines(const QString& path) {
    QByteArray bytes = read_file(path);
    EXPECT_TRUE(bytes.endsWith(vibsim::platform_eol())) << qPrintable(path);
    bytes.chop(static_cast<int>(std::strlen(vibsim::platform_eol())));
    return bytes.split('\n');
}

std::vector<double> parse_line(const QByteArray& line) {
    std::vector<double> v;
    for (const QByteArray& cell : line.split(','))
        v.push_back(std::strtod(cell.constData(), nullptr));
    return v;
}

// Collects what the program prints on standard output while it lives.
class StdoutCapture {
  public:
    StdoutCapture() {
        std::fflush(stdout);
        file_ = std::tmpfile();
        saved_ = dup(fileno(stdout));
        dup2(fileno(file_), fileno(stdout));
    }
    ~StdoutCapture() { restore(); }
    std::string text() {
        restore();
        std::rewind(file_);
        std::string out;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
        return out;
    }

  private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        dup2(saved_, fileno(stdout));
        close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_;
};

vibsim::Row row_of(std::vector<double> v) {
    return std::make_shared<const std::vector<double>>(std::move(v));
}

// ---------------------------------------------------------------- export and batch

class FilesTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    void wait_for_tasks() {
        window->threadpool->waitForDone();
        QCoreApplication::processEvents();  // the queued report of the task
    }
    QTemporaryDir dir;
};

TEST_F(FilesTest, ExportWritesTheGridAndTheLastRecord) {
    ui->spinBox_SamplingFreq->setValue(1000);
    ui->doubleSpinBox_t_max->setValue(1.0);
    window->start_simulation();
    window->stop_simulation();
    answer = path("export.csv");
    StdoutCapture out;
    window->export_data();
    EXPECT_EQ(out.text(), "Soubor " + answer.toStdString() + " uložen.\n");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Uložit soubor"));
    EXPECT_EQ(asked[0].name, QStringLiteral("export.csv"));
    EXPECT_EQ(asked[0].filter, QStringLiteral("CSV files (*.csv)"));

    const QList<QByteArray> lines = table_lines(answer);
    ASSERT_EQ(lines.size(), 2);
    const QList<QByteArray> grid = lines[0].split(',');
    ASSERT_EQ(grid.size(), 1000);
    EXPECT_EQ(grid.front(), "0.0");
    EXPECT_EQ(grid[1].toStdString(), format_value(1.0 / 999));
    EXPECT_EQ(grid.back(), "1.0");
    EXPECT_EQ(parse_line(lines[1]), *window->temp.second);
    EXPECT_FALSE(read_file(answer).contains('\r'));
}

TEST_F(FilesTest, ABatchWritesFreshRecordsOnOneGridInTheBackground) {
    ui->doubleSpinBox_t_max->setValue(0.1);
    ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("3"));
    answer = path("batch.csv");
    StdoutCapture out;
    window->save_to_file();
    wait_for_tasks();
    EXPECT_EQ(out.text(), "Soubor " + answer.toStdString() + " uložen.\n");
    EXPECT_EQ(asked.at(0).name, QStringLiteral("simulace_vibraci.csv"));

    const QList<QByteArray> lines = table_lines(answer);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(parse_line(lines[0]), vibsim::make_time_grid(25600, 0.1));
    for (int i = 1; i < 4; ++i) EXPECT_EQ(parse_line(lines[i]).size(), 2560u);
    EXPECT_NE(lines[1], lines[2]);
    EXPECT_NE(lines[2], lines[3]);
    EXPECT_NE(lines[1], lines[3]);
    // The batch's cycles are the window's last ones: export now writes the batch's last row.
    EXPECT_EQ(parse_line(lines[3]), *window->temp.second);
    EXPECT_EQ(window->statusBar()->currentMessage(), vibsim::saved_line(answer));
}

TEST_F(FilesTest, CancellingEitherDialogWritesAndPrintsNothing) {
    window->start_simulation();
    window->stop_simulation();
    answer.clear();
    StdoutCapture out;
    window->export_data();
    window->save_to_file();
    wait_for_tasks();
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(FilesTest, ExportDoesNothingWithoutARecord) {
    answer = path("none.csv");
    StdoutCapture out;
    window->export_data();
    EXPECT_EQ(out.text(), "");
    EXPECT_FALSE(QFile::exists(answer));
}

TEST_F(FilesTest, ABatchKeepsItsRowsEquallyLongWhenTheFieldsChangeMeanwhile) {
    ui->doubleSpinBox_t_max->setValue(0.05);
    ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("6"));
    answer = path("steady.csv");
    // Between two cycles of the batch the user shortens the record and changes the rate.
    QTimer::singleShot(0, window.get(), [this] {
        ui->doubleSpinBox_t_max->setValue(0.02);
        ui->spinBox_SamplingFreq->setValue(10000);
    });
    window->save_to_file();
    wait_for_tasks();
    const QList<QByteArray> lines = table_lines(answer);
    ASSERT_EQ(lines.size(), 7);
    for (const QByteArray& line : lines) EXPECT_EQ(parse_line(line).size(), 1280u);
    EXPECT_EQ(window->fs, 10000);  // the change took effect for what follows
}

TEST_F(FilesTest, ALargeBatchKeepsTheWindowResponsiveAndShowsItsProgress) {
    ui->spinBox_SamplingFreq->setValue(51200);
    ui->doubleSpinBox_t_max->setValue(1.0);
    ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("200"));
    answer = path("large.csv");
    int events = 0;
    int progress_seen = -1, progress_max = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        ++events;
        if (auto* bar = window->statusBar()->findChild<QProgressBar*>()) {
            progress_seen = std::max(progress_seen, bar->value());
            progress_max = bar->maximum();
        }
    });
    watcher.start(0);
    window->save_to_file();
    watcher.stop();
    EXPECT_GT(events, 100);  // events ran between the batch's cycles
    EXPECT_EQ(progress_max, 200);
    EXPECT_GE(progress_seen, 190);
    EXPECT_EQ(window->statusBar()->findChild<QProgressBar*>(), nullptr);  // gone afterwards
    wait_for_tasks();
    const QList<QByteArray> lines = table_lines(answer);
    ASSERT_EQ(lines.size(), 201);
    for (const QByteArray& line : lines) ASSERT_EQ(line.count(',') + 1, 51200);
}

TEST_F(FilesTest, ABatchTooLargeForTheMemoryIsRefusedBeforeItsFirstCycle) {
    ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("2000000000"));
    answer = path("huge.csv");
    const vibsim::Row before = window->temp.second;
    StdoutCapture out;
    window->save_to_file();
    wait_for_tasks();
    EXPECT_EQ(out.text(), "");
    EXPECT_FALSE(QFile::exists(answer));
    EXPECT_EQ(window->temp.second, before);  // no cycle ran
    EXPECT_TRUE(
        window->statusBar()->currentMessage().startsWith(QStringLiteral("Dávka 2000000000")))
        << qPrintable(window->statusBar()->currentMessage());
}

// ---------------------------------------------------------------- failures

// An earlier file that must survive a failed write.
QString earlier_file(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier\n");
    return path;
}

TEST_F(FilesTest, AWriteIntoAReadOnlyFolderFailsAndKeepsTheEarlierFile) {
#ifdef _WIN32
    GTEST_SKIP() << "folder permissions differ on Windows";
#else
    QDir(dir.path()).mkdir(QStringLiteral("ro"));
    const QString target = earlier_file(path("ro/data.csv"));
    ASSERT_TRUE(QFile::setPermissions(
        path("ro"), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadOther));
    window->start_simulation();
    window->stop_simulation();
    answer = target;
    std::string printed;
    {
        // Root ignores permissions: write as an ordinary user for the length of the export.
        struct AsUser {
            bool root = geteuid() == 0;
            AsUser() {
                if (root && seteuid(65534) != 0) root = false;
            }
            ~AsUser() {
                if (root && seteuid(0) != 0) std::abort();
            }
        } as_user;
        StdoutCapture out;
        window->export_data();
        printed = out.text();
    }
    QFile::setPermissions(path("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(read_file(target), "earlier\n");
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(
        QStringLiteral("Soubor ") + target + QStringLiteral(" nelze uložit")))
        << qPrintable(window->statusBar()->currentMessage());
#endif
}

TEST_F(FilesTest, AWriteOntoAFullDeviceFails) {
#ifdef _WIN32
    GTEST_SKIP() << "no /dev/full on Windows";
#else
    if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
    window->start_simulation();
    window->stop_simulation();
    answer = QStringLiteral("/dev/full");
    ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("2"));
    StdoutCapture out;
    window->export_data();
    window->save_to_file();
    wait_for_tasks();
    EXPECT_EQ(out.text(), "");
    // The device is still a device: nothing was renamed over it.
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("zápis selhal")))
        << qPrintable(window->statusBar()->currentMessage());
#endif
}

TEST_F(FilesTest, AWriteThatRunsOutOfSpaceKeepsTheEarlierFile) {
#ifdef _WIN32
    GTEST_SKIP() << "no file size limit on Windows";
#else
    // A file size limit makes the disk full for this process alone.
    const QString target = earlier_file(path("full.csv"));
    window->start_simulation();
    window->stop_simulation();
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    struct rlimit small = old_limit;
    small.rlim_cur = 64 * 1024;
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    answer = target;
    StdoutCapture out;
    window->export_data();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(read_file(target), "earlier\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("full.csv")});
#endif
}

// ---------------------------------------------------------------- one file, one writer

TEST(WriteQueue, WritesOfOneFileWaitForTheEarlierOnesInOrder) {
    vibsim::WriteQueue queue;
    const auto first = queue.take(QStringLiteral("a.csv"));
    const auto second = queue.take(QStringLiteral("./a.csv"));  // the same file
    const auto other = queue.take(QStringLiteral("b.csv"));
    queue.wait(other);  // another file does not wait
    std::atomic<bool> second_wrote{false};
    std::thread t([&] {
        queue.wait(second);
        second_wrote = true;
        queue.finish(second);
    });
    QThread::msleep(50);
    EXPECT_FALSE(second_wrote);
    queue.wait(first);
    queue.finish(first);
    t.join();
    EXPECT_TRUE(second_wrote);
    queue.finish(other);
}

TEST_F(FilesTest, TwoTasksOfOneNameWriteOneAfterTheOtherAndTheLaterWins) {
    const QString target = path("same.csv");
    std::vector<double> big(3000000, 1.25), small{2.0, 3.0};
    window->build_worker(target, {row_of(big), row_of(big)});
    window->build_worker(target, {row_of(small)});
    wait_for_tasks();
    EXPECT_EQ(read_file(target), "2.0,3.0\n");
}

TEST_F(FilesTest, ClosingTheWindowWaitsForTheSaveTasks) {
    const QString target = path("closing.csv");
    std::vector<double> big(2000000, 0.123456789);
    window->build_worker(target, {row_of(big), row_of(big), row_of(big)});
    window->close();
    window.reset();
    const QList<QByteArray> lines = table_lines(target);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2].count(',') + 1, 2000000);
}

}  // namespace
