#include "output_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstring>

#ifdef __linux__
#include <fcntl.h>
#endif

#include "csv_format.h"

namespace vibsim {
namespace {

constexpr std::size_t kChunk = 1 << 20;  // text handed to the device at a time
constexpr std::size_t kPiece = 16384;    // values formatted at a time

QString reason(QFileDevice::FileError error) {
    switch (error) {
        case QFileDevice::OpenError:
        case QFileDevice::PermissionsError:
            return QStringLiteral(
                "soubor nelze otevřít pro zápis (chybí oprávnění, nebo složka "
                "neexistuje)");
        case QFileDevice::WriteError:
        case QFileDevice::ResourceError:
            return QStringLiteral("zápis selhal (disk je možná plný)");
        case QFileDevice::RenameError:
            return QStringLiteral("soubor nelze nahradit (má ho možná otevřený jiný program)");
        default:
            return QStringLiteral("zápis selhal");
    }
}

// Asks the kernel to start writing what the file holds so far, without waiting, so that the
// disk works while the next chunk is formatted and the final sync (QSaveFile's commit waits
// for the data to reach the disk) has little left to do.
void start_writeback(QFileDevice& file) {
#ifdef __linux__
    if (file.flush() && file.handle() >= 0)
        ::sync_file_range(file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)file;
#endif
}

}  // namespace

OutputFile::OutputFile(QString path, std::unique_ptr<QFileDevice> device, bool atomic)
    : path_(std::move(path)), device_(std::move(device)), atomic_(atomic) {}

std::unique_ptr<OutputFile> OutputFile::open(const QString& path, QString* error) {
    const QFileInfo info(path);
    // A device or a pipe: there is no file to replace, and a temporary file renamed over it
    // would destroy it.
    const bool special = info.exists() && !info.isFile() && !info.isDir();
    std::unique_ptr<QFileDevice> device;
    if (special)
        device = std::make_unique<QFile>(path);
    else
        device = std::make_unique<QSaveFile>(path);
    std::unique_ptr<OutputFile> file(new OutputFile(path, std::move(device), !special));
    if (!file->device_->open(QIODevice::WriteOnly)) {
        if (error) *error = file->failure();
        return nullptr;
    }
    return file;
}

std::unique_ptr<OutputFile> OutputFile::wrap(std::FILE* stream, QString* error) {
    auto device = std::make_unique<QFile>();
    std::unique_ptr<OutputFile> file(new OutputFile(QStringLiteral("-"), std::move(device), false));
    if (!static_cast<QFile&>(*file->device_).open(stream, QIODevice::WriteOnly)) {
        if (error) *error = file->failure();
        return nullptr;
    }
    return file;
}

QString OutputFile::failure() const {
    return QStringLiteral("Soubor %1 nelze uložit: %2. [%3]")
        .arg(path_, reason(device_->error()), device_->errorString());
}

bool OutputFile::commit(QString* error) {
    bool ok;
    if (atomic_) {
        ok = static_cast<QSaveFile&>(*device_).commit();
    } else {
        ok = device_->flush();
        device_->close();
        ok = ok && device_->error() == QFileDevice::NoError;
    }
    if (!ok && error) *error = failure();
    return ok;
}

void OutputFile::discard() {
    if (atomic_)
        static_cast<QSaveFile&>(*device_).cancelWriting();
    else
        device_->close();
}

RowWriter::RowWriter(QFileDevice& device)
    : device_(device),
      // One buffer for a chunk of text and the longest piece after it; not a std::string,
      // whose resizing would clear the room before every piece.
      buffer_(new char[kChunk + kPiece * (kMaxValueChars + 1) + 16]),
      out_(buffer_.get()) {}

RowWriter::~RowWriter() = default;

bool RowWriter::flush() {
    const qint64 size = out_ - buffer_.get();
    out_ = buffer_.get();
    if (device_.write(buffer_.get(), size) != size) return ok_ = false;
    start_writeback(device_);
    return true;
}

bool RowWriter::write_row(const double* values, std::size_t count) {
    if (!ok_) return false;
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

bool RowWriter::finish() { return ok_ && flush(); }

}  // namespace vibsim
