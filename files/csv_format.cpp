#include "csv_format.h"

// Dragonbox's reference implementation (Junekey Jeon's, as Debian packages it), through its
// public to_decimal: shortest round-trip digits, rounded to nearest even, trailing zeros
// removed, with its whole table of powers of ten (its default) rather than the compact one
// that rebuilds each power by a multiplication.
#include <dragonbox/dragonbox.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VIBSIM_SSE2_DIGITS
#endif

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

// "e-05", "e+16", "e-308": the exponent of scientific notation, at least two digits.
char* write_exponent(int lead, char* out) {
    *out++ = 'e';
    *out++ = lead < 0 ? '-' : '+';
    const int e = lead < 0 ? -lead : lead;
    if (e >= 100) *out++ = static_cast<char>('0' + e / 100);
    std::memcpy(out, kPairs + 2 * (e % 100), 2);
    return out + 2;
}

// The layout of the text from the value's shortest digits: the copy for any processor.
char* format_portable(double v, char* out) {
    if (std::signbit(v)) *out++ = '-';
    if (v == 0.0) return write_text("0.0", out);
    if (!std::isfinite(v)) return write_text(std::isnan(v) ? "nan" : "inf", out);

    // Shortest round-trip digits by Dragonbox: |v| = significand x 10^exponent with the
    // fewest significand digits (trailing zeros removed from the significand).
    const auto dec = jkj::dragonbox::to_decimal(std::fabs(v));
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
        return write_exponent(lead, out);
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

#ifdef VIBSIM_SSE2_DIGITS
// The copy for x86-64 (SSE2 is part of it): the digits are made in a vector register and
// the text laid out there, so that each value is a few whole stores and no digit is read
// back from memory just written (which stalls on store forwarding).

// The sixteen digits of r < 10^16, leading zeros included, as characters in byte order. The
// two halves of eight digits are split into groups of four by one multiply-shift division by
// 10^4, the four groups into pairs of digits by a multiply-high division by 100 and the
// pairs into digits by a division by 10 as (v x 103) >> 10: every one of them exact over
// its range (0 .. 9999 and 0 .. 99), all lanes at once.
inline __m128i sixteen_digits(std::uint64_t r) {
    const std::uint64_t hi = r / 100000000;
    const __m128i halves =
        _mm_set_epi64x(static_cast<long long>(r - hi * 100000000), static_cast<long long>(hi));
    const __m128i high4 =
        _mm_srli_epi64(_mm_mul_epu32(halves, _mm_set1_epi32(static_cast<int>(0xd1b71759u))), 45);
    const __m128i low4 = _mm_sub_epi32(halves, _mm_mul_epu32(high4, _mm_set1_epi32(10000)));
    const __m128i groups =  // four 16-bit lanes, the first group in lane 0
        _mm_packs_epi32(_mm_or_si128(high4, _mm_slli_epi64(low4, 32)), _mm_setzero_si128());
    const __m128i high2 = _mm_srli_epi16(_mm_mulhi_epu16(groups, _mm_set1_epi16(5243)), 3);
    const __m128i pairs = _mm_unpacklo_epi16(
        high2, _mm_sub_epi16(groups, _mm_mullo_epi16(high2, _mm_set1_epi16(100))));
    const __m128i tens = _mm_srli_epi16(_mm_mullo_epi16(pairs, _mm_set1_epi16(103)), 10);
    const __m128i ones = _mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
    // Each lane's tens digit goes first (the low byte), its ones digit after it.
    return _mm_add_epi8(_mm_or_si128(tens, _mm_slli_epi16(ones, 8)), _mm_set1_epi8('0'));
}

constexpr std::array<std::uint64_t, 18> kPow10 = [] {
    std::array<std::uint64_t, 18> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
    return p;
}();

// Digits of d, 0 < d < 10^17; most values of a record have 16 or 17.
inline int digit_count(std::uint64_t d) {
    int count = 17;
    while (count > 1 && d < kPow10[count - 1]) --count;
    return count;
}

char* format_sse2(double v, char* out) {
    if (std::signbit(v)) *out++ = '-';
    if (v == 0.0) return write_text("0.0", out);
    if (!std::isfinite(v)) return write_text(std::isnan(v) ? "nan" : "inf", out);

    const auto dec = jkj::dragonbox::to_decimal(std::fabs(v));
    const int count = digit_count(dec.significand);
    const int lead = dec.exponent + count - 1;  // decimal exponent of the first digit
    // The digits padded with zeros to seventeen: the first alone, the other sixteen in a
    // register. The padding is never part of the text, except as the zeros of an integer.
    const std::uint64_t d17 = dec.significand * kPow10[17 - count];
    const std::uint64_t first = d17 / kPow10[16];
    const __m128i rest = sixteen_digits(d17 - first * kPow10[16]);
    const char first_char = static_cast<char>('0' + first);

    if (lead < -4 || lead >= 16) {  // d.ddde+XX
        out[0] = first_char;
        out[1] = '.';
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2), rest);
        out += count > 1 ? count + 1 : 1;
        return write_exponent(lead, out);
    }
    if (lead < 0) {  // 0.000ddd, at most three zeros after the point
        std::memcpy(out, "0.000", 5);
        out += 1 - lead;
        out[0] = first_char;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 1), rest);
        return out + count;
    }
    const int int_digits = lead + 1;
    out[0] = first_char;
    if (count <= int_digits) {  // ddd000.0: the padding gives the zeros
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 1), rest);
        std::memcpy(out + int_digits, ".0", 2);
        return out + int_digits + 2;
    }
    // ddd.ddd: after the first digit, byte j of the text is digit j of the rest before the
    // point, the point at j = lead, and digit j - 1 after it.
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i at = _mm_set1_epi8(static_cast<char>(lead));
    const __m128i after = _mm_cmpgt_epi8(index, at);
    const __m128i point = _mm_cmpeq_epi8(index, at);
    const __m128i text =
        _mm_or_si128(_mm_or_si128(_mm_andnot_si128(_mm_or_si128(after, point), rest),
                                  _mm_and_si128(after, _mm_slli_si128(rest, 1))),
                     _mm_and_si128(point, _mm_set1_epi8('.')));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 1), text);
    out[17] = static_cast<char>(_mm_extract_epi16(rest, 7) >> 8);  // the last digit
    return out + count + 1;
}
#endif

}  // namespace

char* format_value(double v, char* out) {
#ifdef VIBSIM_SSE2_DIGITS
    return format_sse2(v, out);
#else
    return format_portable(v, out);
#endif
}

std::vector<ValueFormatter> value_formatters() {
#ifdef VIBSIM_SSE2_DIGITS
    return {&format_portable, &format_sse2};
#else
    return {&format_portable};
#endif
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

const char* platform_eol() {
#ifdef _WIN32
    return "\r\n";
#else
    return "\n";
#endif
}

}  // namespace vibsim
