// The files target: number text, the one way a file is written (temporary, checks, sync,
// rename, sets committed together), every write fault, the write queue and the save task.
#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <regex>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "batch.h"
#include "csv_format.h"
#include "output_file.h"
#include "record_pipeline.h"
#include "save_thread.h"
#include "table_writer.h"
#include "write_faults.h"
#include "write_queue.h"

namespace {

using vibsim::format_value;
using write_faults::TempDir;
namespace fs = std::filesystem;

bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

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
    // Every compiled copy of the layout, not only the one this processor is given.
    for (const vibsim::ValueFormatter format : vibsim::value_formatters())
        for (const Case& c : cases) {
            char buf[vibsim::kMaxValueChars];
            EXPECT_EQ(std::string(buf, format(c.v, buf)), c.text) << c.text;
        }
}

// The digits of a number's text without sign, point, exponent and the zeros at either end.
std::string significant_digits(const std::string& text) {
    std::string digits;
    for (char c : text.substr(0, text.find('e')))
        if (c >= '0' && c <= '9') digits += c;
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return {};
    return digits.substr(first, digits.find_last_not_of('0') - first + 1);
}

TEST(NumberText, EveryValueReadsBackToTheSameDouble) {
    const std::regex layout("-?(0|[1-9][0-9]*)\\.[0-9]+|-?[1-9](\\.[0-9]*[1-9])?e[-+][0-9]{2,3}");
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
        for (const vibsim::ValueFormatter format : vibsim::value_formatters()) {
            char buf[vibsim::kMaxValueChars];
            ASSERT_EQ(std::string(buf, format(v, buf)), text);
        }
        const double back = std::strtod(text.c_str(), nullptr);
        ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
        ASSERT_LE(text.size(), 24u);
        // Laid out as described, with the digits of the shortest form that reads back.
        ASSERT_TRUE(std::regex_match(text, layout)) << text;
        char shortest[64];
        *std::to_chars(shortest, shortest + sizeof shortest, v, std::chars_format::scientific).ptr =
            0;
        ASSERT_EQ(significant_digits(text), significant_digits(shortest)) << text;
    }
}

TEST(NumberText, RowsAreCommaSeparatedAndEndWithTheLineBreak) {
#ifdef _WIN32
    EXPECT_STREQ(vibsim::platform_eol(), "\r\n");
#else
    EXPECT_STREQ(vibsim::platform_eol(), "\n");
#endif
    // Through the table writer, with a row longer than the pieces it formats at a time.
    std::vector<double> long_row(40000);
    for (std::size_t i = 0; i < long_row.size(); ++i) long_row[i] = 0.25 * static_cast<double>(i);
    const vibsim::Table table = {
        std::make_shared<const std::vector<double>>(std::vector<double>{0.0, 0.5, -2.0}),
        std::make_shared<const std::vector<double>>(long_row)};
    TempDir dir;
    const std::string path = dir.filePath("rows.csv");
    ASSERT_TRUE(vibsim::write_table(path, table).ok);
    const std::string eol = vibsim::platform_eol();
    std::string want = "0.0,0.5,-2.0" + eol;
    for (std::size_t i = 0; i < long_row.size(); ++i)
        want += (i ? "," : "") + format_value(long_row[i]);
    want += eol;
    EXPECT_EQ(write_faults::read_file(path), want);
}

// ---------------------------------------------------------------- one file, one writer

vibsim::Row row_of(std::vector<double> v) {
    return std::make_shared<const std::vector<double>>(std::move(v));
}

// A table of about 10 KB or 1 MB of text.
vibsim::Table table_of(write_faults::Size size) {
    const std::size_t n = size == write_faults::Size::Small ? 250 : 25600;
    std::vector<double> row(n);
    for (std::size_t i = 0; i < n; ++i) row[i] = std::sin(0.1 * double(i)) / 3.0;
    return {row_of(row), row_of(row)};
}

