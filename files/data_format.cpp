#include "data_format.h"

#include <sstream>
#include <vector>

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

namespace {

// The extensions of a format, each with its dot: ".h5", ".hdf5".
std::vector<std::string> extensions_of(const FormatInfo& f) {
    std::vector<std::string> v;
    std::istringstream in(f.extensions);
    for (std::string e; in >> e;) v.push_back(e);
    return v;
}

}  // namespace

std::string suffix_of(const std::string& path) {
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.find_last_of('/');
#endif
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::optional<DataFormat> format_of_file(const std::string& path) {
    std::string suffix = "." + suffix_of(path);
    if (suffix.size() < 2) return std::nullopt;
    for (char& c : suffix)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const FormatInfo& f : kFormatTable)
        for (const std::string& e : extensions_of(f))
            if (e == suffix) return f.format;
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
        for (const std::string& e : extensions_of(f)) s += (s.empty() ? "*" : ", *") + e;
    return s;
}

}  // namespace vibsim
