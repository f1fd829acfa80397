// The window's data files: export, batch save in the background, cancel, closing during a
// batch, and every write fault as the window reports it.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>  // dup, dup2, close (MinGW's POSIX names)
#else
#include <unistd.h>
#endif

#ifdef VIBSIM_MAT7
#include <matio.h>
#endif

#include "batch.h"
#include "csv_format.h"
#include "czech_plural.h"
#include "read_formats.h"
#include "time_grid.h"
#include "window_fixture.h"
#include "write_faults.h"

namespace {

using vibsim::format_value;

// The progress line's words: a count's noun in Czech.
// A count's noun in Czech: one, two to four, and the rest (21 included, unlike the
// languages that look at the last digit).
TEST(CzechPlural, OneTwoFiveAndTwentyOne) {
    const struct {
        long long n;
        const char* word;
    } cases[] = {{0, "záznamů"}, {1, "záznam"},   {2, "záznamy"},  {4, "záznamy"},
                 {5, "záznamů"}, {21, "záznamů"}, {22, "záznamů"}, {101, "záznamů"}};
    for (const auto& c : cases)
        EXPECT_STREQ(vibsim::czech_plural(c.n, "záznam", "záznamy", "záznamů"), c.word) << c.n;
}

// ---------------------------------------------------------------- helpers

// The data path speaks UTF-8 strings; the window, QString.
QByteArray read_file(const QString& path) {
    return QByteArray::fromStdString(write_faults::read_file(path.toStdString()));
}
QStringList entries(const QString& folder) {
    QStringList names;
    for (const std::string& n : write_faults::entries(folder.toStdString()))
        names << QString::fromStdString(n);
    return names;
}
QString saved_line(const QString& path) {
    return QString::fromStdString(vibsim::saved_line(path.toStdString()));
}

// The lines of a table file; every line, the last included, must end with the line break.
// MATLAB 7 is offered where matio is built in (not on Windows).
#ifdef VIBSIM_MAT7
const QString kMat7Filter = QStringLiteral("MATLAB 7 (*.mat);;");
#else
const QString kMat7Filter;
#endif

QList<QByteArray> table_lines(const QString& path) {
    QByteArray bytes = read_file(path);
    EXPECT_TRUE(bytes.endsWith(vibsim::platform_eol())) << qPrintable(path);
    bytes.chop(static_cast<int>(std::strlen(vibsim::platform_eol())));
    return bytes.replace(vibsim::platform_eol(), "\n").split('\n');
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
        window->save_pool().waitForDone();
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
    // CSV first; the containers after it, and a sound of the one record.
    EXPECT_EQ(
        asked[0].filter,
        QStringLiteral("CSV files (*.csv);;Soubory HDF5 (*.h5 *.hdf5);;MATLAB 7.3 (*.mat);;") +
            kMat7Filter +
            QStringLiteral("Zvuk WAV, 32bitová plovoucí čárka (*.wav);;"
                           "Zvuk WAV, 24bitový PCM (*.wav)"));

    const QList<QByteArray> lines = table_lines(answer);
    ASSERT_EQ(lines.size(), 2);
    const QList<QByteArray> grid = lines[0].split(',');
    ASSERT_EQ(grid.size(), 1000);
    EXPECT_EQ(grid.front(), "0.0");
    EXPECT_EQ(grid[1].toStdString(), format_value(1.0 / 999));
    EXPECT_EQ(grid.back(), "1.0");
    EXPECT_EQ(parse_line(lines[1]), *window->last_cycle().temp.second);
    // No carriage return but the platform's line ends (CR LF on Windows).
    const int crs = std::strlen(vibsim::platform_eol()) == 2 ? lines.size() : 0;
    EXPECT_EQ(read_file(answer).count('\r'), crs);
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
    EXPECT_EQ(parse_line(lines[3]), *window->last_cycle().temp.second);
    EXPECT_EQ(window->statusBar()->currentMessage(), saved_line(answer));
}

// The chosen filter gives the format of a name typed without an extension (which it gets);
// an extension typed wins over the filter. The batch's labels and seeds are in the file.
TEST_F(FilesTest, TheFormatFollowsTheFilterOrTheExtensionTyped) {
    ui->doubleSpinBox_t_max->setValue(0.1);
    ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("2"));
    answer = path("batch");
    chosen_filter = QStringLiteral("Soubory HDF5 (*.h5 *.hdf5)");
    window->save_to_file();
    wait_for_tasks();
    QString filters =
        QStringLiteral("CSV files (*.csv);;Soubory HDF5 (*.h5 *.hdf5);;MATLAB 7.3 (*.mat);;") +
        kMat7Filter;
    filters.chop(2);
    EXPECT_EQ(asked.at(0).filter, filters);
    const read_formats::Data h5 = read_formats::read_hdf5(path("batch.h5").toStdString());
    ASSERT_TRUE(h5.ok);
    EXPECT_EQ(h5.t, vibsim::make_time_grid(25600, 0.1));
    ASSERT_EQ(h5.records.size(), 2u);
    EXPECT_EQ(h5.records[1], *window->last_cycle().temp.second);
    for (std::uint64_t k = 0; k < 2; ++k) {
        EXPECT_EQ(h5.labels[k].index, static_cast<long long>(k));
        EXPECT_EQ(h5.labels[k].seed, vibsim::record_seed(h5.seed, k));
    }

