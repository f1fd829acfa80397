// A fault added to the fault table changes no record and no file of the others. This source is
// built twice: against the libraries as they are, and against a copy of them built with one
// more row appended to the table (VIBSIM_APPENDED_FAULT_ROW: its own switch, an ideal and a
// realistic model, a place in the sum after today's). Both builds must give the pinned bytes
// below for every set without the new fault; the appended build also shows that switching it
// on leaves every other component of a realistic record as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "batch.h"
#include "constants.h"
#include "cycle.h"
#include "data_format.h"
#include "fault_methods.h"
#include "faults.h"
#include "output_file.h"
#include "parameters.h"
#include "pinned_bytes.h"
#include "realistic_record.h"
#include "record_writer.h"
#include "time_grid.h"

namespace vibsim {

#ifdef VIBSIM_APPENDED_FAULT_ROW
// The appended row's models: a line at 7 x the shaft frequency, its level from the row's own
// stream on the realistic machine.
void fault_models::appended(FaultMethods& m, RecordView y) {
    for (std::size_t i = 0; i < y.size(); ++i) y[i] += 0.1 * std::sin(kTwoPi * 7 * m.f0 * m.t[i]);
}
void realistic_models::appended(detail::RealisticRecord& rec, double s, RandomSource& d) {
    rec.shape() = {{7.0, d.uniform(0.5, 1.0)}};
    rec.at_velocity(s * rec.severe);
}
#endif

namespace {

std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t h = 14695981039346656037ULL) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ULL;
    return h;
}

// Every fault of the table as it stood when its records were pinned.
FaultSwitches todays_faults() {
    FaultSwitches on;
    for (std::size_t k = 0; k < kFrozenFaultRows; ++k) on.*kFaultTable[k].flag = true;
    return on;
}

struct Made {
    std::vector<double> records;  // count x n
    std::vector<std::vector<double>> parts;
    std::vector<std::string> names;
    std::vector<RecordLabel> labels;
    std::size_t n = 0;
};

Made make_set(const RecordSet& set) {
    Made m;
    m.n = make_time_grid(set.inputs.fs, set.inputs.t_max).size();
    const auto count = static_cast<std::size_t>(set.count);
    m.records.assign(count * m.n, 0.0);
    m.labels.resize(count);
    if (set.components) m.names = component_names(set.inputs);
    m.parts.assign(m.names.size(), std::vector<double>(count * m.n));
    std::vector<double*> parts;
    for (std::vector<double>& p : m.parts) parts.push_back(p.data());
    make_records_into(set, 2, m.records.data(), m.n, m.labels.data(), parts.data());
    return m;
}

RecordSet realistic_set(std::uint64_t seed) {
    RecordSet set{default_inputs(), seed, 0, 3};
    set.inputs.model = MachineModel::Realistic;
    set.inputs.fs = 25600;
    set.inputs.t_max = 0.1;
    set.inputs.faults = todays_faults();
    return set;
}

// The bytes of a container of the set, with its labels, settings and components.
std::string file_of(DataFormat format, const RecordSet& set, const Made& m) {
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("vibsim_fault_row_" + std::to_string(::getpid()) + "." + format_info(format).name))
            .string();
    std::string error;
    std::unique_ptr<OutputFile> file = OutputFile::open(path, &error);
    EXPECT_TRUE(file) << error;
    if (!file) return {};
    DatasetHeader h{
        set.seed, set.inputs.fs, {}, set.count, make_time_grid(set.inputs.fs, set.inputs.t_max)};
    h.settings = set_settings(set.inputs, m.n);
    h.realistic = set.inputs.model == MachineModel::Realistic;
    h.faults = with_gear_pair(set.inputs.faults);
    for (const std::string& c : m.names) h.components.push_back(field_name(c));
    std::unique_ptr<RecordWriter> w = RecordWriter::open(format, *file, h);
    bool ok = w != nullptr;
    for (std::size_t k = 0; ok && k < m.labels.size(); ++k) {
        std::vector<std::vector<double>> parts;
        for (const std::vector<double>& p : m.parts)
            parts.emplace_back(p.begin() + k * m.n, p.begin() + (k + 1) * m.n);
        ok = (parts.empty() || w->add_components(parts)) &&
             w->add(m.records.data() + k * m.n, m.n, m.labels[k]);
    }
    ok = ok && w->close() && file->commit();
    EXPECT_TRUE(ok) << file->failure();
    std::string bytes;
    {  // closed before the file is removed (Windows refuses to remove an open file)
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(path);
    return bytes;
}

