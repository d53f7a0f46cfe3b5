// Whether a diagnostic line is one the plug-in writes: the load line, a
// record line ("Error: ", "Warning: "), or one of the DebugMessage lines of
// the start-up, the registration checks and the string conversion. For tests
// that watch whole runs, where a cut or mixed-up line must stand out.
#pragma once

#include <regex>
#include <string>
#include <string_view>

namespace dorvane::testing {

inline bool IsLogLineShape(std::string_view line) {
  static const std::regex kShapes[] = {
      std::regex(R"(Loading \S+ in Xojo (-?[0-9]+\.[0-9]{2}|-?nan|-?inf) and plugin SDK version (9|1[0-3])\.\.\.)"),
      std::regex(R"((Error|Warning): .+)"),
      std::regex(R"(ZVK Debug: (Error: kREALTextEncodingUTF16 not useful for CString2RB!|)"
                 R"(Error: kREALTextEncodingUTF32 not useful for CString2RB!|)"
                 R"(Count too big for REALBuildUnicodeString\.|)"
                 R"(Out of memory in REALBuildUnicodeStringUTF16\.|)"
                 R"(Out of memory in REALBuildUnicodeStringUTF32\.|)"
                 R"(Unnamed C\+\+ Exception\.))"),
      std::regex(R"(ZVK Debug: Unknown encoding in REALBuildUnicodeString [0-9]+)"),
      std::regex(R"(ZVK Debug: (Error: text is not ascii|Warning: plugin name containts space character) [^]*)"),
      std::regex(R"(ZVK Debug: Console-safe (shared )?(method|property) in console-unsafe class:  .*, .*)"),
  };
  if (line.size() > 4095) return false;
  const std::string text(line);
  for (const std::regex& shape : kShapes) {
    if (std::regex_match(text, shape)) return true;
  }
  return false;
}

}  // namespace dorvane::testing
