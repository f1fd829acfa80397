#include "interrupt.h"

#include <csignal>
#include <initializer_list>

namespace vibsim {
namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void note_signal(int signal) { caught = signal; }

}  // namespace

void catch_interrupts() {
#ifdef _WIN32
    // The C runtime turns the console's Ctrl+C into SIGINT and its Ctrl+Break into SIGBREAK,
    // whose default would end the program on the spot, its temporaries left behind.
    for (const int s : {SIGINT, SIGTERM, SIGBREAK}) std::signal(s, note_signal);
#else
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // Writes go on where the signal found them; the handler is gone after its first call.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    // A closed terminal or a dropped remote session (SIGHUP) and Ctrl+\ (SIGQUIT) end a run as
    // SIGTERM does: between records, with nothing of the set left behind.
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(s, &action, nullptr);
    // A file grown past the size limit (SIGXFSZ) and a pipe whose reader has gone (SIGPIPE)
    // would end the program on the spot, its temporaries left behind: ignored, the write
    // fails with EFBIG or EPIPE instead and is reported like any other failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

int interrupted() { return caught; }

}  // namespace vibsim
