#include "available_memory.h"

#include <algorithm>
#include <limits>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>
#endif

namespace vibsim {

std::uint64_t available_memory_bytes() {
#ifdef _WIN32
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : 0;
#else
    // Linux: MemAvailable counts free memory and what the page cache can give back.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib >> unit)
        if (key == "MemAvailable:") return kib * 1024;
    return 0;
#endif
}

std::uint64_t address_space_left() {
    constexpr std::uint64_t kNoBound = std::numeric_limits<std::uint64_t>::max();
#ifdef _WIN32
    return kNoBound;
#else
    struct rlimit limit;
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kNoBound;
    // The first number of statm: the pages mapped now.
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(statm >> pages)) return kNoBound;
    const std::uint64_t used = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
#endif
}

double set_memory_bytes(std::size_t samples, int jobs, bool text, long long records,
                        double kept_per_record) {
    // Bytes a sample: the writer's grid, its queue and one record's text besides the workers;
    // each worker its workspace (grid, shaft wave, record, impact scratch) and its text.
    const double base = text ? 100.0 : 40.0, worker = text ? 48.0 : 40.0;
    const double n = static_cast<double>(samples);
    return n * (base + worker * std::max(jobs, 1)) +
           static_cast<double>(records) * kept_per_record + (32u << 20);
}

MemoryFit fits_in_memory(double bytes, int threads) {
    // A thread's stack (8 MiB) and its malloc arena (64 MiB reserved) count against the
    // address-space limit, not against the physical memory they never touch.
    constexpr double kThreadMapping = 80.0 * (1u << 20);
    MemoryFit f;
    f.need = bytes;
    f.mapped = bytes + kThreadMapping * std::max(threads, 1);
    f.available = available_memory_bytes();
    const std::uint64_t left = address_space_left();
    const bool unlimited = left == std::numeric_limits<std::uint64_t>::max();
    f.left = unlimited ? 0 : left;
    f.fits = (f.available == 0 || bytes <= static_cast<double>(f.available)) &&
             (unlimited || f.mapped <= static_cast<double>(left));
    return f;
}

std::string czech_megabytes(double bytes) {
    std::string digits = std::to_string(static_cast<long long>(bytes / 1e6)), out;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0) out += "\u00a0";
        out += digits[k];
    }
    return out + "\u00a0MB";
}

std::string memory_refusal(const MemoryFit& f) {
    const auto mb = czech_megabytes;
    if (f.available > 0 && f.need > static_cast<double>(f.available))
        return "potřebuje asi " + mb(f.need) + " paměti, volných je " +
               mb(static_cast<double>(f.available));
    return "potřebuje asi " + mb(f.mapped) + " adresního prostoru (i se zásobníky vláken), " +
           "omezení procesu (ulimit -v) dovolí ještě " + mb(static_cast<double>(f.left));
}

}  // namespace vibsim
