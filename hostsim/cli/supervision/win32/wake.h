// What the Win32 waits share about interruptions (win32/interruption.cpp).
#pragma once

#include <windows.h>

namespace hostsim::cli {

// Signalled once an interruption came; null before CatchInterruptions.
HANDLE InterruptionEvent();

}  // namespace hostsim::cli