// Every write fault, straight at the table writer: it fails with the Czech reason, and the
// earlier file and its folder stay as they were.
TEST(TableWriter, WriteFaultsKeepTheEarlierFileAndSayWhyInCzech) {
    using namespace write_faults;
    for (const Fault& fault : faults()) {
        SCOPED_TRACE(fault.name);
        Place place;
        prepare(fault, place);
        if (!place.skip.empty()) {
            std::printf("skipped %s: %s\n", fault.name, place.skip.c_str());
            continue;
        }
        const vibsim::WriteResult r = vibsim::write_table(place.target, table_of(fault.size));
        expect_untouched(place, fault.name);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(starts_with(r.message, "Soubor " + place.target + " nelze uložit: "))
            << r.message;
        EXPECT_NE(r.message.find(fault.reason), std::string::npos) << r.message;
    }
}

TEST(TableWriter, ReplacesAnEarlierFileWithTheWholeTable) {
    TempDir dir;
    const std::string path = dir.filePath("t.csv");
    write_faults::write_file(path, write_faults::kEarlier);
    ASSERT_TRUE(vibsim::write_table(path, {row_of({0.0, 0.5}), row_of({-2.0, 1e-05})}).ok);
    const std::string eol = vibsim::platform_eol();  // CR LF on Windows
    EXPECT_EQ(write_faults::read_file(path), "0.0,0.5" + eol + "-2.0,1e-05" + eol);
    EXPECT_EQ(write_faults::entries(dir.path()), std::vector<std::string>{"t.csv"});
}

TEST(OutputFile, ASetOfFilesGoesInPlaceTogetherOrNotAtAll) {
    using write_faults::kEarlier;
    struct Case {
        bool second_fails;
        bool first_existed;
    };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}}) {
        TempDir dir;
        const std::string a = dir.filePath("a.csv");
        const std::string b = dir.filePath("b.json");
        if (c.first_existed) write_faults::write_file(a, kEarlier);
        write_faults::write_file(b, kEarlier);
        std::string error;
        auto fa = vibsim::OutputFile::open(a, &error);
        auto fb = vibsim::OutputFile::open(b, &error);
        ASSERT_TRUE(fa && fb) << error;
        ASSERT_TRUE(fa->write("new a\n", 6) && fb->write("new b\n", 6));
        if (c.second_fails) {
            // The second name turns into a folder before the commit: its rename must fail.
            ASSERT_TRUE(fs::remove(b));
            ASSERT_TRUE(fs::create_directory(b));
        }
        const bool ok = vibsim::OutputFile::commit_together({fa.get(), fb.get()}, &error);
        EXPECT_EQ(ok, !c.second_fails);
        if (ok) {
            EXPECT_EQ(write_faults::read_file(a), "new a\n");
            EXPECT_EQ(write_faults::read_file(b), "new b\n");
        } else {
            EXPECT_TRUE(starts_with(error, "Soubor " + b)) << error;
            EXPECT_EQ(write_faults::exists(a), c.first_existed);
            if (c.first_existed) {
                EXPECT_EQ(write_faults::read_file(a), kEarlier);
            }
        }
        std::vector<std::string> expected{"a.csv", "b.json"};
        if (!c.first_existed && !ok) expected.erase(expected.begin());
        EXPECT_EQ(write_faults::entries(dir.path()), expected);  // no temporary left
    }
}

TEST(OutputFile, ALinkIsFollowedAndThePermissionsStay) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need rights on Windows";
#else
    TempDir dir;
    const std::string real = dir.filePath("a.csv");
    const std::string link = dir.filePath("link.csv");
    write_faults::write_file(real, write_faults::kEarlier);
    write_faults::set_mode(real, fs::perms(0640));
    fs::create_symlink(real, link);
    EXPECT_EQ(vibsim::resolved_file(link), vibsim::resolved_file(dir.filePath("./x/../a.csv")));
    EXPECT_TRUE(vibsim::same_file(link, real));
    ASSERT_TRUE(vibsim::write_table(link, {row_of({1.0, 2.0})}).ok);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(write_faults::read_file(real), "1.0,2.0\n");
    EXPECT_EQ(fs::status(real).permissions(), fs::perms(0640));
