#include "record_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "record_writers.h"
#include "row_writer.h"

namespace vibsim {

std::unique_ptr<RecordWriter> RecordWriter::open(DataFormat format, OutputFile& file,
                                                 const DatasetHeader& header) {
    errno = 0;
    switch (format) {
        case DataFormat::Hdf5:
            return open_hdf5_writer(file, header);
        case DataFormat::Mat:
            return open_mat_writer(file, header);
        case DataFormat::Wav:
            return open_wav_writer(file, header);
        case DataFormat::Csv:
            return open_csv_writer(file, header);
    }
    file.set_failure(EINVAL);
    return nullptr;
}

namespace {

// The CSV table record by record: the grid as row 0, then a row a record (the labels are
// not part of the table).
class CsvWriter final : public RecordWriter {
  public:
    CsvWriter(OutputFile& file, const DatasetHeader& h) : RecordWriter(file), rows_(file) {
        rows_.write_row(h.grid.data(), h.grid.size());
    }
    bool add(const double* y, std::size_t n, const RecordLabel&) override {
        return rows_.write_row(y, n);
    }
    bool close() override { return rows_.finish() && file_.finish(); }

  private:
    RowWriter rows_;
};

}  // namespace

std::unique_ptr<RecordWriter> open_csv_writer(OutputFile& file, const DatasetHeader& header) {
    auto w = std::make_unique<CsvWriter>(file, header);
    if (!file.ok()) return nullptr;
    return w;
}

bool RecordWriter::failed() {
    // The libraries report their own codes; the system's reason (a full disk, say) is what
    // errno holds after the failed write underneath.
    file_.set_failure(errno);
    return false;
}

std::vector<const char*> fault_columns() {
    std::vector<const char*> names;
    for (const FaultInfo& f : kFaultTable) names.push_back(f.name);
    return names;
}

unsigned long long expected_size(DataFormat format, const DatasetHeader& h, std::size_t samples) {
    // Measured on the files these libraries write (Debian 12: HDF5 1.10, matio 1.5, libsndfile
    // 1.2), rounded up: HDF5 about 18 KB of structures, the grid, and some 150 bytes of label
    // a record; matio's MATLAB 7.3 chunks a record in pieces of 4096 samples and adds up to a
    // third of the samples in chunk indexes; a WAV file is its header and comment and the
    // samples as 32-bit floats. An estimate must not fall short: HDF5 cannot survive a write
    // that fails on the way.
    const double records = static_cast<double>(h.records);
    const double n = static_cast<double>(samples);
    const double data = records * n * sizeof(double);
    const double grid = n * sizeof(double);
    double bytes = 0;
    switch (format) {
        case DataFormat::Hdf5:
            bytes = 1.002 * data + grid + 256.0 * records + (64u << 10);
            break;
        case DataFormat::Mat:
            bytes = 1.5 * data + grid + 1024.0 * records + (64u << 10);
            break;
        case DataFormat::Wav:
            bytes = n * sizeof(float) + (4u << 10);
            break;
        case DataFormat::Csv:
            break;
    }
    return static_cast<unsigned long long>(bytes);
}

double wav_scale(const double* y, std::size_t n) {
    double peak = 0;
    for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(y[i]));
    return peak > 0 ? 0.9 / peak : 1.0;
}

}  // namespace vibsim
