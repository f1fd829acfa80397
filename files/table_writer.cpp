#include "table_writer.h"

#include <cstdio>

#include "row_writer.h"

namespace vibsim {

WriteResult write_table(OutputFile& file, const Table& table) {
    RowWriter writer(file);
    for (const Row& row : table)
        if (!writer.write_row(row->data(), row->size())) break;
    if (!writer.finish() || !file.commit()) {
        file.discard();
        return {false, file.failure()};
    }
    return {true, {}};
}

WriteResult write_table(const QString& path, const Table& table) {
    QString error;
    std::unique_ptr<OutputFile> file = OutputFile::open(path, &error);
    if (!file) return {false, error};
    return write_table(*file, table);
}

QString saved_line(const QString& path) { return QStringLiteral("Soubor %1 uložen.").arg(path); }

void print_line(const QString& line, bool to_stderr) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::FILE* stream = to_stderr ? stderr : stdout;
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace vibsim
