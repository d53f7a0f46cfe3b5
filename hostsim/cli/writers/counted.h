// A count and its noun, singular for one: "1 finding", "2 findings". Every
// count hostsim writes in English goes through it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hostsim::cli {

inline std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace hostsim::cli
