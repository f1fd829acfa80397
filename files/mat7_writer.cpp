// MATLAB 7 files (the level-5 format) through matio, which GNU Octave's load and SciPy's
// loadmat read whole: the variables of the 7.3 file, `t` (1 × N), `records` (records × N, a
// row a record), `labels` (a struct of columns, one row a record, so that struct2table(labels)
// is the table of the set; whole numbers and categories' codes as int64), `label_units`,
// `label_categories` (each category's names as a cell array, by its code 0, 1, ...: ready for
// categorical(labels.zone, 0:3, label_categories.zone)) and `settings` (every setting, the
// set's seed, the program's version, the units and the names of the fault columns as a cell
// array). A level-5 variable is written whole and column by column, so the records are
// gathered into the matrix as they come (a set is at most 2 GB, checked before it starts).
// Nothing is compressed: zlib at some 25 MB/s saved a few per cent of these numbers' bytes
// and made the file many times slower to write than its HDF5 twin.
#include <matio.h>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "record_writers.h"

namespace vibsim {
namespace {

// matio prints its warnings and errors; the writer says what failed in Czech.
void silent_log(int, char*) {}

// A variable that points to data it does not own (a struct's field has no name).
matvar_t* variable(const char* name, matio_classes cls, matio_types type, std::size_t rows,
                   std::size_t columns, const void* data) {
    std::size_t dims[2] = {rows, columns};
    return Mat_VarCreate(name, cls, type, 2, dims, const_cast<void*>(data), MAT_F_DONT_COPY_DATA);
}

matvar_t* text(const std::string& s) {
    return variable(nullptr, MAT_C_CHAR, MAT_T_UTF8, 1, s.size(), s.data());
}

// A 1 × n cell array of texts.
matvar_t* texts(const std::vector<std::string>& list) {
    std::size_t dims[2] = {1, list.size()};
    matvar_t* cell = Mat_VarCreate(nullptr, MAT_C_CELL, MAT_T_CELL, 2, dims, nullptr, 0);
    for (std::size_t i = 0; i < list.size(); ++i)
        Mat_VarSetCell(cell, static_cast<int>(i), text(list[i]));
    return cell;
}

// A records × N matrix gathered column-major, as MATLAB keeps it, from its rows as they come:
// a few rows at a time, so that their transpose walks the matrix in runs of consecutive
// elements rather than a cache line an element. Its memory is taken as the rows fill it, never
// zeroed first.
class ColumnMajor {
  public:
    ColumnMajor(std::size_t rows, std::size_t columns)
        : m_(rows), n_(columns), data_(huge_pages(rows * columns)) {}
    void add(const double* y) {
        block_.insert(block_.end(), y, y + n_);
        if (block_.size() >= kBlock * n_) flush();
    }
    const double* finish() {
        flush();
        return data_.get();
    }
    std::size_t size() const { return m_ * n_; }
    void release() { data_.reset(), std::vector<double>().swap(block_); }

  private:
    static constexpr std::size_t kBlock = 32;
    void flush() {
        const std::size_t b = block_.size() / n_;
        for (std::size_t i = 0; i < n_; ++i) {
            double* to = data_.get() + i * m_ + done_;
            for (std::size_t r = 0; r < b; ++r) to[r] = block_[r * n_ + i];
        }
        done_ += b;
        block_.clear();
    }
    // Memory in pages of 2 MB where the system gives them: a column of the matrix lies on
    // another 4 KB page than the next, and both the transpose and the file's write walk them.
    struct Free {
        void operator()(double* p) const { std::free(p); }
    };
    static double* huge_pages(std::size_t count) {
        constexpr std::size_t kHuge = 2u << 20;
        const std::size_t bytes = (count * sizeof(double) + kHuge - 1) / kHuge * kHuge;
        void* p = std::aligned_alloc(kHuge, std::max(bytes, kHuge));
        if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        madvise(p, bytes, MADV_HUGEPAGE);
#endif
        return static_cast<double*>(p);
    }
    std::size_t m_, n_, done_ = 0;
    std::unique_ptr<double[], Free> data_;
    std::vector<double> block_;  // the rows not yet in the matrix, row-major
};

class MatWriter final : public RecordWriter {
  public:
    MatWriter(OutputFile& file, const DatasetHeader& h)
        : RecordWriter(file),
          header_(h),
          n_(h.grid.size()),
          channels_(h.channels.size()),
          width_(n_ * std::max<std::size_t>(channels_, 1)) {}
    ~MatWriter() override { release(); }

