// Text for the one line hostsim writes on standard error.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace hostsim {

// Longest line the tool writes on standard error, and longest echo of text
// the user gave inside it.
inline constexpr std::size_t kLongestLine = 4096;
inline constexpr std::size_t kLongestEcho = 200;

// `text` as part of one physical line: a line break becomes "\n", a tab
// "\t", other control bytes "\xHH"; longer than `limit` bytes, it is cut
// there (never inside a UTF-8 sequence) and ends in "...".
std::string OneLine(std::string_view text, std::size_t limit = kLongestLine);

// Text the user gave, as an error line echoes it: in double quotes, as one
// line, at most kLongestEcho bytes of it.
std::string Echo(std::string_view text);

// A path as a line names it: as OneLine, at most kLongestEcho bytes of it.
std::string ShownPath(const std::filesystem::path& path);

}  // namespace hostsim
