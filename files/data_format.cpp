#include "data_format.h"

#include <algorithm>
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
        if (f.listed && name == f.name) return f.format;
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

namespace {

// ".mat" of "Data.MAT"; empty for a name without an extension.
std::string lower_suffix(const std::string& path) {
    std::string suffix = "." + suffix_of(path);
    if (suffix.size() < 2) return {};
    for (char& c : suffix)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return suffix;
}

bool has_extension(const FormatInfo& f, const std::string& suffix) {
    const std::vector<std::string> all = extensions_of(f);
    return !suffix.empty() && std::find(all.begin(), all.end(), suffix) != all.end();
}

}  // namespace

std::optional<DataFormat> format_of_file(const std::string& path) {
    const std::string suffix = lower_suffix(path);
    for (const FormatInfo& f : kFormatTable)
        if (has_extension(f, suffix)) return f.format;
    return std::nullopt;
}

bool has_extension_of(DataFormat format, const std::string& path) {
    return has_extension(format_info(format), lower_suffix(path));
}

std::string format_names() {
    std::string s;
    for (const FormatInfo& f : kFormatTable)
        if (f.listed) s += (s.empty() ? "" : ", ") + std::string(f.name);
    return s;
}

std::string format_extensions() {
    std::vector<std::string> seen;
    std::string s;
    for (const FormatInfo& f : kFormatTable)
        for (const std::string& e : extensions_of(f)) {
            if (std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
            seen.push_back(e);
            s += (s.empty() ? "*" : ", *") + e;
        }
    return s;
}

bool fits_mat7(long long records, std::size_t samples) {
    const double bytes = static_cast<double>(records) * static_cast<double>(samples) * 8.0;
    return bytes <= static_cast<double>(kMat7MaxBytes);
}

}  // namespace vibsim
