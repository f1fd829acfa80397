#pragma once
#include <cstddef>
#include <vector>

namespace vibsim {

// The samples a cycle sums its components into: a record's own vector, or memory the caller
// owns (a row of a NumPy array, say), so that a record is made where it is wanted; or a part
// of either, samples first .. first + size - 1 of the record, which a component fills just as
// it fills those samples of the whole record.
class RecordView {
  public:
    RecordView(double* data, std::size_t n) : data_(data), n_(n) {}
    RecordView(std::vector<double>& v) : data_(v.data()), n_(v.size()) {}  // NOLINT: a view
    double* data() const { return data_; }
    std::size_t size() const { return n_; }
    // The record's index of data()[0].
    std::size_t first() const { return first_; }
    // Elements [from, to) of this view.
    RecordView part(std::size_t from, std::size_t to) const {
        RecordView p(data_ + from, to - from);
        p.first_ = first_ + from;
        return p;
    }
    double& operator[](std::size_t i) const { return data_[i]; }
    double* begin() const { return data_; }
    double* end() const { return data_ + n_; }

  private:
    double* data_;
    std::size_t n_;
    std::size_t first_ = 0;
};

}  // namespace vibsim
