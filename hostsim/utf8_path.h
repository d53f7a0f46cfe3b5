// Paths from and to the UTF-8 text hostsim keeps them in. On Windows a
// std::filesystem::path made from a std::string, and its string(), go
// through the ANSI code page; these go through UTF-8 on every system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace hostsim {

inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// The file name of a path given as UTF-8 text, as UTF-8 text.
inline std::string Utf8FileName(std::string_view path) { return Utf8FromPath(PathFromUtf8(path).filename()); }

}  // namespace hostsim
