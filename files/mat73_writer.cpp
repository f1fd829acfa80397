// MATLAB 7.3 files, written with the HDF5 C library in MATLAB's own layout: an HDF5 file
// behind a 512-byte user block whose first 128 bytes are MATLAB's header; each variable a
// dataset with its MATLAB_class, its dimensions reversed (HDF5 is row-major, MATLAB
// column-major); a struct a group. Variables: `t` (1 × N), `records` (records × N, a row a
// record and one chunk a record, so that one record can be read alone), `labels` (a struct
// of columns, one row a record: numbers as doubles, whole numbers and categories' codes as
// int64), `label_units` (each label field's unit), `label_categories` (each category's names
// by its code 0, 1, ...: categorical(labels.zone, 0:3, cellstr(label_categories.zone))) and
// `settings` (every setting, the set's seed, the program's version, the units and the names
// of the fault columns).
//
// Texts are MATLAB char arrays (16-bit characters) and lists of texts char matrices, a row
// a text padded with spaces (cellstr gives the list): a cell array would be a set of
// references that GNU Octave, which reads a 7.3 file as plain HDF5, cannot follow. No object
// carries a time, so the same set gives the same bytes.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "hdf5_parts.h"
#include "label_spill.h"
#include "record_writers.h"

namespace vibsim {
namespace {

using namespace hdf5;

constexpr hsize_t kUserBlock = 512;

// The MATLAB class of a variable: a fixed-length ASCII text attribute, as MATLAB writes it.
bool put_class(hid_t object, const char* cls) {
    const hid_t t = H5Tcopy(H5T_C_S1);
    H5Tset_size(t, std::strlen(cls));
    const bool ok = put_attribute(object, "MATLAB_class", t, 0, cls);
    H5Tclose(t);
    return ok;
}

// A rows × columns matrix whose data are column-major, filled in blocks of consecutive rows:
// fill(first, count, buffer) puts rows [first, first + count) as a columns × count block,
// column-major; a block holds about 8 MB, so that a long set's column never stands in memory
// whole. (The stored bytes are those of one write of the whole matrix.) An empty one is stored
// as MATLAB does, its dimensions as the data and the attribute MATLAB_empty.
template <typename Fill>
bool put_matrix_by_blocks(hid_t parent, const char* name, hid_t type, const char* cls,
                          std::size_t rows, std::size_t columns, Fill fill) {
    const bool empty = rows == 0 || columns == 0;
    const std::uint64_t shape[2] = {rows, columns};
    const hsize_t dims[2] = {columns, rows}, two = 2;
    const hid_t space =
        empty ? H5Screate_simple(1, &two, nullptr) : H5Screate_simple(2, dims, nullptr);
    const hid_t plist = untimed(H5P_DATASET_CREATE);
    const hid_t stored = empty ? H5T_STD_U64LE : type;
    const hid_t set = H5Dcreate2(parent, name, stored, space, H5P_DEFAULT, plist, H5P_DEFAULT);
    H5Pclose(plist);
    H5Sclose(space);
    if (set < 0) return false;
    const unsigned char yes = 1;
    bool ok;
    if (empty) {
        ok = H5Dwrite(set, H5T_NATIVE_UINT64, H5S_ALL, H5S_ALL, H5P_DEFAULT, shape) >= 0 &&
             put_attribute(set, "MATLAB_empty", H5T_NATIVE_UINT8, 0, &yes);
    } else {
        const std::size_t size = H5Tget_size(type);
        const std::size_t block = std::max<std::size_t>(
            1, std::min(rows, (8u << 20) / std::max<std::size_t>(1, size * columns)));
        std::vector<unsigned char> buffer(block * columns * size);
        ok = true;
        for (std::size_t first = 0; ok && first < rows; first += block) {
            const std::size_t count = std::min(block, rows - first);
            const hsize_t start[2] = {0, first}, n[2] = {columns, count};
            ok = fill(first, count, buffer.data()) &&
                 write_block(set, type, 2, start, n, buffer.data());
        }
    }
    ok = ok && put_class(set, cls);
    if (ok && std::strcmp(cls, "char") == 0) {
        const int decode = 2;  // UTF-16 code units
        ok = put_attribute(set, "MATLAB_int_decode", H5T_NATIVE_INT, 0, &decode);
    }
    H5Dclose(set);
    return ok;
}

// The same from a column-major matrix in memory.
bool put_matrix(hid_t parent, const char* name, hid_t type, const char* cls, std::size_t rows,
                std::size_t columns, const void* data) {
    const std::size_t size = H5Tget_size(type);
    return put_matrix_by_blocks(parent, name, type, cls, rows, columns,
                                [&](std::size_t first, std::size_t count, void* out) {
                                    auto* to = static_cast<unsigned char*>(out);
                                    const auto* from = static_cast<const unsigned char*>(data);
                                    for (std::size_t c = 0; c < columns; ++c)
                                        std::memcpy(to + c * count * size,
                                                    from + (c * rows + first) * size, count * size);
                                    return true;
                                });
}

bool put_double(hid_t parent, const char* name, double v) {
    return put_matrix(parent, name, H5T_NATIVE_DOUBLE, "double", 1, 1, &v);
}

// Texts as the rows of a char matrix (one text: a 1 × length row).
bool put_chars(hid_t parent, const char* name, const std::vector<std::string>& rows) {
    std::size_t width = 0;
    const std::vector<char16_t> m = char_matrix(rows, &width);
    return put_matrix(parent, name, H5T_NATIVE_UINT16, "char", rows.size(), width, m.data());
}

// A 1 × 1 struct: a group whose MATLAB_fields attribute keeps the order of its fields.
hid_t open_struct(hid_t parent, const char* name, const std::vector<std::string>& fields) {
    const hid_t plist = untimed(H5P_GROUP_CREATE);
    const hid_t g = H5Gcreate2(parent, name, H5P_DEFAULT, plist, H5P_DEFAULT);
    H5Pclose(plist);
    if (g < 0) return g;
    std::vector<hvl_t> names;
    for (const std::string& f : fields) names.push_back({f.size(), const_cast<char*>(f.data())});
    const hid_t letter = H5Tcopy(H5T_C_S1);
    H5Tset_size(letter, 1);
    const hid_t list = H5Tvlen_create(letter);
    const bool ok = put_class(g, "struct") &&
                    put_attribute(g, "MATLAB_fields", list, names.size(), names.data());
    H5Tclose(list);
    H5Tclose(letter);
    if (!ok) H5Gclose(g);
    return ok ? g : -1;
}

class Mat73Writer final : public RecordWriter {
  public:
    Mat73Writer(OutputFile& file, const DatasetHeader& h)
        : RecordWriter(file), header_(h), n_(h.grid.size()) {}
    ~Mat73Writer() override { release(); }