    answer = path("sound.wav");  // the MATLAB filter, but a sound typed
    chosen_filter = QStringLiteral("MATLAB 7.3 (*.mat)");
    window->export_data();
    const read_formats::Sound sound = read_formats::read_wav(answer.toStdString());
    ASSERT_TRUE(sound.ok);
    EXPECT_EQ(sound.rate, 25600);
    EXPECT_EQ(sound.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(sound.samples.size(), window->last_cycle().temp.second->size());
    EXPECT_FALSE(QFile::exists(path("sound.wav.mat")));

    // Formats that share an extension: the filter chosen says which is meant.
    answer = path("pcm.wav");
    chosen_filter = QStringLiteral("Zvuk WAV, 24bitový PCM (*.wav)");
    window->export_data();
    EXPECT_EQ(read_formats::read_wav(answer.toStdString()).format,
              SF_FORMAT_WAV | SF_FORMAT_PCM_24);
#ifdef VIBSIM_MAT7  // (a build without matio has no MATLAB 7)
    answer = path("seven.mat");
    chosen_filter = QStringLiteral("MATLAB 7 (*.mat)");
    window->export_data();
    EXPECT_TRUE(read_file(answer).startsWith("MATLAB 5.0 MAT-file"));
    const read_formats::Data mat = read_formats::read_mat(answer.toStdString());
    ASSERT_TRUE(mat.ok);
    EXPECT_EQ(mat.records.at(0), *window->last_cycle().temp.second);
#endif
    answer = path("seven-three.mat");
    chosen_filter = QStringLiteral("MATLAB 7.3 (*.mat)");
    window->export_data();
    EXPECT_TRUE(read_file(answer).startsWith("MATLAB 7.3 MAT-file"));
}

// A record carries the inputs it was made with: export and the batch's last record, written
// after the fields were changed, state the record's rate, length and machine, not the form's.
TEST_F(FilesTest, AFileStatesTheInputsItsRecordWasMadeWith) {
    clear_faults();
    ui->checkBox_Imbalance->setChecked(true);
    ui->spinBox_SamplingFreq->setValue(25600);
    ui->doubleSpinBox_t_max->setValue(0.5);
    ui->spinBox_rolling_elements->setValue(9);
    window->start_simulation();
    window->stop_simulation();
    // Between the record and the export the user sets up another machine.
    ui->spinBox_SamplingFreq->setValue(51200);
    ui->doubleSpinBox_t_max->setValue(2.0);
    ui->spinBox_rolling_elements->setValue(13);
    ui->checkBox_Imbalance->setChecked(false);
    ui->checkBox_FTF->setChecked(true);

    answer = path("record.wav");
    window->export_data();
    const read_formats::Sound sound = read_formats::read_wav(answer.toStdString());
    ASSERT_TRUE(sound.ok);
    EXPECT_EQ(sound.rate, 25600);
    EXPECT_EQ(sound.samples.size(), 12800u);

    answer = path("record.h5");
    window->export_data();
    const read_formats::Data h5 = read_formats::read_hdf5(answer.toStdString());
    ASSERT_TRUE(h5.ok);
    EXPECT_EQ(h5.settings.at("fs"), 25600);
    EXPECT_EQ(h5.settings.at("t_max"), 0.5);
    EXPECT_EQ(h5.settings.at("samples"), 12800);
    EXPECT_EQ(h5.settings.at("rolling_elements"), 9);
    EXPECT_EQ(h5.t.back(), 0.5);
    const auto& names = h5.fault_names;
    const std::size_t imbalance =
        std::find(names.begin(), names.end(), "imbalance") - names.begin();
    const std::size_t ftf = std::find(names.begin(), names.end(), "ftf") - names.begin();
    ASSERT_LT(std::max(imbalance, ftf), names.size());
    EXPECT_EQ(h5.labels.at(0).faults.at(imbalance), 1);
    EXPECT_EQ(h5.labels.at(0).faults.at(ftf), 0);

    // A batch made now is of the new machine, and its last record then exports as such,
    // although the fields change again while it is written.
    ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("2"));
    ui->doubleSpinBox_t_max->setValue(0.1);
    answer = path("batch.csv");
    window->save_to_file();
    wait_for_tasks();
    ui->spinBox_SamplingFreq->setValue(10000);
    answer = path("last.h5");
    window->export_data();
    const read_formats::Data last = read_formats::read_hdf5(answer.toStdString());
    ASSERT_TRUE(last.ok);
    EXPECT_EQ(last.settings.at("fs"), 51200);
    EXPECT_EQ(last.settings.at("t_max"), 0.1);
    EXPECT_EQ(last.settings.at("rolling_elements"), 13);
    EXPECT_EQ(last.labels.at(0).faults.at(ftf), 1);
    EXPECT_EQ(last.labels.at(0).seed, window->last_cycle().label->seed);
}

