#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vibsim {

// A file without a name beside a target, for what a writer must hold until its container is
// closed (a set's labels, its tacho pulses): on the disk rather than in memory, so that memory
// stays near a few records whatever the set's size. The system removes it when it is closed or
// when the program ends in any way, a SIGKILL included (Linux: O_TMPFILE; elsewhere a name
// unlinked at once, or a file deleted on close). Appends are buffered; a read sees them all.
//
// One thread at a time.
class ScratchFile {
  public:
    // Beside `file` (its folder); null with errno set when none can be made.
    static std::unique_ptr<ScratchFile> beside(const std::string& file);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool append(const void* data, std::size_t bytes);
    // `bytes` from `offset` of what was appended; false (errno kept) past the end or on failure.
    bool read(std::uint64_t offset, void* data, std::size_t bytes);
    std::uint64_t size() const { return size_; }
    // The system's reason of the first failure, 0 while there is none.
    int error() const { return error_; }

  private:
    explicit ScratchFile(int fd);
    bool flush();
    bool fail(int e);

    int fd_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::uint64_t size_ = 0;  // appended, buffered included
    int error_ = 0;
};

}  // namespace vibsim
