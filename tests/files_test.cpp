// The CSV table: number text, writing, export, batch save in the background, failures.
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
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
#include "write_faults.h"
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

using write_faults::read_file;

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

// Every write fault, for export and for the batch: the earlier file stays byte for byte, no
// temporary is left, nothing claims success, and the status bar says why in Czech. A target
// that cannot be opened is said before the batch computes anything.
TEST_F(FilesTest, WriteFaultsKeepTheEarlierFileAndSayWhyInCzech) {
    using namespace write_faults;
    for (const Fault& fault : faults()) {
        for (const bool batch : {false, true}) {
            SCOPED_TRACE(std::string(fault.name) + (batch ? ", batch" : ", export"));
            const bool large = fault.size == Size::Large;
            ui->spinBox_SamplingFreq->setValue(large ? 25600 : 1000);
            ui->doubleSpinBox_t_max->setValue(large ? 1.0 : 0.25);
            ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("2"));
            window->start_simulation();
            window->stop_simulation();
            Place place;
            prepare(fault, place);
            if (!place.skip.isEmpty()) {
                std::printf("skipped %s: %s\n", fault.name, qPrintable(place.skip));
                continue;
            }
            answer = place.target;
            const vibsim::Row before = window->temp.second;
            std::string printed;
            {
                StdoutCapture out;
                batch ? window->save_to_file() : window->export_data();
                wait_for_tasks();
                printed = out.text();
            }
            expect_untouched(place, fault.name);
            EXPECT_EQ(printed, "");
            const QString message = window->statusBar()->currentMessage();
            EXPECT_TRUE(message.startsWith(QStringLiteral("Soubor ") + place.target +
                                           QStringLiteral(" nelze uložit: ")))
                << qPrintable(message);
            EXPECT_TRUE(message.contains(QString::fromUtf8(fault.reason))) << qPrintable(message);
            if (batch && fault.at_open) {
                EXPECT_EQ(window->temp.second, before);  // nothing was computed
            }
        }
    }
}

TEST_F(FilesTest, ABatchCanBeCancelledAndTheEarlierFileStays) {
    ui->doubleSpinBox_t_max->setValue(0.05);
    ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("20000"));
    answer = path("kept.csv");
    write_faults::write_file(answer, write_faults::kEarlier);
    QString shown_meanwhile = QStringLiteral("-");
    window->statusBar()->showMessage(QStringLiteral("stará chyba"));
    QTimer::singleShot(0, window.get(), [&] {
        shown_meanwhile = window->statusBar()->currentMessage();
        auto* cancel = window->statusBar()->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("Zrušit"));
        cancel->click();
    });
    StdoutCapture out;
    window->save_to_file();  // returns once cancelled
    wait_for_tasks();
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(shown_meanwhile, QString());  // the old line went when the save started
    EXPECT_EQ(write_faults::read_file(answer), write_faults::kEarlier);
    EXPECT_EQ(write_faults::entries(dir.path()), QStringList{QStringLiteral("kept.csv")});
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(QStringLiteral("Dávka zrušena")));
    EXPECT_EQ(window->statusBar()->findChild<QProgressBar*>(), nullptr);
}

// Closing during a batch asks first; each answer does what it says.
TEST_F(FilesTest, ClosingDuringABatchAsksWhetherToCancelOrWait) {
    using Choice = MainWindow::CloseDuringBatch;
    struct Case {
        Choice choice;
        bool written;  // the batch's file is written
        bool closed;   // the window has closed afterwards
    };
    const Case cases[] = {{Choice::CancelBatch, false, true},
                          {Choice::Wait, true, true},
                          {Choice::KeepOpen, true, false}};
    for (const Case& c : cases) {
        SetUp();
        window->show();
        ui->doubleSpinBox_t_max->setValue(0.02);
        ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("300"));
        answer = path("closing.csv");
        int asked_to_close = 0;
        window->ask_close_during_batch = [&](QWidget*) {
            ++asked_to_close;
            return c.choice;
        };
        QTimer::singleShot(0, window.get(), [this] { window->close(); });
        window->save_to_file();
        wait_for_tasks();
        QCoreApplication::processEvents();  // a close put off until the batch had ended
        EXPECT_EQ(asked_to_close, 1);
        EXPECT_EQ(QFile::exists(answer), c.written);
        if (c.written) {
            EXPECT_EQ(table_lines(answer).size(), 301);
        }
        EXPECT_EQ(window->isVisible(), !c.closed);
        QFile::remove(answer);
        EXPECT_TRUE(write_faults::entries(dir.path()).isEmpty());
    }
}

TEST_F(FilesTest, TheStatusBarSaysAFileIsBeingWrittenUntilItsResult) {
    const QString target = path("status.csv");
    std::vector<double> big(1000000, 0.5);
    window->build_worker(target, {row_of(big), row_of(big)});
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QStringLiteral("Zapisuji soubor ") + target + QStringLiteral("…"));
    wait_for_tasks();
    EXPECT_EQ(window->statusBar()->currentMessage(), vibsim::saved_line(target));
}

