// The generator's manual page, set from the help's own text: its first line is the usage,
// the paragraph after it the description, a line ending in a colon a section's heading, a
// line "  -..." an option (its description from column 25 on, or on the lines under it).
#include <cstdio>
#include <string>
#include <vector>

#include "generator_options.h"
#include "parse_text.h"

namespace vibsim {
namespace {

constexpr std::size_t kColumn = 25;  // where the help's descriptions start

// Text as roff takes it: a backslash doubled, a hyphen-minus the minus of options, a line
// that would start with a control character guarded.
std::string roff(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

// The byte at which character `n` of a UTF-8 line starts (its size past the end).
std::size_t byte_of_character(const std::string& line, std::size_t n) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80 && chars++ == n) return i;
    return line.size();
}

std::string trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// What a terminal without the Czech letters shows (man in the POSIX locale renders for ASCII,
// which has the letters with an acute but none with a caron or a ring): the letter without
// its mark, rather than nothing. A font that has the letter keeps it (.fchar only fills a
// glyph that is missing).
std::string ascii_fallbacks() {
    std::string s =
        ".\\\" Czech letters on a terminal without them: the letter without its mark.\n";
    char glyph[16];
    for (const char c : std::string("cCdDeEnNrRtTzZsSuU")) {
        // A caron on each but u and U, which carry a ring (ů, Ů).
        const bool ring = c == 'u' || c == 'U';
        std::snprintf(glyph, sizeof glyph, "u%04X_%s", static_cast<unsigned>(c),
                      ring ? "030A" : "030C");
        s += std::string(".fchar \\[") + glyph + "] " + c + "\n";
    }
    // Groff's own names of š, Š, ž and Ž.
    for (const char* named : {"vs s", "vS S", "vz z", "vZ Z"})
        s += std::string(".fchar \\[") + std::string(named, 2) + "] " + (named + 3) + "\n";
    // A unit's no-break space and its square (10 m/s²).
    s += ".fchar \\[u00A0] \\~\n.fchar \\[u00B2] ^2\n";
    return s;
}

}  // namespace

std::string generator_manual() {
    const std::vector<std::string> lines = split(generator_help_text(), '\n');
    std::string m =
        ".\\\" The manual page of vibsim-gen, made by vibsim-gen --manual from its --help.\n" +
        ascii_fallbacks() +
        ".TH VIBSIM\\-GEN 1 \"\" \"vibsim\\-gen " VIBSIM_VERSION
        "\" \"Příručka uživatele\"\n"
        ".SH JMÉNO\nvibsim\\-gen \\- sady syntetických vibračních záznamů rotačního stroje\n"
        ".SH POUŽITÍ\n.B vibsim\\-gen\n[\\fIVOLBY\\fR]\n.SH POPIS\n";
    std::size_t k = 1;  // past the usage line
    for (; k < lines.size() && !lines[k].empty(); ++k) m += roff(lines[k]) + "\n";
    m += ".SH VOLBY\n";
    bool in_option = false, in_list = false;  // in an option's text; in a list in it
    for (++k; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (line.empty()) {
            // The closing paragraph: what the statuses mean.
            m += ".SH NÁVRATOVÉ KÓDY\n";
            for (++k; k < lines.size(); ++k)
                if (!lines[k].empty()) m += roff(lines[k]) + "\n";
            break;
        }
        if (line[0] != ' ' && line.back() == ':') {
            m += ".SS " + roff(line.substr(0, line.size() - 1)) + "\n";
            in_option = in_list = false;
        } else if (line.rfind("  -", 0) == 0) {
            // The option and its argument, then its description (if on the same line): after
            // two spaces, or at the column when the option fills it to one.
            std::size_t gap = line.find("  ", 2);
            const std::size_t column = byte_of_character(line, kColumn - 1);
            if ((gap == std::string::npos || gap > column) && column < line.size() &&
                line[column] == ' ')
                gap = column;
            const std::string name = trimmed(line.substr(0, gap));
            const std::size_t space = name.find(' ');
            m += ".TP\n.B " + roff(name.substr(0, space));
            if (space != std::string::npos) m += " \\fI" + roff(name.substr(space + 1)) + "\\fR";
            m += "\n";
            if (gap != std::string::npos && !trimmed(line.substr(gap)).empty())
                m += roff(trimmed(line.substr(gap))) + "\n";
            in_option = true;
            in_list = false;
        } else {
            // A description's further line; a list under it (the faults) keeps its lines.
            const std::size_t lead = line.find_first_not_of(' ');
            const bool listed = in_option && lead > kColumn;
            if (listed || in_list) m += ".br\n";
            in_list = listed;
            m += roff(trimmed(line)) + "\n";
        }
    }
    return m;
}

}  // namespace vibsim
