// The help as a terminal shows it: no line wider than the columns given.
#pragma once

#include <cstddef>
#include <string>

namespace hostsim::cli {

inline constexpr std::size_t kHelpColumns = 100;
// Where the text of an entry continues when it is wrapped: under its first
// word, but no further right than the column of the option texts.
inline constexpr std::size_t kHelpTextColumn = 30;

// Wraps every line wider than `columns` at blanks. The text of an indented
// entry ("  term  text") continues on indented lines (a term too long to
// share a line with its text stands alone above it); an unindented line
// continues unindented. A single word wider than the room
// left stays whole. Blank lines in a row are one.
std::string FitHelpToColumns(const std::string& help, std::size_t columns = kHelpColumns);

}  // namespace hostsim::cli