// ---------------------------------------------------------------- one file, one writer

TEST(OutputFile, ASetOfFilesGoesInPlaceTogetherOrNotAtAll) {
    using write_faults::kEarlier;
    struct Case {
        bool second_fails;
        bool first_existed;
    };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}}) {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.csv"));
        const QString b = dir.filePath(QStringLiteral("b.json"));
        if (c.first_existed) write_faults::write_file(a, kEarlier);
        write_faults::write_file(b, kEarlier);
        QString error;
        auto fa = vibsim::OutputFile::open(a, &error);
        auto fb = vibsim::OutputFile::open(b, &error);
        ASSERT_TRUE(fa && fb) << qPrintable(error);
        ASSERT_TRUE(fa->write("new a\n", 6) && fb->write("new b\n", 6));
        if (c.second_fails) {
            // The second name turns into a folder before the commit: its rename must fail.
            ASSERT_TRUE(QFile::remove(b));
            ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("b.json")));
        }
        const bool ok = vibsim::OutputFile::commit_together({fa.get(), fb.get()}, &error);
        EXPECT_EQ(ok, !c.second_fails);
        if (ok) {
            EXPECT_EQ(write_faults::read_file(a), "new a\n");
            EXPECT_EQ(write_faults::read_file(b), "new b\n");
        } else {
            EXPECT_TRUE(error.startsWith(QStringLiteral("Soubor ") + b)) << qPrintable(error);
            EXPECT_EQ(QFile::exists(a), c.first_existed);
            if (c.first_existed) {
                EXPECT_EQ(write_faults::read_file(a), kEarlier);
            }
        }
        QStringList expected{QStringLiteral("a.csv"), QStringLiteral("b.json")};
        if (!c.first_existed && !ok) expected.removeFirst();
        EXPECT_EQ(write_faults::entries(dir.path()), expected);  // no temporary left
    }
}

TEST(OutputFile, ALinkIsFollowedAndThePermissionsStay) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need rights on Windows";
#else
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("a.csv"));
    const QString link = dir.filePath(QStringLiteral("link.csv"));
    write_faults::write_file(real, write_faults::kEarlier);
    ASSERT_TRUE(
        QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(QFile::link(real, link));
    EXPECT_EQ(vibsim::resolved_file(link), vibsim::resolved_file(dir.filePath("./x/../a.csv")));
    EXPECT_TRUE(vibsim::same_file(link, real));
    ASSERT_TRUE(vibsim::write_table(link, {row_of({1.0, 2.0})}).ok);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(write_faults::read_file(real), "1.0,2.0\n");
    EXPECT_EQ(QFile::permissions(real), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                            QFile::WriteUser | QFile::ReadGroup);
#endif
}

TEST(WriteQueue, WritesOfOneFileWaitForTheEarlierOnesInOrder) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.csv"));
    const QString link = dir.filePath(QStringLiteral("link.csv"));
    write_faults::write_file(a, "a");
    vibsim::WriteQueue queue;
    auto first = queue.take(a);
#ifndef _WIN32
    ASSERT_TRUE(QFile::link(a, link));
    auto second = queue.take(link);  // the same file under another name
#else
    auto second = queue.take(dir.filePath(QStringLiteral("./a.csv")));
#endif
    auto other = queue.take(dir.filePath(QStringLiteral("b.csv")));
    other.wait();  // another file does not wait
    std::atomic<bool> second_wrote{false};
    std::thread t([&] {
        second.wait();
        second_wrote = true;
        second.release();
    });
    QThread::msleep(50);
    EXPECT_FALSE(second_wrote);
    first.wait();
    first.release();
    t.join();
    EXPECT_TRUE(second_wrote);
}

TEST(WriteQueue, ATicketDroppedWithoutWritingReleasesItsTurn) {
    vibsim::WriteQueue queue;
    auto first = queue.take(QStringLiteral("a.csv"));
    {
        auto dropped = queue.take(QStringLiteral("a.csv"));  // a task that never runs
    }
    auto third = queue.take(QStringLiteral("a.csv"));
    std::atomic<bool> third_wrote{false};
    std::thread t([&] {
        third.wait();
        third_wrote = true;
    });
    first.release();
    t.join();  // hangs if the dropped ticket kept its turn
    EXPECT_TRUE(third_wrote);
}

TEST_F(FilesTest, ASaveTaskDestroyedWithoutRunningLetsTheNextWriteGo) {
    const QString target = path("dropped.csv");
    write_faults::write_file(target, write_faults::kEarlier);
    vibsim::WriteQueue queue;
    {
        QString error;
        vibsim::SaveThread never_run(queue, vibsim::OutputFile::open(target, &error),
                                     {row_of({9.0})});
    }
    EXPECT_EQ(write_faults::read_file(target), write_faults::kEarlier);  // its file discarded
    EXPECT_EQ(write_faults::entries(dir.path()), QStringList{QStringLiteral("dropped.csv")});
    auto next = queue.take(target);
    next.wait();  // hangs if the task kept its turn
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