    bool begin() {
        quiet();
        if (!file_.check_room(expected_size(DataFormat::Mat, header_, n_))) return false;
        const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
        H5Pset_file_locking(access, false, true);  // a file nobody else knows yet
        const hid_t creation = untimed(H5P_FILE_CREATE);
        H5Pset_userblock(creation, kUserBlock);
        file_id_ = H5Fcreate(file_.library_path().c_str(), H5F_ACC_TRUNC, creation, access);
        H5Pclose(creation);
        H5Pclose(access);
        if (file_id_ < 0) return failed();
        file_.hold_room();
        // The labels wait on the disk for the end, where MATLAB's layout puts them.
        spill_ =
            LabelSpill::beside(file_.library_path(), header_.realistic, header_.learning.size());
        if (!spill_) return fail_and_release();
        if (!put_matrix(file_id_, "t", H5T_NATIVE_DOUBLE, "double", 1, n_, header_.grid.data()))
            return fail_and_release();
        // records × N, a row a record: HDF5's N × records, whose chunk of N × 1 is a record's
        // samples in a row.
        const hsize_t records = static_cast<hsize_t>(header_.records);
        const hsize_t dims[2] = {n_, records}, chunk[2] = {n_, 1};
        const hid_t sample = header_.float32 ? H5T_NATIVE_FLOAT : H5T_NATIVE_DOUBLE;
        const char* cls = header_.float32 ? "single" : "double";
        // With channels records x channels x N: HDF5's N x channels x records, a chunk a
        // record's channel (the settings' `channels` name them).
        const hsize_t channels = header_.channels.size();
        const hsize_t dims3[3] = {n_, channels, records}, chunk3[3] = {n_, 1, 1};
        records_ = channels == 0 ? chunked(file_id_, "records", sample, 2, dims, chunk)
                                 : chunked(file_id_, "records", sample, 3, dims3, chunk3);
        if (records_ < 0 || !put_class(records_, cls)) return fail_and_release();
        if (!header_.components.empty()) {
            // The struct `components`: a records x N matrix a component.
            parts_group_ = open_struct(file_id_, "components", header_.components);
            if (parts_group_ < 0) return fail_and_release();
            for (const std::string& name : header_.components) {
                const hid_t d = chunked(parts_group_, name.c_str(), sample, 2, dims, chunk);
                if (d < 0) return fail_and_release();
                parts_.push_back(d);
                if (!put_class(d, cls)) return fail_and_release();
            }
        }
        return true;
    }

