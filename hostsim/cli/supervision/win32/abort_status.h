// The exit code a worker that the plug-in aborted ends with, so that its
// supervisor can tell an abort from an exit: STATUS_FATAL_APP_EXIT, the
// status Windows itself gives a process that abort() ended.
#pragma once

#include <windows.h>

namespace hostsim::cli {

inline constexpr DWORD kAbortExitCode = 0x40000015;

// Whether the crash guard has seen an abort begin.
bool AbortBegan();

}  // namespace hostsim::cli
