// Closing what a process inherited, shared by the supervisor and the fork
// server: both hand a fresh process on to code that must not reach them.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace hostsim::cli {

// Closes every descriptor but the standard streams and `kept`.
inline void CloseOtherDescriptors(std::vector<int> kept) {
  std::sort(kept.begin(), kept.end());
  unsigned first = STDERR_FILENO + 1;
  for (int fd : kept) {
    if (static_cast<unsigned>(fd) > first) close_range(first, static_cast<unsigned>(fd) - 1, 0);
    first = static_cast<unsigned>(fd) + 1;
  }
  close_range(first, ~0U, 0);
}

}  // namespace hostsim::cli