    bool add_components(const std::vector<std::vector<double>>& parts) override {
        quiet();
        if (!ok()) return false;
        if (!components_fit(parts, parts_.size(), n_, spill_->rows(), header_.records))
            return false;
        for (std::size_t c = 0; c < parts.size(); ++c)
            if (!put_row(parts_[c], parts[c].data())) return fail_and_release();
        return true;
    }

    bool add_channels(const std::vector<std::vector<double>>& channels,
                      const RecordLabel& label) override {
        quiet();
        if (!ok()) return false;
        bool fit = !channels.empty() && channels.size() == header_.channels.size() &&
                   spill_->rows() < header_.records;
        for (const std::vector<double>& c : channels) fit = fit && c.size() == n_;
        if (!fit) return file_.set_failure(EINVAL), false;
        for (std::size_t c = 0; c < channels.size(); ++c) {
            const hsize_t offset[3] = {0, c, static_cast<hsize_t>(spill_->rows())};
            const std::size_t size = write_record_chunk(records_, offset, channels[c].data(), n_,
                                                        header_.float32, singles_);
            if (size == 0) return fail_and_release();
            file_.library_wrote(size);
        }
        if (!spill_->add(label)) return file_.set_failure(spill_->error()), release(), false;
        return true;
    }

    bool add(const double* y, std::size_t n, const RecordLabel& label) override {
        quiet();
        if (!ok()) return false;
        if (n != n_ || spill_->rows() >= header_.records || !header_.channels.empty())
            return file_.set_failure(EINVAL), false;
        if (!put_row(records_, y)) return fail_and_release();
        if (!spill_->add(label)) return file_.set_failure(spill_->error()), release(), false;
        return true;
    }

    bool close() override {
        quiet();
        if (!ok()) return false;
        if (spill_->rows() != header_.records) return file_.set_failure(EINVAL), false;
        if (!write_labels() || !write_label_meanings() || !write_settings())
            return fail_and_release();
        if (!release()) return failed();
        return write_header() && file_.finish();
    }

  private:
    // Column rows() of an N x records dataset (the next record), one chunk.
    bool put_row(hid_t set, const double* y) {
        const hsize_t offset[2] = {0, static_cast<hsize_t>(spill_->rows())};
        const std::size_t size = write_record_chunk(set, offset, y, n_, header_.float32, singles_);
        if (size == 0) return false;
        file_.library_wrote(size);
        return true;
    }