    bool begin() {
        Mat_LogInitFunc("vibsim", silent_log);
        if (!fits_mat7(header_.records, width_)) return file_.set_failure(EFBIG), false;
        if (!file_.check_room(expected_size(DataFormat::Mat7, header_, n_))) return false;
        // A header of our own: matio's default states the time of writing, and the same set
        // gives the same bytes.
        const std::string note = "MATLAB 5.0 MAT-file, Created by: VibSim " VIBSIM_VERSION;
        mat_ = Mat_CreateVer(file_.library_path().c_str(), note.c_str(), MAT_FT_MAT5);
        if (!mat_) return failed();
        file_.hold_room();
        const auto records = static_cast<std::size_t>(header_.records);
        // Records x channels x N, column-major, is a records x (channels N) matrix whose
        // column c + channels i is channel c's sample i.
        rows_ = std::make_unique<ColumnMajor>(records, width_);
        for (std::size_t c = 0; c < header_.components.size(); ++c)
            parts_.emplace_back(records, n_);
        return write(variable("t", MAT_C_DOUBLE, MAT_T_DOUBLE, 1, n_, header_.grid.data()));
    }

    bool add(const double* y, std::size_t n, const RecordLabel& label) override {
        if (!ok()) return false;
        if (n != n_ || static_cast<long long>(labels_.size()) >= header_.records || channels_ > 0)
            return file_.set_failure(EINVAL), false;
        rows_->add(y);
        labels_.push_back(label);
        return true;
    }

    bool add_channels(const std::vector<std::vector<double>>& channels,
                      const RecordLabel& label) override {
        if (!ok()) return false;
        bool fit = channels_ > 0 && channels.size() == channels_ &&
                   static_cast<long long>(labels_.size()) < header_.records;
        for (const std::vector<double>& c : channels) fit = fit && c.size() == n_;
        if (!fit) return file_.set_failure(EINVAL), false;
        interleaved_.resize(width_);
        for (std::size_t c = 0; c < channels_; ++c)
            for (std::size_t i = 0; i < n_; ++i) interleaved_[c + channels_ * i] = channels[c][i];
        rows_->add(interleaved_.data());
        labels_.push_back(label);
        return true;
    }

    bool add_components(const std::vector<std::vector<double>>& parts) override {
        if (!ok()) return false;
        if (!components_fit(parts, parts_.size(), n_, static_cast<long long>(labels_.size()),
                            header_.records))
            return false;
        for (std::size_t c = 0; c < parts.size(); ++c) parts_[c].add(parts[c].data());
        return true;
    }

    bool close() override {
        if (!ok()) return false;
        if (static_cast<long long>(labels_.size()) != header_.records)
            return file_.set_failure(EINVAL), false;
        if (!write(matrix("records", *rows_, nullptr, channels_))) return false;
        rows_.reset();
        if (!parts_.empty()) {
            // The struct `components`: a records x N matrix a component.
            std::vector<const char*> fields;
            for (const std::string& name : header_.components) fields.push_back(name.c_str());
            fields.push_back(nullptr);
            std::size_t dims[2] = {1, 1};
            matvar_t* s = Mat_VarCreateStruct2("components", 2, dims, fields.data());
            singles_parts_.resize(parts_.size());
            for (std::size_t c = 0; c < parts_.size(); ++c)
                Mat_VarSetStructFieldByName(s, header_.components[c].c_str(), 0,
                                            matrix(nullptr, parts_[c], &singles_parts_[c]));
            if (!write(s)) return false;
            std::vector<ColumnMajor>().swap(parts_);
            std::vector<std::vector<float>>().swap(singles_parts_);
        }
        if (!write(labels()) || !write(label_units())) return false;
        if (has_category() && !write(label_categories())) return false;
        if (!write(settings())) return false;
        errno = 0;
        const int e = Mat_Close(mat_);
        mat_ = nullptr;
        if (e != 0) return failed();
        return file_.finish();
    }

