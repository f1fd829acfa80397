// The headless generator: options and their ranges, reproducibility, labels, file format.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cycle.h"
#include "generator.h"
#include "generator_options.h"
#include "ranges.h"
#include "table_writer.h"
#include "time_grid.h"

namespace {

using vibsim::ParsedOptions;

class GeneratorTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string path(const char* name) const {
        return dir.filePath(QString::fromUtf8(name)).toStdString();
    }

    // Runs the generator; what it prints on standard error lands in `errors`.
    int run(std::vector<std::string> args) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int status = vibsim::run_generator(args, out, err, false);
        printed = slurp(out);
        errors = slurp(err);
        return status;
    }
    static std::string slurp(std::FILE* f) {
        std::rewind(f);
        std::string s;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
        return s;
    }
    static QByteArray read(const std::string& p) {
        QFile f(QString::fromStdString(p));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    std::vector<std::string> small_set(const char* csv, const char* meta, const char* seed) {
        return {"--fs",       "8000",
                "--t-max",    "0.05",
                "--records",  "6",
                "--seed",     seed,
                "--faults",   "noise,imbalance,bpfo,bpfi,bsf,ftf,gearbox-dist,gearbox-local",
                "-o",         path(csv),
                "--metadata", path(meta)};
    }
    QTemporaryDir dir;
    std::string printed, errors;
};

TEST_F(GeneratorTest, SameSeedSameBytesOtherSeedOtherRecords) {
    ASSERT_EQ(run(small_set("a.csv", "a.json", "77")), 0) << errors;
    ASSERT_EQ(run(small_set("b.csv", "b.json", "77")), 0) << errors;
    ASSERT_EQ(run(small_set("c.csv", "c.json", "78")), 0) << errors;
    EXPECT_EQ(read(path("a.csv")), read(path("b.csv")));
    EXPECT_EQ(read(path("a.json")), read(path("b.json")));
    const QList<QByteArray> a = read(path("a.csv")).split('\n'),
                            c = read(path("c.csv")).split('\n');
    ASSERT_EQ(a.size(), 8);  // grid, six records, and the empty rest after the last break
    EXPECT_EQ(a[0], c[0]);   // the same grid
    for (int i = 1; i <= 6; ++i) EXPECT_NE(a[i], c[i]) << i;
    EXPECT_NE(a[1], a[2]);
}

TEST_F(GeneratorTest, OneRecordMadeAloneEqualsItsRowInTheWholeSet) {
    ASSERT_EQ(run(small_set("all.csv", "all.json", "5")), 0) << errors;
    std::vector<std::string> one = small_set("one.csv", "one.json", "5");
    one.insert(one.end(), {"--record", "4"});
    ASSERT_EQ(run(one), 0) << errors;
    const QList<QByteArray> all = read(path("all.csv")).split('\n');
    const QList<QByteArray> alone = read(path("one.csv")).split('\n');
    ASSERT_EQ(alone.size(), 3);
    EXPECT_EQ(alone[0], all[0]);
    EXPECT_EQ(alone[1], all[5]);
    const QJsonObject meta = QJsonDocument::fromJson(read(path("one.json"))).object();
    const QJsonObject whole = QJsonDocument::fromJson(read(path("all.json"))).object();
    ASSERT_EQ(meta["records"].toArray().size(), 1);
    EXPECT_EQ(meta["records"].toArray()[0], whole["records"].toArray()[4]);
    EXPECT_EQ(meta["settings"].toObject()["record"].toInt(), 4);
}

TEST_F(GeneratorTest, WithoutASeedOneIsDrawnAndWrittenSoTheSetCanBeMadeAgain) {
    ASSERT_EQ(run({"--t-max", "0.02", "--records", "2", "-o", path("x.csv"), "--metadata",
                   path("x.json")}),
              0)
        << errors;
    const QJsonObject meta = QJsonDocument::fromJson(read(path("x.json"))).object();
    // The seed may exceed 2^53: read its digits, not a double.
    const QByteArray json = read(path("x.json"));
    const int at = json.indexOf("\"seed\": ") + 8;
    const std::string seed = json.mid(at, json.indexOf(',', at) - at).toStdString();
    ASSERT_EQ(run({"--t-max", "0.02", "--records", "2", "--seed", seed, "-o", path("y.csv")}), 0);
    EXPECT_EQ(read(path("x.csv")), read(path("y.csv")));
    EXPECT_EQ(meta["records"].toArray().size(), 2);
}

