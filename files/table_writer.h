#pragma once
#include <memory>
#include <string>
#include <vector>

#include "batch.h"
#include "data_format.h"
#include "output_file.h"

namespace vibsim {

// A table of rows of doubles: row 0 a time grid, each further row one record. Rows are
// shared and never changed after they are made, so a table can be handed to another thread
// while the window keeps showing its last row.
using Row = std::shared_ptr<const std::vector<double>>;
using Table = std::vector<Row>;

struct WriteResult {
    bool ok = false;
    std::string message;  // UTF-8, Czech: what went wrong, for standard error and the status bar
};

// Writes the table as CSV text ("," between values, the platform's line break after every
// row) into an open file and puts the file in place; on any failure the target keeps what
// it held. Any thread.
WriteResult write_table(OutputFile& file, const Table& table);
// The same, opening path first.
WriteResult write_table(const std::string& path, const Table& table);

// A data set as the window saves it: the table, and for the binary containers the label of
// each record (row k + 1 has label k) and what the set was made with.
struct Dataset {
    DataFormat format = DataFormat::Csv;
    Table table;
    std::vector<RecordLabel> labels;
    std::uint64_t seed = 0;
    int fs = 0;
    std::vector<Setting> settings;
    bool fault_columns = true;  // false: no record's components named (an exercise)
    bool realistic = false;     // the realistic machine's label columns and tacho too
    // The set's switches, for which of the later rows of the fault table its file lists
    // (DatasetHeader::faults).
    FaultSwitches faults = FaultSwitches::all();
};

// Writes the data set into an open file (reserved, for a binary container) in its format and
// puts the file in place; on any failure the target keeps what it held. Any thread.
// With a metadata file, also the set's JSON metadata (MetadataWriter, as the generator writes
// it), and both files are put in place together, or neither.
WriteResult write_dataset(OutputFile& file, const Dataset& data, OutputFile* metadata = nullptr);
// Opens path for the format (OutputFile::open or reserve); on failure *error says why.
std::unique_ptr<OutputFile> open_for(DataFormat format, const std::string& path,
                                     std::string* error);

// The console line after a written file: "Soubor <path> uložen."
std::string saved_line(const std::string& path);

// Prints a line (UTF-8) to standard output or standard error and flushes it. Any thread.
void print_line(const std::string& line, bool to_stderr = false);

}  // namespace vibsim
