// The headless generator: options and their ranges, reproducibility, labels, file format.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "batch.h"
#include "constants.h"
#include "cycle.h"
#include "czech_words.h"
#include "exercise.h"
#include "faults.h"
#include "generator.h"
#include "generator_options.h"
#include "machines.h"
#include "parameters.h"
#include "pinned_bytes.h"
#include "ranges.h"
#include "read_formats.h"
#include "table_writer.h"
#include "time_grid.h"
#include "write_faults.h"

namespace {

using vibsim::ParsedOptions;
using Json = nlohmann::json;
using Names = std::vector<std::string>;

// The system's device that swallows what is written to it.
#ifdef _WIN32
const char* const kNullDevice = "NUL";
#else
const char* const kNullDevice = "/dev/null";
#endif

// The binary formats of this build (MATLAB 7 where matio is).
#ifdef VIBSIM_MAT7
const char* const kContainers[] = {"hdf5", "mat", "mat7", "wav"};
#else
const char* const kContainers[] = {"hdf5", "mat", "wav"};
#endif
namespace fs = std::filesystem;

// A text's lines as a reader's split gives them: the empty rest after a last break included.
std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> parts(1);
    for (char c : text)
        if (c == at)
            parts.emplace_back();
        else
            parts.back() += c;
    return parts;
}

std::vector<double> parse_row(const std::string& line) {
    std::vector<double> v;
    for (const std::string& cell : split(line, ','))
        v.push_back(std::strtod(cell.c_str(), nullptr));
    return v;
}

class GeneratorTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string path(const char* name) const { return dir.filePath(name); }

    // Runs the generator; what it prints on standard error lands in `errors`.
    int run(std::vector<std::string> args) {
        std::FILE* out = streams.scratch("printed.txt");
        std::FILE* err = streams.scratch("errors.txt");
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
    static std::string read(const std::string& p) { return write_faults::read_file(p); }
    static Json json_of(const std::string& p) { return Json::parse(read(p)); }
    std::vector<std::string> small_set(const char* csv, const char* meta, const char* seed) {
        return {"--fs",       "8000",
                "--t-max",    "0.05",
                "--records",  "6",
                "--seed",     seed,
                "--faults",   "noise,imbalance,bpfo,bpfi,bsf,ftf,gearbox-dist,gearbox-local",
                "-o",         path(csv),
                "--metadata", path(meta)};
    }
    write_faults::TempDir dir;
    write_faults::TempDir streams;  // what the generator prints, apart from its files
    std::string printed, errors;
};

TEST_F(GeneratorTest, SameSeedSameBytesOtherSeedOtherRecords) {
    ASSERT_EQ(run(small_set("a.csv", "a.json", "77")), 0) << errors;
    ASSERT_EQ(run(small_set("b.csv", "b.json", "77")), 0) << errors;
    ASSERT_EQ(run(small_set("c.csv", "c.json", "78")), 0) << errors;
    EXPECT_EQ(read(path("a.csv")), read(path("b.csv")));
    EXPECT_EQ(read(path("a.json")), read(path("b.json")));
    const std::vector<std::string> a = split(read(path("a.csv")), '\n'),
                                   c = split(read(path("c.csv")), '\n');
    ASSERT_EQ(a.size(), 8u);  // grid, six records, and the empty rest after the last break
    EXPECT_EQ(a[0], c[0]);    // the same grid
    for (int i = 1; i <= 6; ++i) EXPECT_NE(a[i], c[i]) << i;
    EXPECT_NE(a[1], a[2]);
}

// Records are made on several threads and written in order: the files do not depend on how
// many, also with more threads than records.
TEST_F(GeneratorTest, TheNumberOfJobsChangesNoByte) {
    for (const char* jobs : {"1", "2", "3", "16"}) {
        std::vector<std::string> args = small_set("j.csv", "j.json", "8");
        args.insert(args.end(), {"--jobs", jobs});
        ASSERT_EQ(run(args), 0) << errors;
        const std::string csv = read(path("j.csv")), json = read(path("j.json"));
        if (std::string(jobs) == "1") {
            ASSERT_EQ(run(small_set("one.csv", "one.json", "8")), 0);  // the default
            EXPECT_EQ(read(path("one.csv")), csv);
            EXPECT_EQ(read(path("one.json")), json);
        }
        ASSERT_EQ(run(small_set("ref.csv", "ref.json", "8")), 0);
        EXPECT_EQ(csv, read(path("ref.csv"))) << jobs;
        EXPECT_EQ(json, read(path("ref.json"))) << jobs;
    }
}

// Shards made with --first/--count, as a batch scheduler would, concatenate to the whole set.
TEST_F(GeneratorTest, ShardsOfASetConcatenateToTheWholeSet) {
    ASSERT_EQ(run(small_set("all.csv", "all.json", "21")), 0) << errors;
    const std::vector<std::string> all = split(read(path("all.csv")), '\n');
    std::vector<std::string> joined{all[0]};
    for (const auto& [first, count] :
         {std::pair<const char*, const char*>{"0", "2"}, {"2", "3"}, {"5", "1"}}) {
        std::vector<std::string> args = small_set("part.csv", "part.json", "21");
        args.insert(args.end(), {"--first", first, "--count", count});
        ASSERT_EQ(run(args), 0) << errors;
        const std::vector<std::string> part = split(read(path("part.csv")), '\n');
        EXPECT_EQ(part[0], all[0]);  // every shard has the grid
        for (std::size_t i = 1; i + 1 < part.size(); ++i) joined.push_back(part[i]);
    }
    joined.emplace_back();
    EXPECT_EQ(joined, all);
    // --first alone runs to the set's end; shards beyond it are refused.
    ASSERT_EQ(run({"--records", "6", "--first", "4", "--seed", "21", "-o", path("tail.csv")}), 0);
    const std::string tail = read(path("tail.csv"));
    EXPECT_EQ(std::count(tail.begin(), tail.end(), '\n'), 3);
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--records", "6", "--first", "6"},
          std::vector<std::string>{"--records", "6", "--first", "4", "--count", "3"},
          std::vector<std::string>{"--records", "6", "--record", "1", "--count", "1"}})
        EXPECT_EQ(vibsim::parse_generator_options(bad).action, ParsedOptions::Action::Error);
}

TEST_F(GeneratorTest, OneRecordMadeAloneEqualsItsRowInTheWholeSet) {
    ASSERT_EQ(run(small_set("all.csv", "all.json", "5")), 0) << errors;
    std::vector<std::string> one = small_set("one.csv", "one.json", "5");
    one.insert(one.end(), {"--record", "4"});
    ASSERT_EQ(run(one), 0) << errors;
    const std::vector<std::string> all = split(read(path("all.csv")), '\n');
    const std::vector<std::string> alone = split(read(path("one.csv")), '\n');
    ASSERT_EQ(alone.size(), 3u);
    EXPECT_EQ(alone[0], all[0]);
    EXPECT_EQ(alone[1], all[5]);
    const Json meta = json_of(path("one.json")), whole = json_of(path("all.json"));
    ASSERT_EQ(meta["records"].size(), 1u);
    EXPECT_EQ(meta["records"][0], whole["records"][4]);
    EXPECT_EQ(meta["settings"]["record"].get<int>(), 4);
}

TEST_F(GeneratorTest, WithoutASeedOneIsDrawnAndWrittenSoTheSetCanBeMadeAgain) {
    ASSERT_EQ(run({"--t-max", "0.02", "--records", "2", "-o", path("x.csv"), "--metadata",
                   path("x.json")}),
              0)
        << errors;
    const Json meta = json_of(path("x.json"));
    // The seed may exceed 2^53: read its digits, not a double.
    const std::string json = read(path("x.json"));
    const std::size_t at = json.find("\"seed\": ") + 8;
    const std::string seed = json.substr(at, json.find(',', at) - at);
    ASSERT_EQ(run({"--t-max", "0.02", "--records", "2", "--seed", seed, "-o", path("y.csv")}), 0);
    EXPECT_EQ(read(path("x.csv")), read(path("y.csv")));
    EXPECT_EQ(meta["records"].size(), 2u);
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
    const Json meta = json_of(path("k.json"));
    const Json& settings = meta["settings"];
    EXPECT_EQ(settings["rolling_elements"].get<int>(), 12);
    EXPECT_EQ(settings["faults"].get<Names>(), (Names{"imbalance", "gearbox-local"}));
    const double r = 10.0 / 50.0 * std::cos(30 * vibsim::kPi / 180);
    const Json& records = meta["records"];
    ASSERT_EQ(records.size(), 4u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Json& rec = records[i];
        const double f0c = rec["f0c"].get<double>();
        EXPECT_EQ(rec["index"].get<std::size_t>(), i);
        EXPECT_GE(f0c, 25 * 0.95);
        EXPECT_LT(f0c, 25 * 1.05);
        EXPECT_NEAR(rec["ftf"].get<double>(), f0c / 2 * (1 - r), 1e-9);
        EXPECT_NEAR(rec["bsf"].get<double>(), f0c / 2 * 5 * (1 - r * r), 1e-9);
        EXPECT_NEAR(rec["bpfo"].get<double>(), 12 * f0c / 2 * (1 - r), 1e-9);
        EXPECT_NEAR(rec["bpfi"].get<double>(), 12 * f0c / 2 * (1 + r), 1e-9);
        EXPECT_NEAR(rec["f_gear"].get<double>(), f0c * 17 / 51, 1e-9);
        EXPECT_NEAR(rec["f_mesh"].get<double>(), f0c * 17, 1e-9);
        // A local gear fault runs the gear pair: the record carries the gear wave too.
        EXPECT_EQ(rec["faults"].get<Names>(), (Names{"imbalance", "gearbox", "gearbox-local"}));
    }
}

