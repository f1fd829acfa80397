// The machines of the public data sets and the data sets built for learning: the catalogue's
// kinematics against the published figures, the layout's draws, degradation and splits, and
// the generator's options for them.
#include "learning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "batch.h"
#include "cycle.h"
#include "generator.h"
#include "generator_options.h"
#include "machines.h"
#include "write_faults.h"

namespace {

using namespace vibsim;
using Json = nlohmann::json;

// Every machine's published characteristic frequencies, as the labels of its records give
// them: multiples of the record's shaft frequency, or Hz at the published speed.
TEST(Catalogue, TheLabelsReproduceThePublishedFrequencies) {
    int checked = 0;
    for (const CatalogueMachine& m : kMachines) {
        CycleInputs in;
        in.fs = m.rates[0];
        in.t_max = 0.05;
        in.f0 = m.rpm[0] / 60.0;
        in.bearing = m.bearing;
        in.faults = FaultSwitches{};
        const RecordSet set{in, 11, 0, 1};
        CycleWorkspace ws;
        std::vector<double> y(record_length(in, ws));
        const RecordLabel l = make_record_into(set, 0, ws, RecordView(y));
        // The label's frequencies at the jittered shaft speed f0c; per shaft, or at the
        // published speed.
        const double scale =
            m.published_at_rpm > 0 ? m.published_at_rpm / 60.0 / l.f0c : 1.0 / l.f0c;
        const std::pair<double, double> figures[] = {{l.bpfo, m.published.bpfo},
                                                     {l.bpfi, m.published.bpfi},
                                                     {l.bsf, m.published.bsf},
                                                     {l.ftf, m.published.ftf}};
        for (const auto& [label, published] : figures) {
            if (published == 0) continue;
            EXPECT_NEAR(label * scale, published, m.tolerance) << m.name;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 12);  // three machines publish four figures each
    // The university set's drive-end bearing meets its five-figure multiples to 1e-4.
    const CatalogueMachine* de = machine_named("cwru-6205");
    ASSERT_NE(de, nullptr);
    EXPECT_EQ(de->tolerance, 1e-4);
    EXPECT_EQ(machine_named("no-such"), nullptr);
}

DataDesign layout(long long run_length, int conditions, std::size_t machines, GroupBy by) {
    DataDesign d;
    d.on = true;
    d.run_length = run_length;
    d.conditions = conditions;
    d.machines.assign(machines, BearingSpecs{9, 8, 40, 0});
    for (std::size_t k = 0; k < machines; ++k) d.machines[k].n = static_cast<int>(9 + k);
    d.split = {{"train", "val", "test"}, {0.7, 0.15, 0.15}, by};
    return d;
}

// 10 000 records: a group (run, condition or machine) is never in two parts, and each full
// block of groups holds each part's share to one group.
TEST(Split, NoGroupInTwoPartsAndEachPartItsShare) {
    struct Case {
        long long run_length;
        int conditions;
        std::size_t machines;
        GroupBy by;
        long long groups;
    };
    const Case cases[] = {
        {10, 0, 1, GroupBy::Run, 1000},    {1, 0, 1, GroupBy::Run, 10000},
        {25, 8, 3, GroupBy::Condition, 8}, {25, 8, 3, GroupBy::Machine, 3},
        {3, 0, 1, GroupBy::Run, 3334},     {50, 4, 7, GroupBy::Machine, 7},
        {7, 0, 20, GroupBy::Machine, 20},
    };
    constexpr long long kRecords = 10000;
    CycleInputs base;
    for (const Case& c : cases) {
        const DataDesign d = layout(c.run_length, c.conditions, c.machines, c.by);
        EXPECT_EQ(group_count(d, kRecords), c.groups);
        std::map<long long, int> part_of;
        std::map<int, long long> groups_in;
        for (long long k = 0; k < kRecords; ++k) {
            DesignDraw w;
            const CycleInputs in = design_inputs(base, d, 5, k, &w);
            ASSERT_GE(w.split, 0);
            const auto [at, fresh] = part_of.emplace(w.group, w.split);
            ASSERT_EQ(at->second, w.split) << "group " << w.group << " in two parts";
            if (fresh) ++groups_in[w.split];
            EXPECT_EQ(in.bearing.n, 9 + w.machine);  // the group's machine is the record's
        }
        ASSERT_EQ(static_cast<long long>(part_of.size()), c.groups);
        for (int p = 0; p < 3; ++p)
            EXPECT_LE(std::fabs(double(groups_in[p]) - d.split.fractions[p] * double(c.groups)),
                      1.0)
                << c.groups << " groups, part " << p;
    }
    // Another seed orders the machines otherwise.
    const DataDesign d = layout(7, 0, 20, GroupBy::Machine);
    int moved = 0;
    for (long long g = 0; g < 20; ++g) moved += split_of_group(d, 5, g) != split_of_group(d, 6, g);
    EXPECT_GT(moved, 2);
}

// Runs are dealt over the whole set: whatever the fractions, every part of a set of any size
// (or of any piece of it from its start) holds its share to less than one run, and a part
// gets its first run as soon as its share allows.
TEST(Split, EveryPartHoldsItsShareOfRunsToLessThanOneWhateverTheFractions) {
    const std::vector<std::vector<double>> plans = {
        {0.9, 0.07, 0.03}, {0.97, 0.03},        {0.66, 0.17, 0.17},
        {0.98, 0.02},      {0.7, 0.15, 0.15},   {0.333333, 0.333333, 0.333334},
        {0.05, 0.05, 0.9}, {0.123457, 0.876543}};
    for (const std::vector<double>& f : plans) {
        DataDesign d = layout(1, 0, 1, GroupBy::Run);
        d.split.names.resize(f.size(), "part");
        d.split.fractions = f;
        std::vector<long long> count(f.size(), 0);
        double worst = 0;
        for (long long g = 0; g < 200000; ++g) {
            ++count[static_cast<std::size_t>(split_of_group(d, 5, g))];
            for (std::size_t k = 0; k < f.size(); ++k)
                worst = std::max(worst, std::fabs(double(count[k]) - f[k] * double(g + 1)));
        }
        EXPECT_LT(worst, 1.0) << f[0] << "/" << f[1];
        EXPECT_EQ(split_sizes(d, 5, 200000), count);
        EXPECT_EQ(split_sizes(d, 5, 12345)[1], [&] {
            long long n = 0;
            for (long long g = 0; g < 12345; ++g) n += split_of_group(d, 5, g) == 1;
            return n;
        }());
        // The least set that gives the last part a run gives it one, one run less none.
        const std::size_t last = f.size() - 1;
        const long long need = groups_for_part(d, last);
        ASSERT_GT(need, 0);
        EXPECT_EQ(split_sizes(d, 5, need)[last], 1);
        EXPECT_EQ(split_sizes(d, 5, need - 1)[last], 0);
        EXPECT_LE(double(need), 1.0 / f[last] + 1.0);
    }
}

// A run draws its values once; a condition its speed; the records of a run share them.
TEST(Layout, ARunDrawsOnceAndAConditionItsSpeed) {
    DataDesign d = layout(5, 4, 1, GroupBy::None);
    d.split = {};
    d.vary = {{Variation::What::Speed, 0, 20, 40},
              {Variation::What::Severity, 4, 0.1, 1.0},
              {Variation::What::Snr, 0, 0, 20}};
    CycleInputs base;
    base.model = MachineModel::Realistic;
    base.faults = FaultSwitches::of({&FaultSwitches::bpfo, &FaultSwitches::noise});
    std::map<long long, DesignDraw> run_draw;
    std::map<long long, double> condition_speed;
    std::set<double> severities;
    for (long long k = 0; k < 40; ++k) {
        DesignDraw w;
        const CycleInputs in = design_inputs(base, d, 9, k, &w);
        EXPECT_EQ(w.run, k / 5);
        EXPECT_EQ(w.condition, w.run % 4);
        EXPECT_GE(in.f0, 20);
        EXPECT_LE(in.f0, 40);
        EXPECT_EQ(in.realistic.severity[4], w.severity[4]);
        const auto [r, fresh] = run_draw.emplace(w.run, w);
        if (!fresh) {
            EXPECT_EQ(r->second.severity, w.severity);
            EXPECT_EQ(r->second.snr_db, w.snr_db);
        }
        const auto [c, new_condition] = condition_speed.emplace(w.condition, in.f0);
        EXPECT_EQ(c->second, in.f0);
        severities.insert(w.severity[4]);
    }
    EXPECT_EQ(severities.size(), 8u);       // a draw a run
    EXPECT_EQ(condition_speed.size(), 4u);  // a speed a condition
}

// The degradation: healthy until the onset, growing exponentially to 1 at the run's last
// record; its elapsed time and remaining life in steps of the interval.
TEST(Layout, ADegradationGrowsToFailureAtTheRunsEnd) {
    const Degradation d{4, 0.5, 5.0, 600.0};
    EXPECT_EQ(degraded_severity(d, 0, 11), 0.0);
    EXPECT_EQ(degraded_severity(d, 4, 11), 0.0);
    EXPECT_EQ(degraded_severity(d, 5, 11), 0.0);  // the onset itself
    EXPECT_DOUBLE_EQ(degraded_severity(d, 10, 11), 1.0);
    EXPECT_NEAR(degraded_severity(d, 8, 11), std::expm1(3.0) / std::expm1(5.0), 1e-15);
    double before = -1;
    for (long long j = 0; j < 11; ++j) {
        EXPECT_GE(degraded_severity(d, j, 11), before);
        before = degraded_severity(d, j, 11);
    }
    const Degradation linear{4, 0.0, 0.0, 1.0};
    EXPECT_DOUBLE_EQ(degraded_severity(linear, 2, 5), 0.5);

    DataDesign set;
    set.on = true;
    set.run_length = 11;
    set.degrading = true;
    set.degradation = d;
    CycleInputs base;
    base.model = MachineModel::Realistic;
    base.faults = FaultSwitches::of({&FaultSwitches::bpfo});
    for (const auto& [k, elapsed, rul] : {std::tuple<long long, double, double>{0, 0, 6000},
                                          {10, 6000, 0},
                                          {11, 0, 6000},
                                          {20, 5400, 600}}) {
        DesignDraw w;
        const CycleInputs in = design_inputs(base, set, 1, k, &w);
        EXPECT_EQ(w.elapsed, elapsed) << k;
        EXPECT_EQ(w.rul, rul) << k;
        EXPECT_EQ(in.realistic.severity[4], rul == 0 ? 1.0 : in.realistic.severity[4]);
    }
}

class LearningSetTest : public ::testing::Test {
  protected:
    int run(std::vector<std::string> args) {
        std::FILE* out = streams.scratch("printed.txt");
        std::FILE* err = streams.scratch("errors.txt");
        const int status = run_generator(args, out, err, false);
        std::fclose(out);
        std::rewind(err);
        errors.clear();
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, err)) > 0;) errors.append(buf, n);
        std::fclose(err);
        return status;
    }
    std::string path(const char* name) const { return dir.filePath(name); }
    std::vector<std::string> learning_set(const char* csv, const char* json) const {
        return {"--model",
                "realistic",
                "--faults",
                "bpfo,bpfi,noise",
                "--fs",
                "8000",
                "--t-max",
                "0.05",
                "--records",
                "12",
                "--seed",
                "77",
                "--vary",
                "speed=20:30,severity.bpfi=0:1,slip=0.5:2,resonance=2000:3500,snr=0:20",
                "--degradation",
                "bpfo,onset=0.25,rate=3,interval=60",
                "--run-length",
                "4",
                "--conditions",
                "2",
                "--split",
                "train=0.34,val=0.33,test=0.33",
                "-o",
                path(csv),
                "--metadata",
                path(json)};
    }
    write_faults::TempDir dir;
    write_faults::TempDir streams;  // what the generator prints, apart from its files
    std::string errors;
};

