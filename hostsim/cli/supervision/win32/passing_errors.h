// The refusals of a child's start that a moment may mend, which the
// supervision policy tries again.
#pragma once

#include <windows.h>

namespace hostsim::cli {

// CreateProcess found no memory or resource for the moment
// (GetLastError()); Wine gives ERROR_INTERNAL_ERROR when the process it
// starts dies before it is set up, as it may under load.
inline bool IsPassingStartError(DWORD error) {
  switch (error) {
    case ERROR_INTERNAL_ERROR:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_COMMITMENT_LIMIT:
    case ERROR_NOT_ENOUGH_QUOTA:
      return true;
    default:
      return false;
  }
}

}  // namespace hostsim::cli
