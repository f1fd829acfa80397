/*
 * Takes a table or data set from memory to a finished file. CSV goes through RowWriter, the other
 * formats through the RecordWriter for their container, and metadata through MetadataWriter.
 * Targets are replaced only by the commit after all writing has succeeded; on a failure the files
 * are discarded and the reason returned.
 */
#include "table_writer.h"

#include <cstdio>

#include "metadata_writer.h"
#include "record_writer.h"
#include "row_writer.h"

namespace vibsim {

namespace {

bool write_rows(OutputFile& file, const Table& table) {
    RowWriter writer(file);
    for (const Row& row : table)
        if (!writer.write_row(row->data(), row->size())) break;
    // Also reached after a refused row: finish() then returns false, so the break needs no flag of
    // its own.
    return writer.finish();
}

}  // namespace

WriteResult write_table(OutputFile& file, const Table& table) {
    // The commit is tried only once every row has been handed on.
    if (!write_rows(file, table) || !file.commit()) {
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

WriteResult write_dataset(OutputFile& file, const Dataset& data, OutputFile* metadata) {
    // Row 0 of the table is the time grid, so it becomes the header's grid and is not counted as a
    // record: 11 rows make 10 records.
    DatasetHeader header{data.seed,
                         data.fs,
                         data.settings,
                         static_cast<long long>(data.table.size()) - 1,
                         data.table.empty() ? std::vector<double>{} : *data.table.front(),
                         data.fault_columns};
    header.realistic = data.realistic;
    header.faults = data.faults;
    header.record_unit =
        record_unit(data.realistic ? MachineModel::Realistic : MachineModel::Ideal);
    // Row k has label k - 1. A row without one gets a default label with just its index: with two
    // labels, row 3 gets index 2.
    auto label_of = [&data](std::size_t k) {
        RecordLabel label;
        label.index = static_cast<long long>(k) - 1;
        return k - 1 < data.labels.size() ? data.labels[k - 1] : label;
    };
    bool ok = true;
    if (data.format == DataFormat::Csv) {
        ok = write_rows(file, data.table);
    } else {
        std::unique_ptr<RecordWriter> writer = RecordWriter::open(data.format, file, header);
        ok = writer != nullptr;
        for (std::size_t k = 1; ok && k < data.table.size(); ++k)
            ok = writer->add(data.table[k]->data(), data.table[k]->size(), label_of(k));
        ok = ok && writer->close();
    }
    // The metadata as the generator writes it for the same set.
    if (metadata) {
        // A format that holds a single record passes its samples to the metadata too; for the
        // others the pointer is null.
        const bool sound = !format_info(data.format).many_records;
        MetadataWriter labels(metadata);
        ok = ok && labels.begin(header, data.seed, std::nullopt);
        for (std::size_t k = 1; ok && k < data.table.size(); ++k)
            ok = labels.record(label_of(k), sound ? data.table[k].get() : nullptr);
        ok = ok && labels.end();
    }
    std::string error;
    // With metadata, both files are committed in one call, so that neither appears without the
    // other.
    if (ok && (metadata ? OutputFile::commit_together({&file, metadata}, &error) : file.commit()))
        return {true, {}};
    // The joint commit's own error comes first, then the metadata file's if that one failed,
    // otherwise the data file's. It is read before the files are discarded.
    const std::string why = !error.empty()                ? error
                            : metadata && !metadata->ok() ? metadata->failure()
                                                          : file.failure();
    file.discard();
    if (metadata) metadata->discard();
    return {false, why};
}

std::unique_ptr<OutputFile> open_for(DataFormat format, const std::string& path,
                                     std::string* error) {
    // A container is only reserved, since its library opens the file itself.
    return format == DataFormat::Csv ? OutputFile::open(path, error)
                                     : OutputFile::reserve(path, error);
}

std::string saved_line(const std::string& path) { return "Soubor " + path + " uložen."; }

void print_line(const std::string& line, bool to_stderr) {
    // Text and line break go out in one fwrite, so that lines from several threads do not mix.
    const std::string bytes = line + '\n';
    std::FILE* stream = to_stderr ? stderr : stdout;
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

}  // namespace vibsim