  private:
    // A records x N matrix of doubles, or of singles (kept in `singles` until written).
    // With channels, records x channels x N.
    matvar_t* matrix(const char* name, ColumnMajor& rows, std::vector<float>* singles = nullptr,
                     std::size_t channels = 0) {
        const std::size_t m = labels_.size();
        const double* data = rows.finish();
        std::size_t dims[3] = {m, channels, n_};
        auto of = [&](matio_classes cls, matio_types type, const void* values) {
            if (channels == 0) return variable(name, cls, type, m, n_, values);
            return Mat_VarCreate(name, cls, type, 3, dims, const_cast<void*>(values),
                                 MAT_F_DONT_COPY_DATA);
        };
        if (!header_.float32) {
            file_.library_wrote(rows.size() * sizeof(double));
            return of(MAT_C_DOUBLE, MAT_T_DOUBLE, data);
        }
        std::vector<float>& f = singles ? *singles : singles_;
        f.assign(data, data + rows.size());
        rows.release();
        file_.library_wrote(f.size() * sizeof(float));
        return of(MAT_C_SINGLE, MAT_T_SINGLE, f.data());
    }

    bool write(matvar_t* v) {
        errno = 0;
        const bool written = v && Mat_VarWrite(mat_, v, MAT_COMPRESSION_NONE) == 0;
        Mat_VarFree(v);
        return written || failed();
    }

    matvar_t* labels() {
        columns_ = std::make_unique<LabelColumns>(labels_, header_.realistic, header_.learning,
                                                  fault_rows(header_));
        const LabelColumns& c = *columns_;
        const std::size_t m = c.rows;
        std::vector<const char*> fields{"index", "seed"};
        for (const std::string& name : c.names) fields.push_back(name.c_str());
        if (header_.fault_columns) fields.push_back("faults");
        if (header_.realistic) fields.push_back("tacho");
        fields.push_back(nullptr);  // the end of the list
        std::size_t dims[2] = {1, 1};
        matvar_t* s = Mat_VarCreateStruct2("labels", 2, dims, fields.data());
        Mat_VarSetStructFieldByName(
            s, "index", 0, variable(nullptr, MAT_C_INT64, MAT_T_INT64, m, 1, c.index.data()));
        Mat_VarSetStructFieldByName(
            s, "seed", 0, variable(nullptr, MAT_C_UINT64, MAT_T_UINT64, m, 1, c.seed.data()));
        codes_.assign(meanings_.size(), {});
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            const double* column = c.frequency.data() + i * m;
            const LabelMeaning& meaning = meanings_[i];
            if (!meaning.whole && !meaning.category()) {
                Mat_VarSetStructFieldByName(
                    s, c.names[i].c_str(), 0,
                    variable(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, m, 1, column));
                continue;
            }
            for (std::size_t k = 0; k < m; ++k)
                codes_[i].push_back(static_cast<long long>(meaning.coded(column[k])));
            Mat_VarSetStructFieldByName(
                s, c.names[i].c_str(), 0,
                variable(nullptr, MAT_C_INT64, MAT_T_INT64, m, 1, codes_[i].data()));
        }
        if (header_.realistic)
            Mat_VarSetStructFieldByName(
                s, "tacho", 0,
                variable(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, m, c.tacho_width, c.tacho.data()));
        if (header_.fault_columns)
            Mat_VarSetStructFieldByName(s, "faults", 0,
                                        variable(nullptr, MAT_C_UINT8, MAT_T_UINT8, m,
                                                 fault_rows(header_).size(), c.switches.data()));
        return s;
    }

    bool has_category() const {
        return std::any_of(meanings_.begin(), meanings_.end(),
                           [](const LabelMeaning& c) { return c.category(); });
    }

    // Each label field's unit (a category has none).
    matvar_t* label_units() {
        unit_texts_ = {"1", "1"};
        std::vector<const char*> fields{"index", "seed"};
        for (const LabelMeaning& c : meanings_)
            if (!c.category()) fields.push_back(c.name.c_str()), unit_texts_.push_back(c.unit);
        if (header_.realistic) fields.push_back("tacho"), unit_texts_.emplace_back("s");
        fields.push_back(nullptr);
        std::size_t dims[2] = {1, 1};
        matvar_t* s = Mat_VarCreateStruct2("label_units", 2, dims, fields.data());
        for (std::size_t i = 0; i < unit_texts_.size(); ++i)
            Mat_VarSetStructFieldByName(s, fields[i], 0, text(unit_texts_[i]));
        return s;
    }