#endif
}

#ifndef _WIN32
// Names that stand for a pipe or a device are written as what they are: /proc/self/fd/N of a
// pipe takes the text (a library that writes by name is refused with the pipe's reason); the
// null device twice is no collision; a loop of links is refused and stays; a folder that takes
// no new file is not called missing.
TEST(OutputFile, PipesDevicesLoopsAndFoldersThatTakeNoFile) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string via_fd = "/proc/self/fd/" + std::to_string(ends[1]);
    std::string error;
    {
        auto pipe_file = vibsim::OutputFile::open(via_fd, &error);
        ASSERT_TRUE(pipe_file) << error;
        ASSERT_TRUE(pipe_file->write("7.0\n", 4) && pipe_file->commit());
    }
    ::close(ends[1]);
    char got[8] = {};
    EXPECT_EQ(::read(ends[0], got, sizeof got), 4);
    EXPECT_STREQ(got, "7.0\n");
    ::close(ends[0]);
    EXPECT_FALSE(vibsim::OutputFile::reserve("/dev/stdout", &error));
    EXPECT_NE(error.find("ne do zařízení ani roury"), std::string::npos) << error;

    EXPECT_FALSE(vibsim::same_file("/dev/null", "/dev/null"));

    TempDir dir;
    const std::string loop = dir.filePath("loop");
    fs::create_symlink("loop", loop);
    EXPECT_FALSE(vibsim::OutputFile::open(loop, &error));
    EXPECT_NE(error.find("symbolických odkazů"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_symlink(loop));

    EXPECT_FALSE(vibsim::OutputFile::open("/proc/vibsim-test.csv", &error));
    EXPECT_EQ(error.find("složka neexistuje"), std::string::npos) << error;
    EXPECT_FALSE(vibsim::OutputFile::open(dir.filePath("no/such/x.csv"), &error));
    EXPECT_NE(error.find("složka neexistuje"), std::string::npos) << error;
}
#endif