// The file holds, value for value, the grid and the records that the engine makes from the
// set's per-record seeds: read back as doubles, every one is the engine's own to the bit.
TEST_F(GeneratorTest, TheFileHoldsTheEnginesRecordsOfThePerRecordSeeds) {
    ASSERT_EQ(run({"--fs", "2000", "--t-max", "0.5", "--records", "3", "--seed", "1234", "--mode",
                   "real", "--faults", "noise,misalignment-angular", "-o", path("w.csv")}),
              0)
        << errors;
    vibsim::CycleInputs in;
    in.fs = 2000;
    in.t_max = 0.5;
    in.waveform_real = true;
    in.faults = vibsim::FaultSwitches::of(
        {&vibsim::FaultSwitches::noise, &vibsim::FaultSwitches::misalignment_angular});
    const auto parse = parse_row;
    const std::vector<std::string> lines = split(read(path("w.csv")), '\n');
    ASSERT_EQ(lines.size(), 5u);  // grid, three records, the empty rest after the last break
    EXPECT_EQ(parse(lines[0]), vibsim::make_time_grid(2000, 0.5));
    for (std::uint64_t k = 0; k < 3; ++k) {
        vibsim::RandomSource rng(vibsim::record_seed(1234, k));
        EXPECT_EQ(parse(lines[static_cast<int>(k) + 1]), vibsim::simulate_record(in, rng).y) << k;
    }
}

TEST_F(GeneratorTest, WritesToStandardOutputWithoutAnOutputFile) {
    ASSERT_EQ(run({"--fs", "1000", "--t-max", "0.01", "--records", "1", "--seed", "3"}), 0);
    EXPECT_EQ(printed.substr(0, 28), "0.0,0.0011111111111111111,0.");
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2);
}

// Every option refused just outside its range and accepted at both ends: every setting of the
// table (the realistic machine's with it chosen, each with what it needs beside it), and the
// set's own options.
TEST(GeneratorOptions, RangesAreRefusedJustOutsideAndAcceptedAtTheirEnds) {
    namespace R = vibsim::ranges;
    using Args = std::vector<std::string>;
    struct Case {
        std::string option;
        std::string min, max, below, above;
        Args with;  // what the option needs beside it
    };
    auto s = [](auto v) { return std::to_string(v); };
    auto fixed = [](double v, int decimals) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, v);
        return std::string(text);
    };
    std::vector<Case> cases = {
        {"--records", s(R::records.min), s(R::records.max), "0", s(R::records.max + 1), {}},
        {"--seed", "0", "18446744073709551615", "-1", "18446744073709551616", {}},
        {"--jobs", "1", "256", "0", "257", {}},
    };
    for (const vibsim::Parameter& q : vibsim::kParameters) {
        const int d = q.integer ? 0 : q.range.decimals;
        const double step = q.integer ? 1.0 : std::pow(10.0, -d);
        Case c{q.option(),
               fixed(q.range.min, d),
               fixed(q.range.max, d),
               fixed(q.range.min - step, d),
               fixed(q.range.max + step, d),
               {}};
        if (q.scope == vibsim::ParameterScope::Realistic)
            c.with = {"--model", "realistic", "--faults", "bpfo,noise", "--fs", "204800"};
        const std::string key = q.key;
        if (key == "f_end") c.with.insert(c.with.end(), {"--speed", "ramp"});
        if (key == "depth" || key == "period")
            c.with.insert(c.with.end(), {"--speed", "fluctuation"});
        if (key == "ball_diameter") c.with = {"--pitch-diameter", "500"};
        if (key == "pitch_diameter") c.with = {"--ball-diameter", "1"};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        auto with = [&](const std::string& v) {
            Args a = c.with;
            a.insert(a.end(), {c.option, v});
            return a;
        };
        for (const std::string& ok : {c.min, c.max}) {
            const ParsedOptions p = vibsim::parse_generator_options(with(ok));
            EXPECT_EQ(p.action, ParsedOptions::Action::Generate)
                << c.option << " " << ok << ": " << p.message;
        }
        for (const std::string& bad : {c.below, c.above}) {
            const ParsedOptions p = vibsim::parse_generator_options(with(bad));
            EXPECT_EQ(p.action, ParsedOptions::Action::Error) << c.option << " " << bad;
            EXPECT_NE(p.message.find(c.option), std::string::npos) << p.message;
        }
    }
    // The generator starts from the machine every front end opens on, bit for bit.
    const vibsim::CycleInputs want = vibsim::default_inputs();
    for (const Args& a : {Args{}, Args{"--model", "realistic"}}) {
        const vibsim::CycleInputs in = vibsim::parse_generator_options(a).options.inputs;
        for (const vibsim::Parameter& q : vibsim::kParameters) EXPECT_EQ(q.get(in), q.get(want));
        EXPECT_EQ(in.realistic.modes[0].zeta, want.realistic.modes[0].zeta);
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
        {{"--frequency", "5", "-o", csv}, "Neznámá volba „--frequency“"},
        {{"--faults", "imbalance,rust", "-o", csv}, "neznámá porucha „rust“"},
        {{"--fs", "999", "-o", csv}, "--fs"},
        {{"--f0", "1,5", "-o", csv}, "desetinná tečka"},
        {{"--mode", "ideal", "-o", csv}, "real nebo harmonic"},
        // The realistic machine's settings.
        {{"--model", "real", "-o", csv}, "ideal nebo realistic"},
        {{"--slip", "1", "-o", csv}, "jen pro realistický stroj"},
        {{"--model", "realistic", "--slip", "6", "-o", csv}, "--slip přijímá číslo od 0 do 5 %"},
        {{"--model", "realistic", "--speed", "ramp", "-o", csv}, "potřebuje koncovou frekvenci"},
        {{"--model", "realistic", "--speed", "ramp", "--f-end", "0", "-o", csv},
         "--f-end přijímá číslo od 0.1"},
        {{"--model", "realistic", "--f-end", "30", "-o", csv}, "jen pro rozběh či doběh"},
        {{"--model", "realistic", "--modes", "3000:0:1", "-o", csv}, "poměrný útlum 0.001"},
        {{"--model", "realistic", "--modes", "3000:1:1", "-o", csv}, "poměrný útlum 0.001"},
        {{"--model", "realistic", "--fs", "5000", "--modes", "3000:0.1:1", "-o", csv},
         "pod polovinou vzorkovací frekvence (2500 Hz)"},
        {{"--model", "realistic", "--modes", "3000..2000:0.1:1", "-o", csv}, "rozsah OD..DO"},
        {{"--model", "realistic", "--fs", "5000", "--modes", "1000..3000:0.1:1", "-o", csv},
         "Mód 1 (3000 Hz) musí ležet pod polovinou"},
        {{"--model", "realistic", "--severity", "bpfo=1.2", "-o", csv}, "míru od 0 do 1"},
        {{"--model", "realistic", "--severity", "noise=0.5", "-o", csv}, "neznámá porucha"},
        {{"--model", "realistic", "--severity", "rust=0.5", "-o", csv}, "neznámá porucha"},
        {{"--model", "realistic", "--snr", "100", "-o", csv}, "--snr"},
        {{"--model", "realistic", "--noise-color", "brown", "-o", csv}, "white nebo pink"},
        // Channels: known names, each once, on a machine that has them, in a format that
        // holds several.
        {{"--model", "realistic", "--channels", "de-v,up", "-o", csv}, "neznámý kanál „up“"},
        {{"--model", "realistic", "--channels", "tacho,tacho", "-o", csv}, "tacho dvakrát"},
        {{"--channels", "nde-v", "-o", csv}, "kanál nde-v má jen realistický stroj"},
        // Labels never state what the records do not hold: noise settings without the noise,
        // a mode that rings nothing, a severity of a fault that is off or that something else
        // sets, and one value given twice.
        {{"--model", "realistic", "--faults", "bpfo", "--snr", "5", "-o", csv},
         "Volby šumu (--snr) platí jen se zapnutým šumem"},
        {{"--model", "realistic", "--faults", "bpfo", "--noise-color", "pink", "-o", csv},
         "Volby šumu (--noise-color) platí jen se zapnutým šumem"},
        {{"--model", "realistic", "--faults", "bpfo", "--vary", "snr=-5:0", "-o", csv},
         "Volby šumu (--vary snr) platí jen se zapnutým šumem"},
        {{"--model", "realistic", "--faults", "bpfo", "--modes", "3000:0.1:0", "-o", csv},
         "zisk 0.01 až 100"},
        {{"--model", "realistic", "--faults", "bpfo", "--modes", "3000:0.1:0..1", "-o", csv},
         "zisk 0.01 až 100"},
        {{"--model", "realistic", "--faults", "bpfo", "--severity", "bpfo=0.2,bpfo=0.9", "-o", csv},
         "míra poruchy bpfo je zadána dvakrát"},
        {{"--model", "realistic", "--severity", "", "-o", csv}, "aspoň jednu poruchu"},
        {{"--model", "realistic", "--faults", "bpfo", "--severity", "bpfi=0.5", "-o", csv},
         "dává míru poruše bpfi, která není zapnuta"},
        {{"--model", "realistic", "--faults", "bpfo", "--degradation", "bpfo", "--run-length", "4",
          "--severity", "bpfo=0.3", "-o", csv},
         "dává běh do selhání (--degradation)"},
        {{"--model", "realistic", "--faults", "bpfo", "--vary", "severity.bpfo=0.1:1", "--severity",
          "bpfo=0.3", "-o", csv},
         "losuje --vary severity.bpfo"},
        {{"--machine", "cwru-6205,cwru-6205", "-o", csv}, "stroj cwru-6205 je zadán dvakrát"},
        {{"--exercise", "22226-BQ524K", "--model", "realistic", "-o", csv},
         "nelze spojit s --exercise"},
        {{"--ball-diameter", "40", "-o", csv}, "menší než roztečný"},
        {{"--fs", "7679", "--faults", "bsf", "-o", csv}, "alespoň 7680 Hz"},
        {{"--records", "3", "--record", "3", "-o", csv}, "--record"},
        {{"--seed", "-o", csv}, "--seed"},
        {{"-o"}, "potřebuje hodnotu"},
        {{"-o", path("no/such/folder/x.csv")}, "nelze uložit: složka neexistuje"},
        {{"-o", csv, "--metadata", path("no/such/folder/x.json")}, "nelze uložit"},
        {{"-o", ""}, "Volba --output potřebuje jméno souboru"},
        {{"-o", csv, "--metadata", ""}, "Volba --metadata potřebuje jméno souboru"},
        {{"-o", "-", "--metadata", "-"}, "nemohou obě psát na standardní výstup"},
#ifdef VIBSIM_MAT7
        {{"--format", "xls", "-o", csv}, "Volba --format přijímá csv, hdf5, mat, mat7, wav"},
#else
        {{"--format", "xls", "-o", csv}, "Volba --format přijímá csv, hdf5, mat, wav"},
#endif
        {{"--wav", "pcm16", "-o", path("x.wav")}, "Volba --wav přijímá float nebo pcm24"},
        {{"--wav", "pcm24", "-o", csv}, "Volba --wav platí jen pro formát WAV"},
#ifdef VIBSIM_MAT7
        {{"--format", "mat7", "--records", "1400", "--fs", "204800", "--t-max", "1", "-o",
          path("x.mat")},
         "příliš velká (záznamů: 1400, vzorků v záznamu: 204800; víc než 2 GB v jedné proměnné): "
         "zvolte --format mat"},
#endif
        {{"-o", path("bad.txt")}, "příponu, podle které nelze poznat formát"},
        {{"--format", "hdf5"}, "Formát HDF5 nelze psát na standardní výstup"},
        {{"--records", "2", "-o", path("bad.wav")}, "Soubor WAV pojme jeden záznam"},
        {{"--format", "mat", "-o", kNullDevice}, "jen do souboru, ne do zařízení"},
        {{"--fs", "8000", "--fs=9000", "-o", csv}, "Volba --fs je zadána dvakrát"},
        {{"-o", csv, "--output", csv}, "Volba --output je zadána dvakrát"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), 2) << c.says;
        EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
        EXPECT_EQ(printed, "");
        EXPECT_FALSE(write_faults::exists(csv)) << c.says;
    }
    EXPECT_TRUE(write_faults::entries(dir.path()).empty());
}

