// Whether standard output and standard error are terminals, how wide, and a
// plain write to one: what the progress line and the colours rest on.
#pragma once

#include <cstddef>
#include <string_view>

namespace hostsim::cli {

enum class StandardStream { kOutput, kError };

// A terminal that takes the escape sequences the tool writes (on Windows a
// console, which is switched to take them; false where it cannot be).
bool IsTerminal(StandardStream stream);

// The terminal's width in columns; 0 when it is not known.
std::size_t TerminalColumns(StandardStream stream);

// Writes `text` as it is to standard error (errors are ignored: the line
// that shows progress must never end the run).
void WriteToStandardError(std::string_view text);

}  // namespace hostsim::cli
