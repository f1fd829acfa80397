#pragma once
#include <QFileDevice>
#include <QString>
#include <cstddef>
#include <memory>

namespace vibsim {

// A file being written that replaces its name only when it is complete. A regular file (or
// a new name) is written through QSaveFile, so that a failed write leaves any earlier file
// as it was; a name that is a device or a pipe, which cannot be replaced, is written
// directly. Any thread, one at a time.
class OutputFile {
  public:
    // Opens path for writing; on failure *error holds a Czech message and null is returned.
    static std::unique_ptr<OutputFile> open(const QString& path, QString* error);
    // Wraps an open stream such as standard output.
    static std::unique_ptr<OutputFile> wrap(std::FILE* stream, QString* error);

    QFileDevice& device() { return *device_; }
    const QString& path() const { return path_; }
    // Puts the complete file in place of its name. False with *error on failure.
    bool commit(QString* error);
    // Gives up: the name keeps what it held before.
    void discard();
    // The Czech message for the device's current error.
    QString failure() const;

  private:
    OutputFile(QString path, std::unique_ptr<QFileDevice> device, bool atomic);
    QString path_;
    std::unique_ptr<QFileDevice> device_;
    bool atomic_;
};

// Writes table rows as CSV text to a device: values separated by ",", the platform's line
// break after every row. Text is formatted into one buffer and handed on in chunks, so that
// only a chunk of text is in memory at a time, whatever the size of the table.
class RowWriter {
  public:
    explicit RowWriter(QFileDevice& device);
    ~RowWriter();
    bool write_row(const double* values, std::size_t count);
    // Hands on what is left; false when the device refused some of the text.
    bool finish();

  private:
    bool flush();
    QFileDevice& device_;
    std::unique_ptr<char[]> buffer_;
    char* out_;
    bool ok_ = true;
};

}  // namespace vibsim
