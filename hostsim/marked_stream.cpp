#include "hostsim/marked_stream.h"

#include <algorithm>
#include <random>

namespace hostsim {

MarkedStream::MarkedStream() {
  std::random_device random;
  for (int i = 0; i < 4; ++i) {
    std::uint32_t word = random();
    marker_.append(reinterpret_cast<const char*>(&word), sizeof word);
  }
}

std::size_t MarkedStream::HeldBack(std::string_view text) const {
  for (std::size_t length = std::min(text.size(), marker_.size() - 1); length > 0; --length) {
    if (text.ends_with(std::string_view(marker_).substr(0, length))) return length;
  }
  return 0;
}

}  // namespace hostsim
