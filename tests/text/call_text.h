// Host calls and texts written the way hostsim records them, for expected
// call lists.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "hostsim/host.h"

namespace dorvane::testing {

// hostsim's way of writing a call, for expected call lists.
inline std::string Call(std::string_view entry, const std::vector<std::string>& arguments) {
  std::string text = std::string(entry) + "(";
  for (std::size_t i = 0; i < arguments.size(); ++i) text += (i ? ", " : "") + arguments[i];
  return text + ")";
}

// Bytes as hostsim quotes them in its record of a call.
inline std::string Quoted(std::string_view bytes) { return hostsim::QuotedBytes(bytes); }

inline std::vector<std::string> CallTexts(const hostsim::Host& host) {
  std::vector<std::string> texts;
  for (const hostsim::HostCall& call : host.Calls()) texts.push_back(Call(call.entry, call.arguments));
  return texts;
}

// Text as the platform's UTF-16 and UTF-32 bytes.
inline std::string UTF16Bytes(std::u16string_view units) {
  return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}
inline std::string UTF32Bytes(const std::vector<std::uint32_t>& values) {
  return std::string(reinterpret_cast<const char*>(values.data()), values.size() * 4);
}

}  // namespace dorvane::testing
