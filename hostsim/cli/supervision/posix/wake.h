// What the POSIX waits share about interruptions (posix/interruption.cpp).
#pragma once

namespace hostsim::cli {

// Readable once an interruption came; -1 before CatchInterruptions.
int InterruptionWakeFd();

// In a process just forked off: the stop signals back to their defaults and
// the wake pipe closed, so that nothing below can fake an interruption.
void ForgetInterruptionsInChild();

}  // namespace hostsim::cli
