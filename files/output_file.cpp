#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

#include "available_memory.h"

namespace vibsim {
namespace {

constexpr std::size_t kBuffer = 1 << 16;     // small writes are gathered up to this
constexpr std::size_t kWriteback = 1 << 20;  // start the disk's work after this much text

// ---------------------------------------------------------------- the system, thinly

namespace fs = std::filesystem;

// Paths are UTF-8 strings everywhere in the program; the system gets them in its own form.
fs::path path_of(const std::string& p) { return fs::u8path(p); }
std::string text_of(const fs::path& p) {
    const auto u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}
}  // namespace

std::FILE* open_stream(const std::string& path, const char* mode) {
#ifdef _WIN32
    return _wfopen(path_of(path).wstring().c_str(), path_of(mode).wstring().c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

namespace {

// The folder that holds a file, absolute.
std::string folder_of(const std::string& file) {
    std::error_code e;
    return text_of(fs::absolute(path_of(file), e).parent_path());
}

#ifdef _WIN32
using Stat = struct _stat64;
std::wstring wide(const std::string& p) { return path_of(p).wstring(); }
int stat_of(const std::string& p, Stat* st) {
    if (_wstat64(wide(p).c_str(), st) == 0) return 0;
    const int e = errno;
    // A device (NUL, CON, COM1) or a named pipe has no entry to stat: a handle says what it is.
    const HANDLE h = CreateFileW(wide(p).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(h);
        CloseHandle(h);
        if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
            *st = Stat{};
            st->st_mode = type == FILE_TYPE_CHAR ? _S_IFCHR : _S_IFIFO;
            return 0;
        }
    }
    errno = e;
    return -1;
}
int open_new(const std::string& p) {
    return _wopen(wide(p).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}
int open_existing(const std::string& p) { return _wopen(wide(p).c_str(), _O_WRONLY | _O_BINARY); }
long long write_some(int fd, const char* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
int sync_fd(int fd) { return _commit(fd); }
int close_fd(int fd) { return _close(fd); }
int remove_file(const std::string& p) { return _wunlink(wide(p).c_str()); }
bool may_write(const std::string& p) { return _waccess(wide(p).c_str(), 2) == 0; }
void copy_mode(int, const Stat&) {}
// A replace fails while another program holds the target open: say so.
int replace_file(const std::string& from, const std::string& to) {
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    const DWORD e = GetLastError();
    errno = (e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED || e == ERROR_LOCK_VIOLATION)
                ? EBUSY
                : EIO;
    return -1;
}
void sync_folder(const std::string&) {}  // MOVEFILE_WRITE_THROUGH has done it
#else
using Stat = struct stat;
// The system takes the bytes of a name as they are: UTF-8 here.
const char* native(const std::string& p) { return p.c_str(); }
int stat_of(const std::string& p, Stat* st) { return ::stat(native(p), st); }
int open_new(const std::string& p) {
    return ::open(native(p), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
int open_existing(const std::string& p) { return ::open(native(p), O_WRONLY | O_CLOEXEC); }
long long write_some(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }
int sync_fd(int fd) { return ::fsync(fd); }
int close_fd(int fd) { return ::close(fd); }
int remove_file(const std::string& p) { return ::unlink(native(p)); }
// Effective ids: the test suite drops to an ordinary user with seteuid.
bool may_write(const std::string& p) {
    return ::faccessat(AT_FDCWD, native(p), W_OK, AT_EACCESS) == 0;
}
// The new file keeps the permissions of the one it replaces.
void copy_mode(int fd, const Stat& st) { (void)::fchmod(fd, st.st_mode & 07777); }
int replace_file(const std::string& from, const std::string& to) {
    return ::rename(native(from), native(to));
}
// The rename is durable only once the folder that holds the name is synced. Some
// filesystems cannot sync a folder (EINVAL); the rename itself has succeeded by then.
void sync_folder(const std::string& file) {
    const int fd = ::open(native(folder_of(file)), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}
#endif

// Swaps two names atomically where the system can (Linux), so that the earlier file of a
// replaced target stays at hand under the temporary's name until the whole set is in place.
bool exchange(const std::string& a, const std::string& b) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    return ::renameat2(AT_FDCWD, native(a), AT_FDCWD, native(b), RENAME_EXCHANGE) == 0;
#elif defined(_WIN32)
    // Windows exchanges no two names: b is replaced by a with its earlier file kept under a
    // third name (ReplaceFileW), which then takes a's name. Between the two, nothing is lost.
    const std::string kept = a + "~";
    if (!ReplaceFileW(wide(b).c_str(), wide(a).c_str(), wide(kept).c_str(),
                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        errno = GetLastError() == ERROR_SHARING_VIOLATION ? EBUSY : EIO;
        return false;
    }
    if (MoveFileExW(wide(kept).c_str(), wide(a).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    // b holds a's file already: put its earlier file back before saying so.
    errno = EIO;
    MoveFileExW(wide(kept).c_str(), wide(b).c_str(),
                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    return false;
#else
    (void)a;
    (void)b;
    errno = ENOSYS;
    return false;
#endif
}

constexpr char kSuffixLetters[] = "abcdefghijkmnpqrstuvwxyz23456789";
constexpr std::size_t kSuffix = 8;

// The longest name a folder takes (bytes; 255 on the common file systems).
std::size_t longest_name(const std::string& folder) {
#ifdef _WIN32
    (void)folder;
    return 255;  // UTF-16 units; a UTF-8 byte count never falls below them
#else
    const long m = ::pathconf(native(folder), _PC_NAME_MAX);
    return m > 0 ? static_cast<std::size_t>(m) : 255;
#endif
}

// What a target's temporaries are named after: its own name where "." + name + "." + suffix
// fits the folder's longest name, else as much of the name as fits (cut between two UTF-8
// characters) and "~" with a hash of the whole name, so that a legal name always has a legal
// temporary and two long names of one folder keep theirs apart.
std::string temporary_stem(const std::string& name, std::size_t longest) {
    if (name.size() + 2 + kSuffix <= longest) return name;
    std::uint64_t h = 14695981039346656037ULL;  // FNV-1a
    for (const unsigned char c : name) h = (h ^ c) * 1099511628211ULL;
    char hash[17];
    for (int i = 15; i >= 0; --i, h >>= 4) hash[i] = "0123456789abcdef"[h & 15];
    hash[16] = 0;
    const std::size_t room = longest > 2 + kSuffix + 17 ? longest - 2 - kSuffix - 17 : 0;
    std::size_t cut = std::min(room, name.size());
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut) + "~" + hash;
}

// "data.csv" -> ".data.csv.k3x9q2mn" in the target's folder.
std::string temporary_name(const std::string& target) {
    // A name of its own for every try; several threads may make temporaries at once.
    thread_local std::mt19937_64 bits_of(std::random_device{}());
    std::uint64_t bits = bits_of();
    std::string suffix;
    for (std::size_t i = 0; i < kSuffix; ++i, bits >>= 5) suffix += kSuffixLetters[bits & 31];
    const fs::path t = path_of(target);
    const std::string stem = temporary_stem(text_of(t.filename()), longest_name(folder_of(target)));
    return text_of(t.parent_path() / path_of("." + stem + "." + suffix));
}

// Whether a folder entry is a temporary of the target whose stem is given.
bool is_temporary_of(const std::string& entry, const std::string& stem) {
    if (entry.size() != stem.size() + 2 + kSuffix || entry[0] != '.' ||
        entry.compare(1, stem.size(), stem) != 0 || entry[stem.size() + 1] != '.')
        return false;
    for (std::size_t i = stem.size() + 2; i < entry.size(); ++i)
        if (!std::strchr(kSuffixLetters, entry[i]) || entry[i] == 0) return false;
    return true;
}

// A lock held on a temporary for as long as its writer lives: what a later run finds
// unlocked was left by a run that is gone (the system drops a killed process's locks).
// POSIX: an advisory lock (flock) on a descriptor of its own; Windows: an open handle, which
// keeps the file from being deleted.
int hold_temporary(const std::string& p) {
#ifdef _WIN32
    return _wopen(wide(p).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
    const int fd = ::open(native(p), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
#endif
}

// The folders of a set of targets locked, each once and in one order, for as long as the
// object lives: two programs putting a set into the same place take turns, so that one set's
// data never stands beside another's metadata. An advisory lock (flock) on the folder itself:
// nothing is left behind. Where a folder cannot be locked (some network file systems) the
// set goes in unlocked, as before.
class FolderLocks {
  public:
    explicit FolderLocks(std::vector<std::string> folders) {
#ifndef _WIN32
        std::sort(folders.begin(), folders.end());
        folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
        for (const std::string& f : folders) {
            const int fd = ::open(native(f), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) continue;
            int r;
            while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
            }
            if (r == 0) {
                fds_.push_back(fd);
            } else {
                ::close(fd);
                all_ = false;
            }
        }
        if (fds_.size() != folders.size()) all_ = false;
#else
        // Windows locks no folder: a hidden file in it, opened alone (no sharing) and deleted
        // when closed, is the lock; another writer waits while it is open (or being deleted).
        std::sort(folders.begin(), folders.end());
        folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
        for (const std::string& f : folders) {
            const std::wstring name = wide(f + "/.vibsim-lock");
            HANDLE h = INVALID_HANDLE_VALUE;
            for (int tries = 0; h == INVALID_HANDLE_VALUE; ++tries) {
                h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
                if (h != INVALID_HANDLE_VALUE) break;
                const DWORD e = GetLastError();
                // A lock held (up to a minute: a commit holds it for its renames), or being
                // deleted (a moment); anything else (a folder this user cannot write) is final.
                const bool held = e == ERROR_SHARING_VIOLATION && tries < 6000;
                const bool going = e == ERROR_ACCESS_DENIED && tries < 50;
                if (!held && !going) break;
                Sleep(10);
            }
            if (h != INVALID_HANDLE_VALUE)
                handles_.push_back(h);
            else
                all_ = false;
        }
#endif
    }
    ~FolderLocks() {
#ifndef _WIN32
        for (int fd : fds_) ::close(fd);  // closing the folder releases its lock
#else
        for (HANDLE h : handles_) CloseHandle(h);  // and deletes the lock's file
#endif
    }
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

    // Whether every folder is locked (none can be where the file system has no locks).
    bool held() const { return all_; }

  private:
#ifndef _WIN32
    std::vector<int> fds_;
#else
    std::vector<HANDLE> handles_;
#endif
    bool all_ = true;
};

// Removes what runs of the same target that were killed outright (SIGKILL, a crash, a power
// cut) left: its temporaries that no live writer holds. Done under the folder's lock, which a
// writer also holds from making its temporary until that holds its own lock, so that a
// temporary just made is never taken for a stale one. Where the folder cannot be locked,
// nothing is removed.
void remove_stale_temporaries(const std::string& target) {
    const std::string folder = folder_of(target);
    const FolderLocks locked({folder});
    if (!locked.held()) return;
    const std::string stem =
        temporary_stem(text_of(path_of(target).filename()), longest_name(folder));
    std::error_code e;
    for (fs::directory_iterator it(path_of(folder), e), end; !e && it != end; it.increment(e)) {
        const std::string entry = text_of(it->path().filename());
        if (!is_temporary_of(entry, stem) || !it->is_regular_file(e)) continue;
        const std::string p = text_of(it->path());
#ifdef _WIN32
        remove_file(p);  // fails while its writer has it open
#else
        const int fd = hold_temporary(p);
        if (fd < 0) continue;  // a live writer holds it
        remove_file(p);
        ::close(fd);
#endif
    }
}

}  // namespace

// ---------------------------------------------------------------- names and files

std::string resolved_file(const std::string& path) {
    std::error_code e;
    fs::path p = fs::absolute(path_of(path), e).lexically_normal();
    for (int hops = 0; hops < 40; ++hops) {
        if (!fs::is_symlink(fs::symlink_status(p, e))) break;
        const fs::path link = fs::read_symlink(p, e);
        if (e) break;
        p = (link.is_absolute() ? link : p.parent_path() / link).lexically_normal();
    }
    const fs::path folder = fs::canonical(p.parent_path(), e);
    if (!e) p = folder / p.filename();
    return text_of(p.lexically_normal());
}

bool same_file(const std::string& a, const std::string& b) {
    // Two outputs into one device (the null device, a terminal) lose no file.
    Stat da, db;
    if ((stat_of(a, &da) == 0 && (da.st_mode & S_IFMT) == S_IFCHR) ||
        (stat_of(b, &db) == 0 && (db.st_mode & S_IFMT) == S_IFCHR))
        return false;
#ifdef _WIN32
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    if (lower(resolved_file(a)) == lower(resolved_file(b))) return true;
#else
    if (resolved_file(a) == resolved_file(b)) return true;
#endif
    Stat sa, sb;
    return stat_of(a, &sa) == 0 && stat_of(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino && sa.st_ino != 0;
}

bool same_file(std::FILE* stream, const std::string& path) {
#ifdef _WIN32
    (void)stream;
    (void)path;
    return false;
#else
    Stat ss, sp;
    return ::fstat(fileno(stream), &ss) == 0 && S_ISREG(ss.st_mode) && stat_of(path, &sp) == 0 &&
           ss.st_dev == sp.st_dev && ss.st_ino == sp.st_ino;
#endif
}

std::string error_reason(int error) {
    switch (error) {
        case ENOENT:
            return "složka neexistuje";
        case ENOTDIR:
            return "část cesty není složka";
        case EACCES:
        case EPERM:
            return "chybí oprávnění k zápisu";
        case EROFS:
            return "souborový systém je jen pro čtení";
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return "disk je plný";
        case EISDIR:
            return "je to složka, ne soubor";
        case EFBIG:
            return "soubor by byl větší, než systém dovoluje";
        case ENAMETOOLONG:
            return "jméno je příliš dlouhé";
        case EBUSY:
        case ETXTBSY:
            return "soubor má otevřený jiný program";
        case ELOOP:
            return "příliš mnoho symbolických odkazů v cestě";
        case EIO:
            return "chyba zařízení při zápisu";
        case EPIPE:
            return "roura je zavřená: program, který četl, skončil";
        case ESPIPE:
            return "tento formát lze zapsat jen do souboru, ne do zařízení ani roury";
        default:
            return std::string("zápis selhal (") + std::strerror(error) + ")";
    }
}

// ---------------------------------------------------------------- opening

OutputFile::OutputFile(std::string path, std::string target, Kind kind)
    : path_(std::move(path)), target_(std::move(target)), kind_(kind), buffer_(new char[kBuffer]) {}

OutputFile::~OutputFile() {
    if (!committed_) discard();
}

std::unique_ptr<OutputFile> OutputFile::open(const std::string& path, std::string* error) {
    return create(path, error, false);
}

std::unique_ptr<OutputFile> OutputFile::reserve(const std::string& path, std::string* error) {
    return create(path, error, true);
}

std::unique_ptr<OutputFile> OutputFile::create(const std::string& path, std::string* error,
                                               bool by_name) {
    auto refuse = [&](std::unique_ptr<OutputFile> file, int e) -> std::unique_ptr<OutputFile> {
        file->fail(e);
        if (error) *error = file->failure();
        return nullptr;
    };
    if (path.empty()) {
        if (error) *error = "Soubor nelze uložit: jméno souboru je prázdné.";
        return nullptr;
    }
    // What the name is, asked of the system as a write would reach it (its links followed,
    // /dev/stdout and /proc/self/fd/N as the pipes or devices they stand for).
    Stat reached{};
    const bool reachable = stat_of(path, &reached) == 0;
    const int reach_error = reachable ? 0 : errno;
    if (reach_error == ELOOP)  // a loop of links: nothing is made, the links stay
        return refuse(std::unique_ptr<OutputFile>(new OutputFile(path, path, Kind::Direct)), ELOOP);
    const auto kind = reached.st_mode & S_IFMT;
    if (reachable && kind != S_IFREG && kind != S_IFDIR) {
        // A device or a pipe: there is no file to replace, and a temporary renamed over it
        // would destroy it. A library that writes by name cannot write into it at all.
        std::unique_ptr<OutputFile> file(new OutputFile(path, path, Kind::Direct));
        if (by_name) return refuse(std::move(file), ESPIPE);
        file->fd_ = open_existing(path);
        if (file->fd_ < 0) return refuse(std::move(file), errno);
        return file;
    }
    const std::string target = resolved_file(path);
    Stat st;
    const bool exists = stat_of(target, &st) == 0;
    if (exists && (st.st_mode & S_IFMT) == S_IFDIR)
        return refuse(std::unique_ptr<OutputFile>(new OutputFile(path, target, Kind::Atomic)),
                      EISDIR);
    std::unique_ptr<OutputFile> file(new OutputFile(path, target, Kind::Atomic));
    if (exists && !may_write(target)) return refuse(std::move(file), errno ? errno : EACCES);
    remove_stale_temporaries(target);
    {
        // From its making until it holds its own lock, the temporary is covered by the
        // folder's, so that no other run's cleaning takes it for a stale one.
        const FolderLocks making({folder_of(target)});
        for (int attempt = 0; attempt < 100 && file->fd_ < 0; ++attempt) {
            file->temporary_ = temporary_name(target);
            file->fd_ = open_new(file->temporary_);
            if (file->fd_ < 0 && errno != EEXIST) break;
        }
        if (file->fd_ >= 0) file->hold_fd_ = hold_temporary(file->temporary_);
    }
    if (file->fd_ < 0) {
        int e = errno;
        // A folder that exists but takes no new file (/proc, say) is no missing folder.
        Stat folder;
        if (e == ENOENT && stat_of(folder_of(target), &folder) == 0 &&
            (folder.st_mode & S_IFMT) == S_IFDIR)
            e = EACCES;
        file->temporary_.clear();  // nothing was made
        return refuse(std::move(file), e);
    }
    if (exists) copy_mode(file->fd_, st);
    if (by_name) {
        // The library opens the temporary itself.
        file->by_name_ = true;
        const int fd = file->fd_;
        file->fd_ = -1;
        if (close_fd(fd) != 0) return refuse(std::move(file), errno);
    }
    return file;
}

namespace {

// The bytes a folder's disk still takes from this user; none where the system does not say.
std::optional<unsigned long long> available_bytes(const std::string& folder) {
#ifdef _WIN32
    ULARGE_INTEGER free_to_caller;
    if (GetDiskFreeSpaceExW(wide(folder).c_str(), &free_to_caller, nullptr, nullptr))
        return free_to_caller.QuadPart;
#else
    struct statvfs room;
    if (::statvfs(native(folder), &room) == 0)
        return static_cast<unsigned long long>(room.f_bavail) * room.f_frsize;
#endif
    return std::nullopt;
}

}  // namespace

void OutputFile::set_failure(int error) {
    if (error == 0 || error == EIO) {
        const auto room = available_bytes(folder_of(target_));
        if (room && *room < (64u << 10)) error = ENOSPC;
    }
    fail(error ? error : EIO);
}

bool OutputFile::check_room(unsigned long long bytes) {
    room_ = bytes;
#ifndef _WIN32
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        bytes > limit.rlim_cur)
        return refused_ = true, refused_room_ = limit.rlim_cur, fail(EFBIG);
#endif
    const auto room = available_bytes(folder_of(target_));
    if (room && *room < bytes) return refused_ = true, refused_room_ = *room, fail(ENOSPC);
    return true;
}

std::optional<unsigned long long> OutputFile::free_room() const {
    if (kind_ != Kind::Atomic) return std::nullopt;
    return available_bytes(folder_of(target_)).value_or(~0ULL);
}

void OutputFile::hold_room() {
#ifdef __linux__
    const int fd = open_existing(temporary_);
    if (fd < 0) return;
    // Where the file system cannot set room aside, the check above has to do.
    (void)::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(room_));
    close_fd(fd);
#endif
}

void OutputFile::library_wrote(std::size_t bytes) {
#ifdef __linux__
    since_writeback_ += bytes;
    if (since_writeback_ < 8 * kWriteback) return;
    since_writeback_ = 0;
    if (fd_ < 0) fd_ = open_existing(temporary_);  // kept for this until the file is finished
    if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)bytes;
#endif
}

std::string OutputFile::library_path() const { return temporary_; }

std::unique_ptr<OutputFile> OutputFile::wrap(std::FILE* stream, const std::string& name) {
    std::fflush(stream);
    std::unique_ptr<OutputFile> file(new OutputFile(name, name, Kind::Direct));
#ifdef _WIN32
    file->fd_ = _fileno(stream);
#else
    file->fd_ = fileno(stream);
#endif
    file->own_fd_ = false;
    return file;
}

// ---------------------------------------------------------------- writing

bool OutputFile::fail(int error) {
    if (error_ == 0) error_ = error ? error : EIO;
    return false;
}

bool OutputFile::write_through(const char* data, std::size_t size) {
    while (size > 0) {
        const long long n = write_some(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
        data += n;
        size -= static_cast<std::size_t>(n);
        since_writeback_ += static_cast<std::size_t>(n);
    }
#ifdef __linux__
    // Let the disk work while the next text is formatted, so that the final sync has
    // little left to do.
    if (kind_ == Kind::Atomic && since_writeback_ >= kWriteback) {
        ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
        since_writeback_ = 0;
    }
#endif
    return true;
}

bool OutputFile::flush_buffer() {
    const std::size_t n = used_;
    used_ = 0;
    return n == 0 || write_through(buffer_.get(), n);
}

bool OutputFile::write(const char* data, std::size_t size) {
    if (error_ || finished_ || fd_ < 0) return fail(EBADF);
    if (used_ + size <= kBuffer) {
        std::memcpy(buffer_.get() + used_, data, size);
        used_ += size;
        return true;
    }
    return flush_buffer() && write_through(data, size);
}

bool OutputFile::finish() {
    if (finished_) return ok();
    if (by_name_ && !error_) {
        close_handle();  // the one kept for the writeback
        // What the library wrote and closed goes to the disk before the rename.
        const int fd = open_existing(temporary_);
        if (fd < 0) return fail(errno);
#ifdef __linux__
        // The room set aside past the file's end goes back to the disk: truncating a file
        // to its own length frees the blocks beyond it.
        Stat st;
        if (room_ > 0 && ::fstat(fd, &st) == 0) (void)::ftruncate(fd, st.st_size);
#endif
        if (sync_fd(fd) != 0) {
            const int e = errno;
            close_fd(fd);
            return fail(e);
        }
        if (close_fd(fd) != 0) return fail(errno);
        finished_ = true;
        return true;
    }
    if (error_ || fd_ < 0) return fail(EBADF);
    if (!flush_buffer()) return false;
    if (kind_ == Kind::Atomic && sync_fd(fd_) != 0) return fail(errno);
    if (own_fd_) {
        const int fd = fd_;
        fd_ = -1;
        if (close_fd(fd) != 0) return fail(errno);
    }
    finished_ = true;
    return true;
}

void OutputFile::close_handle() {
    if (fd_ >= 0 && own_fd_) close_fd(fd_);
    fd_ = -1;
}

void OutputFile::release_hold() {
    if (hold_fd_ >= 0) close_fd(hold_fd_);
    hold_fd_ = -1;
}

void OutputFile::discard() {
    close_handle();
    // The hold first: Windows deletes no file that is open (a cleaning run that finds the
    // temporary unheld meanwhile removes what is removed here anyway).
    release_hold();
    if (kind_ == Kind::Atomic && !committed_ && !temporary_.empty()) remove_file(temporary_);
    temporary_.clear();
    finished_ = true;
    if (!error_) error_ = ECANCELED;
}

std::string OutputFile::failure() const {
    // Refused before a byte was written: the file does not fit, which says more than a full
    // disk (it may have room for a great deal, only not for this).
    // (A disk with next to no room is simply full.)
    if (refused_ && ((error_ == ENOSPC && refused_room_ >= (1u << 20)) || error_ == EFBIG))
        return "Soubor " + path_ + " nelze uložit: " +
               (error_ == ENOSPC
                    ? "nevejde se na disk (potřebuje nejméně " +
                          czech_megabytes(static_cast<double>(room_)) + ", volných je " +
                          czech_megabytes(static_cast<double>(refused_room_)) + ")"
                    : "soubor by byl větší, než systém dovoluje (potřebuje nejméně " +
                          czech_megabytes(static_cast<double>(room_)) + ", limit je " +
                          czech_megabytes(static_cast<double>(refused_room_)) + ")") +
               ".";
    return "Soubor " + path_ + " nelze uložit: " + error_reason(error_) + ".";
}

// ---------------------------------------------------------------- putting in place

bool OutputFile::commit() {
    std::string ignored;
    return commit_together({this}, &ignored);
}

bool OutputFile::commit_together(const std::vector<OutputFile*>& files, std::string* error) {
    auto give_up = [&](OutputFile* culprit) {
        if (error) *error = culprit->failure();
        for (OutputFile* f : files) f->discard();
        return false;
    };
    for (OutputFile* f : files)
        if (!f->finish()) return give_up(f);

    // From the first rename to the last, no other writer puts a set into these folders.
    std::vector<std::string> folders;
    for (const OutputFile* f : files)
        if (f->kind_ == Kind::Atomic) folders.push_back(folder_of(f->target_));
    const FolderLocks locked(std::move(folders));
#ifdef _WIN32
    // Windows renames no file that is open without sharing its deletion, as a temporary's hold
    // is: the holds go now, and the folders' locks keep other runs' cleaning away from here on.
    for (OutputFile* f : files)
        if (f->kind_ == Kind::Atomic) f->release_hold();
#endif

    // How each target was replaced, so that a later failure can put the earlier one back.
    enum class How { Created, Exchanged, Replaced };
    struct Step {
        OutputFile* file;
        How how;
    };
    std::vector<Step> done;
    auto roll_back = [&] {
        for (auto s = done.rbegin(); s != done.rend(); ++s) {
            OutputFile* f = s->file;
            if (s->how == How::Exchanged)
                exchange(f->temporary_, f->target_);  // the earlier file back in its place
            else if (s->how == How::Created)
                remove_file(f->target_);
            // A plain replace (only where the system cannot exchange two names, and only
            // for a file that is not the last of its set) cannot be undone.
            f->committed_ = false;
        }
    };
    for (OutputFile* f : files) {
        if (f->kind_ != Kind::Atomic) continue;
        Stat st;
        f->replaced_ = stat_of(f->target_, &st) == 0;
        How how = How::Created;
        bool moved;
        if (f->replaced_ && (st.st_mode & S_IFMT) == S_IFDIR) {
            // The name became a folder while the file was written.
            errno = EISDIR;
            moved = false;
        } else if (f->replaced_ && files.size() > 1 && exchange(f->temporary_, f->target_)) {
            how = How::Exchanged;
            moved = true;
        } else {
            how = f->replaced_ ? How::Replaced : How::Created;
            moved = replace_file(f->temporary_, f->target_) == 0;
        }
        if (!moved) {
            f->fail(errno);
            roll_back();
            return give_up(f);
        }
        f->committed_ = true;
        done.push_back({f, how});
    }
    for (const Step& s : done) {
        if (s.how == How::Exchanged) remove_file(s.file->temporary_);  // the earlier file
        s.file->temporary_.clear();
        s.file->release_hold();
        sync_folder(s.file->target_);
    }
    for (OutputFile* f : files) f->committed_ = true;
    return true;
}

}  // namespace vibsim
