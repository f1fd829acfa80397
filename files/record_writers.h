#pragma once
// The writers behind RecordWriter::open, one per library.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "record_writer.h"

namespace vibsim {

// The HDF5 writer's labels go to the file in blocks of this many rows (a block's tacho pulses
// wait on the disk until then).
inline constexpr unsigned long long kHdf5LabelBlock = 4096;

std::unique_ptr<RecordWriter> open_hdf5_writer(OutputFile& file, const DatasetHeader& header);
std::unique_ptr<RecordWriter> open_mat73_writer(OutputFile& file, const DatasetHeader& header);
std::unique_ptr<RecordWriter> open_mat7_writer(OutputFile& file, const DatasetHeader& header);
std::unique_ptr<RecordWriter> open_wav_writer(OutputFile& file, const DatasetHeader& header,
                                              bool pcm24);
std::unique_ptr<RecordWriter> open_csv_writer(OutputFile& file, const DatasetHeader& header);

// The rows of the fault table a file's fault columns list (see DatasetHeader::faults), and
// their names.
std::vector<std::size_t> fault_rows(const DatasetHeader& header);
std::vector<const char*> fault_columns(const DatasetHeader& header);

// The labels of a set as the columns MATLAB keeps them in (a column a field, one row a
// record), so that struct2table(labels) is the table of the set.
struct LabelColumns {
    // learning: the names of a set built for learning's further columns (its labels'
    // `learning` values), after the others.
    LabelColumns(const std::vector<RecordLabel>& labels, bool realistic,
                 const std::vector<std::string>& learning,
                 const std::vector<std::size_t>& fault_rows);
    std::size_t rows;
    std::vector<long long> index;
    std::vector<std::uint64_t> seed;
    std::vector<std::string> names;       // label_columns(realistic)' names, then the learning ones
    std::vector<double> frequency;        // column i of `names` from i x rows
    std::vector<unsigned char> switches;  // rows x fault_rows, column-major: 0/1 a switch
    // The realistic machine's tacho: rows x the most pulses of a record, column-major, a
    // record's row padded with NaN after its last pulse (s).
    std::vector<double> tacho;
    std::size_t tacho_width = 0;
};

// Texts (UTF-8) as the rows of a MATLAB char matrix of UTF-16 characters, each padded with
// spaces to the longest (MATLAB's char() of a list); the matrix column-major, as MATLAB keeps
// it.
std::vector<char16_t> char_matrix(const std::vector<std::string>& rows, std::size_t* width);

}  // namespace vibsim
