#include "table_writer.h"

#include <cstdio>

#include "record_writer.h"
#include "row_writer.h"

namespace vibsim {

WriteResult write_table(OutputFile& file, const Table& table) {
    RowWriter writer(file);
    for (const Row& row : table)
        if (!writer.write_row(row->data(), row->size())) break;
    if (!writer.finish() || !file.commit()) {
        file.discard();
        return {false, file.failure()};
    }
    return {true, {}};
}

WriteResult write_table(const std::string& path, const Table& table) {
    std::string error;
    std::unique_ptr<OutputFile> file = OutputFile::open(path, &error);
    if (!file) return {false, error};
    return write_table(*file, table);
}

WriteResult write_dataset(OutputFile& file, const Dataset& data) {
    if (data.format == DataFormat::Csv) return write_table(file, data.table);
    DatasetHeader header{data.seed,
                         data.fs,
                         data.settings,
                         static_cast<long long>(data.table.size()) - 1,
                         data.table.empty() ? std::vector<double>{} : *data.table.front(),
                         data.fault_columns};
    header.realistic = data.realistic;
    header.faults = data.faults;
    std::unique_ptr<RecordWriter> writer = RecordWriter::open(data.format, file, header);
    bool ok = writer != nullptr;
    for (std::size_t k = 1; ok && k < data.table.size(); ++k) {
        RecordLabel label;
        label.index = static_cast<long long>(k) - 1;
        const RecordLabel& l = k - 1 < data.labels.size() ? data.labels[k - 1] : label;
        ok = writer->add(data.table[k]->data(), data.table[k]->size(), l);
    }
    ok = ok && writer->close();
    writer.reset();
    if (!ok || !file.commit()) {
        file.discard();
        return {false, file.failure()};
    }
    return {true, {}};
}

std::unique_ptr<OutputFile> open_for(DataFormat format, const std::string& path,
                                     std::string* error) {
    return format == DataFormat::Csv ? OutputFile::open(path, error)
                                     : OutputFile::reserve(path, error);
}

std::string saved_line(const std::string& path) { return "Soubor " + path + " uložen."; }

void print_line(const std::string& line, bool to_stderr) {
    const std::string bytes = line + '\n';
    std::FILE* stream = to_stderr ? stderr : stdout;
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

}  // namespace vibsim
