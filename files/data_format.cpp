#include "data_format.h"

#include <QFileInfo>
#include <QStringList>

namespace vibsim {

const FormatInfo& format_info(DataFormat format) {
    for (const FormatInfo& f : kFormatTable)
        if (f.format == format) return f;
    return kFormatTable[0];
}

std::optional<DataFormat> format_named(const std::string& name) {
    for (const FormatInfo& f : kFormatTable)
        if (name == f.name) return f.format;
    return std::nullopt;
}

std::optional<DataFormat> format_of_file(const QString& path) {
    const QString suffix = QLatin1Char('.') + QFileInfo(path).suffix().toLower();
    if (suffix.size() < 2) return std::nullopt;
    for (const FormatInfo& f : kFormatTable)
        if (QString::fromLatin1(f.extensions).split(QLatin1Char(' ')).contains(suffix))
            return f.format;
    return std::nullopt;
}

std::string format_names() {
    std::string s;
    for (const FormatInfo& f : kFormatTable) s += (s.empty() ? "" : ", ") + std::string(f.name);
    return s;
}

std::string format_extensions() {
    std::string s;
    for (const FormatInfo& f : kFormatTable)
        for (const QString& e : QString::fromLatin1(f.extensions).split(QLatin1Char(' ')))
            s += (s.empty() ? "*" : ", *") + e.toStdString();
    return s;
}

}  // namespace vibsim
