/*
 * Looks up entries of the constant table kMachines and renders them as text, scanning the table in
 * its order on each call and keeping no state of its own.
 */
#include "machines.h"

#include <cstdio>

namespace vibsim {
namespace {

// A number as Czech writes it: the fewest digits up to three decimals, a decimal comma.
std::string czech_number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    // Three decimals are always printed, so the zero stripping stops at the point: 1500 goes from
    // "1500.000" to "1500." to "1500", and 7.94 ends as "7,94".
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

}  // namespace

// The match is exact, case included; the pointer refers to the static table, so the caller must
// not free it.
const CatalogueMachine* machine_named(const std::string& name) {
    for (const CatalogueMachine& m : kMachines)
        if (name == m.name) return &m;
    return nullptr;
}

std::string machine_names() {
    std::string s;
    for (const CatalogueMachine& m : kMachines) s += (s.empty() ? "" : ", ") + std::string(m.name);
    return s;
}

std::string machine_list() {
    std::string s;
    for (const CatalogueMachine& m : kMachines) {
        s += std::string(m.name) + ": " + m.czech + "\n  " + std::to_string(m.bearing.n) +
             " valivých těles, d = " + czech_number(m.bearing.d) +
             " mm, D = " + czech_number(m.bearing.p) + " mm, stykový úhel " +
             czech_number(m.bearing.theta_deg) + "°; vzorkování";
        // Zeros pad the array and are skipped; the first value takes a space, later ones a comma,
        // so a rate must not repeat the first.
        for (const int fs : m.rates)
            if (fs > 0) s += (fs == m.rates[0] ? " " : ", ") + std::to_string(fs);
        s += " Hz; otáčky";
        for (const double rpm : m.rpm)
            if (rpm > 0) s += (rpm == m.rpm[0] ? " " : ", ") + czech_number(rpm);
        s += " ot/min\n  zdroj: " + std::string(m.source) + "\n";
    }
    return s;
}

}  // namespace vibsim
