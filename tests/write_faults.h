#pragma once
// Write faults made for real, for the tests of every writer: a small filesystem that fills
// up, a missing folder, a folder as the target, a file or folder that may not be written, a
// read-only filesystem, a file size limit, a full device. Each case prepares its place and
// names the Czech reason that the failure must give. POSIX only: on Windows the cases skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <csignal>
#endif

namespace write_faults {

namespace fs = std::filesystem;

// A fresh folder of its own under the system's temporary folder, removed with everything in
// it when the object goes.
class TempDir {
  public:
    TempDir() {
        std::random_device seed;
        std::error_code e;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const fs::path p =
                fs::temp_directory_path(e) / ("vibsim-test-" + std::to_string(seed()));
            if (fs::create_directory(p, e)) path_ = p.string();
        }
    }
    ~TempDir() {
        std::error_code e;
        if (!path_.empty()) fs::remove_all(path_, e);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    bool isValid() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string filePath(const std::string& name) const { return path_ + "/" + name; }
    // A stream to read back. std::tmpfile makes its file in the root of the drive on Windows,
    // where test programs running side by side are refused one at times: there it is a file
    // in this folder. (Elsewhere std::tmpfile, which the write faults' limits leave alone.)
    std::FILE* scratch(const std::string& name) const {
#ifdef _WIN32
        std::FILE* f = std::fopen(filePath(name).c_str(), "w+b");
#else
        (void)name;
        std::FILE* f = std::tmpfile();
#endif
        if (!f) throw std::runtime_error("cannot open a stream for " + name);
        return f;
    }

  private:
    std::string path_;
};

inline std::string read_file(const std::string& path) {
    std::ifstream f(fs::u8path(path), std::ios::binary);  // names are UTF-8
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream f(fs::u8path(path), std::ios::binary);
    ASSERT_TRUE(f.is_open()) << path;
    f << bytes;
    f.close();
    ASSERT_TRUE(f.good()) << path;
}

inline bool exists(const std::string& path) {
    std::error_code e;
    return fs::exists(fs::symlink_status(path, e));
}

// Every name in a folder, hidden ones included, in order: a temporary left behind shows here.
inline std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code e;
    for (const fs::directory_entry& d : fs::directory_iterator(fs::u8path(folder), e)) {
        const auto name = d.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline void set_mode(const std::string& path, fs::perms mode) {
    std::error_code e;
    fs::permissions(path, mode, fs::perm_options::replace, e);
}

inline const std::string kEarlier = "earlier\n";

#ifndef _WIN32
// Root ignores permissions: while it lives, the process acts as an ordinary user.
class AsUser {
  public:
    AsUser() : root_(geteuid() == 0) {
        if (root_ && seteuid(65534) != 0) root_ = false;
    }
    ~AsUser() {
        if (root_ && seteuid(0) != 0) std::abort();
    }

  private:
    bool root_;
};

// A tmpfs of its own size on a fresh folder: a disk that can be filled. Needs root (or the
// right to mount); ok() tells.
class SmallDisk {
  public:
    explicit SmallDisk(unsigned long bytes) {
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = dir_.isValid() &&
                   ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    bool ok() const { return mounted_; }
    std::string path(const char* name) const { return dir_.filePath(name); }
    // A filler file takes all the free room but `leave` bytes.
    void fill(unsigned long leave) {
        struct statvfs s;
        ASSERT_EQ(::statvfs(dir_.path().c_str(), &s), 0);
        const unsigned long long free_bytes = s.f_bavail * s.f_frsize;
        ASSERT_GE(free_bytes, leave);
        std::FILE* filler = std::fopen(path(".filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'x');
        for (unsigned long long n = 0; n + block.size() <= free_bytes - leave; n += block.size())
            ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), filler), block.size());
        std::fclose(filler);
    }
    void make_read_only() {
        ASSERT_EQ(::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr),
                  0);
    }

  private:
    TempDir dir_;
    bool mounted_ = false;
};

// While it lives, a file of this process may grow to `bytes` only (EFBIG past it).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        struct rlimit small = old_;
        small.rlim_cur = bytes;
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }

  private:
    struct rlimit old_;
    void (*handler_)(int);
};
#endif

// How much the writer is asked to write: about 10 KB of text (under every buffer of the
// writing path) or about 1 MB (several chunks).
enum class Size { Small, Large };

// Where a case writes, and what stands in for the fault while the write runs.
struct Place {
    TempDir base;
    std::string target;
    std::string folder;    // whose entries must be the same after the failed write
    bool earlier = false;  // an earlier file stands at the target and must stay
#ifndef _WIN32
    std::unique_ptr<SmallDisk> disk;
    std::unique_ptr<AsUser> user;
    std::unique_ptr<FileSizeLimit> limit;
#endif
    std::vector<std::string> before;
    std::string skip;  // why the case cannot be made here

