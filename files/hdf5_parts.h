#pragma once
// The pieces of the HDF5 C library's use that the HDF5 and the MATLAB 7.3 writers share.
#include <hdf5.h>

#include <cerrno>
#include <vector>

namespace vibsim::hdf5 {

// The library prints its error stack by default; the writers say what failed in Czech.
void quiet();
// A variable-length UTF-8 text.
hid_t text_type();
// A scalar (count 0) or one-dimensional attribute of an object.
bool put_attribute(hid_t owner, const char* name, hid_t type, hsize_t count, const void* value);
bool put_text(hid_t owner, const char* name, const char* text);
bool put_texts(hid_t owner, const char* name, const std::vector<const char*>& texts);
// The creation properties of an object (H5P_FILE_CREATE for the root group, H5P_GROUP_CREATE,
// H5P_DATASET_CREATE): no times stamped into it, so that the same set gives the same bytes
// whenever it is written.
hid_t untimed(hid_t kind);
// A chunked dataset of fixed shape whose chunks are written whole, never filled first.
hid_t chunked(hid_t parent, const char* name, hid_t type, int rank, const hsize_t* dims,
              const hsize_t* chunk);
// Writes a block of a dataset: `count` elements from `start` in each dimension.
bool write_block(hid_t set, hid_t type, int rank, const hsize_t* start, const hsize_t* count,
                 const void* data);

// Writes a record of n samples as the one chunk at `offset` (a coordinate a dimension), past the
// library's cache: as doubles, or rounded to floats (through `singles`) for a single-precision
// set. The bytes written, or 0 on failure.
std::size_t write_record_chunk(hid_t set, const hsize_t* offset, const double* y, std::size_t n,
                               bool float32, std::vector<float>& singles);

// Closes an open file (and marks it closed); false when the library could not close it (its
// last metadata not written, say), errno then holding the system's reason.
bool close_file(hid_t* file);

}  // namespace vibsim::hdf5
