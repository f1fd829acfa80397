// HDF5 through its C library: /t, /records (one chunk a record, so a reader can take one
// record alone; both with their unit in the attribute "units"), /labels (a compound table), /faults
// (records × switches of 0/1, the names in its attribute "names"), and the settings as attributes
// of the root. The file is also a netCDF-4 file as xarray and netCDF readers open it: `t`,
// `record` (each record's index) and `fault` (the fault columns' names) are dimension scales
// of the datasets along them, and each label column is a variable of its own along `record`
// (its unit in "units", a category's codes named by the CF attributes "flag_values" and
// "flag_meanings"); /labels keeps the same columns as one table for the readers before.
#include <hdf5.h>
#include <hdf5_hl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "hdf5_parts.h"
#include "record_writers.h"
#include "scratch_file.h"

namespace vibsim {
namespace {

using namespace hdf5;

// The labels are written in blocks of rows, so that a long set writes few small pieces.
constexpr hsize_t kLabelBlock = kHdf5LabelBlock;
// A block's tacho pulses wait on the disk and go to the file in pieces of about this many
// (a record at least), so that a block of long records does not hold them in memory.
constexpr std::size_t kPulsePiece = 1 << 17;

// The most columns a set built for learning adds (learning_columns).
constexpr std::size_t kMaxLearning = 16 + kFaultCount;

// A label's value: a number, or an integer (a whole number, a category's code).
union Cell {
    double number;
    long long whole;
};
// A label row in memory, room for every column; the file's rows hold only the set's own
// columns.
struct LabelRow {
    long long index;
    unsigned long long seed;
    Cell cell[std::size(kLabelFrequencies) + std::size(kRealisticLabels) + kMaxLearning];
};

bool integer(const LabelMeaning& m) { return m.whole || m.category(); }

// A category's codes 0, 1, ... as their names, in one word each (CF's flag_meanings).
std::string flag_meanings(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& name : names) {
        std::string word = name;
        std::replace(word.begin(), word.end(), ' ', '_');
        s += (s.empty() ? "" : " ") + word;
    }
    return s;
}

bool put_setting(hid_t owner, const Setting& s) {
    const char* name = s.name.c_str();
    if (const auto* v = std::get_if<long long>(&s.value))
        return put_attribute(owner, name, H5T_NATIVE_LLONG, 0, v);
    if (const auto* v = std::get_if<double>(&s.value))
        return put_attribute(owner, name, H5T_NATIVE_DOUBLE, 0, v);
    if (const auto* v = std::get_if<std::string>(&s.value))
        return put_text(owner, name, v->c_str());
    std::vector<const char*> texts;
    for (const std::string& e : std::get<std::vector<std::string>>(s.value))
        texts.push_back(e.c_str());
    // An empty list still has its one-dimensional shape.
    const hid_t t = text_type();
    const hsize_t count = texts.size();
    const hid_t space = H5Screate_simple(1, &count, nullptr);
    const hid_t a = H5Acreate2(owner, name, t, space, H5P_DEFAULT, H5P_DEFAULT);
    const bool ok = a >= 0 && (texts.empty() || H5Awrite(a, t, texts.data()) >= 0);
    if (a >= 0) H5Aclose(a);
    H5Sclose(space);
    H5Tclose(t);
    return ok;
}

class Hdf5Writer final : public RecordWriter {
  public:
    Hdf5Writer(OutputFile& file, const DatasetHeader& h)
        : RecordWriter(file),
          records_(static_cast<hsize_t>(h.records)),
          channels_(h.channels.size()),
          n_(h.grid.size()),
          fault_columns_(h.fault_columns),
          fault_rows_(fault_rows(h)),
          realistic_(h.realistic),
          float32_(h.float32),
          meanings_(label_meanings(h)) {}
    ~Hdf5Writer() override { release(); }