// Every write fault: the earlier data and metadata stay byte for byte (they are one unit),
// no temporary is left, the status is 2 for a target refused before the first record (a full
// disk among them: the set does not fit) and 1 for a write that fails later (a file size
// limit), and the message names the file and the reason in Czech.
TEST_F(GeneratorTest, WriteFaultsKeepTheEarlierFilesAndEndWithTheDocumentedStatus) {
    using namespace write_faults;
    for (const Fault& fault : faults()) {
        SCOPED_TRACE(fault.name);
        const std::string meta = dir.filePath("set.json");
        write_file(meta, kEarlier);
        Place place;
        prepare(fault, place);
        if (!place.skip.empty()) {
            std::printf("skipped %s: %s\n", fault.name, place.skip.c_str());
            continue;
        }
        const bool large = fault.size == Size::Large;
        const int status =
            run({"--fs", large ? "25600" : "1200", "--t-max", large ? "1" : "0.25", "--records",
                 large ? "2" : "1", "--seed", "1", "-o", place.target, "--metadata", meta});
        expect_untouched(place, fault.name);
        // A set too large for the free room is refused before its first record, both sizes
        // told; the other faults come when the file is opened or written.
        const bool no_room = std::string(fault.name).rfind("disk full", 0) == 0;
        EXPECT_EQ(status, fault.at_open || no_room ? 2 : 1);
        EXPECT_EQ(read_file(meta), kEarlier);
        EXPECT_EQ(entries(dir.path()), Names{"set.json"});
        if (no_room) {
            EXPECT_EQ(errors.rfind("vibsim-gen: Sada CSV se na disk nevejde: potřebuje asi ", 0),
                      0u)
                << errors;
        } else {
            EXPECT_EQ(errors.rfind("vibsim-gen: Soubor " + place.target + " nelze uložit: ", 0), 0u)
                << errors;
            EXPECT_NE(errors.find(fault.reason), std::string::npos) << errors;
        }
        EXPECT_EQ(printed, "");
        fs::remove(meta);
    }
}

// The same faults for the binary containers, written by their libraries: the same
// guarantees. A device cannot take them at all (refused at once).
TEST_F(GeneratorTest, WriteFaultsOfTheContainersKeepTheEarlierFiles) {
    using namespace write_faults;
    for (const char* format : kContainers) {
        for (const Fault& fault : faults()) {
            SCOPED_TRACE(std::string(format) + ": " + fault.name);
            const bool wav = std::string(format) == "wav";
            // A sound of 250 samples fits in the page that is left.
            if (wav && std::string(fault.name) == "disk full during a small write") continue;
            Place place;
            prepare(fault, place);
            if (!place.skip.empty()) continue;
            const bool large = fault.size == Size::Large;
            const bool device = place.target == "/dev/full";
            // A large set: two records, or a sound of four seconds (400 KB of samples).
            const char* length = large ? (wav ? "4" : "1") : "0.25";
            const int status = run({"--fs", large ? "25600" : "1200", "--t-max", length,
                                    "--records", large && !wav ? "2" : "1", "--seed", "1",
                                    "--format", format, "-o", place.target});
            expect_untouched(place, fault.name);
            // The room is checked before the library writes anything: every fault of a
            // container is refused up front.
            EXPECT_EQ(status, 2);
            EXPECT_EQ(errors.rfind("vibsim-gen: Soubor " + place.target + " nelze uložit: ", 0), 0u)
                << errors;
            EXPECT_NE(errors.find(device ? "jen do souboru" : fault.reason), std::string::npos)
                << errors;
        }
    }
}

