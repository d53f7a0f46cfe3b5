// The refusals of a child's start that a moment may mend, which the
// supervision policy tries again.
#pragma once

#include <cerrno>

namespace hostsim::cli {

// fork() found no process slot or memory for the moment (errno).
inline bool IsPassingStartError(int error) { return error == EAGAIN || error == ENOMEM; }

}  // namespace hostsim::cli
