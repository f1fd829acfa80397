// Number formatting and writing of a batch table, in values per second.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "cycle.h"
#include "table_writer.h"

namespace {

// Twenty records of a cycle with every fault on, and their grid: real digits, not zeros.
vibsim::Table batch_table() {
    vibsim::CycleInputs in;
    in.fs = 51200;
    in.t_max = 1.0;
    in.faults = vibsim::FaultSwitches::all();
    vibsim::RandomSource rng(7);
    vibsim::Table table;
    for (int i = 0; i < 20; ++i) {
        vibsim::CycleResult r = vibsim::simulate_record(in, rng);
        if (i == 0) table.push_back(std::make_shared<const std::vector<double>>(r.t));
        table.push_back(std::make_shared<const std::vector<double>>(std::move(r.y)));
    }
    return table;
}

std::int64_t value_count(const vibsim::Table& table) {
    std::int64_t values = 0;
    for (const vibsim::Row& row : table) values += static_cast<std::int64_t>(row->size());
    return values;
}

// Formatting alone: the program's own table writer, its text handed to /dev/null (a device,
// written without a temporary or a sync), so that no disk takes part.
void csv_format(benchmark::State& state) {
    const vibsim::Table table = batch_table();
    for (auto _ : state) {
        const vibsim::WriteResult r = vibsim::write_table("/dev/null", table);
        if (!r.ok) state.SkipWithError(r.message.c_str());
    }
    state.SetItemsProcessed(state.iterations() * value_count(table));
}

// Formatting and writing a file through the program's own writer, its sync to the disk included;
// timed by the wall clock.
void csv_write(benchmark::State& state) {
    const vibsim::Table table = batch_table();
    const std::string path = (std::filesystem::temp_directory_path() / "vibsim_bench.csv").string();
    for (auto _ : state) {
        const vibsim::WriteResult r = vibsim::write_table(path, table);
        if (!r.ok) state.SkipWithError(r.message.c_str());
    }
    state.SetItemsProcessed(state.iterations() * value_count(table));
    std::filesystem::remove(path);
}

BENCHMARK(csv_format)->Name("CsvFormat/21x51200")->Unit(benchmark::kMillisecond);
BENCHMARK(csv_write)->Name("CsvWrite/21x51200")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