// A name outside ASCII (Czech letters in the folder and the file) in every format: the file is
// written under that name with its data and its metadata beside it, and nothing else is left.
TEST_F(GeneratorTest, EveryFormatTakesACzechName) {
    const std::string folder = path("měření č. 1");
    std::filesystem::create_directory(std::filesystem::u8path(folder));
    std::vector<std::string> names = {"záznam.csv", "záznamy.h5", "sada.mat", "zvuk.wav"};
#ifdef VIBSIM_MAT7
    names.push_back("sada7.mat");
#endif
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string target = folder + "/" + name, meta = folder + "/" + name + ".json";
        std::vector<std::string> args = {"--fs",   "1000", "--t-max", "0.05", "--records",  "1",
                                         "--seed", "3",    "-o",      target, "--metadata", meta};
        if (name == "sada7.mat") args.insert(args.end(), {"--format", "mat7"});
        ASSERT_EQ(run(args), 0) << errors;
        EXPECT_GT(std::filesystem::file_size(std::filesystem::u8path(target)), 100u);
        EXPECT_EQ(json_of(meta)["records"].size(), 1u);
    }
    std::vector<std::string> expected;
    for (const std::string& name : names) expected.insert(expected.end(), {name, name + ".json"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(write_faults::entries(folder), expected);
}

#ifndef _WIN32
// A small container fits where its bytes fit: the room it is checked against is close to what
// its library writes (a 1 MB disk, a 3 MB file size limit), not megabytes more.
TEST_F(GeneratorTest, ASmallContainerIsWrittenWhereItFits) {
    using namespace write_faults;
    for (const char* format : kContainers) {
        SCOPED_TRACE(format);
        SmallDisk disk(1 << 20);
        if (!disk.ok()) GTEST_SKIP() << "cannot mount a tmpfs";
        const std::string target = disk.path("small.dat");
        EXPECT_EQ(run({"--fs", "1000", "--t-max", "0.25", "--records", "1", "--seed", "1",
                       "--format", format, "-o", target}),
                  0)
            << errors;
        FileSizeLimit limit(3000 << 10);
        EXPECT_EQ(run({"--fs", "1000", "--t-max", "0.25", "--records", "1", "--seed", "1",
                       "--format", format, "-o", path("small.dat")}),
                  0)
            << errors;
    }
}
#endif

#ifndef _WIN32
// A CSV set that cannot fit its disk is refused before its first record, with both sizes
// (status 2, nothing written, the earlier file kept); one that fits is written whole.
TEST_F(GeneratorTest, ACsvSetThatCannotFitItsDiskIsRefusedBeforeItsFirstRecord) {
    using namespace write_faults;
    SmallDisk disk(3 << 20);
    if (!disk.ok()) GTEST_SKIP() << "cannot mount a tmpfs";
    const std::string target = disk.path("big.csv");
    write_file(target, kEarlier);
    EXPECT_EQ(run({"--records", "1000000000", "-o", target}), 2);
    EXPECT_NE(errors.find("Sada CSV se na disk nevejde: potřebuje asi "), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("záznamů 1000000000), volných je 3 MB"), std::string::npos) << errors;
    EXPECT_EQ(read_file(target), kEarlier);
    EXPECT_EQ(entries(disk.path(".")), Names{"big.csv"});
    // 4 records of 25 600 values (about 2 MB) fit the 3 MB disk.
    EXPECT_EQ(run({"--records", "4", "--seed", "1", "-o", target}), 0) << errors;
    EXPECT_EQ(split(read_file(target), '\n').size(), 6u);
}
#endif

// Every container holds the very values of the CSV file of the same options and seed, and
// the labels of the metadata; the sound is the record times the scale its comment states.
TEST_F(GeneratorTest, EveryFormatHoldsTheCsvRecordsAndTheLabels) {
    const std::vector<std::string> set = small_set("f.csv", "f.json", "77");
    ASSERT_EQ(run(set), 0) << errors;
    const std::vector<std::string> lines = split(read(path("f.csv")), '\n');
    const auto parse = parse_row;
    const Json labels = json_of(path("f.json"))["records"];
    ASSERT_EQ(labels.size(), 6u);

    auto with = [&](const std::string& out, const std::string& meta) {
        std::vector<std::string> args = set;
        args[args.size() - 3] = path(out.c_str());
        args.back() = path(meta.c_str());
        return args;
    };
    for (const char* file : {"f.h5", "f.mat", "f7.mat"}) {
        SCOPED_TRACE(file);
#ifndef VIBSIM_MAT7  // no matio to write MATLAB 7 or to read either MATLAB format
        if (std::string(file) != "f.h5") continue;
#endif
        const std::string meta = std::string(file) + ".json";
        std::vector<std::string> args = with(file, meta);
        if (std::string(file) == "f7.mat") args.insert(args.end(), {"--format", "mat7"});
        ASSERT_EQ(run(args), 0) << errors;
        // The metadata beside any format is the same.
        EXPECT_EQ(read(path(meta.c_str())), read(path("f.json")));
        const bool hdf5 = std::string(file) == "f.h5";
#ifdef VIBSIM_MAT7
        const read_formats::Data d =
            hdf5 ? read_formats::read_hdf5(path(file)) : read_formats::read_mat(path(file));
#else
        const read_formats::Data d = read_formats::read_hdf5(path(file));
#endif
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.t, parse(lines[0]));
        ASSERT_EQ(d.records.size(), 6u);
        EXPECT_EQ(d.seed, 77u);
        if (!hdf5) {
            EXPECT_EQ(d.texts.at("mode"), "harmonic");
            EXPECT_EQ(d.texts.at("t_units"), "s");
            EXPECT_EQ(d.texts.at("records_units"), "1");
        }
        // The frozen rows' columns, and no later row's (this set has none of them on).
        std::vector<std::string> names;
        for (std::size_t k = 0; k < vibsim::kFrozenFaultRows; ++k)
            names.emplace_back(vibsim::kFaultTable[k].name);
        EXPECT_EQ(d.fault_names, names);
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(d.records[k], parse(lines[k + 1])) << k;
            const Json& json = labels[static_cast<std::size_t>(k)];
            const read_formats::Label& l = d.labels[k];
            EXPECT_EQ(l.index, json["index"].get<long long>());
            // The 64-bit seed, read as the integer it is written as.
            EXPECT_EQ(l.seed, vibsim::record_seed(77, static_cast<std::uint64_t>(k)));
            EXPECT_EQ(l.seed, json["seed"].get<std::uint64_t>());
            for (std::size_t i = 0; i < l.frequencies.size(); ++i)
                EXPECT_EQ(l.frequencies[i], json[read_formats::kFrequencies[i]].get<double>());
            Names on;
            for (std::size_t j = 0; j < names.size(); ++j)
                if (l.faults[j]) on.push_back(names[j]);
            EXPECT_EQ(on, json["faults"].get<Names>());
        }
    }

    // A sound of each encoding, and the scale that its comment and the metadata state.
    const struct {
        const char* wav;
        int format;
        double step;  // the quantisation step of a sample in [-1, 1)
    } sounds[] = {{"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0},
                  {"pcm24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1.0 / 8388608}};
    for (const auto& kind : sounds) {
        SCOPED_TRACE(kind.wav);
        std::vector<std::string> one = with("f.wav", "w.json");
        one.insert(one.end(), {"--record", "4", "--wav", kind.wav});
        ASSERT_EQ(run(one), 0) << errors;
        const read_formats::Sound sound = read_formats::read_wav(path("f.wav"));
        ASSERT_TRUE(sound.ok);
        EXPECT_EQ(sound.rate, 8000);
        EXPECT_EQ(sound.channels, 1);
        EXPECT_EQ(sound.format, kind.format);
        const std::string mark = "sample = record * ";
        ASSERT_EQ(sound.comment.rfind(mark, 0), 0u) << sound.comment;
        const double scale = std::strtod(sound.comment.c_str() + mark.size(), nullptr);
        EXPECT_EQ(json_of(path("w.json"))["records"][0]["wav_scale"].get<double>(), scale);
        const std::vector<double> y = parse(lines[5]);
        ASSERT_EQ(sound.samples.size(), y.size());
        float peak = 0;
        for (std::size_t i = 0; i < y.size(); ++i) {
            if (kind.step == 0)
                EXPECT_EQ(sound.samples[i], static_cast<float>(y[i] * scale)) << i;
            else
                EXPECT_NEAR(sound.samples[i], y[i] * scale, kind.step) << i;
            peak = std::max(peak, std::fabs(sound.samples[i]));
        }
        EXPECT_NEAR(peak, 0.9, 1e-6);
    }
}

// The realistic machine from the command line: the records are the library's for the same
// inputs and seed, bit for bit, and its settings are in the metadata (an ideal set's are not).
// Several channels: CSV a block a channel after each record's own line of names, HDF5 records
// x channels x samples with the channels' names as a coordinate; the reference channel is the
// record a set without channels holds, and a set of one channel keeps the one-line layout.
TEST_F(GeneratorTest, SeveralChannelsInCsvAndHdf5) {
    const std::vector<std::string> set = {
        "--model",   "realistic", "--fs",   "8000", "--t-max",  "0.05",
        "--records", "2",         "--seed", "12",   "--faults", "bpfo,imbalance-couple,noise"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> a = set;
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    ASSERT_EQ(run(with({"-o", path("one.csv")})), 0) << errors;
    ASSERT_EQ(run(with({"--channels", "nde-a", "-o", path("far.csv")})), 0) << errors;
    ASSERT_EQ(run(with({"--channels", "de-v,nde-a,tacho", "-o", path("c.csv"), "--metadata",
                        path("c.json")})),
              0)
        << errors;
    ASSERT_EQ(run(with({"--channels", "de-v,nde-a,tacho", "-o", path("c.h5")})), 0) << errors;
    ASSERT_EQ(run(with({"--channels", "de-v,nde-a,tacho", "-o", path("c.mat")})), 0) << errors;
    const std::vector<std::string> one = split(read(path("one.csv")), '\n');
    const std::vector<std::string> far = split(read(path("far.csv")), '\n');
    const std::vector<std::string> lines = split(read(path("c.csv")), '\n');
    // (each file ends with a line break: split gives an empty last piece)
    ASSERT_EQ(one.size(), 4u);
    ASSERT_EQ(far.size(), 4u);
    ASSERT_EQ(lines.size(), 2u + 2 * 3 * 2);
    EXPECT_EQ(lines[0], one[0]);
    const char* heads[] = {"# kanál de-v [m/s^2]", "# kanál nde-a [m/s^2]", "# kanál tacho [V]"};
    auto bare = [](std::string line) {  // (Windows ends a line with CR LF)
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    };
    for (int k = 0; k < 2; ++k)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(bare(lines[1 + 6 * k + 2 * c]), heads[c]) << k << c;
    // The reference channel is the record of the set without channels; the far axial one the
    // record of its set of that one channel.
    EXPECT_EQ(lines[2], one[1]);
    EXPECT_EQ(lines[8], one[2]);
    EXPECT_EQ(lines[4], far[1]);
    EXPECT_NE(lines[4], lines[2]);
    EXPECT_EQ(json_of(path("c.json"))["settings"]["channels"],
              Json::parse(R"(["de-v","nde-a","tacho"])"));

    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t f = H5Fopen(path("c.h5").c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    const hid_t r = H5Dopen2(f, "records", H5P_DEFAULT);
    const hid_t space = H5Dget_space(r);
    hsize_t dims[3] = {0, 0, 0};
    ASSERT_EQ(H5Sget_simple_extent_dims(space, dims, nullptr), 3);
    H5Sclose(space);
    ASSERT_EQ(dims[0], 2u);
    ASSERT_EQ(dims[1], 3u);
    std::vector<double> all(dims[0] * dims[1] * dims[2]);
    H5Dread(r, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, all.data());
    H5Dclose(r);
    for (std::size_t k = 0; k < 2; ++k)
        for (std::size_t c = 0; c < 3; ++c) {
            const auto from = all.begin() + static_cast<std::ptrdiff_t>((k * 3 + c) * dims[2]);
            EXPECT_EQ(std::vector<double>(from, from + static_cast<std::ptrdiff_t>(dims[2])),
                      parse_row(lines[2 + 6 * k + 2 * c]))
                << k << c;
        }
    const hid_t names = H5Dopen2(f, "channel", H5P_DEFAULT);
    ASSERT_GE(names, 0);
    const hid_t type = H5Dget_type(names);
    std::vector<char*> text(3);
    H5Dread(names, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, text.data());
    EXPECT_EQ(std::string(text[0]) + "," + text[1] + "," + text[2], "de-v,nde-a,tacho");
    H5Dvlen_reclaim(type, H5Dget_space(names), H5P_DEFAULT, text.data());
    H5Tclose(type);
    H5Dclose(names);
    H5Fclose(f);

    // WAV: a track a channel, each at its own scale, which the comment and the metadata state.
    ASSERT_EQ(run(with({"--channels", "de-v,nde-a,tacho", "--record", "1", "-o", path("c.wav"),
                        "--metadata", path("cw.json")})),
              0)
        << errors;
    const read_formats::Sound sound = read_formats::read_wav(path("c.wav"));
    ASSERT_TRUE(sound.ok);
    ASSERT_EQ(sound.channels, 3);
    const std::string mark = "channels de-v, nde-a, tacho; sample = record * ";
    ASSERT_EQ(sound.comment.rfind(mark, 0), 0u) << sound.comment;
    const Json scales = json_of(path("cw.json"))["records"][0]["wav_scale"];
    ASSERT_EQ(scales.size(), 3u);
    for (std::size_t c = 0; c < 3; ++c) {
        const std::vector<double> y = parse_row(lines[8 + 2 * c]);  // record 1's blocks
        ASSERT_EQ(sound.samples.size(), 3 * y.size());
        for (std::size_t i = 0; i < y.size(); i += 53)
            EXPECT_EQ(sound.samples[3 * i + c], static_cast<float>(y[i] * scales[c].get<double>()));
    }

#ifdef VIBSIM_MAT7
    // MATLAB 7 (through matio, read back by it): records x channels x N.
    ASSERT_EQ(
        run(with({"--channels", "de-v,nde-a,tacho", "--format", "mat7", "-o", path("c7.mat")})), 0)
        << errors;
    mat_t* mat7 = Mat_Open(path("c7.mat").c_str(), MAT_ACC_RDONLY);
    ASSERT_NE(mat7, nullptr);
    matvar_t* v = Mat_VarRead(mat7, "records");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->rank, 3);
    EXPECT_EQ(v->dims[0], 2u);
    EXPECT_EQ(v->dims[1], 3u);
    ASSERT_EQ(v->dims[2], dims[2]);
    const double* m7 = static_cast<const double*>(v->data);
    for (std::size_t k = 0; k < 2; ++k)
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < dims[2]; i += 89)
                EXPECT_EQ(m7[k + 2 * (c + 3 * i)], all[(k * 3 + c) * dims[2] + i]);
    Mat_VarFree(v);
    Mat_Close(mat7);
#endif

    // MATLAB 7.3: records x channels x N, which HDF5 holds reversed (N x channels x records).
    const hid_t m = H5Fopen(path("c.mat").c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(m, 0);
    const hid_t mr = H5Dopen2(m, "records", H5P_DEFAULT);
    const hid_t ms = H5Dget_space(mr);
    hsize_t mdims[3] = {0, 0, 0};
    ASSERT_EQ(H5Sget_simple_extent_dims(ms, mdims, nullptr), 3);
    H5Sclose(ms);
    EXPECT_EQ(mdims[0], dims[2]);
    EXPECT_EQ(mdims[1], 3u);
    EXPECT_EQ(mdims[2], 2u);
    std::vector<double> reversed(all.size());
    H5Dread(mr, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, reversed.data());
    H5Dclose(mr);
    H5Fclose(m);
    for (std::size_t k = 0; k < 2; ++k)
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < dims[2]; i += 97)
                EXPECT_EQ(reversed[(i * 3 + c) * 2 + k], all[(k * 3 + c) * dims[2] + i]);
}

TEST_F(GeneratorTest, TheRealisticMachinesRecordsAndSettings) {
    ASSERT_EQ(run({"--model",
                   "realistic",
                   "--fs",
                   "12000",
                   "--t-max",
                   "0.2",
                   "--records",
                   "3",
                   "--seed",
                   "9",
                   "--faults",
                   "bpfi,imbalance,noise",
                   "--severity",
                   "bpfi=0.4",
                   "--slip",
                   "2",
                   "--speed",
                   "ramp",
                   "--f-end",
                   "40",
                   "--modes",
                   "2500:0.05:1,4100:0.1:0.5",
                   "--snr",
                   "10",
                   "--noise-color",
                   "pink",
                   "-o",
                   path("r.csv"),
                   "--metadata",
                   path("r.json")}),
              0)
        << errors;
    vibsim::CycleInputs in;
    in.model = vibsim::MachineModel::Realistic;
    in.fs = 12000;
    in.t_max = 0.2;
    in.faults =
        vibsim::FaultSwitches::of({&vibsim::FaultSwitches::bpfi, &vibsim::FaultSwitches::imbalance,
                                   &vibsim::FaultSwitches::noise});
    in.realistic.severity[5] = 0.4;  // bpfi
    in.realistic.slip = 0.02;
    in.realistic.speed = vibsim::SpeedProfile::Ramp;
    in.realistic.f_end = 40;
    in.realistic.mode_count = 2;
    in.realistic.modes[0] = {2500, 0.05, 1};
    in.realistic.modes[1] = {4100, 0.1, 0.5};
    in.realistic.snr_db = 10;
    in.realistic.noise = vibsim::NoiseColor::Pink;
    in.waveform_real = true;  // the realistic machine's impacts alone, unless asked otherwise
    ASSERT_STREQ(vibsim::kFaultTable[5].name, "bpfi");
    const std::size_t n = vibsim::sample_count(12000, 0.2);
    std::vector<double> rows(3 * n);
    std::vector<vibsim::RecordLabel> labels(3);
    vibsim::make_records_into({in, 9, 0, 3}, 1, rows.data(), n, labels.data());
    const std::vector<std::string> lines = split(read(path("r.csv")), '\n');
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(parse_row(lines[k + 1]),
                  std::vector<double>(rows.begin() + k * n, rows.begin() + (k + 1) * n))
            << k;
    // Each record's own draws and its tacho, as the library labels them.
    const Json records = json_of(path("r.json"))["records"];
    for (std::size_t k = 0; k < 3; ++k) {
        const Json& l = records[k];
        EXPECT_EQ(l["speed_start"].get<double>(), labels[k].speed_start);
        EXPECT_EQ(l["speed_end"].get<double>(), labels[k].speed_end);
        EXPECT_EQ(l["rate_bpfi"].get<double>(), labels[k].rate_bpfi);
        EXPECT_GT(labels[k].rate_bpfi, 0.0);
        EXPECT_EQ(l["rate_bpfo"].get<double>(), 0.0);  // no outer-race train ran
        EXPECT_EQ(l["tacho"].get<std::vector<double>>(), labels[k].tacho);
        EXPECT_FALSE(labels[k].tacho.empty());
    }
    const Json settings = json_of(path("r.json"))["settings"];
    EXPECT_EQ(settings["model"], "realistic");
    EXPECT_EQ(settings["speed"], "ramp");
    EXPECT_EQ(settings["f_end"], 40.0);
    EXPECT_EQ(settings["slip_percent"], 2.0);
    EXPECT_EQ(settings["mode2_f"], 4100.0);
    EXPECT_EQ(settings["severity_bpfi"], 0.4);
    EXPECT_EQ(settings["noise_color"], "pink");
    ASSERT_EQ(
        run({"--records", "1", "--seed", "9", "-o", path("i.csv"), "--metadata", path("i.json")}),
        0);
    EXPECT_FALSE(json_of(path("i.json"))["settings"].contains("model"));
    EXPECT_FALSE(json_of(path("i.json"))["records"][0].contains("tacho"));
}

// A line above fs / 2 folds elsewhere: the set is made (status 0), its labels keep the true
// frequency, and a Czech line says which fault's line folds.
TEST_F(GeneratorTest, ALineAboveHalfTheRateIsMadeWithAWarning) {
    ASSERT_EQ(run({"--fs", "1000", "--records", "2", "--seed", "3", "-o", path("a.csv"),
                   "--metadata", path("a.json")}),
              0)
        << errors;
    EXPECT_NE(errors.find("vibsim-gen: Upozornění: Čáry nad polovinou vzorkovací frekvence "
                          "(500 Hz) se v záznamu objeví na jiné frekvenci (aliasing): gearbox "
                          "až 525 Hz."),
              std::string::npos)
        << errors;
    EXPECT_GT(json_of(path("a.json"))["records"][0]["f_mesh"].get<double>(), 475.0);
    ASSERT_EQ(run({"--fs", "25600", "--records", "1", "--seed", "3", "-o", path("b.csv")}), 0);
    EXPECT_EQ(errors.find("Upozornění"), std::string::npos) << errors;
}

// One file under two names would hold only one of the two outputs: refused with status 2.
TEST_F(GeneratorTest, TheSameFileUnderTwoNamesIsRefused) {
    const std::string csv = path("s.csv");
    write_faults::write_file(csv, write_faults::kEarlier);
    fs::create_directory(path("sub"));
    std::vector<std::string> other_names = {path("./s.csv"), path("sub/../s.csv")};
#ifndef _WIN32
    fs::create_symlink(csv, path("link.csv"));
    ASSERT_EQ(::link(csv.c_str(), path("hard.csv").c_str()), 0);
    other_names.push_back(path("link.csv"));
    other_names.push_back(path("hard.csv"));
#endif
    const Names before = write_faults::entries(dir.path());
    for (const std::string& other : other_names) {
        EXPECT_EQ(run({"--records", "1", "-o", csv, "--metadata", other}), 2) << other;
        EXPECT_NE(errors.find("jmenují týž soubor"), std::string::npos) << errors;
        EXPECT_EQ(write_faults::read_file(csv), write_faults::kEarlier);
        EXPECT_EQ(write_faults::entries(dir.path()), before);
    }
}

TEST_F(GeneratorTest, ADashIsStandardOutput) {
    ASSERT_EQ(run({"--fs", "1000", "--t-max", "0.01", "--records", "1", "--seed", "3", "-o", "-"}),
              0);
    EXPECT_EQ(printed.substr(0, 28), "0.0,0.0011111111111111111,0.");
    EXPECT_FALSE(write_faults::exists("-"));
    ASSERT_EQ(run({"--records", "2", "--seed", "3", "-o", path("d.csv"), "--metadata", "-"}), 0);
    EXPECT_TRUE(Json::parse(printed).is_object());
}

TEST_F(GeneratorTest, ASymbolicLinkIsFollowedAndStays) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need rights on Windows";
#else
    const std::string real = path("a.csv"), link = path("link.csv");
    write_faults::write_file(real, write_faults::kEarlier);
    fs::create_symlink(real, link);
    ASSERT_EQ(run({"--records", "1", "--seed", "3", "-o", link}), 0) << errors;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(write_faults::read_file(real).rfind("0.0,", 0), 0u);
#endif
}

#ifndef _WIN32
// The real program with a file size limit, or with its standard output a pipe whose reader
// has gone: the signal these bring (SIGXFSZ, SIGPIPE) does not end it; the write fails, the
// Czech reason is said, status 1, no temporary is left and the earlier files stay.
TEST_F(GeneratorTest, AFileSizeLimitOrAClosedPipeFailsTheWriteAndLeavesNoTemporary) {
    using namespace write_faults;
    struct Case {
        const char* name;
        bool limit;         // a file size limit of 1 MB
        bool data_to_pipe;  // -o - onto a closed pipe (else the metadata goes there)
        bool meta_to_pipe;
        const char* reason;
    };
    const Case cases[] = {
        {"size limit, CSV and JSON", true, false, false, "větší, než systém dovoluje"},
        {"closed pipe for the metadata", false, false, true, "roura je zavřená"},
        {"closed pipe for the data", false, true, false, "roura je zavřená"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string csv = dir.filePath("set.csv"), meta = dir.filePath("set.json");
        const std::string log = dir.filePath("err.log");
        write_file(csv, kEarlier);
        write_file(meta, kEarlier);
        int pipe_ends[2];
        ASSERT_EQ(::pipe(pipe_ends), 0);
        ::close(pipe_ends[0]);  // nobody reads
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (c.limit) {
                struct rlimit small = {1 << 20, 1 << 20};
                ::setrlimit(RLIMIT_FSIZE, &small);
            }
            // The child starts as the program does: SIGPIPE and SIGXFSZ at their defaults.
            std::signal(SIGPIPE, SIG_DFL);
            std::signal(SIGXFSZ, SIG_DFL);
            ::dup2(pipe_ends[1], 1);
            const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, 2);
            const std::string out = c.data_to_pipe ? "-" : csv;
            const std::string metadata = c.meta_to_pipe ? "-" : meta;
            ::execl(VIBSIM_GEN, VIBSIM_GEN, "--fs", "25600", "--records", "100", "--seed", "3",
                    "-o", out.c_str(), "--metadata", metadata.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipe_ends[1]);
        int wstatus = 0;
        ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
        ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
        EXPECT_EQ(WEXITSTATUS(wstatus), 1);
        const std::string said = read_file(log);
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_EQ(read_file(csv), kEarlier);
        EXPECT_EQ(read_file(meta), kEarlier);
        EXPECT_EQ(entries(dir.path()), (Names{"err.log", "set.csv", "set.json"}));
        fs::remove(log);
    }
}

#ifndef _WIN32

namespace {
// The child of `parent` whose command is `name` (from /proc), 0 while there is none.
pid_t child_named(pid_t parent, const std::string& name) {
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string pid = e.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = write_faults::read_file("/proc/" + pid + "/stat");
        const std::size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size())
            continue;
        // "pid (comm) state ppid ...": the parent after the state.
        const long ppid = std::strtol(stat.c_str() + close + 4, nullptr, 10);
        if (ppid == parent && stat.compare(open + 1, close - open - 1, name) == 0)
            return static_cast<pid_t>(std::stol(pid));
    }
    return 0;
}
}  // namespace

