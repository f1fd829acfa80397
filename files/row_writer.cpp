#include "row_writer.h"

#include <algorithm>
#include <cstring>

#include "csv_format.h"

namespace vibsim {
namespace {

constexpr std::size_t kChunk = 1 << 20;  // text handed to the file at a time
constexpr std::size_t kPiece = 16384;    // values formatted at a time

}  // namespace

RowWriter::RowWriter(OutputFile& file)
    : file_(file),
      // One buffer for a chunk of text and the longest piece after it; not a std::string,
      // whose resizing would clear the room before every piece.
      buffer_(new char[kChunk + kPiece * (kMaxValueChars + 1) + 16]),
      out_(buffer_.get()) {}

RowWriter::~RowWriter() = default;

bool RowWriter::flush() {
    const std::size_t size = static_cast<std::size_t>(out_ - buffer_.get());
    out_ = buffer_.get();
    return file_.write(buffer_.get(), size);
}

bool RowWriter::write_row(const double* values, std::size_t count) {
    if (!file_.ok()) return false;
    const char* eol = platform_eol();
    for (std::size_t i = 0; i < count; i += kPiece) {
        if (i) *out_++ = ',';
        out_ = format_values(out_, values + i, std::min(kPiece, count - i));
        if (static_cast<std::size_t>(out_ - buffer_.get()) >= kChunk && !flush()) return false;
    }
    const std::size_t eol_len = std::strlen(eol);
    std::memcpy(out_, eol, eol_len);
    out_ += eol_len;
    return true;
}

bool RowWriter::finish() { return file_.ok() && flush(); }

}  // namespace vibsim
