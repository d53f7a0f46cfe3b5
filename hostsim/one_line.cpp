// Escaping and capping of text in error lines.
#include "hostsim/one_line.h"

#include <cstdio>

namespace hostsim {

std::string OneLine(std::string_view text, std::size_t limit) {
  bool cut = text.size() > limit;
  if (cut) {
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // a continuation byte
    text = text.substr(0, end);
  }
  std::string line;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == '\n') {
      line += "\\n";
    } else if (byte == '\t') {
      line += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      line += escaped;
    } else {
      line += c;
    }
  }
  return cut ? line + "..." : line;
}

std::string Echo(std::string_view text) { return "\"" + OneLine(text, kLongestEcho) + "\""; }

// u8string: UTF-8 on every system (string() would be the ANSI code page on Windows).
std::string ShownPath(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return OneLine(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), kLongestEcho);
}

}  // namespace hostsim