// A set drawn and degrading is the same in every number of jobs and in shards.
TEST_F(LearningSetTest, DrawsAndDegradationAreTheSameInEveryJobCountAndShard) {
    ASSERT_EQ(run(learning_set("all.csv", "all.json")), 0) << errors;
    const std::string all = write_faults::read_file(path("all.csv"));
    const Json labels = Json::parse(write_faults::read_file(path("all.json")))["records"];
    ASSERT_EQ(labels.size(), 12u);
    for (const char* jobs : {"1", "3"}) {
        std::vector<std::string> args = learning_set("j.csv", "j.json");
        args.insert(args.end(), {"--jobs", jobs});
        ASSERT_EQ(run(args), 0) << errors;
        EXPECT_EQ(write_faults::read_file(path("j.csv")), all) << jobs;
        EXPECT_EQ(Json::parse(write_faults::read_file(path("j.json")))["records"], labels);
    }
    Json joined = Json::array();
    for (const auto& [first, count] : {std::pair<const char*, const char*>{"0", "5"}, {"5", "7"}}) {
        std::vector<std::string> args = learning_set("p.csv", "p.json");
        args.insert(args.end(), {"--first", first, "--count", count});
        ASSERT_EQ(run(args), 0) << errors;
        const Json part = Json::parse(write_faults::read_file(path("p.json")));
        for (const Json& l : part["records"]) joined.push_back(l);
    }
    EXPECT_TRUE(joined == labels);
    // The labels state each draw; a run's records share them, its life runs out at its end.
    for (const Json& l : labels) {
        EXPECT_GE(l["speed"].get<double>(), 20);
        EXPECT_LE(l["mode1_f"].get<double>(), 3500);
        EXPECT_TRUE(l["split"] == "train" || l["split"] == "val" || l["split"] == "test");
    }
    EXPECT_EQ(labels[3]["severity_bpfo"], 1.0);  // run 0: records 0..3
    EXPECT_EQ(labels[3]["rul_s"], 0.0);
    EXPECT_EQ(labels[4]["rul_s"], 180.0);  // run 1: records 4..7
    EXPECT_EQ(labels[4]["severity_bpfi"], labels[7]["severity_bpfi"]);
    EXPECT_NE(labels[4]["severity_bpfi"], labels[8]["severity_bpfi"]);
}

