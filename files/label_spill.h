#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "batch.h"
#include "scratch_file.h"

namespace vibsim {

// A set's labels kept column by column in scratch files beside its container, for a writer
// that can put them into its file only once the last record is in (MATLAB 7.3 stores each
// column as one matrix after the records): memory stays near a block of labels however long
// the set. The columns are read back in blocks of consecutive records, each column in one pass.
class LabelSpill {
  public:
    // Beside `file`; the value columns are label_columns(realistic) and then `learning` more
    // (a label's `learning` values); a realistic set's tacho pulses too. Null (errno set)
    // when the scratch files cannot be made.
    static std::unique_ptr<LabelSpill> beside(const std::string& file, bool realistic,
                                              std::size_t learning);
    bool add(const RecordLabel& label);
    long long rows() const { return rows_; }
    std::size_t value_columns() const { return values_.size(); }
    std::size_t tacho_width() const { return tacho_width_; }
    // Records [first, first + count) of a column.
    bool index(std::size_t first, std::size_t count, long long* out);
    bool seed(std::size_t first, std::size_t count, std::uint64_t* out);
    bool values(std::size_t column, std::size_t first, std::size_t count, double* out);
    // The switches of these rows of the fault table, 0/1, as a switch-major
    // rows x count block.
    bool switches(std::size_t first, std::size_t count, const std::vector<std::size_t>& rows,
                  unsigned char* out);
    // The tacho pulses as a pulse-major tacho_width() x count block, a record's column padded
    // with NaN after its last pulse. Blocks in order from the first record (one pass).
    bool tacho(std::size_t first, std::size_t count, double* out);
    // The system's reason of the first failure.
    int error() const;

  private:
    LabelSpill() = default;
    std::vector<const LabelColumn*> columns_;
    bool realistic_ = false;
    std::unique_ptr<ScratchFile> index_, seed_, switches_, counts_, pulses_;
    std::vector<std::unique_ptr<ScratchFile>> values_;
    long long rows_ = 0;
    std::size_t tacho_width_ = 0;
    std::uint64_t pulses_read_ = 0;  // the tacho pass's place in the pulses
    std::size_t tacho_next_ = 0;
    std::vector<std::uint64_t> counts_block_;
};

}  // namespace vibsim
