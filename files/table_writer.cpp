#include "table_writer.h"

#include <cstdio>

#include "output_file.h"

namespace vibsim {

WriteResult write_table(const QString& path, const Table& table) {
    QString error;
    std::unique_ptr<OutputFile> file = OutputFile::open(path, &error);
    if (!file) return {false, error};
    RowWriter writer(file->device());
    for (const Row& row : table) writer.write_row(row->data(), row->size());
    if (!writer.finish()) {
        const QString message = file->failure();
        file->discard();
        return {false, message};
    }
    if (!file->commit(&error)) return {false, error};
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