TEST_F(LearningSetTest, BadInputIsRefusedWithStatusTwoAndNothingWritten) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<std::string> realistic = {"--model", "realistic", "--faults", "bpfo"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> a = realistic;
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    const Case cases[] = {
        {{"--machine", "cwru-6206"}, "neznámý stroj „cwru-6206“"},
        {{"--machine", "cwru-6205", "--ball-diameter", "8"}, "nelze spojit s --machine"},
        {{"--ball-diameter", "7.9.4"}, "--ball-diameter přijímá číslo od 1 do 499 mm"},
        {with({"--vary", "speed=40:20"}), "je obrácený (40 > 20)"},
        {with({"--vary", "snr=0:90"}), "v mezích -20 až 80 dB"},
        {with({"--vary", "severity.bpfo=0:1.5"}), "v mezích 0 až 1"},
        {with({"--vary", "wind=0:1"}), "neznámý parametr „wind“"},
        {with({"--vary", "severity.bpfi=0:1"}), "která není zapnuta"},
        {with({"--vary", "resonance=2000:20000"}), "pod polovinou vzorkovací frekvence"},
        {{"--vary", "slip=0:1"}, "jen pro realistický stroj"},
        {with({"--split", "train=0.7,test=0.2"}), "dávají dohromady 0.9, ne 1"},
        {with({"--split", "train=0.5,Test=0.5"}), "Volba --split přijímá"},
        {with({"--records", "2", "--seed", "1", "--split", "a=0.5,b=0.3,c=0.2"}),
         "na část c (podíl 0.2) žádná nezbývá; potřebuje jich aspoň 3"},
        {with({"--records", "25", "--split", "a=0.98,b=0.02"}), "potřebuje jich aspoň 26"},
        {with({"--records", "6", "--conditions", "3", "--vary", "speed=20:30", "--split",
               "a=0.9,b=0.1", "--group-by", "condition"}),
         "potřebuje jich aspoň 5 (--conditions)"},
        {with({"--group-by", "run"}), "jen s rozdělením sady"},
        {with({"--split", "a=0.5,b=0.5", "--group-by", "shift"}), "machine (stroj)"},
        {with({"--degradation", "bpfi"}), "není zapnuta"},
        {with({"--degradation", "bpfo,onset=1"}), "Volba --degradation přijímá"},
        {with({"--degradation", "bpfo"}), "potřebuje délku běhu --run-length"},
        {{"--degradation", "bpfo", "--faults", "bpfo"}, "jen pro realistický stroj"},
        {with({"--run-length", "0"}), "--run-length přijímá celé číslo od 1"},
        {with({"--conditions", "3"}), "se liší otáčkami"},
        {with({"--components"}), "zapíše jen soubor HDF5 nebo MATLAB"},
        {with({"--components", "--records", "1", "--format", "wav", "-o", "x.wav"}), "ne WAV"},
        {{"--components", "--format", "hdf5", "-o", "x.h5"}, "jen realistický stroj"},
        {with({"--dtype", "float32"}), "platí jen pro soubory HDF5 a MATLAB"},
        {with({"--dtype", "float16", "--format", "hdf5"}), "float64 nebo float32"},
        {{"--exercise", "22226-BQ524K", "--run-length", "2"}, "nelze spojit s --exercise"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        bool named = false;
        for (std::string& a : args)
            if (a == "x.wav" || a == "x.h5") a = path(a.c_str()), named = true;
        if (!named) args.insert(args.end(), {"-o", path("bad.csv")});
        args.insert(args.end(), {"--metadata", path("bad.json")});
        EXPECT_EQ(run(args), 2) << c.says;
        EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
    }
    EXPECT_TRUE(write_faults::entries(dir.path()).empty());
}

// Whole diameters written as decimals are the same set, byte for byte; a catalogue machine's
// exact geometry is in the settings.
TEST_F(LearningSetTest, WholeDiametersWithDecimalsGiveTheSameBytes) {
    ASSERT_EQ(run({"--seed", "4", "--records", "2", "--faults", "bpfo,bsf", "-o", path("a.csv"),
                   "--metadata", path("a.json")}),
              0);
    ASSERT_EQ(run({"--seed", "4", "--records", "2", "--faults", "bpfo,bsf", "--ball-diameter",
                   "8.000", "--pitch-diameter", "40.0", "--contact-angle", "0.00", "-o",
                   path("b.csv"), "--metadata", path("b.json")}),
              0);
    EXPECT_EQ(write_faults::read_file(path("a.csv")), write_faults::read_file(path("b.csv")));
    EXPECT_EQ(write_faults::read_file(path("a.json")), write_faults::read_file(path("b.json")));
    ASSERT_EQ(run({"--machine", "ims-za2115", "--records", "1", "--t-max", "0.01", "-o",
                   path("c.csv"), "--metadata", path("c.json")}),
              0)
        << errors;
    const Json s = Json::parse(write_faults::read_file(path("c.json")))["settings"];
    EXPECT_EQ(s["ball_diameter"], 8.407);
    EXPECT_EQ(s["pitch_diameter"], 71.501);
    EXPECT_EQ(s["contact_angle"], 15.17);
    EXPECT_EQ(s["fs"], 20480);
    EXPECT_EQ(s["machine"], "ims-za2115");
}

}  // namespace

