/*
 * Wraps the HDF5 C calls for attributes, datasets, block and chunk writes, and closing a file.
 * Handles made for use inside a function are closed there, while a returned handle belongs to the
 * caller, who must close it. Failure comes back as a negative handle, false or 0.
 */
#include "hdf5_parts.h"

namespace vibsim::hdf5 {

void quiet() { H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr); }

hid_t text_type() {
    const hid_t t = H5Tcopy(H5T_C_S1);
    H5Tset_size(t, H5T_VARIABLE);
    H5Tset_cset(t, H5T_CSET_UTF8);
    return t;
}

bool put_attribute(hid_t owner, const char* name, hid_t type, hsize_t count, const void* value) {
    const hid_t space = count == 0 ? H5Screate(H5S_SCALAR) : H5Screate_simple(1, &count, nullptr);
    const hid_t a = H5Acreate2(owner, name, type, space, H5P_DEFAULT, H5P_DEFAULT);
    const bool ok = a >= 0 && H5Awrite(a, type, value) >= 0;
    if (a >= 0) H5Aclose(a);
    H5Sclose(space);
    return ok;
}

bool put_texts(hid_t owner, const char* name, const std::vector<const char*>& texts) {
    const hid_t t = text_type();
    const bool ok = put_attribute(owner, name, t, texts.size(), texts.data());
    H5Tclose(t);
    return ok;
}

bool put_text(hid_t owner, const char* name, const char* text) {
    const hid_t t = text_type();
    // An element of a variable-length string type is a char pointer, so the library is given the
    // address of the pointer, not the text.
    const bool ok = put_attribute(owner, name, t, 0, &text);
    H5Tclose(t);
    return ok;
}

hid_t untimed(hid_t kind) {
    const hid_t plist = H5Pcreate(kind);
    H5Pset_obj_track_times(plist, false);
    return plist;
}

hid_t chunked(hid_t parent, const char* name, hid_t type, int rank, const hsize_t* dims,
              const hsize_t* chunk) {
    const hid_t space = H5Screate_simple(rank, dims, nullptr);
    const hid_t plist = untimed(H5P_DATASET_CREATE);
    H5Pset_chunk(plist, rank, chunk);
    // Without a fill, elements that are never written read back as undefined values, so the caller
    // has to write the whole dataset.
    H5Pset_fill_time(plist, H5D_FILL_TIME_NEVER);
    const hid_t d = H5Dcreate2(parent, name, type, space, H5P_DEFAULT, plist, H5P_DEFAULT);
    H5Pclose(plist);
    H5Sclose(space);
    return d;
}

bool write_block(hid_t set, hid_t type, int rank, const hsize_t* start, const hsize_t* count,
                 const void* data) {
    // The selection is made on a copy of the dataset's space, and the data are read as one
    // contiguous block: start {4096, 0} with count {10, 3} takes 30 consecutive elements into rows
    // 4096 to 4105.
    const hid_t fspace = H5Dget_space(set);
    const hid_t mspace = H5Screate_simple(rank, count, nullptr);
    const bool ok =
        H5Sselect_hyperslab(fspace, H5S_SELECT_SET, start, nullptr, count, nullptr) >= 0 &&
        H5Dwrite(set, type, mspace, fspace, H5P_DEFAULT, data) >= 0;
    H5Sclose(mspace);
    H5Sclose(fspace);
    return ok;
}

std::size_t write_record_chunk(hid_t set, const hsize_t* offset, const double* y, std::size_t n,
                               bool float32, std::vector<float>& singles) {
    const void* bytes = y;
    std::size_t size = n * sizeof(double);
    if (float32) {
        singles.assign(y, y + n);
        bytes = singles.data();
        size = n * sizeof(float);
    }
    // The bytes are stored without type conversion, so float32 must agree with the dataset's type
    // and n must fill the chunk exactly.
    return H5Dwrite_chunk(set, H5P_DEFAULT, 0, offset, size, bytes) < 0 ? 0 : size;
}

bool close_file(hid_t* file) {
    if (*file < 0) return true;
    // Cleared first so that a stale errno is not taken for the reason of this failure. The handle
    // is reset even when closing fails, so a second call does nothing and returns true.
    errno = 0;
    const bool closed = H5Fclose(*file) >= 0;
    *file = -1;
    return closed;
}

}  // namespace vibsim::hdf5
