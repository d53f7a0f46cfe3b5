// SGR sequences, chosen once per stream.
#include "hostsim/cli/writers/colour.h"

#include <atomic>
#include <cstdlib>

namespace hostsim::cli {
namespace {

std::atomic<bool> gOutputColour{false};
std::atomic<bool> gErrorColour{false};

std::string_view Sequence(Tint tint) {
  switch (tint) {
    case Tint::kError: return "\x1b[1;31m";
    case Tint::kWarning: return "\x1b[33m";
    case Tint::kFinding: return "\x1b[31m";
    case Tint::kClean: return "\x1b[32m";
  }
  return "";
}

}  // namespace

std::string_view ColourWhenName(ColourWhen when) {
  switch (when) {
    case ColourWhen::kAlways: return "always";
    case ColourWhen::kNever: return "never";
    case ColourWhen::kAuto: break;
  }
  return "auto";
}

bool ReadColourWhen(std::string_view text, ColourWhen& when) {
  for (ColourWhen each : {ColourWhen::kAuto, ColourWhen::kAlways, ColourWhen::kNever}) {
    if (text == ColourWhenName(each)) {
      when = each;
      return true;
    }
  }
  return false;
}

bool ColourFor(ColourWhen when, bool terminal, bool noColourSet) {
  if (when != ColourWhen::kAuto) return when == ColourWhen::kAlways;
  return terminal && !noColourSet;
}

void ChooseColours(ColourWhen when) {
  const char* noColour = std::getenv("NO_COLOR");
  const bool noColourSet = noColour != nullptr && *noColour != '\0';
  gOutputColour = ColourFor(when, IsTerminal(StandardStream::kOutput), noColourSet);
  gErrorColour = ColourFor(when, IsTerminal(StandardStream::kError), noColourSet);
}

bool ColourOn(StandardStream stream) {
  return stream == StandardStream::kOutput ? gOutputColour.load() : gErrorColour.load();
}

std::string Tinted(Tint tint, std::string_view text, StandardStream stream) {
  if (!ColourOn(stream) || text.empty()) return std::string(text);
  return std::string(Sequence(tint)) + std::string(text) + "\x1b[0m";
}

}  // namespace hostsim::cli