namespace {

// The manual page is the help set in roff: every option of --help is an entry of it, with
// its argument, and the statuses close it.
TEST(Manual, EveryOptionOfTheHelpIsInTheManualPage) {
    const std::string help = vibsim::generator_help_text(), man = vibsim::generator_manual();
    auto escaped = [](std::string s) {
        std::string out;
        for (const char c : s) out += c == '-' ? std::string("\\-") : std::string(1, c);
        return out;
    };
    int options = 0;
    for (std::size_t at = 0; (at = help.find("\n  -", at)) != std::string::npos; ++at) {
        const std::size_t start = at + 3, end = help.find_first_of(" ,\n", start);
        const std::string option = help.substr(start, end - start);
        EXPECT_NE(man.find(".B " + escaped(option)), std::string::npos) << option;
        ++options;
    }
    EXPECT_GT(options, 40);
    EXPECT_NE(man.find("\n.TH VIBSIM\\-GEN 1 "), std::string::npos);
    EXPECT_NE(man.find(".SH NÁVRATOVÉ KÓDY\nChybné volby ukončí program s kódem 2"),
              std::string::npos);
    EXPECT_NE(man.find(".B \\-\\-contact\\-angle \\fISTUPNĚ\\fR\nstykový úhel"), std::string::npos);
}

#ifndef _WIN32
// In the POSIX locale (a fresh root's, without LANG) man renders for ASCII: the page keeps
// every letter (a letter with a caron or a ring without its mark) and troff warns of nothing.
TEST(Manual, ThePageRendersInThePosixLocaleWithoutLosingALetter) {
    if (std::system("command -v man > /dev/null 2>&1") != 0) GTEST_SKIP() << "no man here";
    const std::string page = ::testing::TempDir() + "vibsim-gen.1";
    {
        std::FILE* f = std::fopen(page.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string man = vibsim::generator_manual();
        std::fwrite(man.data(), 1, man.size(), f);
        std::fclose(f);
    }
    std::FILE* p = ::popen(
        ("env -i PATH=/usr/bin:/bin MANWIDTH=80 man --warnings -l " + page + " 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string shown;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) shown.append(buf, n);
    ::pclose(p);
    EXPECT_EQ(shown.find("warning"), std::string::npos) << shown.substr(0, 400);
    EXPECT_NE(shown.find("Prirucka uzivatele"), std::string::npos) << shown.substr(0, 400);
    EXPECT_NE(shown.find("vibracnich zaznamu rotacniho stroje"), std::string::npos);
}
#endif

}  // namespace
