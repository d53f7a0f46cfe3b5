// Starting a program in a job object of its own: the Win32 side shares it
// between the worker's supervisor and the children of --matrix and --lint.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace hostsim::cli {

// What the job allows; 0 for no limit.
struct JobLimits {
  std::uint64_t memoryBytes = 0;  // committed memory of every process in the job together
  DWORD processes = 0;            // processes alive in the job at once
};

struct StandardHandles {
  HANDLE input;
  HANDLE output;
  HANDLE error;
};

// A started child: the caller closes both handles (closing the job ends
// whatever is still in it).
struct StartedChild {
  HANDLE process = nullptr;
  HANDLE job = nullptr;
  DWORD id = 0;
};

// Starts `program` with `arguments` (UTF-8; quoted for the C runtime's
// parser) in a new job object that ends everything in it when its last handle
// closes, within `limits`. The child inherits its three standard handles and
// `extra`, and no other handle; this call takes over all of them and closes
// its copies. CreateProcessW itself may be slow under an emulator, so the
// call gives up after `waitMilliseconds` (INFINITE for no bound); a child that
// comes later is ended at once.
std::variant<StartedChild, std::string> StartInJob(const std::string& program,
                                                   const std::vector<std::string>& arguments, StandardHandles handles,
                                                   std::vector<HANDLE> extra, const JobLimits& limits,
                                                   DWORD waitMilliseconds);

// An inheritable duplicate of `handle`, or of the null device when `handle` is
// missing (a closed standard stream).
HANDLE InheritableCopy(HANDLE handle, DWORD nullAccess);

// The text CreateProcessW fails with when StartInJob gave up waiting.
inline constexpr const char* kStartTimedOut = "the child process did not start in time";

}  // namespace hostsim::cli
