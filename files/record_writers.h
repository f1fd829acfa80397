#pragma once
// The writers behind RecordWriter::open, one per library.
#include <memory>

#include "record_writer.h"

namespace vibsim {

std::unique_ptr<RecordWriter> open_hdf5_writer(OutputFile& file, const DatasetHeader& header);
std::unique_ptr<RecordWriter> open_mat_writer(OutputFile& file, const DatasetHeader& header);
std::unique_ptr<RecordWriter> open_wav_writer(OutputFile& file, const DatasetHeader& header);
std::unique_ptr<RecordWriter> open_csv_writer(OutputFile& file, const DatasetHeader& header);

// The names of the fault table's switches, the columns of every fault table in a file.
std::vector<const char*> fault_columns();

}  // namespace vibsim
