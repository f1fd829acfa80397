/*
 * Keeps appended bytes in a file that no folder lists, and reads them back by offset. append()
 * fills a 64 KiB buffer that flush() empties into the descriptor; read() flushes first, so it also
 * finds bytes that were still buffered. The first error sticks: every later append() or read()
 * fails with it.
 */
#include "scratch_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vibsim {
namespace {

constexpr std::size_t kBuffer = 1 << 16;

namespace fs = std::filesystem;

// The path is made absolute first, so that a bare file name yields the current folder and not an
// empty parent.
std::string folder_of(const std::string& file) {
    std::error_code e;
    const fs::path p = fs::absolute(fs::u8path(file), e).parent_path();
    const auto u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

// A fresh name in the folder, for the systems that cannot make a file without one.
std::string fresh_name(const std::string& folder) {
    // One generator a thread, so that threads making names at once share no state.
    thread_local std::mt19937_64 bits(std::random_device{}());
    std::uint64_t b = bits();
    std::string name = ".vibsim-scratch.";
    // Each character takes 5 bits, an index into 32 letters and digits; twelve use 60 of the 64
    // bits.
    for (int i = 0; i < 12; ++i, b >>= 5) name += "abcdefghijkmnpqrstuvwxyz23456789"[b & 31];
    return folder + "/" + name;
}

int open_unnamed(const std::string& folder) {
#ifdef _WIN32
    // Only a name already taken is worth another try; any other error ends the search with errno
    // as the call left it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = _wopen(
            fs::u8path(fresh_name(folder)).wstring().c_str(),
            _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY | _O_SHORT_LIVED | _O_NOINHERIT,
            _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
#else
#ifdef O_TMPFILE
    // With O_TMPFILE, O_EXCL means that the file can never be linked to a name later.
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (unnamed >= 0) return unnamed;
        // Not every file system makes unnamed files: a name, taken away at once.
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = fresh_name(folder);
        const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::unlink(name.c_str());
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
#endif
}

}  // namespace

std::unique_ptr<ScratchFile> ScratchFile::beside(const std::string& file) {
    const int fd = open_unnamed(folder_of(file));
    if (fd < 0) return nullptr;
    return std::unique_ptr<ScratchFile>(new ScratchFile(fd));
}

ScratchFile::ScratchFile(int fd) : fd_(fd), buffer_(new char[kBuffer]) {}

ScratchFile::~ScratchFile() {
#ifdef _WIN32
    _close(fd_);
#else
    ::close(fd_);
#endif
}

bool ScratchFile::fail(int e) {
    // Keeps the first reason and sets errno to it again on each later call; a failure that gave no
    // reason becomes EIO, as 0 means no error.
    if (error_ == 0) error_ = e ? e : EIO;
    errno = error_;
    return false;
}

bool ScratchFile::flush() {
    const char* p = buffer_.get();
    std::size_t left = used_;
    // The buffer counts as empty even if the write fails; the kept error then stops further use.
    used_ = 0;
    while (left > 0) {
#ifdef _WIN32
        const long long n = _write(fd_, p, static_cast<unsigned>(left));
#else
        const long long n = ::write(fd_, p, left);
#endif
        // A write may be interrupted or take only part of the bytes; the loop goes on with the
        // rest.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ScratchFile::append(const void* data, std::size_t bytes) {
    if (error_) return fail(error_);
    const char* p = static_cast<const char*>(data);
    size_ += bytes;
    while (bytes > 0) {
        // The buffer is never full here, so each pass moves something: with 65000 bytes held, an
        // append of 1000 copies 536, flushes, then copies 464.
        const std::size_t take = std::min(bytes, kBuffer - used_);
        std::memcpy(buffer_.get() + used_, p, take);
        used_ += take;
        p += take;
        bytes -= take;
        if (used_ == kBuffer && !flush()) return false;
    }
    return true;
}

bool ScratchFile::read(std::uint64_t offset, void* data, std::size_t bytes) {
    if (error_) return fail(error_);
    if (offset + bytes > size_) return fail(EINVAL);
    if (used_ > 0 && !flush()) return false;
    char* p = static_cast<char*>(data);
    while (bytes > 0) {
#ifdef _WIN32
        if (_lseeki64(fd_, static_cast<long long>(offset), SEEK_SET) < 0) return fail(errno);
        // _read returns an int, so a pass asks for 1 GiB at most.
        const long long n =
            _read(fd_, p, static_cast<unsigned>(std::min<std::size_t>(bytes, 1u << 30)));
#else
        const long long n = ::pread(fd_, p, bytes, static_cast<off_t>(offset));
#endif
        if (n < 0 && errno == EINTR) continue;
        // The range was checked against size_, so an early end of file is an I/O error.
        if (n <= 0) return fail(n < 0 ? errno : EIO);
        p += n;
        offset += static_cast<std::uint64_t>(n);
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace vibsim
