#include "record_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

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
            return open_mat73_writer(file, header);
        case DataFormat::Mat7:
#ifdef VIBSIM_MAT7
            return open_mat7_writer(file, header);
#else
            break;  // not in this build (no format name reaches it)
#endif
        case DataFormat::Wav:
            return open_wav_writer(file, header, false);
        case DataFormat::WavPcm24:
            return open_wav_writer(file, header, true);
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

bool RecordWriter::add_components(const std::vector<std::vector<double>>&) {
    return file_.set_failure(EINVAL), false;
}

bool RecordWriter::add_channels(const std::vector<std::vector<double>>&, const RecordLabel&) {
    return file_.set_failure(EINVAL), false;
}

bool RecordWriter::components_fit(const std::vector<std::vector<double>>& parts, std::size_t count,
                                  std::size_t n, long long written, long long records) {
    bool fit = parts.size() == count && written < records;
    for (const std::vector<double>& p : parts) fit = fit && p.size() == n;
    if (!fit) file_.set_failure(EINVAL);
    return fit;
}

bool RecordWriter::failed() {
    // The libraries report their own codes; the system's reason (a full disk, say) is what
    // errno holds after the failed write underneath.
    file_.set_failure(errno);
    return false;
}

std::vector<std::size_t> fault_rows(const DatasetHeader& header) {
    std::vector<std::size_t> rows;
    for (std::size_t k = 0; k < kFaultCount; ++k)
        if (k < kFrozenFaultRows || header.faults.*kFaultTable[k].flag) rows.push_back(k);
    return rows;
}

std::vector<const char*> fault_columns(const DatasetHeader& header) {
    std::vector<const char*> names;
    for (const std::size_t k : fault_rows(header)) names.push_back(kFaultTable[k].name);
    return names;
}

std::vector<LabelMeaning> label_meanings(const DatasetHeader& h) {
    std::vector<std::string> machines;
    for (const Setting& s : h.settings) {
        if (s.name != "machine") continue;
        if (const auto* one = std::get_if<std::string>(&s.value)) machines = {*one};
        if (const auto* list = std::get_if<std::vector<std::string>>(&s.value)) machines = *list;
    }
    return label_meanings(h.realistic, h.learning, machines, h.splits);
}

LabelColumns::LabelColumns(const std::vector<RecordLabel>& labels, bool realistic,
                           const std::vector<std::string>& learning,
                           const std::vector<std::size_t>& fault_rows)
    : rows(labels.size()), index(rows), seed(rows) {
    const std::vector<const LabelColumn*> columns = label_columns(realistic);
    for (const LabelColumn* c : columns) names.emplace_back(c->name);
    names.insert(names.end(), learning.begin(), learning.end());
    const std::size_t m = rows;
    frequency.assign(names.size() * m, 0.0);
    if (realistic) {
        for (const RecordLabel& l : labels) tacho_width = std::max(tacho_width, l.tacho.size());
        tacho.assign(m * tacho_width, std::numeric_limits<double>::quiet_NaN());
        for (std::size_t k = 0; k < m; ++k)
            for (std::size_t j = 0; j < labels[k].tacho.size(); ++j)
                tacho[j * m + k] = labels[k].tacho[j];
    }
    switches.assign(fault_rows.size() * m, 0);
    for (std::size_t k = 0; k < m; ++k) {
        const RecordLabel& l = labels[k];
        index[k] = l.index;
        seed[k] = l.seed;
        for (std::size_t i = 0; i < columns.size(); ++i)
            frequency[i * m + k] = l.*columns[i]->field;
        for (std::size_t i = 0; i < learning.size() && i < l.learning.size(); ++i)
            frequency[(columns.size() + i) * m + k] = l.learning[i];
        for (std::size_t j = 0; j < fault_rows.size(); ++j)
            switches[j * m + k] = l.faults.*kFaultTable[fault_rows[j]].flag ? 1 : 0;
    }
}

