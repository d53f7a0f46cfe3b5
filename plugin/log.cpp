// Formats diagnostic lines on the caller's stack and hands each to the
// debugger output in one call.
#include "plugin/log.h"

#include <cstdarg>
#include <cstdio>

#include "platform/debug_output.h"

namespace dorvane {

void DebugLog(const char* format, ...) noexcept {
  // On the stack, not the heap: the log serves the out-of-memory paths too.
  char line[kLogLineBytes] = {};
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  platform::WriteDebugOutput(line);
}

void DebugMessage(const char* message) noexcept {
  DebugLog("%s%s", kDebugPrefix, LogText(message));
}

void DebugMessage(const char* message, const char* text) noexcept {
  DebugLog("%s%s %s", kDebugPrefix, LogText(message), LogText(text));
}

void DebugMessage(const char* message, std::uint32_t number) noexcept {
  DebugLog("%s%s %u", kDebugPrefix, LogText(message), static_cast<unsigned>(number));
}

void DebugMessage(const char* message, const char* first, const char* second) noexcept {
  DebugLog("%s%s %s, %s", kDebugPrefix, LogText(message), LogText(first), LogText(second));
}

}  // namespace dorvane