// An exercise's files are a student's: the records, the grid and the machine, but nothing
// that names the faults they hold (the hidden one is misalignment-angular here).
TEST_F(FilesTest, AnExercisesExportAndBatchNameNoFault) {
    window->load_exercise(QStringLiteral("22226-BQ524K"));
    ui->checkBox_metadata->setChecked(true);  // no metadata in an exercise: it is the key
    window->start_simulation();
    window->stop_simulation();
    ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("2"));
    for (const char* name : {"ex.h5", "ex.mat", "ex.csv"}) {
        answer = path(name);
        window->export_data();
    }
    answer = path("batch.h5");
    window->save_to_file();
    wait_for_tasks();
    for (const char* name : {"ex.h5", "batch.h5"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = read_file(path(name));
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_FALSE(bytes.contains("faults"));
        EXPECT_FALSE(bytes.contains("misalignment"));
        const read_formats::Data d = read_formats::read_hdf5(path(name).toStdString(), false);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.settings.at("fs"), 12800);  // the machine is there
    }
    // (The names of a MATLAB file's fields stand in its bytes as they do in HDF5's; a build
    // with matio also reads them back.)
    const QByteArray mat_bytes = read_file(path("ex.mat"));
    ASSERT_FALSE(mat_bytes.isEmpty());
    EXPECT_FALSE(mat_bytes.contains("faults"));
    EXPECT_FALSE(mat_bytes.contains("misalignment"));
