#include "csv_format.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vibsim {

namespace {

// "00" .. "99": two digits per division by 100.
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Scratch for the digits of one value: they end at kDigitsEnd, and fixed-size copies of up
// to 17 + 16 bytes from any digit stay inside the buffer. Fixed sizes let the compiler
// inline the copies; what they carry past the value's end is overwritten or cut off.
constexpr int kDigitsEnd = 24;
struct Digits {
    char buf[kDigitsEnd + 24];
    const char* first;
    int count;
};

// Exactly eight digits of v < 10^8 at p: four independent pairs, no serial chain.
void write_8_digits(std::uint32_t v, char* p) {
    const std::uint32_t hi = v / 10000, lo = v % 10000;
    std::memcpy(p, kPairs + 2 * (hi / 100), 2);
    std::memcpy(p + 2, kPairs + 2 * (hi % 100), 2);
    std::memcpy(p + 4, kPairs + 2 * (lo / 100), 2);
    std::memcpy(p + 6, kPairs + 2 * (lo % 100), 2);
}

// The digits of v with no leading zeros, ending just before p; returns the first.
char* write_digits_before(std::uint32_t v, char* p) {
    while (v >= 100) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * v, 2);
    } else {
        *--p = static_cast<char>('0' + v);
    }
    return p;
}

// The decimal digits of d (at most 17 of them): the low eight as one fixed group, the rest
// by pairs, so that the divisions do not form one long chain.
void write_digits(std::uint64_t d, Digits& out) {
    char* end = out.buf + kDigitsEnd;
    char* p;
    if (d >= 1000000000000000) {
        // Sixteen or seventeen digits, as most values of a record have: fixed groups of
        // eight (and the first digit alone), no loop and no branch on the digits.
        const std::uint64_t hi = d / 100000000;
        write_8_digits(static_cast<std::uint32_t>(d - hi * 100000000), end - 8);
        const std::uint32_t top = static_cast<std::uint32_t>(hi / 100000000);
        write_8_digits(static_cast<std::uint32_t>(hi - std::uint64_t{top} * 100000000), end - 16);
        end[-17] = static_cast<char>('0' + top);
        p = end - 16 - (top != 0 ? 1 : 0);
    } else if (d < 100000000) {
        p = write_digits_before(static_cast<std::uint32_t>(d), end);
    } else {
        write_8_digits(static_cast<std::uint32_t>(d % 100000000), end - 8);
        p = write_digits_before(static_cast<std::uint32_t>(d / 100000000), end - 8);
    }
    out.first = p;
    out.count = static_cast<int>(end - p);
}

char* write_text(const char* text, char* out) {
    const std::size_t len = std::strlen(text);
    std::memcpy(out, text, len);
    return out + len;
}

}  // namespace

char* format_value(double v, char* out) {
    if (std::signbit(v)) *out++ = '-';
    if (v == 0.0) return write_text("0.0", out);
    if (!std::isfinite(v)) return write_text(std::isnan(v) ? "nan" : "inf", out);

    // Shortest round-trip digits by Dragonbox (from the fmt library, which formats with it):
    // |v| = significand x 10^exponent with the fewest significand digits (fmt's Dragonbox
    // removes trailing zeros from the significand).
    const auto dec = fmt::detail::dragonbox::to_decimal(std::fabs(v));
    const int exp10 = dec.exponent;
    Digits dg;
    write_digits(dec.significand, dg);
    const char* digits = dg.first;
    const int count = dg.count;
    const int lead = exp10 + count - 1;  // decimal exponent of the first digit

    if (lead < -4 || lead >= 16) {  // d.ddde+XX
        out[0] = digits[0];
        out[1] = '.';
        std::memcpy(out + 2, digits + 1, 16);
        out += count > 1 ? count + 1 : 1;
        *out++ = 'e';
        *out++ = lead < 0 ? '-' : '+';
        const int e = lead < 0 ? -lead : lead;
        if (e >= 100) *out++ = static_cast<char>('0' + e / 100);
        std::memcpy(out, kPairs + 2 * (e % 100), 2);
        return out + 2;
    }
    if (lead < 0) {  // 0.000ddd, at most three zeros after the point
        std::memcpy(out, "0.000", 5);
        out += 1 - lead;
        std::memcpy(out, digits, 17);
        return out + count;
    }
    const int int_digits = lead + 1;
    if (count <= int_digits) {  // ddd000.0
        std::memcpy(out, digits, 17);
        std::memset(out + count, '0', static_cast<std::size_t>(int_digits - count));
        std::memcpy(out + int_digits, ".0", 2);
        return out + int_digits + 2;
    }
    std::memcpy(out, digits, 16);  // ddd.ddd
    out[int_digits] = '.';
    std::memcpy(out + int_digits + 1, digits + int_digits, 16);
    return out + count + 1;
}

std::string format_value(double v) {
    char buf[kMaxValueChars];
    return std::string(buf, format_value(v, buf));
}

char* format_values(char* out, const double* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (i) *out++ = ',';
        out = format_value(values[i], out);
    }
    return out;
}

void append_row(std::string& text, const double* values, std::size_t count, const char* eol) {
    const std::size_t eol_len = std::strlen(eol);
    const std::size_t start = text.size();
    text.resize(start + count * (kMaxValueChars + 1) + eol_len);
    char* out = format_values(&text[start], values, count);
    std::memcpy(out, eol, eol_len);
    out += eol_len;
    text.resize(static_cast<std::size_t>(out - text.data()));
}

const char* platform_eol() {
#ifdef _WIN32
    return "\r\n";
#else
    return "\n";
#endif
}

}  // namespace vibsim
