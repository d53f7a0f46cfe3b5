// The byte scan, a word at a time: the top bit of every byte in a 64-bit load
// is tested at once.
#include "text/ascii_scan.h"

#include <cstdint>
#include <cstring>

namespace dorvane {

namespace {

constexpr std::uint64_t kTopBitOfEveryByte = 0x8080808080808080ull;
constexpr std::size_t kWordBytes = sizeof(std::uint64_t);

// memcpy is the defined way to read a word from bytes of any alignment; it
// compiles to one load.
std::uint64_t LoadWord(const unsigned char* at) noexcept {
  std::uint64_t word;
  std::memcpy(&word, at, kWordBytes);
  return word;
}

}  // namespace

bool ContainsByteAbove7F(const void* bytes, std::size_t count) noexcept {
  if (!bytes) return false;
  const auto* at = static_cast<const unsigned char*>(bytes);
  const unsigned char* const end = at + count;

  // Four words per step, folded together, so the branch is taken once per
  // 32 bytes; a hit needs no position, only a yes.
  while (static_cast<std::size_t>(end - at) >= 4 * kWordBytes) {
    const std::uint64_t folded = LoadWord(at) | LoadWord(at + kWordBytes) |
                                 LoadWord(at + 2 * kWordBytes) | LoadWord(at + 3 * kWordBytes);
    if (folded & kTopBitOfEveryByte) return true;
    at += 4 * kWordBytes;
  }
  while (static_cast<std::size_t>(end - at) >= kWordBytes) {
    if (LoadWord(at) & kTopBitOfEveryByte) return true;
    at += kWordBytes;
  }
  for (; at != end; ++at) {
    if (*at & 0x80) return true;
  }
  return false;
}

}  // namespace dorvane