    std::string in_base(const char* name) const { return base.filePath(name); }
    void put_earlier(const std::string& path) {
        target = path;
        folder = fs::absolute(path).parent_path().string();
        write_file(path, kEarlier);
        earlier = true;
    }
    // The fault is lifted before the checks (the folder is read as root, without limits).
    void lift() {
#ifndef _WIN32
        user.reset();
        limit.reset();
#endif
    }
};

struct Fault {
    const char* name;
    const char* reason;  // the Czech reason the message gives
    bool at_open;        // said before anything is computed (the generator exits 2)
    Size size;
    std::function<void(Place&)> prepare;
};

#ifndef _WIN32
// An earlier file on a small disk that is then filled but for `leave` bytes.
inline std::function<void(Place&)> on_full_disk(unsigned long leave) {
    return [leave](Place& p) {
        p.disk = std::make_unique<SmallDisk>(1 << 20);
        if (!p.disk->ok()) return void(p.skip = "cannot mount a tmpfs");
        p.put_earlier(p.disk->path("data.csv"));
        p.disk->fill(leave);
    };
}
#endif

inline const std::vector<Fault>& faults() {
    static const std::vector<Fault> cases = {
#ifndef _WIN32
        {"disk full before the write", "disk je plný", false, Size::Small, on_full_disk(0)},
        {"disk full during a small write", "disk je plný", false, Size::Small, on_full_disk(4096)},
        {"disk full during a large write", "disk je plný", false, Size::Large,
         on_full_disk(256 << 10)},
        {"read-only filesystem", "jen pro čtení", true, Size::Small,
         [](Place& p) {
             p.disk = std::make_unique<SmallDisk>(1 << 20);
             if (!p.disk->ok()) return void(p.skip = "cannot mount a tmpfs");
             p.put_earlier(p.disk->path("data.csv"));
             p.disk->make_read_only();
         }},
        {"read-only file", "chybí oprávnění", true, Size::Small,
         [](Place& p) {
             // Only the file is protected: its folder may be written by the user.
             set_mode(p.base.path(), fs::perms(0711));
             fs::create_directory(p.in_base("rw"));
             set_mode(p.in_base("rw"), fs::perms(0777));
             p.put_earlier(p.in_base("rw/data.csv"));
             set_mode(p.target, fs::perms(0404));
             p.user = std::make_unique<AsUser>();
         }},
        {"read-only folder", "chybí oprávnění", true, Size::Small,
         [](Place& p) {
             set_mode(p.base.path(), fs::perms(0711));
             fs::create_directory(p.in_base("ro"));
             p.put_earlier(p.in_base("ro/data.csv"));
             set_mode(p.in_base("ro"), fs::perms(0555));
             p.user = std::make_unique<AsUser>();
         }},
        {"file size limit", "větší, než systém dovoluje", false, Size::Large,
         [](Place& p) {
             p.put_earlier(p.in_base("data.csv"));
             p.limit = std::make_unique<FileSizeLimit>(64 << 10);
         }},
        {"a full device", "disk je plný", false, Size::Small,
         [](Place& p) {
             if (!exists("/dev/full")) return void(p.skip = "no /dev/full");
             p.target = "/dev/full";
         }},
#endif
        {"missing folder", "složka neexistuje", true, Size::Small,
         [](Place& p) {
             p.target = p.in_base("no/such/folder/data.csv");
             p.folder = p.base.path();
         }},
        {"a folder as the target", "je to složka", true, Size::Small,
         [](Place& p) {
             fs::create_directory(p.in_base("data.csv"));
             p.target = p.in_base("data.csv");
             p.folder = p.target;
         }},
    };
    return cases;
}

// Prepares a case's place and remembers what its folder holds.
inline void prepare(const Fault& fault, Place& place) {
    fault.prepare(place);
    if (!place.folder.empty()) place.before = entries(place.folder);
}

// After the failed write, with the fault lifted: the earlier file is as it was and no
// temporary is left beside it.
inline void expect_untouched(Place& place, const char* name) {
    place.lift();
    if (place.earlier) {
        EXPECT_EQ(read_file(place.target), kEarlier) << name;
    }
    if (!place.folder.empty()) {
        EXPECT_EQ(entries(place.folder), place.before) << name;
    }
    if (place.target == "/dev/full") {
        EXPECT_FALSE(fs::is_regular_file(place.target)) << name;  // still the device
    }
}

}  // namespace write_faults
