#pragma once
#include <cstddef>
#include <memory>

#include "output_file.h"

namespace vibsim {

// Writes table rows as CSV text to a file: values separated by ",", the platform's line
// break after every row. Text is formatted into one buffer and handed on in chunks, so that
// only a chunk of text is in memory at a time, whatever the size of the table.
class RowWriter {
  public:
    explicit RowWriter(OutputFile& file);
    ~RowWriter();
    // False once the file has refused some text; nothing more is written then.
    bool write_row(const double* values, std::size_t count);
    // Hands on what is left; false when the file refused some of the text.
    bool finish();

  private:
    bool flush();
    OutputFile& file_;
    std::unique_ptr<char[]> buffer_;
    char* out_;
};

}  // namespace vibsim