std::vector<char16_t> char_matrix(const std::vector<std::string>& rows, std::size_t* width) {
    std::size_t w = 0;
    // MATLAB's characters are UTF-16 code units; the texts are UTF-8 (names of a split's parts
    // or of machines may be Czech), of the Basic Multilingual Plane.
    std::vector<std::u16string> units;
    for (const std::string& r : rows) {
        std::u16string u;
        for (std::size_t i = 0; i < r.size();) {
            const auto b = static_cast<unsigned char>(r[i]);
            const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            char32_t c = length == 1   ? b
                         : length == 2 ? b & 0x1F
                         : length == 3 ? b & 0x0F
                                       : b & 0x07;
            for (std::size_t j = 1; j < length && i + j < r.size(); ++j)
                c = (c << 6) | (static_cast<unsigned char>(r[i + j]) & 0x3F);
            u.push_back(c > 0xFFFF ? u'?' : static_cast<char16_t>(c));
            i += length;
        }
        w = std::max(w, u.size());
        units.push_back(std::move(u));
    }
    std::vector<char16_t> m(rows.size() * w, u' ');
    for (std::size_t k = 0; k < rows.size(); ++k)
        for (std::size_t i = 0; i < units[k].size(); ++i) m[i * rows.size() + k] = units[k][i];
    *width = w;
    return m;
}

unsigned long long expected_size(DataFormat format, const DatasetHeader& h, std::size_t samples) {
    // Measured on the files these libraries write (Debian 12: HDF5 1.10, matio 1.5, libsndfile
    // 1.2), rounded up: HDF5 and MATLAB 7.3 (HDF5 laid out as MATLAB does, a record a chunk)
    // about 18 KB of structures, the grid, and some 150 bytes of label a record; MATLAB 7
    // compresses, and incompressible samples grow by zlib's few bytes a block; a WAV file is
    // its header and comment and the samples (4 or 3 bytes). An estimate must not fall short:
    // HDF5 cannot survive a write that fails on the way.
    const double records = static_cast<double>(h.records);
    const double n = static_cast<double>(samples);
    const double sample = h.float32 ? sizeof(float) : sizeof(double);
    // Each channel a record of its own (a chunk each), beside the components.
    const double rows =
        static_cast<double>(std::max<std::size_t>(h.channels.size(), 1) + h.components.size());
    const double data = records * n * sample * rows + 2048.0 * records * double(h.channels.size());
    const double grid = n * sizeof(double);
    // A realistic record's tacho pulses in the file, and in the scratch files beside it until
    // the close (HDF5: a block's; MATLAB 7.3: all of them, with every label).
    const double pulses = h.realistic ? 8.0 * h.most_pulses : 0.0;
    const double waiting = format == DataFormat::Hdf5
                               ? std::min(records, static_cast<double>(kHdf5LabelBlock)) * pulses
                               : records * (pulses + 256.0);
    // A record's label: its row of /labels and each column's own dataset (HDF5), its fields
    // (MATLAB), some 8 bytes a column each, and the library's index of their chunks.
    const double columns = static_cast<double>(label_meanings(h).size());
    const double label = 256.0 + 16.0 * columns;
    // HDF5's own structures: some 64 KB, and about 3 KB more for each column's dataset with its
    // dimension scale (measured: 2.6 KB).
    const double structures = (64u << 10) + 3072.0 * (columns + 4);
    double bytes = 0;
    switch (format) {
        case DataFormat::Hdf5:
        case DataFormat::Mat:
            bytes = 1.002 * data + grid + label * records + structures + records * pulses + waiting;
            break;
        case DataFormat::Mat7:
            bytes = 1.01 * (data + grid) + label * records + (64u << 10);
            break;
        case DataFormat::Wav:
            bytes = n * sizeof(float) + (4u << 10);
            break;
        case DataFormat::WavPcm24:
            bytes = n * 3 + (4u << 10);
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