    // The labels' struct, each column read back from the spill in blocks.
    bool write_labels() {
        LabelSpill& l = *spill_;
        const std::size_t m = static_cast<std::size_t>(l.rows());
        std::vector<std::string> fields{"index", "seed"};
        for (const LabelMeaning& c : meanings_) fields.push_back(c.name);
        if (header_.fault_columns) fields.emplace_back("faults");
        if (header_.realistic) fields.emplace_back("tacho");
        const hid_t g = open_struct(file_id_, "labels", fields);
        if (g < 0) return false;
        bool ok = put_matrix_by_blocks(g, "index", H5T_NATIVE_LLONG, "int64", m, 1,
                                       [&](std::size_t f, std::size_t n, void* out) {
                                           return l.index(f, n, static_cast<long long*>(out));
                                       }) &&
                  put_matrix_by_blocks(g, "seed", H5T_NATIVE_UINT64, "uint64", m, 1,
                                       [&](std::size_t f, std::size_t n, void* out) {
                                           return l.seed(f, n, static_cast<std::uint64_t*>(out));
                                       });
        std::vector<double> numbers;
        for (std::size_t i = 0; ok && i < meanings_.size(); ++i) {
            const LabelMeaning& c = meanings_[i];
            if (!c.whole && !c.category()) {
                ok = put_matrix_by_blocks(g, c.name.c_str(), H5T_NATIVE_DOUBLE, "double", m, 1,
                                          [&](std::size_t f, std::size_t n, void* out) {
                                              return l.values(i, f, n, static_cast<double*>(out));
                                          });
                continue;
            }
            ok = put_matrix_by_blocks(g, c.name.c_str(), H5T_NATIVE_LLONG, "int64", m, 1,
                                      [&](std::size_t f, std::size_t n, void* out) {
                                          numbers.resize(n);
                                          if (!l.values(i, f, n, numbers.data())) return false;
                                          auto* codes = static_cast<long long*>(out);
                                          for (std::size_t k = 0; k < n; ++k)
                                              codes[k] =
                                                  static_cast<long long>(c.coded(numbers[k]));
                                          return true;
                                      });
        }
        if (ok && header_.realistic)
            ok = put_matrix_by_blocks(g, "tacho", H5T_NATIVE_DOUBLE, "double", m, l.tacho_width(),
                                      [&](std::size_t f, std::size_t n, void* out) {
                                          return l.tacho(f, n, static_cast<double*>(out));
                                      });
        const std::vector<std::size_t> rows = fault_rows(header_);
        if (ok && header_.fault_columns)
            ok = put_matrix_by_blocks(g, "faults", H5T_NATIVE_UINT8, "uint8", m, rows.size(),
                                      [&](std::size_t f, std::size_t n, void* out) {
                                          return l.switches(f, n, rows,
                                                            static_cast<unsigned char*>(out));
                                      });
        H5Gclose(g);
        if (!ok && l.error()) errno = l.error();
        return ok;
    }

    // `label_units`: each label field's unit (a category has none); `label_categories`: each
    // category's names, a row a code (none when the set has no category).
    bool write_label_meanings() {
        std::vector<std::string> fields{"index", "seed"}, categories;
        for (const LabelMeaning& c : meanings_)
            (c.category() ? categories : fields).push_back(c.name);
        if (header_.realistic) fields.emplace_back("tacho");
        hid_t g = open_struct(file_id_, "label_units", fields);
        if (g < 0) return false;
        bool ok = put_chars(g, "index", {"1"}) && put_chars(g, "seed", {"1"}) &&
                  (!header_.realistic || put_chars(g, "tacho", {"s"}));
        for (const LabelMeaning& c : meanings_)
            if (ok && !c.category()) ok = put_chars(g, c.name.c_str(), {c.unit});
        H5Gclose(g);
        if (!ok || categories.empty()) return ok;
        g = open_struct(file_id_, "label_categories", categories);
        if (g < 0) return false;
        for (const LabelMeaning& c : meanings_)
            if (ok && c.category()) ok = put_chars(g, c.name.c_str(), c.categories);
        H5Gclose(g);
        return ok;
    }

