// The byte scan's building blocks, shared by its entry point and its paths:
// runs up to 64 bytes are read with overlapping loads from both ends, so no
// byte is read twice in a loop and none is read one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "simd128.h"

namespace dorvane {

namespace {

// memcpy is the defined way to read a word at any alignment; it compiles to one load.
template <class Word>
Word LoadWord(const unsigned char* at) noexcept {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The address at or below `at` that is a multiple of `alignment` (a power of two).
inline const unsigned char* AlignDown(const unsigned char* at, std::uintptr_t alignment) noexcept {
  return at - (reinterpret_cast<std::uintptr_t>(at) & (alignment - 1));
}

// Below 16 bytes: two overlapping words, or for 1 to 3 bytes the first,
// middle and last byte, cover the run.
inline bool ShortRunHasByteAbove7F(const unsigned char* at, std::size_t count) noexcept {
  if (count >= 8) return ((LoadWord<std::uint64_t>(at) | LoadWord<std::uint64_t>(at + count - 8)) & 0x8080808080808080u) != 0;
  if (count >= 4) return ((LoadWord<std::uint32_t>(at) | LoadWord<std::uint32_t>(at + count - 4)) & 0x80808080u) != 0;
  if (count == 0) return false;
  return ((at[0] | at[count / 2] | at[count - 1]) & 0x80) != 0;
}

// 16 to 64 bytes: the first and last 16, and for more than 32 the first and
// last 32.
inline bool MidRunHasByteAbove7F(const unsigned char* at, std::size_t count) noexcept {
  using namespace simd;
  Vec128 folded = Or(Load(at), Load(at + count - 16));
  if (count > 32) folded = Or(folded, Or(Load(at + 16), Load(at + count - 32)));
  return AnyByteAbove7F(folded);
}

inline bool UpTo64HasByteAbove7F(const unsigned char* at, std::size_t count) noexcept {
  return count < 16 ? ShortRunHasByteAbove7F(at, count) : MidRunHasByteAbove7F(at, count);
}

}  // namespace
}  // namespace dorvane