// Another program's hold of a folder's lock, taken as the program takes it: flock on the
// folder, or on Windows its hidden lock file opened alone.
class OtherWriter {
  public:
    explicit OtherWriter(const std::string& folder) {
#ifdef _WIN32
        handle_ = CreateFileW(fs::u8path(folder + "/.vibsim-lock").wstring().c_str(),
                              GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        held_ = handle_ != INVALID_HANDLE_VALUE;
#else
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
#endif
    }
    bool held() const { return held_; }
    void done() {
#ifdef _WIN32
        CloseHandle(handle_);
#else
        ::close(fd_);
#endif
    }

  private:
#ifdef _WIN32
    HANDLE handle_;
#else
    int fd_;
#endif
    bool held_;
};

// Two programs that put a set into the same folder take turns from the first rename to the
// last (a lock on the folder), so that one set's data never meets the other's metadata: a
// commit waits while another writer holds the folder.
TEST(OutputFile, ASetWaitsWhileAnotherWriterPutsItsSetInPlace) {
    TempDir dir;
    const std::string a = dir.filePath("x.csv"), b = dir.filePath("x.json");
    write_faults::write_file(a, write_faults::kEarlier);
    write_faults::write_file(b, write_faults::kEarlier);
    std::string error;
    auto fa = vibsim::OutputFile::open(a, &error);
    auto fb = vibsim::OutputFile::open(b, &error);
    ASSERT_TRUE(fa && fb && fa->write("a\n", 2) && fb->write("b\n", 2));
    OtherWriter other(dir.path());
    ASSERT_TRUE(other.held());
    std::atomic<bool> done{false};
    std::thread commit([&] {
        EXPECT_TRUE(vibsim::OutputFile::commit_together({fa.get(), fb.get()}, &error)) << error;
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done);
    EXPECT_EQ(write_faults::read_file(a), write_faults::kEarlier);
    EXPECT_EQ(write_faults::read_file(b), write_faults::kEarlier);
    other.done();
    commit.join();
    EXPECT_EQ(write_faults::read_file(a), "a\n");
    EXPECT_EQ(write_faults::read_file(b), "b\n");
    EXPECT_EQ(write_faults::entries(dir.path()), (std::vector<std::string>{"x.csv", "x.json"}));
}

// Every name the folder takes is written: up to the longest (255 bytes), in ASCII and in
// Czech letters of two bytes, whose temporary would not fit as "." + name + a suffix.
TEST(OutputFile, EveryLegalNameIsWrittenUpToTheLongest) {
    TempDir dir;
    for (const std::string& letter : {std::string("a"), std::string("ř")}) {
        for (std::size_t bytes = 240; bytes <= 255; ++bytes) {
            std::string name;
            while (name.size() + letter.size() <= bytes - 4) name += letter;
            name.resize(bytes - 4, 'x');
            name += ".csv";
            SCOPED_TRACE(name.size());
            std::string error;
            auto f = vibsim::OutputFile::open(dir.filePath(name), &error);
            ASSERT_TRUE(f) << error;
            ASSERT_TRUE(f->write("1\n", 2) && f->commit()) << f->failure();
            EXPECT_EQ(write_faults::read_file(dir.filePath(name)), "1\n");
            EXPECT_EQ(write_faults::entries(dir.path()), std::vector<std::string>{name});
            fs::remove(fs::u8path(dir.filePath(name)));  // names are UTF-8
        }
    }
}

#ifndef _WIN32
// What a killed run of a target left (a temporary no live writer holds) is removed when the
// target is next opened; the temporary of a writer still at work stays, and so does every
// other file of the folder, however like a temporary its name looks.
TEST(OutputFile, OpeningATargetRemovesOnlyTheTemporariesThatNoWriterHolds) {
    TempDir dir;
    const std::string target = dir.filePath("set.csv");
    std::string error;
    auto live = vibsim::OutputFile::open(target, &error);  // a writer still at work
    ASSERT_TRUE(live) << error;
    const std::vector<std::string> kept_before = write_faults::entries(dir.path());
    ASSERT_EQ(kept_before.size(), 1u);
    const std::vector<std::string> others = {
        ".set.csv.ABCDEFGH", ".set.csv.abcdefg", ".set.csv.abcdefgh1", ".sat.csv.abcdefgh",
        "set.csv.abcdefgh",  ".set.csv.abcdefgl"};  // 'l' is not a letter of the suffixes
    for (const std::string& n : others) write_faults::write_file(dir.filePath(n), "x");
    write_faults::write_file(dir.filePath(".set.csv.k3x9q2mn"), "left by a killed run");
    auto next = vibsim::OutputFile::open(target, &error);
    ASSERT_TRUE(next) << error;
    const std::vector<std::string> now = write_faults::entries(dir.path());
    EXPECT_EQ(std::count(now.begin(), now.end(), ".set.csv.k3x9q2mn"), 0);
    EXPECT_EQ(std::count(now.begin(), now.end(), kept_before[0]), 1);
    for (const std::string& n : others) EXPECT_EQ(std::count(now.begin(), now.end(), n), 1) << n;
    EXPECT_EQ(now.size(), others.size() + 2);  // the live writer's and the new one's
    ASSERT_TRUE(live->write("a\n", 2) && live->commit()) << live->failure();
    EXPECT_EQ(write_faults::read_file(target), "a\n");
}
#endif

// The set pipeline: records made on several threads, handed to one writer in order.
// Many short records on more workers than cores: a worker that wakes late for its room must
// still get it before a worker with a record one round later (which would leave the writer
// waiting for a record that is never made).
TEST(RecordPipeline, HandsOverEveryRecordInOrderWhateverTheWorkersTiming) {
    vibsim::CycleInputs in;
    in.fs = 1000;
    in.t_max = 0.005;
    for (const auto output :
         {vibsim::RecordPipeline::Output::Values, vibsim::RecordPipeline::Output::Text}) {
        vibsim::RecordPipeline pipeline({in, 5, 0, 30000}, 3, output);
        long long expected = 0;
        while (const vibsim::RecordPipeline::Made* m = pipeline.next()) {
            ASSERT_EQ(m->index, expected);
            ASSERT_EQ(m->label.seed, vibsim::record_seed(5, static_cast<std::uint64_t>(expected)));
            ++expected;
            pipeline.release();
        }
        EXPECT_EQ(expected, 30000);
    }
}

TEST(WriteQueue, WritesOfOneFileWaitForTheEarlierOnesInOrder) {
    TempDir dir;
    const std::string a = dir.filePath("a.csv");
    const std::string link = dir.filePath("link.csv");
    write_faults::write_file(a, "a");
    vibsim::WriteQueue queue;
    auto first = queue.take(a);
#ifndef _WIN32
    fs::create_symlink(a, link);
    auto second = queue.take(link);  // the same file under another name
#else
    auto second = queue.take(dir.filePath("./a.csv"));
#endif
    auto other = queue.take(dir.filePath("b.csv"));
    other.wait();  // another file does not wait
    std::atomic<bool> second_wrote{false};
    std::thread t([&] {
        second.wait();
        second_wrote = true;
        second.release();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(second_wrote);
    first.wait();
    first.release();
    t.join();
    EXPECT_TRUE(second_wrote);
}

TEST(WriteQueue, ATicketDroppedWithoutWritingReleasesItsTurn) {
    vibsim::WriteQueue queue;
    auto first = queue.take("a.csv");
    {
        auto dropped = queue.take("a.csv");  // a task that never runs
    }
    auto third = queue.take("a.csv");
    std::atomic<bool> third_wrote{false};
    std::thread t([&] {
        third.wait();
        third_wrote = true;
    });
    first.release();
    t.join();  // hangs if the dropped ticket kept its turn
    EXPECT_TRUE(third_wrote);
}

vibsim::Dataset csv_data(vibsim::Table table) {
    vibsim::Dataset d;
    d.table = std::move(table);
    return d;
}

TEST(SaveThread, ATaskDestroyedWithoutRunningLetsTheNextWriteGo) {
    TempDir dir;
    const std::string target = dir.filePath("dropped.csv");
    write_faults::write_file(target, write_faults::kEarlier);
    vibsim::WriteQueue queue;
    {
        std::string error;
        vibsim::SaveThread never_run(queue, vibsim::OutputFile::open(target, &error),
                                     csv_data({row_of({9.0})}));
    }
    EXPECT_EQ(write_faults::read_file(target), write_faults::kEarlier);  // its file discarded
    EXPECT_EQ(write_faults::entries(dir.path()), std::vector<std::string>{"dropped.csv"});
    auto next = queue.take(target);
    next.wait();  // hangs if the task kept its turn
}

// Two tasks of one file on two threads: the later one waits for the earlier one however
// much shorter it is, and its content wins.
TEST(SaveThread, TwoTasksOfOneFileWriteInTheOrderTheyWereMade) {
    TempDir dir;
    const std::string target = dir.filePath("same.csv");
    vibsim::WriteQueue queue;
    const std::vector<double> big(3000000, 1.25);
    std::string error;
    vibsim::SaveThread first(queue, vibsim::OutputFile::open(target, &error),
                             csv_data({row_of(big), row_of(big)}));
    vibsim::SaveThread second(queue, vibsim::OutputFile::open(target, &error),
                              csv_data({row_of({2.0, 3.0})}));
    std::thread later([&] { second.run(); });  // started first, it must wait its turn
    std::thread earlier([&] { first.run(); });
    later.join();
    earlier.join();
    EXPECT_EQ(write_faults::read_file(target), "2.0,3.0" + std::string(vibsim::platform_eol()));
}

}  // namespace