#ifdef VIBSIM_MAT7
    mat_t* mat = Mat_Open(path("ex.mat").toUtf8().constData(), MAT_ACC_RDONLY);
    ASSERT_NE(mat, nullptr);
    for (const char* var : {"settings", "labels"}) {
        matvar_t* v = Mat_VarRead(mat, var);
        ASSERT_NE(v, nullptr) << var;
        EXPECT_EQ(Mat_VarGetStructFieldByName(v, "faults", 0), nullptr) << var;
        EXPECT_EQ(Mat_VarGetStructFieldByName(v, "fault_names", 0), nullptr) << var;
        Mat_VarFree(v);
    }
    Mat_Close(mat);
#endif
    EXPECT_FALSE(read_file(path("ex.csv")).contains("misalignment"));
    for (const char* name : {"ex.json", "batch.json"}) EXPECT_FALSE(QFile::exists(path(name)));
}

// Asked for, the batch and the export write the generator's metadata beside the data: for the
// same set (the window's defaults, its drawn seed) the very bytes of vibsim-gen --metadata.
TEST_F(FilesTest, TheBatchAndTheExportWriteTheGeneratorsMetadataWhenAsked) {
    ui->spinBox_SamplingFreq->setValue(1000);
    ui->doubleSpinBox_t_max->setValue(0.05);
    ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("3"));
    ui->checkBox_metadata->setChecked(true);
    for (const char* name : {"set.h5", "set.csv"}) {
        SCOPED_TRACE(name);
        answer = path(name);
        window->save_to_file();
        wait_for_tasks();
        const QByteArray json = read_file(path("set.json"));
        // The seed as its digits (a JSON reader's double would round a 64-bit seed).
        const int at = json.indexOf("\"seed\": ");
        ASSERT_GE(at, 0) << json.toStdString();
        const std::string seed = json.mid(at + 8, json.indexOf(',', at) - at - 8).toStdString();
        const QString generated = path("gen.json");
        const std::string command =
            std::string(VIBSIM_GEN) + " --fs 1000 --t-max 0.05 --records 3 --seed " + seed +
            " -o " + path("gen.csv").toStdString() + " --metadata " + generated.toStdString();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(json, read_file(generated));
    }
    // The export: its one record's metadata, beside it.
    window->start_simulation();
    window->stop_simulation();
    answer = path("one.h5");
    window->export_data();
    const QJsonObject one = QJsonDocument::fromJson(read_file(path("one.json"))).object();
    EXPECT_EQ(one.value("records").toArray().size(), 1);
    EXPECT_EQ(one.value("settings").toObject().value("fs").toInt(), 1000);
}

// A batch writes its file as it goes: an export or a second batch of that file, started
// from the events processed between its records, is refused with a Czech line instead of
// waiting for the batch forever.
TEST_F(FilesTest, AFileABatchIsWritingIsNotWrittenMeanwhile) {
    ui->doubleSpinBox_t_max->setValue(0.05);
    ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("50"));
    window->start_simulation();
    window->stop_simulation();
    answer = path("busy.csv");
    QString said;
    QTimer::singleShot(0, window.get(), [&] {
        window->export_data();  // the same name: the dialog answers it again
        said = window->statusBar()->currentMessage();
        window->save_to_file();
    });
    window->save_to_file();
    wait_for_tasks();
    EXPECT_TRUE(said.contains(QStringLiteral("právě zapisuje sada"))) << qPrintable(said);
    EXPECT_EQ(table_lines(answer).size(), 51);  // the batch itself is whole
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
    EXPECT_EQ(window->acquisition().fs, 10000);  // the change took effect for what follows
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

#ifdef __linux__
// The resident memory of this process, bytes.
double resident_bytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// A batch goes to its file record by record: its memory stays near a few records whatever
// their count (50 records of 204 800 samples are 82 MB).
TEST_F(FilesTest, ABatchStreamsItsRecordsToTheFile) {
    ui->spinBox_SamplingFreq->setValue(204800);
    ui->doubleSpinBox_t_max->setValue(1.0);
    ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("50"));
    answer = path("stream.h5");
    const double before = resident_bytes();
    double most = before;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] { most = std::max(most, resident_bytes()); });
    watcher.start(0);
    window->save_to_file();
    watcher.stop();
    wait_for_tasks();
    const read_formats::Data d = read_formats::read_hdf5(answer.toStdString());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.records.size(), 50u);
    EXPECT_EQ(d.records.back(), *window->last_cycle().temp.second);
    EXPECT_LT(most - before, 40e6) << "grew by " << (most - before) / 1e6 << " MB";
}
#endif