TEST_F(GeneratorTest, MetadataFrequenciesAgreeWithTheKinematics) {
    ASSERT_EQ(run({"--fs",
                   "10000",
                   "--t-max",
                   "0.1",
                   "--records",
                   "4",
                   "--seed",
                   "9",
                   "--rolling-elements",
                   "12",
                   "--ball-diameter",
                   "10",
                   "--pitch-diameter",
                   "50",
                   "--contact-angle",
                   "30",
                   "--pinion",
                   "17",
                   "--gear",
                   "51",
                   "--faults",
                   "imbalance,gearbox-local",
                   "-o",
                   path("k.csv"),
                   "--metadata",
                   path("k.json")}),
              0)
        << errors;
    const QJsonObject meta = QJsonDocument::fromJson(read(path("k.json"))).object();
    const QJsonObject settings = meta["settings"].toObject();
    EXPECT_EQ(settings["rolling_elements"].toInt(), 12);
    EXPECT_EQ(settings["faults"].toArray(), (QJsonArray{"imbalance", "gearbox-local"}));
    const double r = 10.0 / 50.0 * std::cos(30 * 3.14159265358979323846 / 180);
    const QJsonArray records = meta["records"].toArray();
    ASSERT_EQ(records.size(), 4);
    for (int i = 0; i < records.size(); ++i) {
        const QJsonObject rec = records[i].toObject();
        const double f0c = rec["f0c"].toDouble();
        EXPECT_EQ(rec["index"].toInt(), i);
        EXPECT_GE(f0c, 25 * 0.95);
        EXPECT_LT(f0c, 25 * 1.05);
        EXPECT_NEAR(rec["ftf"].toDouble(), f0c / 2 * (1 - r), 1e-9);
        EXPECT_NEAR(rec["bsf"].toDouble(), f0c / 2 * 5 * (1 - r * r), 1e-9);
        EXPECT_NEAR(rec["bpfo"].toDouble(), 12 * f0c / 2 * (1 - r), 1e-9);
        EXPECT_NEAR(rec["bpfi"].toDouble(), 12 * f0c / 2 * (1 + r), 1e-9);
        EXPECT_NEAR(rec["f_gear"].toDouble(), f0c * 17 / 51, 1e-9);
        EXPECT_NEAR(rec["f_mesh"].toDouble(), f0c * 17, 1e-9);
        // A local gear fault runs the gear pair: the record carries the gear wave too.
        EXPECT_EQ(rec["faults"].toArray(), (QJsonArray{"imbalance", "gearbox", "gearbox-local"}));
    }
}

// The file is the table the window writes: the grid, then the records of the derived seeds.
TEST_F(GeneratorTest, TheFileReadsBackAsTheWindowsTable) {
    ASSERT_EQ(run({"--fs", "2000", "--t-max", "0.5", "--records", "3", "--seed", "1234", "--mode",
                   "real", "--faults", "noise,misalignment-angular", "-o", path("w.csv")}),
              0)
        << errors;
    vibsim::ParsedOptions parsed =
        vibsim::parse_generator_options({"--fs", "2000", "--t-max", "0.5", "--mode", "real",
                                         "--faults", "noise,misalignment-angular"});
    ASSERT_EQ(parsed.action, ParsedOptions::Action::Generate);
    EXPECT_TRUE(parsed.options.inputs.waveform_real);
    vibsim::Table table{
        std::make_shared<const std::vector<double>>(vibsim::make_time_grid(2000, 0.5))};
    for (std::uint64_t k = 0; k < 3; ++k) {
        vibsim::RandomSource rng(vibsim::record_seed(1234, k));
        table.push_back(std::make_shared<const std::vector<double>>(
            vibsim::simulate_record(parsed.options.inputs, rng).y));
    }
    const QString expected = QString::fromStdString(path("window.csv"));
    ASSERT_TRUE(vibsim::write_table(expected, table).ok);
    EXPECT_EQ(read(path("w.csv")), read(expected.toStdString()));
}

TEST_F(GeneratorTest, WritesToStandardOutputWithoutAnOutputFile) {
    ASSERT_EQ(run({"--fs", "1000", "--t-max", "0.01", "--records", "1", "--seed", "3"}), 0);
    EXPECT_EQ(printed.substr(0, 28), "0.0,0.0011111111111111111,0.");
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2);
}

