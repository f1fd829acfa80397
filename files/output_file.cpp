#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace vibsim {
namespace {

constexpr std::size_t kBuffer = 1 << 16;     // small writes are gathered up to this
constexpr std::size_t kWriteback = 1 << 20;  // start the disk's work after this much text

// ---------------------------------------------------------------- the system, thinly

#ifdef _WIN32
using Stat = struct _stat64;
int stat_of(const QString& p, Stat* st) {
    return _wstat64(reinterpret_cast<const wchar_t*>(p.utf16()), st);
}
int open_new(const QString& p) {
    return _wopen(reinterpret_cast<const wchar_t*>(p.utf16()),
                  _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
int open_existing(const QString& p) {
    return _wopen(reinterpret_cast<const wchar_t*>(p.utf16()), _O_WRONLY | _O_BINARY);
}
long long write_some(int fd, const char* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
int sync_fd(int fd) { return _commit(fd); }
int close_fd(int fd) { return _close(fd); }
int remove_file(const QString& p) { return _wunlink(reinterpret_cast<const wchar_t*>(p.utf16())); }
bool may_write(const QString& p) {
    return _waccess(reinterpret_cast<const wchar_t*>(p.utf16()), 2) == 0;
}
void copy_mode(int, const Stat&) {}
// A replace fails while another program holds the target open: say so.
int replace_file(const QString& from, const QString& to) {
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                    reinterpret_cast<const wchar_t*>(to.utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    const DWORD e = GetLastError();
    errno = (e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED || e == ERROR_LOCK_VIOLATION)
                ? EBUSY
                : EIO;
    return -1;
}
void sync_folder(const QString&) {}  // MOVEFILE_WRITE_THROUGH has done it
#else
using Stat = struct stat;
QByteArray native(const QString& p) { return QFile::encodeName(p); }
int stat_of(const QString& p, Stat* st) { return ::stat(native(p).constData(), st); }
int open_new(const QString& p) {
    return ::open(native(p).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
int open_existing(const QString& p) { return ::open(native(p).constData(), O_WRONLY | O_CLOEXEC); }
long long write_some(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }
int sync_fd(int fd) { return ::fsync(fd); }
int close_fd(int fd) { return ::close(fd); }
int remove_file(const QString& p) { return ::unlink(native(p).constData()); }
// Effective ids: the test suite drops to an ordinary user with seteuid.
bool may_write(const QString& p) {
    return ::faccessat(AT_FDCWD, native(p).constData(), W_OK, AT_EACCESS) == 0;
}
// The new file keeps the permissions of the one it replaces.
void copy_mode(int fd, const Stat& st) { (void)::fchmod(fd, st.st_mode & 07777); }
int replace_file(const QString& from, const QString& to) {
    return ::rename(native(from).constData(), native(to).constData());
}
// The rename is durable only once the folder that holds the name is synced. Some
// filesystems cannot sync a folder (EINVAL); the rename itself has succeeded by then.
void sync_folder(const QString& file) {
    const int fd = ::open(native(QFileInfo(file).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}
#endif

// Swaps two names atomically where the system can (Linux), so that the earlier file of a
// replaced target stays at hand under the temporary's name until the whole set is in place.
bool exchange(const QString& a, const QString& b) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    return ::renameat2(AT_FDCWD, native(a).constData(), AT_FDCWD, native(b).constData(),
                       RENAME_EXCHANGE) == 0;
#else
    (void)a;
    (void)b;
    errno = ENOSYS;
    return false;
#endif
}

// "data.csv" -> ".data.csv.k3x9q2" in the target's folder.
QString temporary_name(const QString& target) {
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyz23456789";
    QString suffix;
    quint64 bits = QRandomGenerator::global()->generate64();
    for (int i = 0; i < 8; ++i, bits >>= 5) suffix += QLatin1Char(alphabet[bits & 31]);
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') + suffix;
}

}  // namespace

// ---------------------------------------------------------------- names and files

QString resolved_file(const QString& path) {
    QString p = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(p);
        if (!info.isSymLink()) break;
        p = info.symLinkTarget();
    }
    const QFileInfo info(p);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty()) p = QDir(folder).absoluteFilePath(info.fileName());
    return QDir::cleanPath(p);
}

bool same_file(const QString& a, const QString& b) {
#ifdef _WIN32
    if (resolved_file(a).compare(resolved_file(b), Qt::CaseInsensitive) == 0) return true;
#else
    if (resolved_file(a) == resolved_file(b)) return true;
#endif
    Stat sa, sb;
    return stat_of(a, &sa) == 0 && stat_of(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino && sa.st_ino != 0;
}

bool same_file(std::FILE* stream, const QString& path) {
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

QString error_reason(int error) {
    switch (error) {
        case ENOENT:
            return QStringLiteral("složka neexistuje");
        case ENOTDIR:
            return QStringLiteral("část cesty není složka");
        case EACCES:
        case EPERM:
            return QStringLiteral("chybí oprávnění k zápisu");
        case EROFS:
            return QStringLiteral("souborový systém je jen pro čtení");
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return QStringLiteral("disk je plný");
        case EISDIR:
            return QStringLiteral("je to složka, ne soubor");
        case EFBIG:
            return QStringLiteral("soubor by byl větší, než systém dovoluje");
        case ENAMETOOLONG:
            return QStringLiteral("jméno je příliš dlouhé");
        case EBUSY:
        case ETXTBSY:
            return QStringLiteral("soubor má otevřený jiný program");
        case ELOOP:
            return QStringLiteral("příliš mnoho symbolických odkazů v cestě");
        case EIO:
            return QStringLiteral("chyba zařízení při zápisu");
        case ESPIPE:
            return QStringLiteral(
                "tento formát lze zapsat jen do souboru, ne do zařízení ani roury");
        default:
            return QStringLiteral("zápis selhal (%1)")
                .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

// ---------------------------------------------------------------- opening

OutputFile::OutputFile(QString path, QString target, Kind kind)
    : path_(std::move(path)), target_(std::move(target)), kind_(kind), buffer_(new char[kBuffer]) {}

OutputFile::~OutputFile() {
    if (!committed_) discard();
}

std::unique_ptr<OutputFile> OutputFile::open(const QString& path, QString* error) {
    return create(path, error, false);
}

std::unique_ptr<OutputFile> OutputFile::reserve(const QString& path, QString* error) {
    return create(path, error, true);
}

std::unique_ptr<OutputFile> OutputFile::create(const QString& path, QString* error, bool by_name) {
    auto refuse = [&](std::unique_ptr<OutputFile> file, int e) -> std::unique_ptr<OutputFile> {
        file->fail(e);
        if (error) *error = file->failure();
        return nullptr;
    };
    if (path.isEmpty()) {
        if (error) *error = QStringLiteral("Soubor nelze uložit: jméno souboru je prázdné.");
        return nullptr;
    }
    const QString target = resolved_file(path);
    Stat st;
    const bool exists = stat_of(target, &st) == 0;
    if (exists && (st.st_mode & S_IFMT) == S_IFDIR)
        return refuse(std::unique_ptr<OutputFile>(new OutputFile(path, target, Kind::Atomic)),
                      EISDIR);
    if (exists && (st.st_mode & S_IFMT) != S_IFREG && by_name)
        return refuse(std::unique_ptr<OutputFile>(new OutputFile(path, target, Kind::Direct)),
                      ESPIPE);
    if (exists && (st.st_mode & S_IFMT) != S_IFREG) {
        // A device or a pipe: there is no file to replace, and a temporary renamed over it
        // would destroy it.
        std::unique_ptr<OutputFile> file(new OutputFile(path, target, Kind::Direct));
        file->fd_ = open_existing(target);
        if (file->fd_ < 0) return refuse(std::move(file), errno);
        return file;
    }
    std::unique_ptr<OutputFile> file(new OutputFile(path, target, Kind::Atomic));
    if (exists && !may_write(target)) return refuse(std::move(file), errno ? errno : EACCES);
    for (int attempt = 0; attempt < 100 && file->fd_ < 0; ++attempt) {
        file->temporary_ = temporary_name(target);
        file->fd_ = open_new(file->temporary_);
        if (file->fd_ < 0 && errno != EEXIST) break;
    }
    if (file->fd_ < 0) {
        const int e = errno;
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

void OutputFile::set_failure(int error) {
#ifndef _WIN32
    if (error == 0 || error == EIO) {
        struct statvfs room;
        if (::statvfs(native(QFileInfo(target_).absolutePath()).constData(), &room) == 0 &&
            static_cast<unsigned long long>(room.f_bavail) * room.f_frsize < (64u << 10))
            error = ENOSPC;
    }
#endif
    fail(error ? error : EIO);
}

bool OutputFile::check_room(unsigned long long bytes) {
    room_ = bytes;
#ifndef _WIN32
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        bytes > limit.rlim_cur)
        return fail(EFBIG);
    struct statvfs room;
    if (::statvfs(native(QFileInfo(target_).absolutePath()).constData(), &room) == 0 &&
        static_cast<unsigned long long>(room.f_bavail) * room.f_frsize < bytes)
        return fail(ENOSPC);
#endif
    return true;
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

std::string OutputFile::library_path() const { return QFile::encodeName(temporary_).toStdString(); }

std::unique_ptr<OutputFile> OutputFile::wrap(std::FILE* stream, const QString& name) {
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

void OutputFile::discard() {
    close_handle();
    if (kind_ == Kind::Atomic && !committed_ && !temporary_.isEmpty()) remove_file(temporary_);
    temporary_.clear();
    finished_ = true;
    if (!error_) error_ = ECANCELED;
}

QString OutputFile::failure() const {
    return QStringLiteral("Soubor %1 nelze uložit: %2.").arg(path_, error_reason(error_));
}

// ---------------------------------------------------------------- putting in place

bool OutputFile::commit() {
    QString ignored;
    return commit_together({this}, &ignored);
}

bool OutputFile::commit_together(const std::vector<OutputFile*>& files, QString* error) {
    auto give_up = [&](OutputFile* culprit) {
        if (error) *error = culprit->failure();
        for (OutputFile* f : files) f->discard();
        return false;
    };
    for (OutputFile* f : files)
        if (!f->finish()) return give_up(f);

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
        sync_folder(s.file->target_);
    }
    for (OutputFile* f : files) f->committed_ = true;
    return true;
}

}  // namespace vibsim