    // Each category's names, by its code.
    matvar_t* label_categories() {
        std::vector<const char*> fields;
        for (const LabelMeaning& c : meanings_)
            if (c.category()) fields.push_back(c.name.c_str());
        fields.push_back(nullptr);
        std::size_t dims[2] = {1, 1};
        matvar_t* s = Mat_VarCreateStruct2("label_categories", 2, dims, fields.data());
        for (const LabelMeaning& c : meanings_)
            if (c.category())
                Mat_VarSetStructFieldByName(s, c.name.c_str(), 0, texts(c.categories));
        return s;
    }

    matvar_t* settings() {
        std::vector<const char*> fields;
        for (const Setting& s : header_.settings) fields.push_back(s.name.c_str());
        for (const char* extra : {"seed", "program", "version", "t_units", "records_units"})
            fields.push_back(extra);
        if (header_.fault_columns) fields.push_back("fault_names");
        fields.push_back(nullptr);  // the end of the list
        std::size_t dims[2] = {1, 1};
        matvar_t* s = Mat_VarCreateStruct2("settings", 2, dims, fields.data());
        // Numbers are doubles, as MATLAB takes a typed number; the seed keeps all 64 bits.
        numbers_.clear();
        numbers_.reserve(header_.settings.size());
        for (const Setting& setting : header_.settings) {
            matvar_t* v = nullptr;
            if (const auto* i = std::get_if<long long>(&setting.value)) {
                numbers_.push_back(static_cast<double>(*i));
                v = variable(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, 1, 1, &numbers_.back());
            } else if (const auto* d = std::get_if<double>(&setting.value)) {
                numbers_.push_back(*d);
                v = variable(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, 1, 1, &numbers_.back());
            } else if (const auto* t = std::get_if<std::string>(&setting.value)) {
                v = text(*t);
            } else {
                v = texts(std::get<std::vector<std::string>>(setting.value));
            }
            Mat_VarSetStructFieldByName(s, setting.name.c_str(), 0, v);
        }
        Mat_VarSetStructFieldByName(
            s, "seed", 0, variable(nullptr, MAT_C_UINT64, MAT_T_UINT64, 1, 1, &header_.seed));
        Mat_VarSetStructFieldByName(s, "program", 0, text(program_));
        Mat_VarSetStructFieldByName(s, "version", 0, text(version_));
        Mat_VarSetStructFieldByName(s, "t_units", 0, text(t_unit_));
        Mat_VarSetStructFieldByName(s, "records_units", 0, text(header_.record_unit));
        fault_names_.clear();
        for (const char* c : fault_columns(header_)) fault_names_.emplace_back(c);
        if (header_.fault_columns)
            Mat_VarSetStructFieldByName(s, "fault_names", 0, texts(fault_names_));
        return s;
    }

    void release() {
        if (mat_) Mat_Close(mat_);
        mat_ = nullptr;
    }

    const DatasetHeader header_;
    const std::vector<LabelMeaning> meanings_ = label_meanings(header_);
    const std::size_t n_;
    const std::size_t channels_;  // 0: records of one channel, records x N
    const std::size_t width_;     // a record's values, every channel's
    std::vector<double> interleaved_;
    mat_t* mat_ = nullptr;
    std::unique_ptr<ColumnMajor> rows_;  // the records × N matrix
    std::vector<ColumnMajor> parts_;     // each component's
    std::vector<float> singles_;         // a matrix as singles until written
    std::vector<std::vector<float>> singles_parts_;
    std::vector<RecordLabel> labels_;  // a few dozen bytes a record, written at the end
    // What the label and settings variables point to until they are written.
    std::unique_ptr<LabelColumns> columns_;
    std::vector<double> numbers_;
    std::vector<std::vector<long long>> codes_;  // the integer label columns
    std::vector<std::string> unit_texts_;
    std::vector<std::string> fault_names_;
    const std::string program_ = kProgram, version_ = VIBSIM_VERSION, t_unit_ = "s";
};

}  // namespace

std::unique_ptr<RecordWriter> open_mat7_writer(OutputFile& file, const DatasetHeader& header) {
    auto w = std::make_unique<MatWriter>(file, header);
    if (!w->begin()) return nullptr;
    return w;
}

}  // namespace vibsim