    bool begin(const DatasetHeader& h) {
        quiet();
        if (!file_.check_room(expected_size(DataFormat::Hdf5, h, n_))) return false;
        const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
        // Locks are of no use to a file nobody else knows yet, and some file systems
        // refuse them.
        H5Pset_file_locking(access, false, true);
        const hid_t creation = untimed(H5P_FILE_CREATE);  // the root group's
        file_id_ = H5Fcreate(file_.library_path().c_str(), H5F_ACC_TRUNC, creation, access);
        H5Pclose(creation);
        H5Pclose(access);
        if (file_id_ < 0) return failed();
        file_.hold_room();

        const std::uint64_t seed = h.seed;
        if (!put_text(file_id_, "program", kProgram) ||
            !put_text(file_id_, "version", VIBSIM_VERSION) ||
            !put_attribute(file_id_, "seed", H5T_NATIVE_UINT64, 0, &seed))
            return failed();
        for (const Setting& s : h.settings)
            if (!put_setting(file_id_, s)) return failed();

        const hsize_t n = n_;
        const hid_t space = H5Screate_simple(1, &n, nullptr);
        const hid_t grid_plist = untimed(H5P_DATASET_CREATE);
        grid_ = H5Dcreate2(file_id_, "t", H5T_NATIVE_DOUBLE, space, H5P_DEFAULT, grid_plist,
                           H5P_DEFAULT);
        H5Pclose(grid_plist);
        H5Sclose(space);
        const bool grid_ok =
            grid_ >= 0 &&
            H5Dwrite(grid_, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, h.grid.data()) >= 0 &&
            put_text(grid_, "units", "s") && H5DSset_scale(grid_, "t") >= 0;
        if (!grid_ok) return failed();
        // Each record's index along the records' first dimension.
        const hsize_t block = std::min(records_, kLabelBlock);
        record_ = chunked(file_id_, "record", H5T_NATIVE_LLONG, 1, &records_, &block);
        if (record_ < 0 || H5DSset_scale(record_, "record") < 0) return failed();

        const hsize_t dims[2] = {records_, n_}, chunk[2] = {1, n_};
        const hid_t sample = h.float32 ? H5T_NATIVE_FLOAT : H5T_NATIVE_DOUBLE;
        if (channels_ == 0) {
            data_ = chunked(file_id_, "records", sample, 2, dims, chunk);
            if (data_ < 0 || !put_text(data_, "units", h.record_unit.c_str()) || !along_grid(data_))
                return failed();
        } else if (!begin_channels(h, sample)) {
            return failed();
        }
        if (!h.components.empty()) {
            // A dataset a component in the group "components", shaped as the records.
            const hid_t plist = untimed(H5P_GROUP_CREATE);
            parts_group_ = H5Gcreate2(file_id_, "components", H5P_DEFAULT, plist, H5P_DEFAULT);
            H5Pclose(plist);
            // Its attribute "names" keeps the order of the sum (HDF5 lists members by name).
            std::vector<const char*> order;
            for (const std::string& name : h.components) order.push_back(name.c_str());
            if (parts_group_ < 0 || !put_texts(parts_group_, "names", order)) return failed();
            for (const std::string& name : h.components) {
                const hid_t d = chunked(parts_group_, name.c_str(), sample, 2, dims, chunk);
                if (d < 0) return failed();
                parts_.push_back(d);
                if (!put_text(d, "units", h.record_unit.c_str()) || !along_grid(d)) return failed();
            }
        }

        if (!begin_labels(block)) return failed();
        if (realistic_) {
            // A record's tacho pulses (s): as many as its shaft turned, a list each.
            // (A variable-length dataset keeps its fill value: chunked() writes none.)
            tacho_type_ = H5Tvlen_create(H5T_NATIVE_DOUBLE);
            const hid_t list_space = H5Screate_simple(1, &records_, nullptr);
            const hid_t plist = untimed(H5P_DATASET_CREATE);
            H5Pset_chunk(plist, 1, &block);
            tacho_ = H5Dcreate2(file_id_, "tacho", tacho_type_, list_space, H5P_DEFAULT, plist,
                                H5P_DEFAULT);
            H5Pclose(plist);
            H5Sclose(list_space);
            if (tacho_ < 0 || !put_text(tacho_, "units", "s") ||
                H5DSattach_scale(tacho_, record_, 0) < 0)
                return failed();
            pulses_ = ScratchFile::beside(file_.library_path());
            if (!pulses_) return failed();
        }
        if (!fault_columns_) return true;
        std::vector<const char*> columns;
        for (const std::size_t k : fault_rows_) columns.push_back(kFaultTable[k].name);
        const hsize_t fdims[2] = {records_, columns.size()}, fchunk[2] = {block, columns.size()};
        faults_ = chunked(file_id_, "faults", H5T_NATIVE_UINT8, 2, fdims, fchunk);
        if (faults_ < 0 || !put_texts(faults_, "names", columns) ||
            H5DSattach_scale(faults_, record_, 0) < 0)
            return failed();
        // The fault columns' names as the coordinate of the second dimension.
        const hsize_t count = columns.size();
        const hid_t names_space = H5Screate_simple(1, &count, nullptr);
        const hid_t text = text_type(), plist = untimed(H5P_DATASET_CREATE);
        const hid_t names =
            H5Dcreate2(file_id_, "fault", text, names_space, H5P_DEFAULT, plist, H5P_DEFAULT);
        const bool named =
            names >= 0 &&
            H5Dwrite(names, text, H5S_ALL, H5S_ALL, H5P_DEFAULT, columns.data()) >= 0 &&
            H5DSset_scale(names, "fault") >= 0 && H5DSattach_scale(faults_, names, 1) >= 0;
        if (names >= 0) H5Dclose(names);
        H5Pclose(plist);
        H5Tclose(text);
        H5Sclose(names_space);
        return named || failed();
    }

