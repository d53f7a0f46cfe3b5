// Standard input, output and error as the tool relies on them.
#pragma once

#include <optional>
#include <string>

namespace hostsim::cli {

// Gives each standard stream that was closed at start an open /dev/null, so
// that no file or socket the tool opens later takes its number (and the
// listing never lands on the wrong stream); and makes a write to a closed
// pipe fail with an error rather than end the process.
void PrepareStandardStreams();

// Writes all of `text` to standard output; on failure, why.
std::optional<std::string> WriteStandardOutput(const std::string& text);

// Writes "hostsim: " and `line` (already one line) to standard error.
void WriteErrorLine(const std::string& line);

}  // namespace hostsim::cli
