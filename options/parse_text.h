#pragma once
// The pieces the generator's option parsers share: numbers read strictly (the whole text and
// nothing else) and texts cut at their separators.
#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace vibsim {

template <typename T>
std::string text_of(T v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// A whole number in [lo, hi], the whole text and nothing else.
template <typename T>
bool parse_integer(const std::string& text, T lo, T hi, T& out) {
    const char* end = text.data() + text.size();
    T v{};
    const auto r = std::from_chars(text.data(), end, v);
    if (r.ec != std::errc() || r.ptr != end || v < lo || v > hi) return false;
    out = v;
    return true;
}

// A decimal number with a dot, the whole text, in [lo, hi].
inline bool parse_decimal(const std::string& text, double lo, double hi, double& out) {
    const char* end = text.data() + text.size();
    double v = 0;
    const auto r = std::from_chars(text.data(), end, v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

// The pieces of a text between the separators ("a,b" gives "a", "b"; "" gives none).
inline std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

}  // namespace vibsim