    bool write_settings() {
        std::vector<std::string> fields;
        for (const Setting& s : header_.settings) fields.push_back(s.name);
        for (const char* extra : {"seed", "program", "version", "t_units", "records_units"})
            fields.emplace_back(extra);
        if (header_.fault_columns) fields.emplace_back("fault_names");
        const hid_t g = open_struct(file_id_, "settings", fields);
        if (g < 0) return false;
        bool ok = true;
        for (const Setting& s : header_.settings) {
            const char* name = s.name.c_str();
            // Numbers are doubles, as MATLAB takes a typed number.
            if (!ok) break;
            if (const auto* i = std::get_if<long long>(&s.value))
                ok = put_double(g, name, static_cast<double>(*i));
            else if (const auto* d = std::get_if<double>(&s.value))
                ok = put_double(g, name, *d);
            else if (const auto* t = std::get_if<std::string>(&s.value))
                ok = put_chars(g, name, {*t});
            else
                ok = put_chars(g, name, std::get<std::vector<std::string>>(s.value));
        }
        std::vector<std::string> names;
        for (const char* c : fault_columns(header_)) names.emplace_back(c);
        ok = ok && put_matrix(g, "seed", H5T_NATIVE_UINT64, "uint64", 1, 1, &header_.seed) &&
             put_chars(g, "program", {kProgram}) && put_chars(g, "version", {VIBSIM_VERSION}) &&
             put_chars(g, "t_units", {"s"}) &&
             put_chars(g, "records_units", {header_.record_unit}) &&
             (!header_.fault_columns || put_chars(g, "fault_names", names));
        H5Gclose(g);
        return ok;
    }

    // MATLAB's 128-byte header at the start of the user block: a text, the subsystem offset
    // (none: spaces), the version 0x0200 and the byte order mark "IM" (little-endian).
    bool write_header() {
        char h[128];
        std::memset(h, ' ', sizeof h);
        const std::string text =
            "MATLAB 7.3 MAT-file, Created by: VibSim " VIBSIM_VERSION ", HDF5 schema 1.00 .";
        std::memcpy(h, text.data(), std::min<std::size_t>(text.size(), 116));
        h[124] = 0x00;
        h[125] = 0x02;
        h[126] = 'I';
        h[127] = 'M';
        errno = 0;
        std::FILE* f = open_stream(file_.library_path(), "r+b");
        if (!f) return failed();
        const bool wrote = std::fwrite(h, 1, sizeof h, f) == sizeof h && std::fflush(f) == 0;
        const int e = errno;
        const bool closed = std::fclose(f) == 0;
        if (!wrote || !closed) return file_.set_failure(wrote ? errno : e), false;
        return true;
    }

    bool fail_and_release() {
        failed();
        release();
        return false;
    }

    bool release() {
        if (records_ >= 0) H5Dclose(records_), records_ = -1;
        for (const hid_t d : parts_) H5Dclose(d);
        parts_.clear();
        if (parts_group_ >= 0) H5Gclose(parts_group_), parts_group_ = -1;
        return close_file(&file_id_);
    }

    const DatasetHeader header_;
    const std::vector<LabelMeaning> meanings_ = label_meanings(header_);
    const std::size_t n_;
    hid_t file_id_ = -1, records_ = -1, parts_group_ = -1;
    std::vector<hid_t> parts_;           // a dataset a component
    std::vector<float> singles_;         // a row as floats
    std::unique_ptr<LabelSpill> spill_;  // the labels until the end
};

}  // namespace

std::unique_ptr<RecordWriter> open_mat73_writer(OutputFile& file, const DatasetHeader& header) {
    auto w = std::make_unique<Mat73Writer>(file, header);
    if (!w->begin()) return nullptr;
    return w;
}

}  // namespace vibsim
