#include "table_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef __linux__
#include <fcntl.h>
#endif

#include "csv_format.h"

namespace vibsim {
namespace {

constexpr std::size_t kChunk = 1 << 20;  // text handed to the device at a time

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

WriteResult failure(const QString& path, const QFileDevice& file) {
    return {false, QStringLiteral("Soubor %1 nelze uložit: %2. [%3]")
                       .arg(path, reason(file.error()), file.errorString())};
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

// Formats the table row by row and hands the text to the device in chunks, so that only a
// chunk of text is in memory at a time, whatever the table's size.
bool write_rows(QFileDevice& device, const Table& table) {
    const char* eol = platform_eol();
    const std::size_t eol_len = std::strlen(eol);
    constexpr std::size_t kPiece = 16384;  // values formatted at a time
    // One buffer for a chunk of text and the longest piece after it; not a std::string,
    // whose resizing would clear the room before every piece.
    const std::size_t capacity = kChunk + kPiece * (kMaxValueChars + 1) + eol_len + 1;
    const std::unique_ptr<char[]> buffer(new char[capacity]);
    char* const begin = buffer.get();
    char* out = begin;
    auto flush = [&] {
        const qint64 size = out - begin;
        out = begin;
        if (device.write(begin, size) != size) return false;
        start_writeback(device);
        return true;
    };
    for (const Row& row : table) {
        const double* v = row->data();
        const std::size_t n = row->size();
        for (std::size_t i = 0; i < n; i += kPiece) {
            if (i) *out++ = ',';
            out = format_values(out, v + i, std::min(kPiece, n - i));
            if (static_cast<std::size_t>(out - begin) >= kChunk && !flush()) return false;
        }
        std::memcpy(out, eol, eol_len);
        out += eol_len;
    }
    return flush();
}

}  // namespace

WriteResult write_table(const QString& path, const Table& table) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        // A device or a pipe: there is no file to replace, and a temporary file renamed over
        // it would destroy it.
        QFile device(path);
        if (!device.open(QIODevice::WriteOnly) || !write_rows(device, table) || !device.flush())
            return failure(path, device);
        device.close();
        if (device.error() != QFileDevice::NoError) return failure(path, device);
        return {true, {}};
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return failure(path, file);
    if (!write_rows(file, table)) {
        WriteResult r = failure(path, file);
        file.cancelWriting();
        return r;
    }
    if (!file.commit()) return failure(path, file);
    return {true, {}};
}

QString saved_line(const QString& path) { return QStringLiteral("Soubor %1 uložen.").arg(path); }

void print_line(const QString& line, bool to_stderr) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::FILE* stream = to_stderr ? stderr : stdout;
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace vibsim
