// The diagnostic log: one line per call to the debugger output, at most 4095
// bytes, no terminator. Always on; callers that want debugging detail only
// check debugEnabled themselves.
#pragma once

#include <cstdint>

#if defined(__GNUC__) || defined(__clang__)
#define DORVANE_PRINTF_FORMAT(format_index, first_argument) \
  __attribute__((format(printf, format_index, first_argument)))
#else
#define DORVANE_PRINTF_FORMAT(format_index, first_argument)
#endif

namespace dorvane {

inline constexpr int kLogLineBytes = 4096;  // the text and its zero byte
inline constexpr const char kDebugPrefix[] = "ZVK Debug: ";
inline constexpr const char kNullTextPlaceholder[] = "(null)";

// Formats one line printf-style (cut at 4095 bytes) and writes it. The format
// is always a literal; outside text only ever comes in as an argument.
void DebugLog(const char* format, ...) noexcept DORVANE_PRINTF_FORMAT(1, 2);

// The text to print for a %s argument that may be null.
inline const char* LogText(const char* text) noexcept {
  return text ? text : kNullTextPlaceholder;
}

// The prefixed shapes: "ZVK Debug: " and then the message, optionally
// followed by a blank and a text, a number, or "first, second".
void DebugMessage(const char* message) noexcept;
void DebugMessage(const char* message, const char* text) noexcept;
void DebugMessage(const char* message, std::uint32_t number) noexcept;
void DebugMessage(const char* message, const char* first, const char* second) noexcept;

}  // namespace dorvane
