#pragma once

namespace vibsim {

// Ctrl+C (SIGINT), SIGTERM, SIGHUP (a closed terminal) and SIGQUIT in the generator: the first one
// is only noted, so that the generator stops between two records, removes its temporaries and
// leaves the earlier files as they were; a second one ends the program at once. SIGXFSZ and SIGPIPE
// are ignored, so that a write past the file size limit or into a closed pipe fails and is reported
// (status 1), its temporaries removed.
void catch_interrupts();

// The signal caught so far, or 0. Any thread.
int interrupted();

}  // namespace vibsim
