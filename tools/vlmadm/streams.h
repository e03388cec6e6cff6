// vlmadm's standard input, output and error as it was started with them.
//
// A program started with one of them closed would hand that descriptor number to the next
// file it opens: the security store opened as descriptor 1 would take what vlmadm prints,
// and a password read from standard input would be read from whatever file got number 0.
// So each closed one is held by /dev/null from the start, and remembered as closed.
#pragma once

#include <string>

namespace vlmadm {

// Holds every closed standard descriptor with /dev/null; call first.
void SettleStandardStreams();

// Whether standard input (0), output (1) or error (2) was closed when vlmadm started.
bool StreamWasClosed(int descriptor);

// Flushes standard output; false, with `problem` saying why, when what was printed could
// not all be written (a full disk, /dev/full, a closed pipe).
bool FlushOutput(std::string& problem);

}
