// Letter-case-blind comparison of byte text, as _stricmp does in the C locale.
#pragma once

namespace dorvane {

inline char AsciiLower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when both texts are equal apart from the case of ASCII letters.
inline bool EqualsIgnoringCase(const char* a, const char* b) noexcept {
  for (;; ++a, ++b) {
    if (AsciiLower(*a) != AsciiLower(*b)) return false;
    if (*a == '\0') return true;
  }
}

}  // namespace dorvane
