/*
 * Each label field goes to its own scratch file as fixed-size binary elements, so a block of
 * records is one read at the first record's number times the element size. The MATLAB writer calls
 * add once per record and reads the columns back when it closes. Tacho pulses vary in number, so
 * they lie end to end in one file while another holds each record's count. Reading them moves a
 * running position that starts at record 0.
 */
#include "label_spill.h"

#include <algorithm>
#include <cerrno>
#include <limits>

namespace vibsim {

std::unique_ptr<LabelSpill> LabelSpill::beside(const std::string& file, bool realistic,
                                               std::size_t learning) {
    std::unique_ptr<LabelSpill> s(new LabelSpill());
    s->columns_ = label_columns(realistic);
    s->realistic_ = realistic;
    auto make = [&](std::unique_ptr<ScratchFile>& f) {
        return (f = ScratchFile::beside(file)) != nullptr;
    };
    if (!make(s->index_) || !make(s->seed_) || !make(s->switches_)) return nullptr;
    if (realistic && (!make(s->counts_) || !make(s->pulses_))) return nullptr;
    // The set's own columns come first and the learning values after them, the numbering that add
    // and values() share.
    s->values_.resize(s->columns_.size() + learning);
    for (std::unique_ptr<ScratchFile>& v : s->values_)
        if (!make(v)) return nullptr;
    return s;
}

bool LabelSpill::add(const RecordLabel& l) {
    bool ok = index_->append(&l.index, sizeof l.index) && seed_->append(&l.seed, sizeof l.seed);
    for (std::size_t i = 0; ok && i < values_.size(); ++i) {
        const double v = column_value(l, columns_, i);
        ok = values_[i]->append(&v, sizeof v);
    }
    unsigned char on[kFaultCount];
    // Every row of the fault table is stored, one byte each, so switches() can later pick rows by
    // their table number.
    for (std::size_t j = 0; j < kFaultCount; ++j) on[j] = l.faults.*kFaultTable[j].flag ? 1 : 0;
    ok = ok && switches_->append(on, sizeof on);
    if (ok && realistic_) {
        // A record without pulses still stores a count of 0, which keeps the counts at one element
        // a record.
        const std::uint64_t n = l.tacho.size();
        ok = counts_->append(&n, sizeof n) &&
             pulses_->append(l.tacho.data(), l.tacho.size() * sizeof(double));
        tacho_width_ = std::max(tacho_width_, l.tacho.size());
    }
    // Counted only once every append has succeeded; the MATLAB writer takes rows() as the next
    // record's place in its datasets.
    if (ok) ++rows_;
    return ok;
}

bool LabelSpill::index(std::size_t first, std::size_t count, long long* out) {
    return index_->read(static_cast<std::uint64_t>(first) * sizeof *out, out, count * sizeof *out);
}

bool LabelSpill::seed(std::size_t first, std::size_t count, std::uint64_t* out) {
    return seed_->read(static_cast<std::uint64_t>(first) * sizeof *out, out, count * sizeof *out);
}

bool LabelSpill::values(std::size_t column, std::size_t first, std::size_t count, double* out) {
    return values_[column]->read(static_cast<std::uint64_t>(first) * sizeof *out, out,
                                 count * sizeof *out);
}

bool LabelSpill::switches(std::size_t first, std::size_t count,
                          const std::vector<std::size_t>& rows_listed, unsigned char* out) {
    std::vector<unsigned char> rows(count * kFaultCount);
    if (!switches_->read(static_cast<std::uint64_t>(first) * kFaultCount, rows.data(), rows.size()))
        return false;
    // Turns record-major bytes into switch-major: with count 2 and rows_listed {3, 5}, record 1's
    // switch 5 lands in out[1 * 2 + 1] = out[3].
    for (std::size_t k = 0; k < count; ++k)
        for (std::size_t j = 0; j < rows_listed.size(); ++j)
            out[j * count + k] = rows[k * kFaultCount + rows_listed[j]];
    return true;
}

bool LabelSpill::tacho(std::size_t first, std::size_t count, double* out) {
    // A refused block sets errno alone, so error() can still be 0.
    if (first != tacho_next_) {
        errno = EINVAL;
        return false;
    }
    counts_block_.resize(count);
    if (!counts_->read(static_cast<std::uint64_t>(first) * sizeof(std::uint64_t),
                       counts_block_.data(), count * sizeof(std::uint64_t)))
        return false;
    // With count 2, width 3 and records of 3 and 1 pulses, the second fills out[1] and leaves
    // out[3] and out[5] NaN.
    std::fill(out, out + tacho_width_ * count, std::numeric_limits<double>::quiet_NaN());
    std::vector<double> pulses;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t n = static_cast<std::size_t>(counts_block_[k]);
        pulses.resize(n);
        if (n > 0 &&
            !pulses_->read(pulses_read_ * sizeof(double), pulses.data(), n * sizeof(double)))
            return false;
        pulses_read_ += n;
        for (std::size_t j = 0; j < n; ++j) out[j * count + k] = pulses[j];
    }
    tacho_next_ = first + count;
    return true;
}

int LabelSpill::error() const {
    // The counts and pulses files are null unless the set is realistic.
    for (const ScratchFile* f :
         {index_.get(), seed_.get(), switches_.get(), counts_.get(), pulses_.get()})
        if (f && f->error()) return f->error();
    for (const auto& v : values_)
        if (v->error()) return v->error();
    return 0;
}

}  // namespace vibsim
