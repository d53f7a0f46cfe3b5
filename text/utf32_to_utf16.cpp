// The UTF-32 to UTF-16 conversion: blocks of eight plain BMP values tested
// and narrowed in 64-bit words, everything else one value at a time.
#include "text/utf32_to_utf16.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace dorvane {

namespace {

constexpr std::size_t kUnitBytes = sizeof(std::uint32_t);
constexpr std::size_t kBlockWords = 4;  // eight values
constexpr std::size_t kBlockBytes = kBlockWords * sizeof(std::uint64_t);

// Two values per 64-bit word ("lanes"), tested together.
constexpr std::uint64_t kLaneHighHalves = 0xFFFF0000FFFF0000ull;  // set in values above 0xFFFF
constexpr std::uint64_t kLaneSurrogateMask = 0x0000F8000000F800ull;
constexpr std::uint64_t kLaneSurrogateBits = 0x0000D8000000D800ull;  // 0xD800-0xDFFF under the mask
constexpr std::uint64_t kLaneOnes = 0x0000000100000001ull;
constexpr std::uint64_t kLaneTopBits = 0x8000000080000000ull;

// memcpy is the defined way to read and write words at any alignment; each
// compiles to one load or store. Words stay in registers: going through a
// local array made the compiler stall on store-to-load forwarding.
std::uint64_t LoadWord(const void* at) noexcept {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Top bit set in each lane that holds a surrogate, for lanes below 0x10000:
// under the mask a surrogate lane becomes zero, and the classic zero-lane
// test finds it without a false alarm.
std::uint64_t SurrogateLanes(std::uint64_t pair) noexcept {
  const std::uint64_t marks = (pair & kLaneSurrogateMask) ^ kLaneSurrogateBits;
  return (marks - kLaneOnes) & ~marks & kLaneTopBits;
}

// The two 16-bit values of a word whose lanes are below 0x10000, side by side
// in memory order; the same shift serves both byte orders.
std::uint64_t NarrowPair(std::uint64_t pair) noexcept { return (pair | (pair >> 16)) & 0xFFFFFFFFull; }

// Four UTF-16 units from two words of plain BMP values, in text order.
std::uint64_t NarrowTwoPairs(std::uint64_t first, std::uint64_t second) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    return NarrowPair(first) | (NarrowPair(second) << 32);
  } else {
    return (NarrowPair(first) << 32) | NarrowPair(second);
  }
}

char16_t* WriteOneValue(std::uint32_t value, char16_t* out) noexcept {
  if (value < 0xD800 || (value > 0xDFFF && value <= 0xFFFF)) {
    *out++ = static_cast<char16_t>(value);
  } else if (value <= 0xDFFF) {
    // A lone surrogate has no meaning in UTF-32: dropped.
  } else if (value <= 0x10FFFF) {
    const std::uint32_t offset = value - 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (offset >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
  } else {
    *out++ = u'\uFFFD';
  }
  return out;
}

char16_t* WriteValues(const unsigned char* at, std::size_t count, char16_t* out) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t value;
    std::memcpy(&value, at + i * kUnitBytes, sizeof value);
    out = WriteOneValue(value, out);
  }
  return out;
}

}  // namespace

std::size_t ConvertUTF32ToUTF16(const void* units, std::size_t count, char16_t* output) noexcept {
  const auto* at = static_cast<const unsigned char*>(units);
  char16_t* out = output;
  // The loop runs on pointers alone, so nothing of it has to leave registers.
  const unsigned char* const blocksEnd = at + count / (2 * kBlockWords) * kBlockBytes;
  const std::size_t left = count % (2 * kBlockWords);

  for (; at != blocksEnd; at += kBlockBytes) {
    const std::uint64_t w0 = LoadWord(at);
    const std::uint64_t w1 = LoadWord(at + 8);
    const std::uint64_t w2 = LoadWord(at + 16);
    const std::uint64_t w3 = LoadWord(at + 24);
    const std::uint64_t notPlain = ((w0 | w1 | w2 | w3) & kLaneHighHalves) | SurrogateLanes(w0) |
                                   SurrogateLanes(w1) | SurrogateLanes(w2) | SurrogateLanes(w3);
    if (notPlain) {
      out = WriteValues(at, 2 * kBlockWords, out);
      continue;
    }
    const std::uint64_t firstFour = NarrowTwoPairs(w0, w1);
    const std::uint64_t lastFour = NarrowTwoPairs(w2, w3);
    std::memcpy(out, &firstFour, sizeof firstFour);
    std::memcpy(out + 4, &lastFour, sizeof lastFour);
    out += 2 * kBlockWords;
  }
  out = WriteValues(at, left, out);

  *out = u'\0';
  return static_cast<std::size_t>(out - output);
}

}  // namespace dorvane