    bool add(const double* y, std::size_t n, const RecordLabel& label) override {
        quiet();
        if (!ok()) return false;
        if (n != n_ || written_ >= records_ || channels_ > 0)
            return file_.set_failure(EINVAL), false;
        // A record is one chunk: it goes to the file as it is, past the library's cache.
        if (!put_row(data_, y)) return fail_and_release();
        return labelled(label);
    }

    bool add_channels(const std::vector<std::vector<double>>& channels,
                      const RecordLabel& label) override {
        quiet();
        if (!ok()) return false;
        bool fit = channels.size() == channels_ && channels_ > 0 && written_ < records_;
        for (const std::vector<double>& c : channels) fit = fit && c.size() == n_;
        if (!fit) return file_.set_failure(EINVAL), false;
        // A channel of a record is one chunk.
        for (std::size_t c = 0; c < channels.size(); ++c) {
            const hsize_t offset[3] = {written_, c, 0};
            const std::size_t size =
                write_record_chunk(data_, offset, channels[c].data(), n_, float32_, singles_);
            if (size == 0) return fail_and_release();
            file_.library_wrote(size);
        }
        return labelled(label);
    }

    bool close() override {
        quiet();
        if (!ok()) return false;
        if (written_ != records_) return file_.set_failure(EINVAL), false;
        if (!flush_labels()) return fail_and_release();
        if (!release()) return failed();
        return file_.finish();
    }

    bool add_components(const std::vector<std::vector<double>>& parts) override {
        quiet();
        if (!ok()) return false;
        if (!components_fit(parts, parts_.size(), n_, static_cast<long long>(written_),
                            static_cast<long long>(records_)))
            return false;
        for (std::size_t c = 0; c < parts.size(); ++c)
            if (!put_row(parts_[c], parts[c].data())) return fail_and_release();
        return true;
    }

  private:
    // The records as record x channel x t, the channels' names the coordinate "channel" (its
    // attribute "units" each one's unit, "long_name" each one's Czech description).
    bool begin_channels(const DatasetHeader& h, hid_t sample) {
        const hsize_t dims[3] = {records_, channels_, n_}, chunk[3] = {1, 1, n_};
        data_ = chunked(file_id_, "records", sample, 3, dims, chunk);
        if (data_ < 0 || !put_text(data_, "units", h.record_unit.c_str())) return false;
        std::vector<const char*> names, units, described;
        for (const ChannelId c : h.channels) {
            names.push_back(channel_info(c).name);
            units.push_back(channel_unit(c, h.model));
            described.push_back(channel_info(c).czech);
        }
        const hsize_t count = channels_;
        const hid_t space = H5Screate_simple(1, &count, nullptr);
        const hid_t text = text_type(), plist = untimed(H5P_DATASET_CREATE);
        const hid_t set =
            H5Dcreate2(file_id_, "channel", text, space, H5P_DEFAULT, plist, H5P_DEFAULT);
        const bool named =
            set >= 0 && H5Dwrite(set, text, H5S_ALL, H5S_ALL, H5P_DEFAULT, names.data()) >= 0 &&
            put_texts(set, "units", units) && put_texts(set, "long_name", described) &&
            H5DSset_scale(set, "channel") >= 0 && H5DSattach_scale(data_, record_, 0) >= 0 &&
            H5DSattach_scale(data_, set, 1) >= 0 && H5DSattach_scale(data_, grid_, 2) >= 0;
        if (set >= 0) H5Dclose(set);
        H5Pclose(plist);
        H5Tclose(text);
        H5Sclose(space);
        return named;
    }

    // What follows a record's samples: its label's row, its tacho, its switches.
    bool labelled(const RecordLabel& label) {
        ++written_;
        LabelRow row{label.index, label.seed, {}};
        for (std::size_t i = 0; i < meanings_.size(); ++i) {
            const double coded = meanings_[i].coded(column_value(label, columns_, i));
            if (integer(meanings_[i]))
                row.cell[i].whole = static_cast<long long>(coded);
            else
                row.cell[i].number = coded;
        }
        rows_.push_back(row);
        if (realistic_) {
            counts_.push_back(label.tacho.size());
            if (!pulses_->append(label.tacho.data(), label.tacho.size() * sizeof(double)))
                return file_.set_failure(pulses_->error()), release(), false;
        }
        if (fault_columns_)
            for (const std::size_t k : fault_rows_)
                switches_.push_back(label.faults.*kFaultTable[k].flag ? 1 : 0);
        return rows_.size() < kLabelBlock || flush_labels() || fail_and_release();
    }

