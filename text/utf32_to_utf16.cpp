// The UTF-32 to UTF-16 conversion: plain BMP runs two 64-bit words at a time,
// everything else one value at a time.
#include "text/utf32_to_utf16.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace dorvane {

namespace {

constexpr std::size_t kUnitBytes = sizeof(std::uint32_t);

// A 64-bit word holds two 32-bit values ("lanes").
constexpr std::uint64_t kLaneHighHalves = 0xFFFF0000FFFF0000ull;  // set in values above 0xFFFF
constexpr std::uint64_t kLaneSurrogateMask = 0x0000F8000000F800ull;
constexpr std::uint64_t kLaneSurrogateBits = 0x0000D8000000D800ull;  // 0xD800-0xDFFF under the mask
constexpr std::uint64_t kLaneOnes = 0x0000000100000001ull;
constexpr std::uint64_t kLaneTopBits = 0x8000000080000000ull;

std::uint64_t LoadPair(const unsigned char* at) noexcept {
  std::uint64_t pair;
  std::memcpy(&pair, at, sizeof pair);
  return pair;
}

std::uint32_t LoadUnit(const unsigned char* at) noexcept {
  std::uint32_t unit;
  std::memcpy(&unit, at, sizeof unit);
  return unit;
}

// True when a lane of a word whose lanes are all below 0x10000 is a surrogate.
// Under the mask a surrogate lane becomes zero; the classic zero-lane test
// then finds it without a false alarm.
bool AnyLaneIsSurrogate(std::uint64_t pair) noexcept {
  const std::uint64_t marks = (pair & kLaneSurrogateMask) ^ kLaneSurrogateBits;
  return ((marks - kLaneOnes) & ~marks & kLaneTopBits) != 0;
}

bool BothPlainBMP(std::uint64_t first, std::uint64_t second) noexcept {
  if ((first | second) & kLaneHighHalves) return false;
  return !AnyLaneIsSurrogate(first) && !AnyLaneIsSurrogate(second);
}

// The two values of a word in text order.
char16_t EarlierLane(std::uint64_t pair) noexcept {
  if constexpr (std::endian::native == std::endian::little) return static_cast<char16_t>(pair);
  return static_cast<char16_t>(pair >> 32);
}
char16_t LaterLane(std::uint64_t pair) noexcept {
  if constexpr (std::endian::native == std::endian::little) return static_cast<char16_t>(pair >> 32);
  return static_cast<char16_t>(pair);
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

}  // namespace

std::size_t ConvertUTF32ToUTF16(const void* units, std::size_t count, char16_t* output) noexcept {
  const auto* at = static_cast<const unsigned char*>(units);
  char16_t* out = output;
  std::size_t left = count;

  while (left >= 4) {
    const std::uint64_t first = LoadPair(at);
    const std::uint64_t second = LoadPair(at + 2 * kUnitBytes);
    if (BothPlainBMP(first, second)) {
      out[0] = EarlierLane(first);
      out[1] = LaterLane(first);
      out[2] = EarlierLane(second);
      out[3] = LaterLane(second);
      out += 4;
    } else {
      for (int i = 0; i < 4; ++i) out = WriteOneValue(LoadUnit(at + i * kUnitBytes), out);
    }
    at += 4 * kUnitBytes;
    left -= 4;
  }
  for (; left != 0; --left, at += kUnitBytes) out = WriteOneValue(LoadUnit(at), out);

  *out = u'\0';
  return static_cast<std::size_t>(out - output);
}

}  // namespace dorvane
