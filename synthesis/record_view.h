#pragma once
#include <cstddef>
#include <vector>

namespace vibsim {

// The samples a cycle sums its components into: a record's own vector, or memory the caller
// owns (a row of a NumPy array, say), so that a record is made where it is wanted.
class RecordView {
  public:
    RecordView(double* data, std::size_t n) : data_(data), n_(n) {}
    RecordView(std::vector<double>& v) : data_(v.data()), n_(v.size()) {}  // NOLINT: a view
    double* data() const { return data_; }
    std::size_t size() const { return n_; }
    double& operator[](std::size_t i) const { return data_[i]; }
    double* begin() const { return data_; }
    double* end() const { return data_ + n_; }

  private:
    double* data_;
    std::size_t n_;
};

}  // namespace vibsim