// The pinned sets: both machines, every fault of today's table, noise and its colour, a
// run-up, components and both containers that list the faults. (The two files were pinned
// again, once, when they came to state their labels' units and categories; the records and
// components kept their bytes.)
TEST(AppendedFaultRow, TodaysSetsKeepTheirBytes) {
    RecordSet ideal{default_inputs(), 13, 0, 2};
    ideal.inputs.fs = 25600;
    ideal.inputs.t_max = 0.0999;
    ideal.inputs.faults = todays_faults();
    RecordSet ideal_real = ideal;
    ideal_real.inputs.waveform_real = true;
    ideal_real.seed = 5;
    RecordSet ramp = realistic_set(23);
    ramp.inputs.realistic.speed = SpeedProfile::Ramp;
    ramp.inputs.realistic.f_end = 40;
    ramp.inputs.realistic.noise = NoiseColor::Pink;
    RecordSet parts = realistic_set(24);
    parts.components = true;
    const struct {
        const char* what;
        RecordSet set;
        std::uint64_t records, parts, hdf5, mat73;
    } cases[] = {
        {"ideal", ideal, pinned(0xcc166ecdc2895efaULL, 0xe124c6900b3f7921ULL), 0, 0, 0},
        {"ideal, impacts only", ideal_real, 0x22f8c69bdc1a842cULL, 0, 0, 0},
        {"realistic", realistic_set(22), pinned(0x33656697654edee5ULL, 0x1bc1b79d4c432f06ULL), 0, 0,
         0},
        {"realistic run-up, pink noise", ramp, 0x010657b5dc63246bULL, 0, 0, 0},
        {"realistic with components, in files", parts,
         pinned(0xd8843aa641d7c405ULL, 0xbfd7baada63ec3f5ULL),
         pinned(0xbedfb6948f08e158ULL, 0x1366dc8898396e55ULL),
         pinned(0x2cbf673c356c4a94ULL, 0x72c16abed72f05d3ULL),
         pinned(0xdb271323374fa61bULL, 0xc0d552270b933067ULL)},
    };
    for (const auto& c : cases) {
        const Made m = make_set(c.set);
        EXPECT_EQ(fnv1a(m.records.data(), m.records.size() * sizeof(double)), c.records) << c.what;
        if (!c.set.components) continue;
        std::uint64_t parts_hash = 14695981039346656037ULL;
        for (const std::vector<double>& p : m.parts)
            parts_hash = fnv1a(p.data(), p.size() * sizeof(double), parts_hash);
        EXPECT_EQ(parts_hash, c.parts) << c.what;
        const std::string hdf5 = file_of(DataFormat::Hdf5, c.set, m);
        const std::string mat73 = file_of(DataFormat::Mat, c.set, m);
        EXPECT_EQ(fnv1a(hdf5.data(), hdf5.size()), c.hdf5) << c.what;
        EXPECT_EQ(fnv1a(mat73.data(), mat73.size()), c.mat73) << c.what;
    }
}

#ifdef VIBSIM_APPENDED_FAULT_ROW
// The new fault on: its component is there and its files list it, and every other component
// of the record is what it was without it (the noise, whose level is its ratio to the whole
// record, alone follows the record).
TEST(AppendedFaultRow, TheNewFaultOnLeavesEveryOtherComponentAsItWas) {
    RecordSet without = realistic_set(24);
    without.components = true;
    RecordSet with = without;
    with.inputs.faults.appended = true;
    const Made a = make_set(without), b = make_set(with);
    ASSERT_EQ(b.names.size(), a.names.size() + 1);
    EXPECT_EQ(b.names.back(), "noise");
    EXPECT_EQ(b.names[b.names.size() - 2], "appended-test-fault");
    for (std::size_t c = 0; c + 1 < a.names.size(); ++c) {
        EXPECT_EQ(a.names[c], b.names[c]);
        EXPECT_EQ(a.parts[c], b.parts[c]) << a.names[c];
    }
    const std::vector<double>& added = b.parts[b.names.size() - 2];
    EXPECT_GT(*std::max_element(added.begin(), added.end()), 0.0);
    // Its column among the HDF5 file's fault columns (their names are plain text there).
    EXPECT_NE(file_of(DataFormat::Hdf5, with, b).find("appended-test-fault"), std::string::npos);
    // The ideal machine adds it after every other model: the same draws before it.
    RecordSet ideal{default_inputs(), 13, 0, 2};
    ideal.inputs.fs = 25600;
    ideal.inputs.faults = todays_faults();
    RecordSet ideal_with = ideal;
    ideal_with.inputs.faults.appended = true;
    EXPECT_NE(make_set(ideal).records, make_set(ideal_with).records);
}
#endif

}  // namespace
}  // namespace vibsim
