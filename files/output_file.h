#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vibsim {

// The one way the program writes a file. Names are UTF-8 strings. A regular file (or a new name) is
// written under a temporary name in its target's folder ("." + name + a random suffix; a name
// too long for that keeps as much as fits and a hash of the rest) and renamed
// over the target only when every byte has been written, flushed and synced to the disk; the folder
// is synced after the rename, so that neither a failure nor a power cut leaves a short or
// empty file under the user's name. A symbolic link is followed: the file it points to is
// replaced and the link stays. A name that is a device or a pipe, and standard output,
// cannot be replaced and are written directly.
//
// Every write is checked; the first failure is kept, and from then on nothing more is
// written and neither finish() nor commit() succeeds. A file that is destroyed before its
// commit is discarded: its temporary is removed and the target keeps what it held.
//
// A temporary is locked by its writer for as long as it lives; opening a target first removes
// the temporaries of that target that no live writer holds, which a run killed outright
// (SIGKILL, a crash, a power cut) left behind.
//
// One thread at a time per object; objects are independent.
class OutputFile {
  public:
    // Opens path for writing; on failure *error holds the Czech message and null is
    // returned. A target that exists must be a file (or a device) that may be written.
    static std::unique_ptr<OutputFile> open(const std::string& path, std::string* error);
    // Writes to an open stream such as standard output (what it holds is flushed first).
    static std::unique_ptr<OutputFile> wrap(std::FILE* stream, const std::string& name);
    // For a library that writes a file by its name (HDF5, matio, libsndfile): an empty
    // temporary is made beside the target and closed; the library writes it at
    // library_path(), finish() syncs it to the disk and commit() puts it in place, as for
    // any other file. Standard output, a device or a pipe cannot take such a file: refused.
    static std::unique_ptr<OutputFile> reserve(const std::string& path, std::string* error);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool write(const char* data, std::size_t size);
    bool ok() const { return error_ == 0; }
    // The free room (bytes) of the disk that a file written under its temporary name takes;
    // none for a device, a pipe or standard output, which hold no file. Where it cannot be
    // told, the largest value.
    std::optional<unsigned long long> free_room() const;
    // Everything written and synced, the temporary closed; not yet in place of the target.
    bool finish();
    // finish(), then puts the file in place of its target. False on any failure, after
    // which the target is as it was.
    bool commit();
    // Before a library writes a file of about `bytes`: false (with the reason kept) when the
    // disk has not that much free room or the system would not let a file grow so large.
    // Some libraries cannot survive a write that fails on the way (HDF5 1.10 is left unable
    // to close the file, and fails at the program's exit), so a set that cannot fit is
    // refused before the library opens anything.
    bool check_room(unsigned long long bytes);
    // Whether check_room() refused the file: nothing of it was written.
    bool refused() const { return refused_; }
    // Once the library has made the file: its room is set aside on the disk, so that no
    // other writer can take it meanwhile; finish() gives back what was not used.
    void hold_room();
    // The library has written about `bytes` more: every few megabytes the disk is set to work
    // on them, so that the final sync has little left to do.
    void library_wrote(std::size_t bytes);
    // The temporary's name (UTF-8), for a library (reserve() only).
    std::string library_path() const;
    // The library failed with this system error; 0 (or EIO) where it did not tell one, and
    // then a folder with next to no free room says the disk is full.
    void set_failure(int error);
    // Gives up: the temporary goes, the target keeps what it held.
    void discard();

    // The name as the user gave it (messages and the console line use it).
    const std::string& path() const { return path_; }
    // The Czech message for the first failure: "Soubor NAME nelze uložit: REASON."
    std::string failure() const;

    // Commits several finished files as one: either every one is put in place, or none is
    // and every target keeps what it held (a target already replaced is put back). Files
    // written directly only have to be complete. On failure *error holds the message.
    static bool commit_together(const std::vector<OutputFile*>& files, std::string* error);

  private:
    enum class Kind { Atomic, Direct };
    OutputFile(std::string path, std::string target, Kind kind);
    static std::unique_ptr<OutputFile> create(const std::string& path, std::string* error,
                                              bool by_name);
    bool fail(int error);
    bool write_through(const char* data, std::size_t size);
    bool flush_buffer();
    void close_handle();
    void release_hold();

    std::string path_;
    std::string target_;     // the file written: the path with its links followed, absolute
    std::string temporary_;  // holds the text until the commit; empty for a direct write
    Kind kind_;
    int fd_ = -1;
    int hold_fd_ = -1;  // holds the temporary's lock from its making to its rename or removal
    bool own_fd_ = true;
    bool by_name_ = false;         // a library writes the temporary by its name
    unsigned long long room_ = 0;  // set aside for the library's file
    int error_ = 0;                // errno of the first failure
    bool finished_ = false;
    bool committed_ = false;
    bool replaced_ = false;                // the target existed when the commit began
    bool refused_ = false;                 // check_room() found no room
    unsigned long long refused_room_ = 0;  // the room (or the size limit) it found
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::size_t since_writeback_ = 0;
};

// The file a path names, as an absolute path with its symbolic links followed (also where
// the file does not exist yet): the key under which two spellings of one file meet.
std::string resolved_file(const std::string& path);

// Whether two paths name the same file: the same resolved name, or (where both exist) the
// same device and inode, which also catches hard links.
bool same_file(const std::string& a, const std::string& b);
// Whether a path names the file that an open stream writes to (standard output redirected
// into it, say).
bool same_file(std::FILE* stream, const std::string& path);

// A C stream on a file named in UTF-8 (Windows takes a wide name, its narrow calls the local
// code page, which cannot hold every name).
std::FILE* open_stream(const std::string& path, const char* mode);

// The Czech reason for a system error number ("disk je plný", "složka neexistuje", ...).
std::string error_reason(int error);

}  // namespace vibsim
