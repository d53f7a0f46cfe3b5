// Colour in the text the tool writes to a terminal: errors, warnings,
// findings and the verdict of a run. Never in a file, a pipe, the JSON or
// the JUnit: the choice is made once per stream, from --color, NO_COLOR and
// whether the stream is a terminal.
#pragma once

#include <string>
#include <string_view>

#include "hostsim/cli/writers/terminal.h"

namespace hostsim::cli {

enum class ColourWhen { kAuto, kAlways, kNever };

// "auto", "always", "never" and back.
std::string_view ColourWhenName(ColourWhen when);
bool ReadColourWhen(std::string_view text, ColourWhen& when);

// Whether a stream gets colour: always, never, or on a terminal where
// NO_COLOR is unset or empty (as no-color.org has it).
bool ColourFor(ColourWhen when, bool terminal, bool noColourSet);

// Decides both streams' colour for the rest of the run (unset: none).
void ChooseColours(ColourWhen when);
bool ColourOn(StandardStream stream);

enum class Tint { kError, kWarning, kFinding, kClean };

// `text` in the tint's colour where `stream` gets colour, else as it is.
std::string Tinted(Tint tint, std::string_view text, StandardStream stream = StandardStream::kOutput);

}  // namespace hostsim::cli