// A SIGTERM that comes while the finished set is synced to the disk: the files are put in
// place whole (the very bytes of an undisturbed run), and the status still tells the signal
// (143, said in Czech). The moment is made by strace, which holds every fsync for two
// seconds; the signal is sent once the data's every byte is written, while the generator is
// held in its sync.
TEST_F(GeneratorTest, ASignalDuringTheFinalSyncKeepsTheFilesWholeAndIsTold) {
    const char* strace = "/usr/bin/strace";
    if (::access(strace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    if (std::system("/usr/bin/strace -qq -f --seccomp-bpf -o /dev/null -e trace=fsync true "
                    ">/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot trace here";
    const std::string csv = path("s.csv"), meta = path("s.json"), log = path("err.log");
    // The bytes of an undisturbed run: the traced run's files must end up the same.
    ASSERT_EQ(run({"--fs", "1200", "--t-max", "0.1", "--records", "2", "--seed", "5", "-o",
                   path("r.csv"), "--metadata", path("r.json")}),
              0);
    const std::uintmax_t full = fs::file_size(path("r.csv"));
    const pid_t tracer = ::fork();
    ASSERT_GE(tracer, 0);
    if (tracer == 0) {
        const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, 2);
        // LeakSanitizer cannot run under a tracer (it ends the program with status 1).
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        ::execl(strace, strace, "-qq", "-f", "--seccomp-bpf", "-o", "/dev/null", "-e",
                "trace=fsync", "-e", "inject=fsync:delay_exit=2000000", VIBSIM_GEN, "--fs", "1200",
                "--t-max", "0.1", "--records", "2", "--seed", "5", "-o", csv.c_str(), "--metadata",
                meta.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The generator (the tracer's child) has written every byte of the data under its
    // temporary name: next it syncs the file, where strace holds it for two seconds.
    pid_t gen = 0;
    bool written = false;
    for (int i = 0; i < 1000 && !written; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // (Not merely the tracer's first child: strace forks one of its own to try seccomp.)
        if (!gen) gen = child_named(tracer, "vibsim-gen");
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind(".s.csv.", 0) == 0 && e.is_regular_file() &&
                e.file_size() == full)
                written = true;
    }
    ASSERT_TRUE(written && gen > 0) << "the generator never wrote its data";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(::kill(gen, SIGTERM), 0);
    int wstatus = 0;
    ASSERT_EQ(::waitpid(tracer, &wstatus, 0), tracer);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 128 + SIGTERM);
    EXPECT_NE(write_faults::read_file(log).find(
                  "signál SIGTERM přišel až při ukládání; soubory jsou uloženy celé"),
              std::string::npos)
        << write_faults::read_file(log);
    EXPECT_EQ(read(csv), read(path("r.csv")));
    EXPECT_EQ(read(meta), read(path("r.json")));
}
#endif

#ifndef _WIN32
// The real program under an address-space limit (ulimit -v), its standard error into `log`:
// its exit status, or 128 + the signal that ended it.
[[maybe_unused]] int run_limited(rlim_t bytes, const std::string& log,
                                 const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const struct rlimit small = {bytes, bytes};
        ::setrlimit(RLIMIT_AS, &small);
        const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(VIBSIM_GEN)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(VIBSIM_GEN, argv.data());
        ::_exit(127);
    }
    int wstatus = 0;
    if (::waitpid(pid, &wstatus, 0) != pid) return -1;
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

// A set whose workers would not fit in the address-space limit is refused before anything is
// opened (status 2, said in Czech), not ended by the allocator halfway with its temporaries
// left behind.
TEST_F(GeneratorTest, ASetThatDoesNotFitInMemoryIsRefusedBeforeItStarts) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit any address-space limit";
#else
    const std::string csv = dir.filePath("big.csv"), log = dir.filePath("err.log");
    const int status = run_limited(
        2000u << 20, log,
        {"--jobs", "64", "--records", "100", "--fs", "204800", "--t-max", "20", "-o", csv});
    EXPECT_EQ(status, 2);
    const std::string said = write_faults::read_file(log);
    EXPECT_NE(said.find("adresního prostoru"), std::string::npos) << said;
    EXPECT_EQ(write_faults::entries(dir.path()), Names{"err.log"});
#endif
}
#endif

// The labels and the tacho pulses of a long realistic set go to the file as the set goes (or
// wait on the disk), not in memory: 1000 records of 20 000 pulses each, which held some 300 MB
// until the end, fit under an address-space limit that a few records fit in, in HDF5 and
// MATLAB 7.3, and nothing is left beside the file.
TEST_F(GeneratorTest, TheLabelsAndTachoPulsesOfALongSetDoNotGrowTheMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit any address-space limit";
#else
    for (const char* name : {"long.h5", "long.mat"}) {
        SCOPED_TRACE(name);
        const std::string file = dir.filePath(name), log = dir.filePath("err.log");
        const int status = run_limited(
            330u << 20, log,
            {"--model", "realistic", "--fs",      "1000",    "--t-max",   "20",        "--f0",
             "1000",    "--faults",  "imbalance", "--modes", "400:0.1:1", "--records", "1000",
             "--jobs",  "2",         "--seed",    "4",       "-o",        file});
        EXPECT_EQ(status, 0) << write_faults::read_file(log);
        EXPECT_EQ(write_faults::entries(dir.path()), (Names{"err.log", name}));
        fs::remove(file);
    }
#endif
}

// The real program, interrupted while it writes a long set: it stops between records,
// removes its temporaries and leaves the earlier files as they were.
TEST_F(GeneratorTest, AnInterruptStopsTheSetAndLeavesTheEarlierFiles) {
    using namespace write_faults;
    // SIGHUP: the terminal closed or the remote session dropped; SIGQUIT: Ctrl+\.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        const std::string csv = dir.filePath("set.csv");
        const std::string meta = dir.filePath("set.json");
        const std::string log =
            (fs::temp_directory_path() / ("vibsim-gen-" + std::to_string(signal) + ".log"))
                .string();
        write_file(csv, kEarlier);
        write_file(meta, kEarlier);
        const std::string& csv_name = csv;
        const std::string& meta_name = meta;
        const char* argv[] = {VIBSIM_GEN,        "--fs", "51200", "--records",      "20000",
                              "--seed",          "1",    "-o",    csv_name.c_str(), "--metadata",
                              meta_name.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = 0;
        ASSERT_EQ(
            posix_spawn(&pid, VIBSIM_GEN, &actions, nullptr, const_cast<char**>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // Wait until the temporary holds a few records.
        bool writing = false;
        for (int i = 0; i < 400 && !writing; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            std::error_code e;
            for (const fs::directory_entry& f : fs::directory_iterator(dir.path(), e))
                if (f.path().filename().string().rfind(".set.csv.", 0) == 0 &&
                    f.file_size(e) > (4u << 20))
                    writing = true;
        }
        ASSERT_TRUE(writing);
        ASSERT_EQ(::kill(pid, signal), 0);
        int wstatus = 0;
        ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
        ASSERT_TRUE(WIFEXITED(wstatus));
        EXPECT_EQ(WEXITSTATUS(wstatus), 128 + signal);
        EXPECT_EQ(read_file(csv), kEarlier);
        EXPECT_EQ(read_file(meta), kEarlier);
        EXPECT_EQ(entries(dir.path()), (Names{"set.csv", "set.json"}));
        const std::string said = read_file(log);
        EXPECT_NE(said.find("vibsim-gen: přerušeno signálem"), std::string::npos) << said;
        fs::remove(log);
    }
}

// A run killed outright (SIGKILL) leaves its temporary: the next run of the same target
// removes it, since no live writer holds it any longer, and leaves nothing of its own.
TEST_F(GeneratorTest, ATemporaryOfAKilledRunIsRemovedByTheNextRunOfTheTarget) {
    using namespace write_faults;
    const std::string h5 = dir.filePath("set.h5");
    const char* argv[] = {VIBSIM_GEN, "--fs", "51200", "--records", "100000",
                          "--seed",   "1",    "-o",    h5.c_str(),  nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VIBSIM_GEN, nullptr, nullptr, const_cast<char**>(argv), environ),
              0);
    bool writing = false;
    for (int i = 0; i < 400 && !writing; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        for (const std::string& e : entries(dir.path()))
            writing = writing ||
                      (e.rfind(".set.h5.", 0) == 0 && fs::file_size(dir.filePath(e)) > (4u << 20));
    }
    ASSERT_TRUE(writing);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int wstatus = 0;
    ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
    ASSERT_EQ(entries(dir.path()).size(), 1u);  // the killed run's temporary
    ASSERT_EQ(run({"--fs", "1000", "--t-max", "0.01", "--records", "2", "-o", h5}), 0) << errors;
    EXPECT_EQ(entries(dir.path()), Names{"set.h5"});
}
#endif

TEST_F(GeneratorTest, HelpAndVersion) {
    ASSERT_EQ(run({"--help"}), 0);
    for (const char* option : {"--f0",
                               "--fs",
                               "--t-max",
                               "--rolling-elements",
                               "--ball-diameter",
                               "--pitch-diameter",
                               "--contact-angle",
                               "--pinion",
                               "--gear",
                               "--faults",
                               "--mode",
                               "--records",
                               "--seed",
                               "--record",
                               "--first",
                               "--count",
                               "--jobs",
                               "--output",
                               "--metadata",
                               "--version",
                               "--format",
                               "--wav",
                               "--model",
                               "--slip",
                               "--load-zone",
                               "--modes",
                               "--speed",
                               "--f-end",
                               "--depth",
                               "--period",
                               "--severity",
                               "--snr",
                               "--noise-color",
                               "--machine-class"})
        EXPECT_NE(printed.find(option), std::string::npos) << option;
    EXPECT_NE(printed.find("Použití: vibsim-gen"), std::string::npos);
    // Czech throughout, wrapped at 80 columns (characters, not bytes).
    EXPECT_EQ(vibsim::testing::foreign_words(printed), std::vector<std::string>{});
    std::size_t width = 0, line = 0;
    for (const unsigned char c : printed) {
        if (c == '\n')
            line = 0;
        else if ((c & 0xC0) != 0x80)
            width = std::max(width, ++line);
    }
    EXPECT_LE(width, 80u);
    ASSERT_EQ(run({"--version"}), 0);
    EXPECT_EQ(printed.rfind("vibsim-gen ", 0), 0u);
}

// ---------------------------------------------------------------- golden records

// The data-set promise: the same options and seed give the same bytes in every version. The
// checksums and values below were taken from version 0.1.0 and must never change; a change
// of the engine or of the number text that moves one bit of any record fails here.
std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t h = 14695981039346656037ULL;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ULL;
    return h;
}

struct GoldenCase {
    const char* fs;
    const char* t_max;
    const char* mode;
    const char* faults;
    const char* seed;
    std::uint64_t checksum;     // FNV-1a of the whole file, line breaks as LF
    const char* record1_start;  // the first values of the last record, in full
};

TEST_F(GeneratorTest, GoldenRecordsKeepTheirBytes) {
    const char* all =
        "noise,imbalance,misalignment-parallel,misalignment-angular,bpfo,bpfi,bsf,"
        "ftf,gearbox,gearbox-dist,gearbox-local";
    const GoldenCase cases[] = {
        // odd N = 5 at the smallest rate and record length, nothing but the shaft wave
        {"1000", "0.005", "harmonic", "", "1", 0x0476d918a8246828ULL,
         "0.0,0.19849413483788667,0.38908902706557913,"},
        // every fault alone, even N = 100 at the smallest rate (the impact faults need 7680 Hz)
        {"1000", "0.1", "harmonic", "noise", "2", 0xab16e0766ae1211cULL,
         "0.3713287252663379,-0.4845583106244581,-0.32954827394785013,"},
        {"1000", "0.1", "harmonic", "imbalance", "3", 0x9802b6ece3bc8648ULL,
         "0.0,0.4258548004347032,0.832665814852349,"},
        {"1000", "0.1", "real", "misalignment-parallel", "4", 0xe53809c2c3579fa6ULL,
         "0.0,1.0556208665397193,1.9887389427678543,"},
        {"1000", "0.1", "harmonic", "misalignment-angular", "5", 0xd2a3be6370f6634bULL,
         "0.0,1.0622825908284386,1.997574250638606,"},
        {"1000", "0.1", "real", "ftf", "6", 0x14cd39f00302745bULL,
         "0.0,0.8269013434260857,1.6235904881403038,"},
        {"1000", "0.1", "harmonic", "gearbox", "7", 0x1ca30cb6a43e7a37ULL,
         "0.0,0.29375092321314855,0.19879410947363443,"},
        {"1000", "0.1", "harmonic", "gearbox-dist", "8", 0xeee169ef94aedef2ULL,
         "0.0,0.15599015446145723,0.4933677973451874,"},
        // the impact faults at the threshold rate, odd N = 385, in both modes
        {"7680", "0.0502", "real", "bpfo", "9", 0xb510b5202714f86eULL,
         "-0.030481858602857365,0.02612395014539405,0.05142330962284636,"},
        {"7680", "0.0502", "harmonic", "bpfo", "9", 0xa525c7713691b14bULL,
         "-0.030481858602857365,0.3358374983406798,0.6584548279399828,"},
        {"7680", "0.0502", "real", "bpfi", "10", 0xb6b4d55f6b15f0a5ULL,
         "-0.04526094156181851,0.02946388027809576,0.05794057062431188,"},
        {"7680", "0.0502", "harmonic", "bpfi", "10", 0xbd74e2ad1a07031bULL,
         "-0.04526094156181851,1.0305474410258566,2.002470568838421,"},
        {"7680", "0.0502", "real", "bsf", "11", 0xf90aa4a1e5cd90dcULL,
         "0.04526094156181851,0.012133667117292864,0.02537461996800043,"},
        {"7680", "0.0502", "harmonic", "bsf", "11", 0x77182ce3a4dc96f6ULL,
         "0.04526094156181851,0.6537972304701096,1.2950912489201938,"},
        {"7680", "0.0502", "real", "gearbox-local", "12", 0xaf829f590bbd5636ULL,
         "0.0,0.4369008100016108,0.8019843606704463,"},
        // every fault together: odd N at the default rate, even N at the largest rate
        {"25600", "0.0999", "harmonic", all, "13",
         pinned(0x93bb826566ab930fULL, 0x0a4d28f813003f11ULL),
         "-0.2283264463987124,0.3832565399360701,2.839887675333522,"},
        {"25600", "0.0999", "real", all, "13", 0xba1fa67569446fa2ULL,
         "-0.2283264463987124,-0.2027970721860887,1.670226553991919,"},
        {"204800", "0.02", "harmonic", all, "18446744073709551615",
         pinned(0x74967589409a98dcULL, 0xb4c459cf331a3746ULL),
         "-1.1320194548387617,-1.2131494793567101,0.7501021357189207,"},
        {"204800", "0.02", "real", all, "0", pinned(0xc8c15836233435a8ULL, 0x7892b6db8d7cd834ULL),
         "-0.8715226093402335,0.5398210142410442,0.7321091950195797,"},
        // long records: many blocks of every vectorised and threaded path
        {"51200", "1", "harmonic", all, "4", pinned(0x61b7c06be461d8baULL, 0x91d11f2243590ba5ULL),
         "1.6008493007682678,0.43363614718224835,1.4028233113756827,"},
        {"100000", "0.333", "real", all, "5", 0xe768e9612d57d1cfULL,
         "-0.2818603074527871,0.8596879756093002,3.324829563549588,"},
    };
    for (const GoldenCase& c : cases) {
        const std::string file = path("golden.csv");
        ASSERT_EQ(run({"--fs", c.fs, "--t-max", c.t_max, "--mode", c.mode, "--faults", c.faults,
                       "--records", "2", "--seed", c.seed, "-o", file}),
                  0)
            << errors;
        std::string text = read(file);
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
        const std::size_t last = text.rfind('\n', text.size() - 2) + 1;
        const std::string start = text.substr(last, 60);
        EXPECT_EQ(fnv1a(text), c.checksum)
            << c.fs << " " << c.t_max << " " << c.mode << " " << c.faults << " seed " << c.seed;
        EXPECT_EQ(text.compare(last, std::strlen(c.record1_start), c.record1_start), 0)
            << text.substr(last, 80);
    }
}

// The realistic machine's promise is the same: its records, taken when the model stood
// (exact impact times, slip, load zone, modes drawn per record, speed profiles, severities,
// levels by machine class, noise by its ratio), pinned here for good.
// The realistic machine at its defaults: impacts alone, with its background; a catalogue
// machine at its published speed. A healthy record's kurtosis is a real healthy machine's
// (2.7 to 3.5: a broadband background under the running lines), and each impulsive fault's
// grows with its severity on every machine of the catalogue (a small defect's impacts stand
// near the background, a large one's dominate it).
TEST_F(GeneratorTest, TheRealisticMachineSoundsLikeOneAtItsDefaults) {
    const std::string csv = path("k.csv"), meta = path("k.json");
    auto made = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"--model", "realistic", "--records",  "3", "--seed", "5",
                                         "-o",      csv,         "--metadata", meta};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(run(args), 0) << errors;
        return json_of(meta);
    };
    // The records' mean: a rolling element's defect may miss the races for a whole record
    // (its spin axis wandered away), which then is the healthy one whatever the severity.
    auto mean_kurtosis = [](const Json& m) {
        double k = 0;
        for (const Json& r : m["records"]) k += r["kurtosis"].get<double>();
        return k / double(m["records"].size());
    };
    const Json healthy = made({});
    EXPECT_EQ(healthy["settings"]["mode"].get<std::string>(), "real");
    const std::vector<std::string> faults = healthy["settings"]["faults"];
    EXPECT_EQ(faults, (std::vector<std::string>{"noise", "imbalance", "gearbox"}));
    for (const Json& r : healthy["records"]) {
        EXPECT_GE(r["kurtosis"].get<double>(), 2.7);
        EXPECT_LE(r["kurtosis"].get<double>(), 3.5);
    }
    for (const vibsim::CatalogueMachine& m : vibsim::kMachines) {
        const Json own = made({"--machine", m.name});
        EXPECT_EQ(own["settings"]["speed_spread_percent"].get<double>(), 0.0) << m.name;
        EXPECT_EQ(own["settings"]["bearing_kind"].get<std::string>(),
                  m.bearing.rollers ? "roller" : "ball");
        for (const char* fault : {"bpfo", "bpfi", "bsf", "gearbox-local"}) {
            double before = 0;
            for (const char* s : {"0.05", "0.3", "1"}) {
                SCOPED_TRACE(std::string(m.name) + " " + fault + " " + s);
                const double k =
                    mean_kurtosis(made({"--machine", m.name, "--faults",
                                        std::string(fault) + ",imbalance,gearbox,noise",
                                        "--severity", std::string(fault) + "=" + s}));
                EXPECT_GT(k, before);
                before = k;
            }
        }
    }
}

TEST_F(GeneratorTest, RealisticGoldenRecordsKeepTheirBytes) {
    const std::string all =
        "noise,imbalance,misalignment-parallel,misalignment-angular,bpfo,bpfi,bsf,ftf,gearbox,"
        "gearbox-dist,gearbox-local";
    const struct {
        std::vector<std::string> args;
        std::uint64_t checksum;
        const char* record1_start;
    } cases[] = {
        // exact impacts without slip at a rate the ideal machine could not use
        {{"--fs", "10000", "--t-max", "0.2", "--mode", "real", "--faults", "bpfo", "--slip", "0",
          "--seed", "21"},
         0xd72a644ce82d7f35ULL,
         "0.0,0.0003886240103675996,0.0007771476929563113,"},
        // every fault at the defaults
        {{"--fs", "25600", "--t-max", "0.1", "--faults", all, "--seed", "22"},
         pinned(0x1c83083b40577a13ULL, 0x88cdd1b7c9d61317ULL),
         "-1.7436141485603551,0.790411796707853,3.726119641246428,"},
        // a run-up, the load-modulated impacts, pink noise by its ratio
        {{"--fs", "25600", "--t-max", "0.25", "--mode", "real", "--faults",
          "bpfi,bsf,gearbox-local,noise", "--speed", "ramp", "--f-end", "40", "--noise-color",
          "pink", "--snr", "6", "--seed", "23"},
         pinned(0x400a27bc9763f0faULL, 0x1dfa89f0fc724e3eULL),
         "-2.813611947779498,1.8680150686647736,3.012565015910345,"},
        // a fluctuating speed, severities, class III
        {{"--fs", "51200", "--t-max", "0.2", "--faults",
          "imbalance,misalignment-angular,ftf,gearbox-dist", "--speed", "fluctuation", "--depth",
          "10", "--period", "0.05", "--severity", "imbalance=0.4,ftf=0.7", "--machine-class", "III",
          "--seed", "24"},
         pinned(0x3a6df620e46cc938ULL, 0x1808e01a05b6ed9cULL),
         "0.0,0.5502513943993244,1.0835254030739923,"},
        // two modes, the first drawn per record, a narrow load zone, 3 % slip
        {{"--fs", "12000", "--t-max", "0.3", "--mode", "real", "--faults", "bpfo,bpfi,noise",
          "--modes", "1500..4500:0.02..0.2:1,5000:0.05:0.4", "--load-zone", "0.3", "--slip", "3",
          "--seed", "25"},
         0x856184ba16196901ULL,
         "0.5422515657328407,1.2326419608420713,-0.04942424593437398,"},
        // a roller bearing, the outer race's defect at 3 o'clock, impacts varying by 25 %, a
        // spread speed, the plain lines asked for by name, the gear pair at half its load
        {{"--fs",           "20480",
          "--t-max",        "0.2",
          "--mode",         "harmonic",
          "--faults",       "bpfo,bpfi,bsf,gearbox,noise",
          "--bearing-kind", "roller",
          "--outer-angle",  "90",
          "--impact-cv",    "25",
          "--speed-spread", "2",
          "--severity",     "gearbox=0.5,bsf=0.3",
          "--seed",         "26"},
         pinned(0x33f98c0cd8533a85ULL, 0xf30b567176de7375ULL),
         "0.8966007165454397,0.03415748009101649,-0.4754491997416763,"},
    };
    for (const auto& c : cases) {
        const std::string file = path("golden.csv");
        std::vector<std::string> args = {"--model", "realistic", "--records", "2", "-o", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_EQ(run(args), 0) << errors;
        std::string text = read(file);
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
        const std::size_t last = text.rfind('\n', text.size() - 2) + 1;
        EXPECT_EQ(fnv1a(text), c.checksum) << c.args.back();
        EXPECT_EQ(text.compare(last, std::strlen(c.record1_start), c.record1_start), 0)
            << text.substr(last, 80);
    }
}

// The containers carry no time of writing (HDF5 object times, matio's header date, a WAV PEAK
// chunk): the same options and seed give the same bytes, written twice and pinned here for
// Debian 12's HDF5 1.10 and matio 1.5. (The HDF5 and MATLAB files were pinned again, once,
// when they came to state their labels' units and categories, with HDF5's coordinates and an
// uncompressed MATLAB 7; their records and labels kept every value.)
TEST_F(GeneratorTest, TheContainersOfTheSameSetAreTheSameBytes) {
    const struct {
        const char* name;
        const char* format;
        const char* records;
        std::uint64_t checksum;
    } cases[] = {
        {"g.h5", "hdf5", "3", pinned(0x70b45c2ed90c395eULL, 0x47b48b6c39fe97a7ULL)},
        {"g.mat", "mat", "3", pinned(0x6e4ffa3d480a5eaaULL, 0x70c2fbe61f597d9bULL)},
#ifdef VIBSIM_MAT7
        {"g7.mat", "mat7", "3", pinned(0x7139e242f43dea0bULL, 0x2d9e0cf3eb614ddeULL)},
#endif
        {"g.wav", "wav", "1", 0xde5c473961d00c1dULL},
        {"g24.wav", "wav", "1", 0xbc79367908928259ULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string first;
        for (int round = 0; round < 2; ++round) {
            std::vector<std::string> args = {
                "--fs",     "8000",   "--t-max", "0.05",      "--records",
                c.records,  "--seed", "11",      "--faults",  "noise,bpfo,gearbox-dist",
                "--format", c.format, "-o",      path(c.name)};
            if (std::string(c.name) == "g24.wav") args.insert(args.end(), {"--wav", "pcm24"});
            ASSERT_EQ(run(args), 0) << errors;
            if (round == 0) first = read(path(c.name));
        }
        EXPECT_EQ(read(path(c.name)), first);
        EXPECT_EQ(fnv1a(first), c.checksum) << std::hex << fnv1a(first);
    }
}

// A teacher's script: the records of an exercise, the same bytes from its code in every
// version, its answer in the metadata; a mistyped code is refused; a fresh code is valid.
TEST_F(GeneratorTest, AnExercisesRecordsAndItsKey) {
    ASSERT_EQ(run({"--exercise", "22226-bq524k", "--records", "2", "-o", path("ex.csv"),
                   "--metadata", path("ex.json")}),
              0)
        << errors;
    std::string text = read(path("ex.csv"));
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_EQ(fnv1a(text), 0x92fbf87c36bda49bULL);  // pinned: never to change
    const Json meta = json_of(path("ex.json"));
    EXPECT_EQ(meta["exercise"]["code"].get<std::string>(), "22226-BQ524K");
    EXPECT_EQ(meta["exercise"]["faults"].get<Names>(), Names{"misalignment-angular"});
    EXPECT_EQ(meta["settings"]["fs"].get<int>(), 12800);

    EXPECT_EQ(run({"--exercise", "22226-BQ524L", "-o", path("bad.csv")}), 2);
    EXPECT_NE(errors.find("není platný"), std::string::npos) << errors;
    EXPECT_EQ(run({"--exercise", "22226-BQ524K", "--fs", "8000", "-o", path("bad.csv")}), 2);
    EXPECT_FALSE(write_faults::exists(path("bad.csv")));

    ASSERT_EQ(run({"--new-exercise"}), 0);
    ASSERT_EQ(printed.size(), 13u);  // "XXXXX-XXXXXX" and the line break
    EXPECT_TRUE(vibsim::exercise_seed(printed.substr(0, 12))) << printed;

    // A realistic exercise: its R code, its realistic machine in the files, its zone in the key.
    ASSERT_EQ(run({"--new-exercise", "--model", "realistic"}), 0);
    ASSERT_EQ(printed.size(), 14u) << printed;  // "RXXXXX-XXXXXX" and the line break
    const auto fresh = vibsim::parse_exercise_code(printed.substr(0, 13));
    ASSERT_TRUE(fresh) << printed;
    EXPECT_EQ(fresh->kind, vibsim::ExerciseKind::Realistic);
    ASSERT_EQ(run({"--exercise", "R22226-BQ524K", "--records", "1", "-o", path("rx.csv"),
                   "--metadata", path("rx.json")}),
              0)
        << errors;
    const Json key = json_of(path("rx.json"));
    EXPECT_EQ(key["exercise"]["code"].get<std::string>(), "R22226-BQ524K");
    EXPECT_EQ(key["exercise"]["zone"].get<std::string>(), "C");
    EXPECT_EQ(key["exercise"]["faults"].get<Names>(),
              (Names{"misalignment-angular", "gearbox-local"}));
    EXPECT_EQ(key["settings"]["model"].get<std::string>(), "realistic");
    EXPECT_EQ(run({"--new-exercise", "--records", "3"}), 2);
    EXPECT_EQ(run({"--new-exercise", "--model", "fast"}), 2);

    // A phase exercise: its P code, its records with every channel, its hidden fault in the key.
    ASSERT_EQ(run({"--new-exercise", "--phase"}), 0);
    const auto phase = vibsim::parse_exercise_code(printed.substr(0, 13));
    ASSERT_TRUE(phase) << printed;
    EXPECT_EQ(phase->kind, vibsim::ExerciseKind::Phase);
    ASSERT_EQ(run({"--exercise", "P22222-22226B", "--records", "1", "-o", path("px.csv"),
                   "--metadata", path("px.json")}),
              0)
        << errors;
    const Json phase_key = json_of(path("px.json"));
    EXPECT_EQ(phase_key["exercise"]["faults"].get<Names>(), Names{"imbalance-couple"});
    EXPECT_EQ(phase_key["settings"]["channels"].size(), vibsim::kChannelCount);
    // The grid, then a block of two lines a channel.
    EXPECT_EQ(split(read(path("px.csv")), '\n').size(), 2 + 2 * vibsim::kChannelCount);
}

}  // namespace
