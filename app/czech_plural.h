#pragma once
// The Czech form of a noun after a count, in the nominative: "1 záznam", "2 záznamy",
// "5 záznamů", and "21 záznamů" (Czech takes the genitive plural for every count past four,
// and for none, whatever the last digit). Where a message needs another case ("po 1 záznamu",
// "po 5 záznamech"), it says "záznamů: N" instead, which reads right for every N.

namespace vibsim {

inline const char* czech_plural(long long n, const char* one, const char* two_to_four,
                                const char* many) {
    if (n == 1) return one;
    if (n >= 2 && n <= 4) return two_to_four;
    return many;
}

}  // namespace vibsim
