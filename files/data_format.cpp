/*
 * Answers what kind of data file a name, an extension or a code stands for, and words the Czech
 * lists of formats for help and messages. Everything is read from kFormatTable on each call, with
 * no other state kept. Lookups take the first row that matches, so the order of the rows is part
 * of the behaviour. Extensions are compared in lower case and with their dot.
 */
#include "data_format.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace vibsim {

// The reference is to a row of the constant table, so it stays valid. A format with no row, such
// as Mat7 in a build without VIBSIM_MAT7, gets the first row, CSV.
const FormatInfo& format_info(DataFormat format) {
    for (const FormatInfo& f : kFormatTable)
        if (f.format == format) return f;
    return kFormatTable[0];
}

// Case matters here. Two rows are called "wav", but only the first is listed, so the name always
// means DataFormat::Wav.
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
    // The directory is cut off first, or a dot in it would pass for an extension: "run.1/data"
    // must give an empty suffix, not "1/data".
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

namespace {

// ".mat" of "Data.MAT"; empty for a name without an extension.
std::string lower_suffix(const std::string& path) {
    std::string suffix = "." + suffix_of(path);
    // A bare "." is left by a name without a dot and by one that ends in a dot; both count as
    // having no extension.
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

namespace {

// "a, b nebo c".
std::string joined(const std::vector<std::string>& items) {
    std::string s;
    for (std::size_t k = 0; k < items.size(); ++k)
        s += (k == 0 ? "" : k + 1 == items.size() ? " nebo " : ", ") + items[k];
    return s;
}

}  // namespace

// The caller picks the column by a pointer to member, for example &FormatInfo::parts.
std::string formats_with(bool FormatInfo::*column) {
    std::vector<std::string> names;
    for (const FormatInfo& f : kFormatTable)
        if (f.listed && f.*column) names.emplace_back(f.name);
    return joined(names);
}

std::string format_help() {
    std::vector<std::string> items;
    for (const FormatInfo& f : kFormatTable)
        if (f.listed)
            items.push_back(std::string(f.name) +
                            (*f.help ? std::string(" (") + f.help + ")" : ""));
    // Each extension once, by the first format that has it; one that several formats share
    // says which it means (".mat = MATLAB 7.3").
    std::vector<std::string> seen, named;
    for (const FormatInfo& f : kFormatTable)
        for (const std::string& e : extensions_of(f)) {
            if (std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
            seen.push_back(e);
            // Only listed formats count: ".wav" stands in two rows but counts once and is named
            // plainly, while ".mat" counts twice when Mat7 is built in.
            int sharing = 0;
            for (const FormatInfo& g : kFormatTable)
                if (g.listed && has_extension_of(g.format, "x" + e)) ++sharing;
            // The filter's text before " (" is the format's name: "MATLAB 7.3 (*.mat)" gives
            // "MATLAB 7.3".
            const std::string filter = f.filter;
            named.push_back(sharing > 1 ? e + " = " + filter.substr(0, filter.find(" (")) : e);
        }
    std::string list;
    for (const std::string& n : named) list += (list.empty() ? "" : ", ") + n;
    return joined(items) + "; bez volby podle přípony (" + list + "), jméno bez přípony je CSV";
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
    // The product is taken in double so that large counts cannot overflow an integer. At 8 bytes a
    // sample, 1000 records of 268 434 samples make 2 147 472 000 bytes and fit under 2 147 479
    // 552; 268 435 samples do not.
    const double bytes = static_cast<double>(records) * static_cast<double>(samples) * 8.0;
    return bytes <= static_cast<double>(kMat7MaxBytes);
}

}  // namespace vibsim
