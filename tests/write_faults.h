#pragma once
// Write faults made for real, for the tests of every writer: a small filesystem that fills
// up, a missing folder, a folder as the target, a file or folder that may not be written, a
// read-only filesystem, a file size limit, a full device. Each case prepares its place and
// names the Czech reason that the failure must give. POSIX only: on Windows the cases skip.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <memory>

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <csignal>
#endif

namespace write_faults {

inline QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Every name in a folder, hidden ones included: a temporary left behind shows here.
inline QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

inline const QByteArray kEarlier = "earlier\n";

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
        const QByteArray options = "size=" + QByteArray::number(qulonglong(bytes));
        mounted_ = dir_.isValid() && ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(),
                                             "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    bool ok() const { return mounted_; }
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    // A filler file takes all the free room but `leave` bytes.
    void fill(unsigned long leave) {
        struct statvfs s;
        ASSERT_EQ(::statvfs(QFile::encodeName(dir_.path()).constData(), &s), 0);
        const unsigned long long free_bytes = s.f_bavail * s.f_frsize;
        ASSERT_GE(free_bytes, leave);
        QFile filler(path(".filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        for (unsigned long long n = 0; n + block.size() <= free_bytes - leave; n += block.size())
            ASSERT_EQ(filler.write(block), block.size());
        filler.close();
    }
    void make_read_only() {
        ASSERT_EQ(::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                          MS_REMOUNT | MS_RDONLY, nullptr),
                  0);
    }

  private:
    QTemporaryDir dir_;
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
    QTemporaryDir base;
    QString target;
    QString folder;        // whose entries must be the same after the failed write
    bool earlier = false;  // an earlier file stands at the target and must stay
#ifndef _WIN32
    std::unique_ptr<SmallDisk> disk;
    std::unique_ptr<AsUser> user;
    std::unique_ptr<FileSizeLimit> limit;
#endif
    QStringList before;
    QString skip;  // why the case cannot be made here

    QString in_base(const char* name) const { return base.filePath(QString::fromUtf8(name)); }
    void put_earlier(const QString& path) {
        target = path;
        folder = QFileInfo(path).absolutePath();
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
        if (!p.disk->ok()) return void(p.skip = QStringLiteral("cannot mount a tmpfs"));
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
             if (!p.disk->ok()) return void(p.skip = QStringLiteral("cannot mount a tmpfs"));
             p.put_earlier(p.disk->path("data.csv"));
             p.disk->make_read_only();
         }},
        {"read-only file", "chybí oprávnění", true, Size::Small,
         [](Place& p) {
             // Only the file is protected: its folder may be written by the user.
             QFile::setPermissions(p.base.path(), QFileDevice::Permissions(0x7711));
             QDir(p.base.path()).mkdir(QStringLiteral("rw"));
             QFile::setPermissions(p.in_base("rw"), QFileDevice::Permissions(0x7777));
             p.put_earlier(p.in_base("rw/data.csv"));
             QFile::setPermissions(p.target, QFile::ReadOwner | QFile::ReadOther);
             p.user = std::make_unique<AsUser>();
         }},
        {"read-only folder", "chybí oprávnění", true, Size::Small,
         [](Place& p) {
             QFile::setPermissions(p.base.path(), QFileDevice::Permissions(0x7711));
             QDir(p.base.path()).mkdir(QStringLiteral("ro"));
             p.put_earlier(p.in_base("ro/data.csv"));
             QFile::setPermissions(p.in_base("ro"), QFileDevice::Permissions(0x5555));
             p.user = std::make_unique<AsUser>();
         }},
        {"file size limit", "větší, než systém dovoluje", false, Size::Large,
         [](Place& p) {
             p.put_earlier(p.in_base("data.csv"));
             p.limit = std::make_unique<FileSizeLimit>(64 << 10);
         }},
        {"a full device", "disk je plný", false, Size::Small,
         [](Place& p) {
             if (!QFile::exists(QStringLiteral("/dev/full")))
                 return void(p.skip = QStringLiteral("no /dev/full"));
             p.target = QStringLiteral("/dev/full");
         }},
#endif
        {"missing folder", "složka neexistuje", true, Size::Small,
         [](Place& p) {
             p.target = p.in_base("no/such/folder/data.csv");
             p.folder = p.base.path();
         }},
        {"a folder as the target", "je to složka", true, Size::Small,
         [](Place& p) {
             QDir(p.base.path()).mkdir(QStringLiteral("data.csv"));
             p.target = p.in_base("data.csv");
             p.folder = p.target;
         }},
    };
    return cases;
}

// Prepares a case's place and remembers what its folder holds.
inline void prepare(const Fault& fault, Place& place) {
    fault.prepare(place);
    if (!place.folder.isEmpty()) place.before = entries(place.folder);
}

// After the failed write, with the fault lifted: the earlier file is as it was and no
// temporary is left beside it.
inline void expect_untouched(Place& place, const char* name) {
    place.lift();
    if (place.earlier) {
        EXPECT_EQ(read_file(place.target), kEarlier) << name;
    }
    if (!place.folder.isEmpty()) {
        QStringList after = entries(place.folder);
        EXPECT_EQ(after, place.before) << name;
    }
    if (place.target == QStringLiteral("/dev/full")) {
        EXPECT_FALSE(QFileInfo(place.target).isFile()) << name;  // still the device
    }
}

}  // namespace write_faults
