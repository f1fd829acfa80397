// vibsim-gen: labelled, reproducible data sets of the window's records, from the command line.
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#define vibsim_isatty(fd) _isatty(fd)
#else
#include <unistd.h>
#define vibsim_isatty(fd) isatty(fd)
#endif

#include "generator.h"
#include "interrupt.h"

namespace {

// The arguments as UTF-8, the program's one encoding of names. Windows hands main() its
// arguments in the local code page, which cannot hold every name: they are taken from the
// wide command line there.
std::vector<std::string> arguments(int argc, char* argv[]) {
    std::vector<std::string> args;
#ifdef _WIN32
    (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide && i < count; ++i) {
        const int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string a(n > 0 ? static_cast<std::size_t>(n - 1) : 0, '\0');
        if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, a.data(), n, nullptr, nullptr);
        args.push_back(a);
    }
    LocalFree(wide);
    (void)argc;
#else
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
    return args;
}

}  // namespace

int main(int argc, char* argv[]) {
#ifdef _WIN32
    // The messages are UTF-8, the Czech letters among them: the console shows them so. A set
    // written to standard output (-o -) has its own line breaks (CR LF on Windows), which the
    // text mode would turn into CR CR LF.
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    vibsim::catch_interrupts();
    return vibsim::run_generator(arguments(argc, argv), stdout, stderr, vibsim_isatty(2) != 0);
}