// Every option refused just outside its range and accepted at both ends.
TEST(GeneratorOptions, RangesAreRefusedJustOutsideAndAcceptedAtTheirEnds) {
    namespace R = vibsim::ranges;
    struct Case {
        const char* option;
        std::string min, max, below, above;
    };
    auto s = [](auto v) { return std::to_string(v); };
    const Case cases[] = {
        {"--f0", "0.1", "1000", "0.09", "1000.01"},
        {"--fs", s(R::sampling_freq.min), s(R::sampling_freq.max), s(R::sampling_freq.min - 1),
         s(R::sampling_freq.max + 1)},
        {"--t-max", "0.005", "20", "0.0049", "20.001"},
        {"--rolling-elements", s(R::rolling_elements.min), s(R::rolling_elements.max),
         s(R::rolling_elements.min - 1), s(R::rolling_elements.max + 1)},
        {"--contact-angle", s(R::contact_angle.min), s(R::contact_angle.max), "-1",
         s(R::contact_angle.max + 1)},
        {"--pinion", s(R::pinion.min), s(R::pinion.max), s(R::pinion.min - 1),
         s(R::pinion.max + 1)},
        {"--gear", s(R::gear.min), s(R::gear.max), s(R::gear.min - 1), s(R::gear.max + 1)},
        {"--records", s(R::records.min), s(R::records.max), "0", s(R::records.max + 1)},
        {"--seed", "0", "18446744073709551615", "-1", "18446744073709551616"},
    };
    for (const Case& c : cases) {
        for (const std::string& ok : {c.min, c.max})
            EXPECT_EQ(vibsim::parse_generator_options({c.option, ok}).action,
                      ParsedOptions::Action::Generate)
                << c.option << " " << ok;
        for (const std::string& bad : {c.below, c.above}) {
            const ParsedOptions p = vibsim::parse_generator_options({c.option, bad});
            EXPECT_EQ(p.action, ParsedOptions::Action::Error) << c.option << " " << bad;
            EXPECT_NE(p.message.find(c.option), std::string::npos) << p.message;
        }
    }
    // The diameters bound each other: the ball below the pitch circle.
    using Args = std::vector<std::string>;
    const Args ends[] = {{"--ball-diameter", "1", "--pitch-diameter", "2"},
                         {"--ball-diameter", "499", "--pitch-diameter", "500"}};
    for (const Args& a : ends)
        EXPECT_EQ(vibsim::parse_generator_options(a).action, ParsedOptions::Action::Generate);
    const Args outside[] = {{"--ball-diameter", "0"},
                            {"--ball-diameter", "500", "--pitch-diameter", "500"},
                            {"--pitch-diameter", "1"},
                            {"--pitch-diameter", "501"},
                            {"--ball-diameter", "40"}};  // the pitch is 40 by default
    for (const Args& a : outside)
        EXPECT_EQ(vibsim::parse_generator_options(a).action, ParsedOptions::Action::Error) << a[1];
    // --record runs from 0 to the set's last record.
    for (const char* k : {"0", "2"})
        EXPECT_EQ(vibsim::parse_generator_options({"--records", "3", "--record", k}).action,
                  ParsedOptions::Action::Generate);
    for (const char* k : {"-1", "3"})
        EXPECT_EQ(vibsim::parse_generator_options({"--records", "3", "--record", k}).action,
                  ParsedOptions::Action::Error);
}

TEST_F(GeneratorTest, BadInputIsRefusedWithStatusTwoBeforeAnythingIsWritten) {
    struct Case {
        std::vector<std::string> args;
        const char* says;  // part of the Czech message
    };
    const std::string csv = path("bad.csv");
    const Case cases[] = {
        {{"--frequency", "5", "-o", csv}, "Neznámá volba \"--frequency\""},
        {{"--faults", "imbalance,rust", "-o", csv}, "neznámá porucha \"rust\""},
        {{"--fs", "999", "-o", csv}, "--fs"},
        {{"--f0", "1,5", "-o", csv}, "desetinná tečka"},
        {{"--mode", "ideal", "-o", csv}, "real nebo harmonic"},
        {{"--ball-diameter", "40", "-o", csv}, "menší než roztečný"},
        {{"--fs", "7679", "--faults", "bsf", "-o", csv}, "alespoň 7680 Hz"},
        {{"--records", "3", "--record", "3", "-o", csv}, "--record"},
        {{"--seed", "-o", csv}, "--seed"},
        {{"-o"}, "potřebuje hodnotu"},
        {{"-o", path("no/such/folder/x.csv")}, "nelze uložit"},
        {{"-o", csv, "--metadata", path("no/such/folder/x.json")}, "nelze uložit"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), 2) << c.says;
        EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
        EXPECT_EQ(printed, "");
        EXPECT_FALSE(QFile::exists(QString::fromStdString(csv))) << c.says;
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(GeneratorTest, AWriteThatFailsLaterEndsWithStatusOne) {
    if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(
        run({"--records", "50", "--seed", "1", "-o", "/dev/full", "--metadata", path("m.json")}),
        1);
    EXPECT_NE(errors.find("zápis selhal"), std::string::npos) << errors;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("m.json"))));
}

TEST_F(GeneratorTest, HelpAndVersion) {
    ASSERT_EQ(run({"--help"}), 0);
    for (const char* option :
         {"--f0", "--fs", "--t-max", "--rolling-elements", "--ball-diameter", "--pitch-diameter",
          "--contact-angle", "--pinion", "--gear", "--faults", "--mode", "--records", "--seed",
          "--record", "--output", "--metadata", "--version"})
        EXPECT_NE(printed.find(option), std::string::npos) << option;
    EXPECT_NE(printed.find("Použití: vibsim-gen"), std::string::npos);
    ASSERT_EQ(run({"--version"}), 0);
    EXPECT_EQ(printed.rfind("vibsim-gen ", 0), 0u);
}

}  // namespace