    // A dataset shaped as the records along the dimensions `record` and `t`.
    bool along_grid(hid_t set) {
        return H5DSattach_scale(set, record_, 0) >= 0 && H5DSattach_scale(set, grid_, 1) >= 0;
    }

    // The labels' table, /labels (its members' units in its attribute "units", none for a
    // category), and a dataset a column beside it.
    bool begin_labels(hsize_t block) {
        // The same members in memory (a LabelRow) and in the file (packed, the set's columns).
        if (meanings_.size() > std::size(LabelRow{}.cell)) return file_.set_failure(EINVAL), false;
        const std::size_t packed = offsetof(LabelRow, cell) + meanings_.size() * sizeof(Cell);
        label_type_ = H5Tcreate(H5T_COMPOUND, sizeof(LabelRow));
        const hid_t file_type = H5Tcreate(H5T_COMPOUND, packed);
        std::vector<const char*> units{"1", "1"};
        for (const hid_t type : {label_type_, file_type}) {
            H5Tinsert(type, "index", offsetof(LabelRow, index), H5T_NATIVE_LLONG);
            H5Tinsert(type, "seed", offsetof(LabelRow, seed), H5T_NATIVE_ULLONG);
            for (std::size_t i = 0; i < meanings_.size(); ++i)
                H5Tinsert(type, meanings_[i].name.c_str(),
                          offsetof(LabelRow, cell) + i * sizeof(Cell), member_type(meanings_[i]));
        }
        for (const LabelMeaning& m : meanings_) units.push_back(m.unit.c_str());
        labels_ = chunked(file_id_, "labels", file_type, 1, &records_, &block);
        H5Tclose(file_type);
        if (labels_ < 0 || !put_texts(labels_, "units", units) ||
            H5DSattach_scale(labels_, record_, 0) < 0)
            return false;
        for (const LabelMeaning& m : meanings_) {
            const hid_t d =
                chunked(file_id_, m.name.c_str(), integer(m) ? H5T_NATIVE_LLONG : H5T_NATIVE_DOUBLE,
                        1, &records_, &block);
            if (d < 0) return false;
            column_sets_.push_back(d);
            bool ok = H5DSattach_scale(d, record_, 0) >= 0;
            if (m.category()) {
                std::vector<long long> codes(m.categories.size());
                for (std::size_t k = 0; k < codes.size(); ++k) codes[k] = static_cast<long long>(k);
                ok =
                    ok &&
                    put_attribute(d, "flag_values", H5T_NATIVE_LLONG, codes.size(), codes.data()) &&
                    put_text(d, "flag_meanings", flag_meanings(m.categories).c_str());
            } else {
                ok = ok && put_text(d, "units", m.unit.c_str());
            }
            if (!ok) return false;
        }
        return true;
    }

    // A label member's type: a category an enumeration of its names (its codes 0, 1, ...), a
    // whole number a 64-bit integer, any other a double.
    hid_t member_type(const LabelMeaning& m) {
        if (m.whole) return H5T_NATIVE_LLONG;
        if (!m.category()) return H5T_NATIVE_DOUBLE;
        const hid_t e = H5Tenum_create(H5T_NATIVE_LLONG);
        for (std::size_t k = 0; k < m.categories.size(); ++k) {
            const long long code = static_cast<long long>(k);
            H5Tenum_insert(e, m.categories[k].c_str(), &code);
        }
        enum_types_.push_back(e);
        return e;
    }

    // Row written_ of a records-shaped dataset, one chunk, as doubles or as floats.
    bool put_row(hid_t set, const double* y) {
        const hsize_t offset[2] = {written_, 0};
        const std::size_t size = write_record_chunk(set, offset, y, n_, float32_, singles_);
        if (size == 0) return false;
        file_.library_wrote(size);
        return true;
    }