TEST_F(FilesTest, ABatchTooLargeForTheDiskIsRefusedBeforeItsFirstCycle) {
    ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("1000000000"));
    answer = path("huge.csv");
    const vibsim::Row before = window->last_cycle().temp.second;
    StdoutCapture out;
    window->save_to_file();
    wait_for_tasks();
    EXPECT_EQ(out.text(), "");
    EXPECT_FALSE(QFile::exists(answer));
    EXPECT_EQ(window->last_cycle().temp.second, before);  // no cycle ran
    // The records would go to the disk as they are made: it is the disk that has no room.
    const QString said = window->statusBar()->currentMessage();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Soubor ") + answer + QStringLiteral(" nelze")))
        << qPrintable(said);
    // It does not fit, and the line says by how much: the disk may have a great deal of room.
    EXPECT_TRUE(said.contains(QStringLiteral("nevejde se na disk (potřebuje nejméně ")))
        << qPrintable(said);
    EXPECT_TRUE(said.contains(QStringLiteral("\u00a0MB, volných je "))) << qPrintable(said);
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
            if (!place.skip.empty()) {
                std::printf("skipped %s: %s\n", fault.name, place.skip.c_str());
                continue;
            }
            answer = QString::fromStdString(place.target);
            const vibsim::Row before = window->last_cycle().temp.second;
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
            EXPECT_TRUE(message.startsWith(QStringLiteral("Soubor ") + answer +
                                           QStringLiteral(" nelze uložit: ")))
                << qPrintable(message);
            EXPECT_TRUE(message.contains(QString::fromUtf8(fault.reason))) << qPrintable(message);
            if (batch && fault.at_open) {
                EXPECT_EQ(window->last_cycle().temp.second, before);  // nothing was computed
            }
        }
    }
}

TEST_F(FilesTest, ABatchCanBeCancelledAndTheEarlierFileStays) {
    ui->doubleSpinBox_t_max->setValue(0.05);
    ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("20000"));
    answer = path("kept.csv");
    write_faults::write_file(answer.toStdString(), write_faults::kEarlier);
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
    EXPECT_EQ(read_file(answer).toStdString(), write_faults::kEarlier);
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("kept.csv")});
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(QStringLiteral("Sada zrušena")));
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
        asked_to_close = 0;
        window->show();
        ui->doubleSpinBox_t_max->setValue(0.02);
        ui->lineEdit_x_copies_to_doc->setText(QStringLiteral("300"));
        answer = path("closing.csv");
        set_close_answer(c.choice);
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
        EXPECT_TRUE(entries(dir.path()).isEmpty());
    }
}

TEST_F(FilesTest, TheStatusBarSaysAFileIsBeingWrittenUntilItsResult) {
    const QString target = path("status.csv");
    std::vector<double> big(1000000, 0.5);
    window->build_worker(target, {row_of(big), row_of(big)});
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QStringLiteral("Zapisuji soubor ") + target + QStringLiteral("…"));
    wait_for_tasks();
    EXPECT_EQ(window->statusBar()->currentMessage(), saved_line(target));
}

// Closing (not yet destroying) the window waits for the task: the whole file is in place the
// moment close() returns.
TEST_F(FilesTest, ClosingTheWindowWaitsForTheSaveTasks) {
    const QString target = path("closing.csv");
    std::vector<double> big(2000000, 0.123456789);
    window->build_worker(target, {row_of(big), row_of(big), row_of(big)});
    window->close();
    const QList<QByteArray> lines = table_lines(target);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2].count(',') + 1, 2000000);
}

}  // namespace
