// vibsim-gen: labelled, reproducible data sets of the window's records, from the command line.
#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define vibsim_isatty(fd) _isatty(fd)
#else
#include <unistd.h>
#define vibsim_isatty(fd) isatty(fd)
#endif

#include "generator.h"
#include "interrupt.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);  // for Qt's file classes; no event loop runs
    vibsim::catch_interrupts();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return vibsim::run_generator(args, stdout, stderr, vibsim_isatty(2) != 0);
}