    bool flush_labels() {
        if (rows_.empty()) return true;
        const hsize_t count = rows_.size(), start = written_ - count;
        const hsize_t columns = switches_.size() / rows_.size();
        bool ok = write_block(labels_, label_type_, 1, &start, &count, rows_.data());
        std::vector<Cell> column(rows_.size());
        for (std::size_t k = 0; k < rows_.size(); ++k) column[k].whole = rows_[k].index;
        ok = ok && write_block(record_, H5T_NATIVE_LLONG, 1, &start, &count, column.data());
        for (std::size_t i = 0; ok && i < column_sets_.size(); ++i) {
            for (std::size_t k = 0; k < rows_.size(); ++k) column[k] = rows_[k].cell[i];
            ok = write_block(column_sets_[i],
                             integer(meanings_[i]) ? H5T_NATIVE_LLONG : H5T_NATIVE_DOUBLE, 1,
                             &start, &count, column.data());
        }
        const hsize_t fstart[2] = {start, 0}, fcount[2] = {count, columns};
        bool ok2 = ok && (!fault_columns_ || write_block(faults_, H5T_NATIVE_UINT8, 2, fstart,
                                                         fcount, switches_.data()));
        if (ok2 && realistic_) ok2 = flush_tacho(start);
        rows_.clear();
        switches_.clear();
        return ok2;
    }

    // The block's tacho lists from `start`, read back from the disk in pieces of records.
    bool flush_tacho(hsize_t start) {
        std::uint64_t at = 0;
        std::vector<double> pulses;
        std::vector<hvl_t> lists;
        bool ok = true;
        for (std::size_t first = 0; ok && first < counts_.size();) {
            std::size_t last = first, total = 0;
            while (last < counts_.size() && (last == first || total + counts_[last] <= kPulsePiece))
                total += counts_[last++];
            pulses.resize(total);
            ok = total == 0 ||
                 pulses_->read(at * sizeof(double), pulses.data(), total * sizeof(double));
            if (!ok) {
                errno = pulses_->error();
                break;
            }
            lists.clear();
            for (std::size_t k = first, used = 0; k < last; used += counts_[k++])
                lists.push_back({counts_[k], pulses.data() + used});
            const hsize_t from = start + first, count = last - first;
            ok = write_block(tacho_, tacho_type_, 1, &from, &count, lists.data());
            at += total;
            first = last;
        }
        counts_.clear();
        // The next block's pulses start the scratch file again.
        if (ok) {
            pulses_ = ScratchFile::beside(file_.library_path());
            ok = pulses_ != nullptr;
        }
        return ok;
    }

    bool fail_and_release() {
        failed();
        release();
        return false;
    }

    // Closes what is open; false when the file could not be closed (its last metadata not
    // written, say).
    bool release() {
        for (hid_t* d : {&data_, &labels_, &faults_, &tacho_, &grid_, &record_})
            if (*d >= 0) H5Dclose(*d), *d = -1;
        for (const hid_t d : parts_) H5Dclose(d);
        parts_.clear();
        for (const hid_t d : column_sets_) H5Dclose(d);
        column_sets_.clear();
        for (const hid_t t : enum_types_) H5Tclose(t);
        enum_types_.clear();
        if (parts_group_ >= 0) H5Gclose(parts_group_), parts_group_ = -1;
        for (hid_t* t : {&label_type_, &tacho_type_})
            if (*t >= 0) H5Tclose(*t), *t = -1;
        return close_file(&file_id_);
    }

    const hsize_t records_;
    const hsize_t channels_;  // 0: records of one channel, record x t
    const std::size_t n_;
    hid_t file_id_ = -1, data_ = -1, labels_ = -1, faults_ = -1, label_type_ = -1;
    hid_t tacho_ = -1, tacho_type_ = -1, grid_ = -1, record_ = -1;
    const bool fault_columns_;
    const std::vector<std::size_t> fault_rows_;  // the table's rows its fault columns list
    const bool realistic_;
    const bool float32_;
    hid_t parts_group_ = -1;
    std::vector<hid_t> parts_;    // a dataset a component
    std::vector<float> singles_;  // a row as floats
    const std::vector<const LabelColumn*> columns_ = label_columns(realistic_);
    const std::vector<LabelMeaning> meanings_;  // columns_, then the learning ones
    std::vector<hid_t> column_sets_;            // a dataset a label column
    std::vector<hid_t> enum_types_;             // the categories' types in /labels
    std::unique_ptr<ScratchFile> pulses_;       // the block's tacho pulses, with rows_
    std::vector<std::size_t> counts_;           // and each record's count of them
    hsize_t written_ = 0;
    std::vector<LabelRow> rows_;
    std::vector<unsigned char> switches_;
};

}  // namespace

std::unique_ptr<RecordWriter> open_hdf5_writer(OutputFile& file, const DatasetHeader& header) {
    auto w = std::make_unique<Hdf5Writer>(file, header);
    if (!w->begin(header)) return nullptr;
    return w;
}

}  // namespace vibsim
